#pragma once
// How the workbook export lays its rows out over sheets; shared with the tests.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace nrv::xls {

// A sheet takes rows up to this one; the next item goes to the next sheet.
constexpr uint16_t kLastRow = 65534;
// Folders listed in the summary of the first sheet at most (the table has to
// fit below them).
constexpr size_t kMaxFolderRows = 60000;

struct TRgbFill {
  uint8_t r, g, b;
};
// The fills of the header and of the rows of odd and even groups.
constexpr TRgbFill kHeaderFill{0xDD, 0xDD, 0xDD};
constexpr TRgbFill kOddFill{244, 224, 206};
constexpr TRgbFill kEvenFill{247, 237, 230};

struct TSheetPlan {
  size_t first = 0;            // index of its first exported row
  size_t count = 0;            // exported rows on it
  uint16_t header_row = 0;     // the table's header row; data follows
  size_t folder_rows = 0;      // first sheet: folders listed in the summary
  std::vector<size_t> widths;  // longest text per column, in characters
};

// One sheet per 65,535 rows counted with the header rows, so every item is
// written: the first sheet holds the summary, the others start with the table.
std::vector<TSheetPlan> PlanSheets(size_t row_count, size_t include_count);

}  // namespace nrv::xls
