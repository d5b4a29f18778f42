/*
 * Learns a music file's tags and, on request, its audio fingerprint in one AnalyzeAudio pass that
 * is given the identity the scan recorded. Items that no preparation analysed get their tags
 * lazily through LoadTagsOnce. One shared mutex serialises every write of `tags_` with the atomic
 * `tags_loaded_` flag. The flag is set after the tags, so a reader that sees it true may use them
 * without locking. GetAttributeValue maps tag attributes to Tags() and passes all others to
 * TFileSHA256.
 */
#include "scanners/file_music.h"

#include <mutex>

#include "services/app_log.h"

namespace nrv {

namespace {

// Tags read on demand (an item no preparation saw, such as one shown after an
// import) are rare; one lock serves them all.
std::mutex& LazyTagsMutex() {
  static std::mutex m;
  return m;
}

const audio::TFingerprint& NoFingerprint() {
  static const audio::TFingerprint none;
  return none;
}

}  // namespace

bool TFileMusic::Analyze(bool want_fingerprint, const std::function<bool()>& stop) {
  // The expected file carries the scanned device, inode, size and modification time, with `check`
  // set.
  const TFileIdentity id = Identity();
  audio::TExpectedFile expect;
  expect.check = true;
  expect.device = id.device;
  expect.inode = id.inode;
  expect.size = id.size;
  expect.modified_ns = id.modified.ns;
  audio::TMusicTagsInfo tags;
  tags.FInitialized = true;
  audio::TAudioAnalysis a = audio::AnalyzeAudio(GetFullName(), want_fingerprint, stop, expect,
                                                [&](int fd) { audio::ReadTextTags(fd, tags); });
  if (a.opened) {
    audio::SetStreamTags(a, tags);
  } else {
    // When the file could not be opened, any partly read tags are dropped, and the error is kept
    // in the tags and logged.
    tags.ClearTags();
    tags.FError = a.error;
    AppLog().WriteLog("File stream error: " + a.error + ": " + GetFullName(), 1);
  }
  {
    // Taken so a concurrent LoadTagsOnce cannot write `tags_` at the same time.
    std::lock_guard lock(LazyTagsMutex());
    tags_ = std::move(tags);
    tags_loaded_ = true;
  }
  opened_ = a.opened;
  // A fingerprint is stored only for an opened, unstopped analysis that asked for one. A decode
  // failure is logged but still stores the result and counts a run.
  if (a.opened && want_fingerprint && !a.stopped) {
    if (a.decode_failed) {
      AppLog().WriteLog("Failed to calculate fingerprint: " + GetFullName() + "\r\n" + a.error, 1);
    }
    ++fingerprint_runs_;
    fingerprint_thread_ = std::this_thread::get_id();
    fingerprint_ = std::make_shared<const audio::TFingerprint>(std::move(a.fingerprint));
  }
  return a.opened;
}

void TFileMusic::LoadTagsOnce() const {
  // Lock-free fast path; the second check after locking covers another thread loading first.
  if (tags_loaded_) return;
  std::lock_guard lock(LazyTagsMutex());
  if (tags_loaded_) return;
  audio::TMusicTagsInfo tags;
  tags.FInitialized = true;
  const audio::TAudioAnalysis a = audio::AnalyzeAudio(
      GetFullName(), false, {}, {}, [&](int fd) { audio::ReadTextTags(fd, tags); });
  if (!a.opened) tags.ClearTags();
  audio::SetStreamTags(a, tags);
  tags_ = std::move(tags);
  tags_loaded_ = true;
}

const audio::TMusicTagsInfo& TFileMusic::Tags() const {
  LoadTagsOnce();
  return tags_;
}

const audio::TFingerprint& TFileMusic::Fingerprint() const {
  // A shared static empty fingerprint keeps the returned reference valid when none was computed.
  return fingerprint_ ? *fingerprint_ : NoFingerprint();
}

TAttributeValue TFileMusic::GetAttributeValue(TSupportedAttribute attr) const {
  using A = TSupportedAttribute;
  switch (attr) {
    case A::atAlbum:
      return Tags().FAlbum;
    case A::atArtist:
      return Tags().FArtist;
    case A::atBitrate:
      return Tags().FBitRate;
    case A::atDuration:
      return Tags().FDuration;
    case A::atGenre:
      return Tags().FGenre;
    case A::atTitle:
      return Tags().FTitle;
    case A::atTrack:
      return Tags().FTrack;
    case A::atYear:
      return Tags().FYear;
    default:
      return TFileSHA256::GetAttributeValue(attr);
  }
}

}  // namespace nrv
