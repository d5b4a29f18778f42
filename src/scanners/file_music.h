#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "scanners/audio/fingerprint.h"
#include "scanners/audio/music_tags.h"
#include "scanners/file_sha256.h"

namespace nrv {

// A music file: a local file (same identity, same checks before an action) with
// its SHA-256 digests, its tags and, in fingerprint mode, its audio fingerprint.
// The scan's preparation opens the file once on a worker thread and keeps what
// it learned; nothing here decodes audio on the caller's thread. The content
// check stays the local file's (a regular file): whether the file holds audio
// is found out by the preparation, for all files at once on every core.
class TFileMusic : public TFileSHA256 {
 public:
  using TFileSHA256::TFileSHA256;

  // Set by the preparation: opened as audio, and either an exact copy of
  // another file or carrying what the comparison needs (a fingerprint, or
  // tags read without error).
  bool IsReady() const override { return ready_; }
  // The tag attributes (read once, on first use, when the preparation has not
  // read them yet); everything else as a local file.
  TAttributeValue GetAttributeValue(TSupportedAttribute attr) const override;

  // The tags; read on first use when no preparation read them.
  const audio::TMusicTagsInfo& Tags() const;
  // The fingerprint the preparation computed (empty when none was).
  const audio::TFingerprint& Fingerprint() const;

  // Used by the preparation (one worker per item at a time).
  // Opens the file once: stream information and tags, and with
  // `want_fingerprint` the fingerprint. False when it is no readable audio
  // (logged).
  bool Analyze(bool want_fingerprint, const std::function<bool()>& stop);
  // Shares the fingerprint of an exact copy of this file.
  void ShareFingerprint(const TFileMusic& copy) { fingerprint_ = copy.fingerprint_; }
  bool Opened() const { return opened_; }
  void SetReady(bool ready) { ready_ = ready; }
  // The scan's group of this file: equal numbers are duplicates; 0 = not set.
  uint32_t GroupKey() const { return group_key_; }
  void SetGroupKey(uint32_t key) { group_key_ = key; }
  // How often this file's audio was decoded for a fingerprint, and on which
  // thread the last time (tests check both).
  int FingerprintRuns() const { return fingerprint_runs_; }
  std::thread::id FingerprintThread() const { return fingerprint_thread_; }

 private:
  void LoadTagsOnce() const;

  mutable audio::TMusicTagsInfo tags_;
  mutable std::atomic<bool> tags_loaded_{false};
  std::shared_ptr<const audio::TFingerprint> fingerprint_;
  std::thread::id fingerprint_thread_;
  uint32_t group_key_ = 0;
  uint8_t fingerprint_runs_ = 0;
  bool opened_ = false;
  bool ready_ = false;
};

}  // namespace nrv
