#include "scanners/scanner_music.h"

#include "engine/scan_engine.h"
#include "scanners/comparison_steps.h"
#include "scanners/file_music.h"
#include "services/text.h"

namespace nrv {

const char* const kMusicIncludeMasks =
    "*.M4A;*.M4P;*.MP2;*.AAC;*.AIFF;*.APE;*.AU;*.FLAC;*.MID;*.MP3;*.OGG;*.WAV;*.WMA;*.MP3PRO;*.RM;"
    "*.RA";

IFileInfoPtr TScannerMusic::CreateFileItem(const TLocalFolderPtr& folder,
                                           const TLocalEntryInfo& entry) {
  return std::make_shared<TFileMusic>(folder, entry);
}

int TScannerMusic::CompareFiles(const IFileInfoPtr& left, const IFileInfoPtr& right) {
  auto* l = dynamic_cast<TFileMusic*>(left.get());
  auto* r = dynamic_cast<TFileMusic*>(right.get());
  if (!l || !r) return l ? -1 : (r ? 1 : 0);
  if (l->GroupKey() != 0 && r->GroupKey() != 0) {
    return l->GroupKey() < r->GroupKey() ? -1 : (l->GroupKey() > r->GroupKey() ? 1 : 0);
  }
  return CompareByRule(*l, *r);
}

int TScannerMusic::CompareByRule(TFileMusic& l, TFileMusic& r) {
  const TScanConfig& cfg = engine_.ScanSettings();
  const TMusicScanInfo& music = cfg.MusicScanSettings;
  if (int c = CompareNames(l, r, cfg.IncludeFileName, cfg.IncludeExtension); c != 0) return c;
  // Exact copies first. Files of different sizes cannot be copies, so their
  // digests are never read for it; the order is by size, then by digest.
  int by_content = 0;
  if (l.GetSize() != r.GetSize()) {
    by_content = l.GetSize() > r.GetSize() ? -1 : 1;
  } else {
    l.EnsureFullHash(engine_);
    r.EnsureFullHash(engine_);
    by_content = TFileSHA256::Compare(l.FullDigest(), l, r.FullDigest(), r);
    if (by_content == 0) return 0;
  }
  if (music.FUseFingerprint) {
    // A file without a fingerprint (silence, or not decoded) is like no other.
    if (l.Fingerprint().Empty() || r.Fingerprint().Empty()) return by_content;
    return audio::CompareFingerprints(l.Fingerprint(), r.Fingerprint(),
                                      music.FSimilarityThreshold / 100.0);
  }
  const TMusicScanTags& t = music.FTags;
  const std::pair<bool, std::string audio::TMusicTagsInfo::*> selected[] = {
      {t.FAlbum, &audio::TMusicTagsInfo::FAlbum},
      {t.FArtist, &audio::TMusicTagsInfo::FArtist},
      {t.FBitRate, &audio::TMusicTagsInfo::FBitRate},
      {t.FDuration, &audio::TMusicTagsInfo::FDuration},
      {t.FGenre, &audio::TMusicTagsInfo::FGenre},
      {t.FTitle, &audio::TMusicTagsInfo::FTitle},
      {t.FTrack, &audio::TMusicTagsInfo::FTrack},
      {t.FYear, &audio::TMusicTagsInfo::FYear}};
  bool any = false;
  for (const auto& [on, field] : selected) {
    if (!on) continue;
    any = true;
    const std::string& a = l.Tags().*field;
    const std::string& b = r.Tags().*field;
    if (int c = text::CompareNoCase(a, b); c != 0) return c;
    // A tag both files lack makes nothing equal.
    if (a.empty()) return l.GetFullName().compare(r.GetFullName()) < 0 ? -1 : 1;
  }
  return any ? 0 : by_content;
}

TSettingsInfo TScannerMusic::GetSettingsInfo() {
  auto info = TScannerLocal::GetSettingsInfo();
  info.SectionName = "Music.Settings";
  info.DataSectionName = "Music.Settings.Data";
  info.DefaultIncludeMasks = kMusicIncludeMasks;
  return info;
}

TScannerFeatures TScannerMusic::SupportedFeatures() {
  auto f = TScannerLocal::SupportedFeatures();
  f.Include(TScannerFeature::sfAudioFingerprint);
  f.Include(TScannerFeature::sfCompareMusic);
  return f;
}

std::vector<TSupportedAttribute> TScannerMusic::SupportedAttributes() {
  using A = TSupportedAttribute;
  auto a = TScannerLocal::SupportedAttributes();
  for (A tag : {A::atAlbum, A::atArtist, A::atBitrate, A::atDuration, A::atGenre, A::atTitle,
                A::atTrack, A::atYear}) {
    a.push_back(tag);
  }
  return a;
}

}  // namespace nrv
