#pragma once
// The entry points of the workbook module (libgsf writes the OLE2 compound file
// of an exported workbook, FreeXL reads one back), loaded when a workbook is
// first written or read; see platform/modules.h. The records inside are ours.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace nrv {

// The "Workbook" stream of a new compound file.
class IWorkbookOut {
 public:
  virtual ~IWorkbookOut() = default;
  virtual bool Write(const void* data, size_t n) = 0;
  // To `offset` from the start of the stream, or to its end.
  virtual bool Seek(int64_t offset) = 0;
  virtual bool SeekEnd() = 0;
  // Closes the stream and the file under it; false with the reason in `why`.
  virtual bool Close(std::string& why) = 0;
};

// A BIFF8 workbook read for the import: the cells of its first three columns.
class IWorkbookIn {
 public:
  virtual ~IWorkbookIn() = default;
  virtual unsigned SheetCount() const = 0;
  // Selects a sheet; its number of rows, 0 when it cannot be read or has fewer
  // than three columns.
  virtual unsigned Select(unsigned sheet) = 0;
  // The text of a cell of the selected sheet; empty for an empty cell.
  virtual std::string Text(unsigned row, unsigned short col) const = 0;
};

struct TWorkbookBackend {
  // nullptr with the reason in `why` when the file cannot be created.
  std::unique_ptr<IWorkbookOut> (*create)(const std::string& path, std::string& why);
  // Reads the workbook's sheets in a child process (see the module). nullptr
  // with `why` empty when the file is no BIFF8 workbook; nullptr with `why`
  // saying what went wrong otherwise, with `damaged` set when the reading
  // failed on the file's content (not for want of a process or a pipe).
  std::unique_ptr<IWorkbookIn> (*open)(const std::string& path, std::string& why, bool& damaged);
};

// The loaded module's table; nullptr (with the reason in `why`) when it cannot
// be loaded.
const TWorkbookBackend* WorkbookBackend(std::string& why);

inline constexpr char kWorkbookModule[] = "norvalis_workbook";
inline constexpr int kWorkbookBackendVersion = 2;

}  // namespace nrv
