#include "scanners/local_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>

#include "platform/drives.h"
#include "platform/long_paths.h"
#include "platform/path_forms.h"

namespace nrv {

TLocalFile::TLocalFile(TLocalFolderPtr folder, const TLocalEntryInfo& entry)
    : folder_(std::move(folder)),
      FName(entry.name),
      FSize(entry.size),
      FModified(entry.modified),
      changed_(entry.changed),
      device_(entry.device),
      inode_(entry.inode),
      mode_(entry.mode),
      links_(static_cast<uint32_t>(std::min<nlink_t>(entry.links, UINT32_MAX))) {}

std::string TLocalFile::GetBaseName() const {
  std::string ext = platform::ExtractFileExt(FName);
  std::string base = FName.substr(0, FName.size() - ext.size());
  return base.empty() ? FName : base;
}

std::string TLocalFile::GetDisplayPath() const {
  return platform::ToDisplayPath(GetPath());
}

std::string TLocalFile::GetDrive() const {
  std::string drive = platform::GetDisplayDrive(GetPath());
  return drive.empty() ? GetPath() : drive;
}

std::string TLocalFile::GetFileType() const {
  std::string ext = platform::ExtractFileExt(FName);
  return ext.empty() ? FName : ext;
}

TFileIdentity TFileIdentity::Of(const struct stat& st) {
  return {st.st_dev, st.st_ino, static_cast<int64_t>(st.st_size),
          TDateTime::FromTimespec(st.st_mtim), TDateTime::FromTimespec(st.st_ctim)};
}

bool TLocalFile::Exists() const {
  struct stat st {};
  return platform::StatPath(GetFullName(), st, false) && !S_ISDIR(st.st_mode) &&
         !S_ISLNK(st.st_mode);
}

bool TLocalFile::IsUnchangedSinceScan(const struct stat& st) const {
  return (st.st_mode & S_IFMT) == (mode_ & S_IFMT) && TFileIdentity::Of(st) == Identity();
}

}  // namespace nrv
