/*
 * Finds files of equal size whose SHA-256 digests agree. It compares size and names first, then a
 * first-block digest, and only then the whole-file digest, each computed on first need. Each file
 * found during the walk is also handed to the read-ahead, so first blocks can be ready before the
 * comparison asks.
 */
#include "scanners/scanner_sha256.h"

#include "engine/scan_engine.h"
#include "scanners/comparison_steps.h"
#include "scanners/file_sha256.h"
#include "services/text.h"

namespace nrv {

IFileInfoPtr TScannerSHA256::CreateFileItem(const TLocalFolderPtr& folder,
                                            const TLocalEntryInfo& entry) {
  return folder->MakeItem<TFileSHA256>(entry);
}

bool TScannerSHA256::AddFoundFile(const TLocalFolderPtr& folder, const TLocalEntryInfo& entry) {
  auto item = CreateFileItem(folder, entry);
  const bool result = engine_.AddFile(item);
  // The read-ahead gets the item whatever AddFile returned, and the engine's answer is passed back
  // unchanged.
  read_ahead_.Found(std::dynamic_pointer_cast<TLocalFile>(item));
  return result;
}

int TScannerSHA256::CompareFiles(IFileInfo& left, IFileInfo& right) {
  auto* l = ItemCast<TFileSHA256>(&left);
  auto* r = ItemCast<TFileSHA256>(&right);
  if (!l || !r) return l ? -1 : (r ? 1 : 0);
  int c = CompareSizeAndNames(*l, *r, engine_.ScanSettings());
  if (c != 0) return c;
  // Whole-file digests are read only when the first-block digests tie, which spares full reads of
  // files that differ early.
  l->EnsureShortHash(engine_);
  r->EnsureShortHash(engine_);
  c = TFileSHA256::Compare(l->ShortDigest(), *l, r->ShortDigest(), *r);
  if (c != 0) return c;
  l->EnsureFullHash(engine_);
  r->EnsureFullHash(engine_);
  return TFileSHA256::Compare(l->FullDigest(), *l, r->FullDigest(), *r);
}

TSettingsInfo TScannerSHA256::GetSettingsInfo() {
  auto info = TScannerLocal::GetSettingsInfo();
  info.SectionName = "SHA256.Settings";
  info.DataSectionName = "SHA256.Settings.Data";
  return info;
}

TScannerFeatures TScannerSHA256::SupportedFeatures() {
  auto f = TScannerLocal::SupportedFeatures();
  f.Include(TScannerFeature::sfCacheFileInfo);
  return f;
}

}  // namespace nrv
