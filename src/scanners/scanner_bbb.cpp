#include "scanners/scanner_bbb.h"

#include <zlib.h>

#include <cstring>
#include <vector>

#include "engine/scan_engine.h"
#include "scanners/comparison_steps.h"
#include "scanners/file_reader.h"
#include "services/code_utils.h"

namespace nrv {

namespace {

constexpr size_t kBlock = 65521;

int Order(uint32_t a, uint32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

}  // namespace

IFileInfoPtr TScannerBBB::CreateFileItem(const TLocalFolderPtr& folder,
                                         const TLocalEntryInfo& entry) {
  return folder->MakeItem<TFileBBB>(entry);
}

bool TScannerBBB::AddFoundFile(const TLocalFolderPtr& folder, const TLocalEntryInfo& entry) {
  auto item = folder->MakeItem<TFileBBB>(entry);
  const bool result = engine_.AddFile(item);
  read_ahead_.Found(item);
  return result;
}

bool TFileBBB::ReadFingerprint(bool memory_only) {
  if (GetSize() > TReadAhead::kLargestSize) return false;
  thread_local std::vector<unsigned char> buffer(static_cast<size_t>(TReadAhead::kLargestSize));
  TFileReader reader;
  if (memory_only) reader.MemoryOnlyOnRotatingDisk();
  if (!reader.Open(GetFullName())) return false;
  if (reader.Size() != GetSize() || reader.Modified() != GetModified() ||
      reader.Device() != Device() || reader.Inode() != Inode()) {
    return false;
  }
  const auto size = static_cast<size_t>(GetSize());
  if (reader.Read(buffer.data(), size) != static_cast<int64_t>(size)) return false;
  SetFingerprint(
      static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), buffer.data(), static_cast<uInt>(size))));
  return true;
}

void TBytesReadAhead::ReadBatch(const std::vector<TLocalFile*>& files,
                                const std::function<bool()>& stop) {
  for (auto* file : files) {
    if (stop()) return;
    auto* f = static_cast<TFileBBB*>(file);
    // As the checksum modes' read-ahead: on a rotating disk only from memory.
    if (!f->HasFingerprint() && f->ReadFingerprint(/*memory_only=*/true)) CountRead();
  }
}

int TScannerBBB::CompareFiles(IFileInfo& left, IFileInfo& right) {
  auto* l = ItemCast<TFileBBB>(&left);
  auto* r = ItemCast<TFileBBB>(&right);
  if (!l || !r) return l ? -1 : (r ? 1 : 0);
  int c = CompareSizeAndNames(*l, *r, engine_.ScanSettings());
  if (c != 0) return c;
  // Classed by the preparation: equal exactly when in the same class (a CRC-32
  // alone could make two different files "equal"). A file left unclassed equals
  // no other and sorts after the classes, without being read again, so that the
  // order stays consistent.
  if (l->ContentClass() != 0 || r->ContentClass() != 0) {
    const uint64_t a = l->ContentClass() ? l->ContentClass() : UINT64_MAX;
    const uint64_t b = r->ContentClass() ? r->ContentClass() : UINT64_MAX;
    return a < b ? -1 : (a > b ? 1 : 0);
  }
  // Both read to their end before: different checksums tell them apart
  // without reading again. Equal ones prove nothing (two different files may
  // share a CRC-32), so the bytes decide.
  if (l->Hash() != 0 && r->Hash() != 0 && l->Hash() != r->Hash())
    return Order(l->Hash(), r->Hash());

  TFileReader lf, rf;
  if (!lf.Open(l->GetFullName())) return -1;
  if (!rf.Open(r->GetFullName())) return 1;
  // A file that changed since the walk is never equal to anything.
  if (lf.Size() != l->GetSize() || lf.Modified() != l->GetModified()) return -1;
  if (rf.Size() != r->GetSize() || rf.Modified() != r->GetModified()) return 1;

  thread_local std::vector<unsigned char> lbuf(kBlock), rbuf(kBlock);
  uint32_t lcrc = 0xFFFFFFFF, rcrc = 0xFFFFFFFF;
  int64_t lcount = 0, rcount = 0;
  int result = 0;
  for (;;) {
    int64_t ln = lf.Read(lbuf.data(), kBlock);
    int64_t rn = rf.Read(rbuf.data(), kBlock);
    if (ln < 0) return -1;
    if (rn < 0) return 1;
    lcount += ln;
    rcount += rn;
    l->SetAnalyzed(std::max(l->GetAnalyzed(), lcount));
    r->SetAnalyzed(std::max(r->GetAnalyzed(), rcount));
    UpdateCrc32(lbuf.data(), static_cast<uint16_t>(ln), lcrc);
    UpdateCrc32(rbuf.data(), static_cast<uint16_t>(rn), rcrc);
    if (lcount == l->GetSize()) l->SetHash(lcrc);
    if (rcount == r->GetSize()) r->SetHash(rcrc);
    result = ln < rn ? -1 : (ln > rn ? 1 : 0);
    if (result == 0 && ln > 0 && std::memcmp(lbuf.data(), rbuf.data(), static_cast<size_t>(ln)) != 0) {
      result = Order(lcrc, rcrc);
      if (result == 0) result = std::memcmp(lbuf.data(), rbuf.data(), static_cast<size_t>(ln)) < 0 ? -1 : 1;
      break;
    }
    if (ln == 0 || rn == 0 || result != 0) break;
    if (engine_.StopRequested()) break;
  }
  if (engine_.StopRequested()) return 1;
  return result;
}

TSettingsInfo TScannerBBB::GetSettingsInfo() {
  auto info = TScannerLocal::GetSettingsInfo();
  info.SectionName = "BBB.Settings";
  info.DataSectionName = "BBB.Settings.Data";
  return info;
}

}  // namespace nrv
