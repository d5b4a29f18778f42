// Reads an Excel list written by the export back into the files to scan:
// on the first sheet the scanned folders stand in column 2 from row 7 on; in
// the data rows column 1 holds the name and column 2 the folder.
#include <freexl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "engine/saved_scans.h"
#include "engine/scan_engine.h"

namespace nrv {

namespace {

class TWorkbook {
 public:
  explicit TWorkbook(const std::string& file_name) {
    unsigned int version = 0;
    if (freexl_open(file_name.c_str(), &handle_) != FREEXL_OK ||
        freexl_get_info(handle_, FREEXL_BIFF_VERSION, &version) != FREEXL_OK ||
        version != FREEXL_BIFF_VER_8) {
      throw std::runtime_error("File " + file_name + " has invalid structure");
    }
  }
  ~TWorkbook() {
    if (handle_) freexl_close(handle_);
  }
  TWorkbook(const TWorkbook&) = delete;
  TWorkbook& operator=(const TWorkbook&) = delete;

  unsigned SheetCount() const {
    unsigned int n = 0;
    return freexl_get_info(handle_, FREEXL_BIFF_SHEET_COUNT, &n) == FREEXL_OK ? n : 0;
  }
  // Selects a sheet; its number of rows, 0 when it cannot be read.
  unsigned Select(unsigned sheet) {
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (freexl_select_active_worksheet(handle_, static_cast<unsigned short>(sheet)) != FREEXL_OK ||
        freexl_worksheet_dimensions(handle_, &rows, &cols) != FREEXL_OK || cols < 3) {
      return 0;
    }
    return rows;
  }
  // The text of a cell of the selected sheet; empty for an empty cell.
  std::string Text(unsigned row, unsigned short col) const {
    FreeXL_CellValue v{};
    if (freexl_get_cell_value(handle_, row, col, &v) != FREEXL_OK) return {};
    char buf[64];
    switch (v.type) {
      case FREEXL_CELL_INT:
        return std::to_string(v.value.int_value);
      case FREEXL_CELL_DOUBLE:
        std::snprintf(buf, sizeof buf, "%.15g", v.value.double_value);
        return buf;
      case FREEXL_CELL_TEXT:
      case FREEXL_CELL_SST_TEXT:
      case FREEXL_CELL_DATE:
      case FREEXL_CELL_DATETIME:
      case FREEXL_CELL_TIME:
        return v.value.text_value ? v.value.text_value : "";
      default:
        return {};
    }
  }

 private:
  const void* handle_ = nullptr;
};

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
  TWorkbook book(file_name);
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
