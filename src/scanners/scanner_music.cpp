/*
 * Decides whether two music files hold the same recording, and declares the mode's settings
 * sections, default masks, features and attributes. CompareFiles orders by group key when both
 * files carry one and otherwise defers to CompareByRule. That rule weighs configured names first,
 * then size and full SHA-256 digest, then the fingerprint or tag rule. Tags are matched through
 * one case-folded text per file, built from the chosen tags. ScanConfigProblem reports why no scan
 * can run when the decoding module failed to load.
 */
#include "scanners/scanner_music.h"

#include <algorithm>

#include "engine/scan_engine.h"
#include "scanners/audio/audio_analysis.h"
#include "scanners/comparison_steps.h"
#include "scanners/file_music.h"
#include "services/text.h"
#include "services/translation.h"

namespace nrv {

const char* const kMusicIncludeMasks =
    "*.M4A;*.M4P;*.MP2;*.AAC;*.AIFF;*.APE;*.AU;*.FLAC;*.MID;*.MP3;*.OGG;*.WAV;*.WMA;*.MP3PRO;*.RM;"
    "*.RA";

bool AnyTagChosen(const TMusicScanTags& t) {
  return t.FAlbum || t.FArtist || t.FBitRate || t.FDuration || t.FGenre || t.FTitle || t.FTrack ||
         t.FYear;
}

double SimilarityThreshold(const TMusicScanInfo& music) {
  // A stored 30 is raised to 50 and gives 0.5; a stored 85 gives 0.85.
  return std::clamp(music.FSimilarityThreshold, 50, 100) / 100.0;
}

std::string MusicTagKey(const audio::TMusicTagsInfo& tags, const TMusicScanTags& t) {
  const std::pair<bool, const std::string*> chosen[] = {
      {t.FAlbum, &tags.FAlbum},       {t.FArtist, &tags.FArtist}, {t.FBitRate, &tags.FBitRate},
      {t.FDuration, &tags.FDuration}, {t.FGenre, &tags.FGenre},   {t.FTitle, &tags.FTitle},
      {t.FTrack, &tags.FTrack},       {t.FYear, &tags.FYear}};
  std::string key;
  for (const auto& [on, value] : chosen) {
    if (!on) continue;
    // One missing chosen tag empties the key, whatever the other tags hold.
    if (value->empty()) return {};
    key += text::FoldCase(*value);
    // A separator byte ends each value so that adjacent values cannot merge: album ab with artist
    // c differs from album a with artist bc.
    key += '\x1f';
  }
  return key;
}

IFileInfoPtr TScannerMusic::CreateFileItem(const TLocalFolderPtr& folder,
                                           const TLocalEntryInfo& entry) {
  return folder->MakeItem<TFileMusic>(entry);
}

int TScannerMusic::CompareFiles(IFileInfo& left, IFileInfo& right) {
  auto* l = ItemCast<TFileMusic>(&left);
  auto* r = ItemCast<TFileMusic>(&right);
  // A non-music item sorts after a music one, and two such items compare equal.
  if (!l || !r) return l ? -1 : (r ? 1 : 0);
  // Zero counts as no key; the key order decides only when both files have one.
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
    // With different sizes the larger sorts first, so sizes 10 and 20 give 1.
    by_content = l.GetSize() > r.GetSize() ? -1 : 1;
  } else {
    l.EnsureFullHash(engine_);
    r.EnsureFullHash(engine_);
    by_content = TFileSHA256::Compare(l.FullDigest(), l, r.FullDigest(), r);
    // Equal digests make exact copies, which are duplicates whatever fingerprints or tags say.
    if (by_content == 0) return 0;
  }
  if (music.FUseFingerprint) {
    // A file without a fingerprint (silence, or not decoded) is like no other.
    if (l.Fingerprint().Empty() || r.Fingerprint().Empty()) return by_content;
    return audio::CompareFingerprints(l.Fingerprint(), r.Fingerprint(), SimilarityThreshold(music));
  }
  if (!AnyTagChosen(music.FTags)) return by_content;
  const std::string a = MusicTagKey(l.Tags(), music.FTags);
  const std::string b = MusicTagKey(r.Tags(), music.FTags);
  // A tag both files lack makes nothing equal.
  if (a.empty() && b.empty()) return l.GetFullName() < r.GetFullName() ? -1 : 1;
  if (a == b) return 0;
  return a < b ? -1 : 1;
}

// The answer depends only on the audio module; an empty answer lets the scan start.
std::string TScannerMusic::ScanConfigProblem(const TScanConfig& /*config*/) {
  const std::string why = audio::AudioModuleProblem();
  if (why.empty()) return {};
  return Translate(
             "Music files cannot be read: the module that decodes them could not be loaded.") +
         "\n" + why;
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
