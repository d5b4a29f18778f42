#pragma once
#include <string>

#include "engine/comparison_preparer.h"
#include "scanners/audio/music_tags.h"
#include "scanners/scanner_local.h"

namespace nrv {

class TFileMusic;

// Mode 3: the same recording, found by chosen tags or by audio fingerprints;
// exact copies (equal SHA-256 digests) are always duplicates.
class TScannerMusic : public TScannerLocal, public IComparisonPreparer {
 public:
  using TScannerLocal::TScannerLocal;
  // Sizes of duplicates may differ.
  bool ExactMatch() override { return false; }
  // After the preparation: the order of the files' groups. Between files no
  // preparation saw, the music rule itself (with what the files already know).
  int CompareFiles(IFileInfo& left, IFileInfo& right) override;
  TSettingsInfo GetSettingsInfo() override;
  // Without the decoding module every file would be skipped: the scan does not
  // start and says why.
  std::string ScanConfigProblem(const TScanConfig& config) override;
  TScannerFeatures SupportedFeatures() override;
  std::vector<TSupportedAttribute> SupportedAttributes() override;
  // Digests of the files that share a size, then every file opened once on
  // every core (stream information, tags and, in fingerprint mode, the
  // fingerprint of one file of each set of exact copies), then the groups:
  // connected components of exact copies and of the pairs that match by the
  // chosen tags or by fingerprint similarity.
  void PrepareComparison(const std::vector<IFileInfo*>& files, IPrepareProgress& progress) override;

  // The music rule between two files, as the options say, from what the files
  // know: it may read their digests, never their audio.
  int CompareByRule(TFileMusic& left, TFileMusic& right);

 protected:
  IFileInfoPtr CreateFileItem(const TLocalFolderPtr& folder, const TLocalEntryInfo& entry) override;
};

// The file masks of the music mode.
extern const char* const kMusicIncludeMasks;

bool AnyTagChosen(const TMusicScanTags& tags);
// The share of equal fingerprint bytes (0..1) that makes two recordings
// duplicates: the setting in per cent, kept within the settings' 50..100 so that
// a damaged settings file cannot make every recording a duplicate of every other.
double SimilarityThreshold(const TMusicScanInfo& music);
// The chosen tags of a file as one text (album, artist, bit rate, duration,
// genre, title, track, year), letter case folded: equal texts are duplicates.
// Empty when one of the chosen tags is missing, since a missing tag makes nothing
// equal.
std::string MusicTagKey(const audio::TMusicTagsInfo& tags, const TMusicScanTags& chosen);

}  // namespace nrv
