// The Excel workbook read back with FreeXL (cell values, sheet names, the split
// into sheets) and its formatting records read from the compound file.
#include <freexl.h>
#include <gsf/gsf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "engine/export_data.h"
#include "engine/export_xls_layout.h"
#include "export_test_support.h"

namespace nrv::testing {
namespace {

// Wraps a FreeXL handle for reading back the exported workbook. The constructor opens the file and
// expects BIFF8, and cell reads use the worksheet picked by the last Select.
class TBook {
 public:
  explicit TBook(const std::string& path) {
    EXPECT_EQ(freexl_open(path.c_str(), &h_), FREEXL_OK);
    unsigned v = 0;
    freexl_get_info(h_, FREEXL_BIFF_VERSION, &v);
    EXPECT_EQ(v, static_cast<unsigned>(FREEXL_BIFF_VER_8));
  }
  ~TBook() { freexl_close(h_); }
  unsigned Sheets() const {
    unsigned n = 0;
    freexl_get_info(h_, FREEXL_BIFF_SHEET_COUNT, &n);
    return n;
  }
  std::string Name(unsigned i) const {
    const char* name = nullptr;
    freexl_get_worksheet_name(h_, static_cast<unsigned short>(i), &name);
    return name ? name : "";
  }
  unsigned Select(unsigned i) {
    freexl_select_active_worksheet(h_, static_cast<unsigned short>(i));
    unsigned rows = 0;
    unsigned short cols = 0;
    freexl_worksheet_dimensions(h_, &rows, &cols);
    return rows;
  }
  // Text cells come back as they are, while empty cells give "<null>" and numbers give "<number>",
  // so a wrong cell type shows in the failure message.
  std::string Text(unsigned row, unsigned short col) const {
    FreeXL_CellValue v{};
    freexl_get_cell_value(h_, row, col, &v);
    if (v.type == FREEXL_CELL_TEXT || v.type == FREEXL_CELL_SST_TEXT) return v.value.text_value;
    if (v.type == FREEXL_CELL_NULL) return "<null>";
    return "<number>";
  }
  // Integer and double cells both come back as a double, and any other type gives -1.
  double Number(unsigned row, unsigned short col) const {
    FreeXL_CellValue v{};
    freexl_get_cell_value(h_, row, col, &v);
    if (v.type == FREEXL_CELL_INT) return v.value.int_value;
    return v.type == FREEXL_CELL_DOUBLE ? v.value.double_value : -1;
  }

 private:
  const void* h_ = nullptr;
};

// The records of the workbook stream, by type, in order.
std::multimap<uint16_t, std::string> Records(const std::string& path) {
  // Opens the compound file with libgsf and reads its "Workbook" stream whole into data.
  GsfInput* in = gsf_input_stdio_new(path.c_str(), nullptr);
  GsfInfile* ole = gsf_infile_msole_new(in, nullptr);
  GsfInput* wb = gsf_infile_child_by_name(ole, "Workbook");
  std::string data(static_cast<size_t>(gsf_input_size(wb)), '\0');
  gsf_input_read(wb, data.size(), reinterpret_cast<guint8*>(data.data()));
  g_object_unref(wb);
  g_object_unref(ole);
  g_object_unref(in);
  std::multimap<uint16_t, std::string> out;
  // Each record is a two-byte little-endian type and a two-byte length, followed by that many
  // bytes. The multimap keeps records of one type in the order they were read.
  for (size_t p = 0; p + 4 <= data.size();) {
    const uint16_t type = static_cast<uint8_t>(data[p]) | static_cast<uint8_t>(data[p + 1]) << 8;
    const size_t len = static_cast<uint8_t>(data[p + 2]) | static_cast<uint8_t>(data[p + 3]) << 8;
    out.emplace(type, data.substr(p + 4, len));
    p += 4 + len;
  }
  return out;
}

// Copies the four bytes at `at` into an integer, for reading record fields.
uint32_t U32(const std::string& s, size_t at) {
  uint32_t v;
  std::memcpy(&v, s.data() + at, 4);
  return v;
}

// The cases fit a first sheet whose items end at row 65534. With no summary folders it holds 65524
// items, and each folder takes one row, so three folders leave 65521. Later sheets hold 65534
// items, so one more item opens a third sheet.
TEST(XlsLayout, SheetsCountTheHeaderRowsSoNoItemIsLeftOut) {
  struct {
    size_t rows, folders, sheets, first_count;
  } cases[] = {
      {0, 0, 1, 0},
      {65524, 0, 1, 65524},
      {65525, 0, 2, 65524},
      {65521, 3, 1, 65521},
      {65522, 3, 2, 65521},
      {65524 + 65534, 0, 2, 65524},
      {65524 + 65535, 0, 3, 65524},
  };
  for (const auto& c : cases) {
    const auto plan = xls::PlanSheets(c.rows, c.folders);
    EXPECT_EQ(plan.size(), c.sheets) << c.rows;
    EXPECT_EQ(plan[0].count, c.first_count) << c.rows;
    size_t total = 0;
    for (const auto& s : plan) {
      EXPECT_LE(s.header_row + s.count, xls::kLastRow);
      total += s.count;
    }
    EXPECT_EQ(total, c.rows);
  }
}

class XlsExport : public ::testing::Test {
 protected:
  void SetUp() override { RegisterScanModes(engine); }
  TScanEngine engine;
  TTempDir out;
};

TEST_F(XlsExport, CellsSummaryAndFormatsOfARealScan) {
  TTempDir tree;
  tree.WriteFile("one.txt", "same");
  tree.WriteFile("two.txt", "same");
  tree.WriteFile("ü3.txt", "other");
  tree.WriteFile("ü4.txt", "other");
  RunScan(engine, 0, ConfigFor({tree.Path() + "/"}));
  const std::string file = out / "r.xls";
  ASSERT_EQ(ExportResults(engine, TExportFormat::efXls, false, file), TExportOutcome::eoWritten);

  TBook book(file);
  ASSERT_EQ(book.Sheets(), 1u);
  EXPECT_EQ(book.Name(0), "Duplicates 1");
  EXPECT_EQ(book.Select(0), 16u);  // summary 0-6, 1 folder, 3 rows, header, 4 items
  EXPECT_EQ(book.Text(0, 1), "List of Duplicate Files");
  EXPECT_EQ(book.Text(2, 1), "Date of Search");
  // The summary's count is stored as text, while sizes and group numbers in item rows are numbers.
  EXPECT_EQ(book.Text(3, 2), "4");
  EXPECT_EQ(book.Text(7, 2), tree.Path() + "/");
  EXPECT_EQ(book.Text(9, 0), "This List Includes");
  EXPECT_EQ(book.Text(11, 0), "#");
  EXPECT_EQ(book.Text(11, 1), "Name");
  EXPECT_EQ(book.Text(11, 3), "Size");
  // Rows 12 to 15 hold items 1 to 4, with their numbers as text. The first two rows are group 1
  // and the last two group 2.
  for (unsigned r = 12; r < 16; ++r) {
    EXPECT_EQ(book.Text(r, 0), std::to_string(r - 11));
    EXPECT_EQ(book.Text(r, 2), tree.Path() + "/");
    EXPECT_EQ(book.Number(r, 4), r < 14 ? 1 : 2) << "group number as a number";
  }
  const auto& files = engine.GetFiles();
  EXPECT_EQ(book.Text(12, 1), files[0]->GetName());
  EXPECT_EQ(book.Number(12, 3), static_cast<double>(files[0]->GetSize()));

  const auto records = Records(file);
  // The palette: header grey and the two group fills (given with red in the low byte).
  const std::string palette = records.find(0x0092)->second;
  // Entry icv sits after the record's two-byte count, four bytes per entry, with the first entry
  // being index 8. Only its first three bytes are compared.
  auto colour = [&](int icv) { return palette.substr(2 + 4 * (icv - 8), 3); };
  // The XF records: 15 styles, the default cell format, header, odd, even.
  std::vector<std::string> xfs;
  for (auto [it, end] = records.equal_range(0x00E0); it != end; ++it) xfs.push_back(it->second);
  ASSERT_EQ(xfs.size(), 19u);
  struct {
    size_t xf;
    uint32_t border;
    const char* rgb;
  } formats[] = {{16, 2, "\xDD\xDD\xDD"}, {17, 1, "\xF4\xE0\xCE"}, {18, 1, "\xF7\xED\xE6"}};
  for (const auto& f : formats) {
    const std::string& xf = xfs[f.xf];
    // The low 16 bits are checked as four 4-bit border fields, all holding the same value.
    const uint32_t lines = U32(xf, 10);
    EXPECT_EQ(lines & 0xFFFF, f.border | f.border << 4 | f.border << 8 | f.border << 12);
    EXPECT_EQ(U32(xf, 14) >> 26, 1u) << "solid fill";
    // The low seven bits of byte 18 give the fill's palette index, which colour then looks up.
    const int icv = static_cast<uint8_t>(xf[18]) & 0x7F;
    EXPECT_EQ(colour(icv), std::string(f.rgb, 3)) << f.xf;
  }
  EXPECT_EQ(static_cast<uint8_t>(xfs[16][6]) & 7, 2) << "header centred";
  // Column widths: one COLINFO per written column.
  EXPECT_EQ(records.count(0x007D), 6u);
}

// A selected-only export over more than one sheet goes on with the next
// checked item that was not written yet, and the first cell of a row is the
// item's position in the whole list.
TEST_F(XlsExport, SelectedRowsSpanningSheetsAreEachWrittenOnce) {
  // SetGeneratedResults checks every odd-indexed item, so 70,000 of 140,000 are checked. That is
  // more than the 65524 items a first sheet without summary folders can hold.
  constexpr size_t kItems = 140'000;  // 70,000 checked: two sheets
  SetGeneratedResults(engine, kItems);
  ASSERT_EQ(engine.GetSelectionInfo().Count, 70'000);
  const std::string file = out / "sel.xls";
  ASSERT_EQ(ExportResults(engine, TExportFormat::efXls, true, file), TExportOutcome::eoWritten);

  TBook book(file);
  ASSERT_EQ(book.Sheets(), 2u);
  EXPECT_EQ(book.Name(1), "Duplicates 2");
  const auto& files = engine.GetFiles();
  // checked holds the 1-based positions of checked items in the whole list, which are the numbers
  // column 0 must show.
  std::vector<size_t> checked;
  for (size_t i = 0; i < files.size(); ++i) {
    if (files[i]->IsChecked()) checked.push_back(i + 1);
  }
  const unsigned rows1 = book.Select(0);
  // The header is at row 10 and the items at rows 11 to 65534, which are checked[0] to
  // checked[65523].
  EXPECT_EQ(rows1, 65535u);  // rows 0 to 65534
  EXPECT_EQ(book.Text(10, 0), "#");
  EXPECT_EQ(book.Text(11, 0), std::to_string(checked[0]));
  EXPECT_EQ(book.Text(65534, 0), std::to_string(checked[65523]));
  const unsigned rows2 = book.Select(1);
  // The second sheet has its header at row 0, then the remaining 70,000 − 65,524 = 4,476 items.
  EXPECT_EQ(rows2, 1u + 70'000 - 65'524);
  EXPECT_EQ(book.Text(0, 0), "#");
  EXPECT_EQ(book.Text(1, 0), std::to_string(checked[65524]));
  // The name confirms that the row is item checked[65524] and not a neighbour in the whole list.
  EXPECT_EQ(book.Text(1, 1), files[checked[65524] - 1]->GetName());
  EXPECT_EQ(book.Text(rows2 - 1, 0), std::to_string(checked.back()));
}

}  // namespace
}  // namespace nrv::testing
