// Reads an Excel list written by the export back into the files to scan:
// on the first sheet the scanned folders stand in column 2 from row 7 on; in
// the data rows column 1 holds the name and column 2 the folder.
#include <sys/stat.h>

#include <algorithm>
#include <stdexcept>

#include "engine/damaged_file.h"
#include "engine/saved_scans.h"
#include "engine/scan_engine.h"
#include "engine/workbook_backend.h"

namespace nrv {

namespace {

std::string WithoutTrailingSlash(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

bool IsFile(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace

TScanImportData ImportScanList(TScanEngine& engine, const std::string& file_name) {
  std::string why;
  const TWorkbookBackend* backend = WorkbookBackend(why);
  if (!backend) throw std::runtime_error("Cannot read " + file_name + ": " + why);
  bool damaged = false;
  const auto opened = backend->open(file_name, why, damaged);
  if (!opened && damaged) {
    throw TDamagedFileError("The workbook " + file_name + " is damaged: " + why);
  }
  if (!opened && !why.empty()) throw std::runtime_error("Cannot read " + file_name + ": " + why);
  if (!opened) throw std::runtime_error("File " + file_name + " has invalid structure");
  IWorkbookIn& book = *opened;
  TScanImportData d;
  std::vector<std::string> known;
  const bool local = engine.GetSupportedFeatures().Contains(TScannerFeature::sfLocalFileSystem);
  auto is_known = [&](const std::string& t) {
    return std::find(known.begin(), known.end(), t) != known.end();
  };
  auto exists = [&](const std::string& t) {
    auto folder = engine.GetFolderByName(t);
    return folder && folder->Exists();
  };
  bool first = true;
  for (unsigned sheet = 0; sheet < book.SheetCount(); ++sheet) {
    const unsigned n = book.Select(sheet);
    if (n == 0) continue;
    unsigned start = 0;
    if (first) {
      first = false;
      for (unsigned j = 7; j < n; ++j) {
        const std::string cell = book.Text(j, 2);
        if (cell.empty()) continue;
        const std::string t = WithoutTrailingSlash(cell);
        if (t.empty() || (!is_known(t) && !exists(t))) break;
        if (!is_known(t)) known.push_back(t);
        start = j;
      }
    }
    for (unsigned j = start; j < n; ++j) {
      const std::string t = WithoutTrailingSlash(book.Text(j, 2));
      if (t.empty() || (!is_known(t) && !exists(t))) continue;
      if (!is_known(t)) known.push_back(t);
      const std::string name = book.Text(j, 1);
      if (name.empty()) continue;
      const std::string path = t + (t.back() == '/' ? "" : "/") + name;
      if (local && !IsFile(path)) continue;
      d.Files.push_back(path);
    }
  }
  // The outermost folders only: Linux names differ by letter case, so folders
  // are compared exactly.
  std::sort(known.begin(), known.end());
  for (const auto& folder : known) {
    if (!d.IncludePaths.empty()) {
      const std::string& last = d.IncludePaths.back();
      const std::string prefix = last == "/" ? last : last + "/";
      if (folder == last || folder.compare(0, prefix.size(), prefix) == 0) continue;
    }
    d.IncludePaths.push_back(folder);
  }
  return d;
}

}  // namespace nrv
