// The Excel 97-2003 workbook (BIFF8 records in an OLE2 compound file, written
// through libgsf). The layout is also what "Import from Excel" reads back:
// on every sheet column 1 holds the name and column 2 the folder.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

#include "engine/export_data.h"
#include "engine/export_xls_layout.h"
#include "engine/workbook_backend.h"
#include "services/translation.h"
#include "services/utf16_text.h"

namespace nrv {

namespace xls {

std::vector<TSheetPlan> PlanSheets(size_t row_count, size_t include_count) {
  std::vector<TSheetPlan> sheets;
  size_t next = 0;
  do {
    TSheetPlan s;
    if (sheets.empty()) {
      // Rows 0-6 hold the summary, then the folders, an empty row, the
      // heading, another empty row.
      const size_t folders = std::min(include_count, kMaxFolderRows);
      s.folder_rows = folders;
      s.header_row = static_cast<uint16_t>(7 + folders + 3);
    }
    s.first = next;
    s.count = std::min(row_count - next, static_cast<size_t>(kLastRow - s.header_row));
    next += s.count;
    sheets.push_back(s);
  } while (next < row_count);
  return sheets;
}

}  // namespace xls

namespace {

using xls::TSheetPlan;

constexpr size_t kMaxRecordData = 8224;
constexpr uint16_t kXfDefault = 15, kXfHeader = 16, kXfOdd = 17, kXfEven = 18;
// Palette entries (colour index = 8 + entry) redefined for the fills.
constexpr uint8_t kIcvHeader = 61, kIcvOdd = 62, kIcvEven = 63;

void Put8(std::string& s, uint8_t v) {
  s.push_back(static_cast<char>(v));
}
void Put16(std::string& s, uint16_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>(v >> 8));
}
void Put32(std::string& s, uint32_t v) {
  Put16(s, static_cast<uint16_t>(v & 0xFFFF));
  Put16(s, static_cast<uint16_t>(v >> 16));
}
void PutDouble(std::string& s, double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, 8);
  Put32(s, static_cast<uint32_t>(bits));
  Put32(s, static_cast<uint32_t>(bits >> 32));
}

// The workbook stream, buffered; Patch() rewrites bytes already written (the
// sheet offsets and string counts are known only later).
class TBiffStream {
 public:
  explicit TBiffStream(IWorkbookOut& out) : out_(out) { buffer_.reserve(1 << 20); }
  void Record(uint16_t type, const std::string& data) {
    Put16(buffer_, type);
    Put16(buffer_, static_cast<uint16_t>(data.size()));
    buffer_ += data;
    if (buffer_.size() >= (1u << 20)) Flush();
  }
  int64_t Tell() const { return written_ + static_cast<int64_t>(buffer_.size()); }
  void Patch(int64_t offset, const std::string& bytes) {
    Flush();
    if (!out_.Seek(offset) || !out_.Write(bytes.data(), bytes.size()) || !out_.SeekEnd()) {
      throw std::runtime_error("Cannot update the workbook stream");
    }
  }
  void Flush() {
    if (buffer_.empty()) return;
    if (!out_.Write(buffer_.data(), buffer_.size())) {
      throw std::runtime_error("Cannot write the workbook stream");
    }
    written_ += static_cast<int64_t>(buffer_.size());
    buffer_.clear();
  }

 private:
  IWorkbookOut& out_;
  std::string buffer_;
  int64_t written_ = 0;
};

// A string as BIFF8 writes it: 8-bit when every character fits, UTF-16 otherwise.
struct TXlString {
  std::u16string units;
  bool wide = false;
  explicit TXlString(const std::string& utf8) : units(ToUtf16(utf8)) {
    if (units.size() > 32767) units.resize(32767);  // the most a cell holds
    wide = std::any_of(units.begin(), units.end(), [](char16_t u) { return u > 0xFF; });
  }
  void PutUnits(std::string& s, size_t from, size_t count) const {
    for (size_t i = from; i < from + count; ++i) {
      if (wide) {
        Put16(s, units[i]);
      } else {
        Put8(s, static_cast<uint8_t>(units[i]));
      }
    }
  }
};

// The shared string table: one entry per text cell, in the order the cells
// are written (so no table of all texts is kept in memory). Long tables go on
// in CONTINUE records; a string cut there repeats its 8/16-bit flag.
class TSstWriter {
 public:
  explicit TSstWriter(TBiffStream& out) : out_(out) {
    start_ = out_.Tell();
    Put32(record_, 0);
    Put32(record_, 0);
  }
  uint32_t Add(const std::string& utf8) {
    const TXlString s(utf8);
    const size_t unit = s.wide ? 2 : 1;
    if (record_.size() + 3 + (s.units.empty() ? 0 : unit) > kMaxRecordData) Emit();
    Put16(record_, static_cast<uint16_t>(s.units.size()));
    Put8(record_, s.wide ? 1 : 0);
    size_t done = 0;
    while (done < s.units.size()) {
      size_t fit = (kMaxRecordData - record_.size()) / unit;
      if (fit == 0) {
        Emit();
        Put8(record_, s.wide ? 1 : 0);
        fit = (kMaxRecordData - record_.size()) / unit;
      }
      const size_t n = std::min(fit, s.units.size() - done);
      s.PutUnits(record_, done, n);
      done += n;
    }
    return count_++;
  }
  void Finish() {
    Emit();
    std::string counts;
    Put32(counts, count_);
    Put32(counts, count_);
    out_.Patch(start_ + 4, counts);
  }

 private:
  void Emit() {
    out_.Record(first_ ? 0x00FC : 0x003C, record_);
    first_ = false;
    record_.clear();
  }
  TBiffStream& out_;
  int64_t start_ = 0;
  std::string record_;
  bool first_ = true;
  uint32_t count_ = 0;
};

// What one cell holds.
struct TCell {
  std::variant<std::monostate, std::string, double> value;
};

TCell CellOf(const TAttributeValue& v) {
  if (const auto* i = std::get_if<int32_t>(&v)) return {static_cast<double>(*i)};
  if (const auto* i = std::get_if<int64_t>(&v)) return {static_cast<double>(*i)};
  if (std::holds_alternative<std::monostate>(v)) return {};
  return {ExportCellText(v)};
}

// Calls visit(row, col, cell, xf) for every cell of a sheet in writing order.
// Both passes go through here, so the string table and the cells agree.
template <class Visit>
void VisitSheet(const TExportData& d, const TSheetPlan& s, bool first_sheet, Visit&& visit) {
  auto text = [&](uint16_t row, uint16_t col, std::string t, uint16_t xf) {
    visit(row, col, TCell{std::move(t)}, xf);
  };
  if (first_sheet) {
    text(0, 1, Translate("List of Duplicate Files"), kXfDefault);
    text(2, 1, Translate("Date of Search"), kXfDefault);
    text(2, 2, d.date_of_search, kXfDefault);
    text(3, 1, Translate("Number of Originals and Duplicates"), kXfDefault);
    text(3, 2, std::to_string(d.total_count), kXfDefault);
    text(4, 1, Translate("Size of Originals"), kXfDefault);
    text(4, 2, d.originals_size, kXfDefault);
    text(5, 1, Translate("Size of Duplicates"), kXfDefault);
    text(5, 2, d.duplicates_size, kXfDefault);
    text(6, 1, Translate("Search duplicates in folders"), kXfDefault);
    for (size_t i = 0; i < s.folder_rows; ++i) {
      text(static_cast<uint16_t>(7 + i), 2, d.include_paths[i], kXfDefault);
    }
    text(static_cast<uint16_t>(s.header_row - 2), 0, Translate("This List Includes"), kXfDefault);
  }
  text(s.header_row, 0, "#", kXfHeader);
  for (size_t k = 0; k < d.titles.size(); ++k) {
    text(s.header_row, static_cast<uint16_t>(k + 1), d.titles[k], kXfHeader);
  }
  for (size_t i = 0; i < s.count; ++i) {
    const size_t r = s.first + i;
    const auto row = static_cast<uint16_t>(s.header_row + 1 + i);
    const auto& item = d.rows[r];
    const uint16_t xf = item->GetGroupNo() % 2 != 0 ? kXfOdd : kXfEven;
    text(row, 0, std::to_string(d.positions[r]), xf);
    for (size_t k = 0; k < d.attributes.size(); ++k) {
      visit(row, static_cast<uint16_t>(k + 1), CellOf(item->GetAttributeValue(d.attributes[k])),
            xf);
    }
  }
}

size_t CellChars(const TCell& c) {
  if (const auto* s = std::get_if<std::string>(&c.value)) return Utf16Length(*s);
  if (const auto* n = std::get_if<double>(&c.value)) {
    char buf[32];
    return static_cast<size_t>(std::snprintf(buf, sizeof buf, "%.15g", *n));
  }
  return 0;
}

std::string Bof(uint16_t kind) {
  std::string d;
  Put16(d, 0x0600);  // BIFF8
  Put16(d, kind);    // 0x0005 workbook globals, 0x0010 worksheet
  Put16(d, 0x0DBB);
  Put16(d, 0x07CC);
  Put32(d, 0);
  Put32(d, 0x06);
  return d;
}

std::string Font() {
  std::string d;
  Put16(d, 200);  // 10 points, in twentieths
  Put16(d, 0);
  Put16(d, 0x7FFF);  // the window text colour
  Put16(d, 400);     // normal weight
  Put16(d, 0);
  Put8(d, 0);
  Put8(d, 0);
  Put8(d, 0);
  Put8(d, 0);
  Put8(d, 5);
  Put8(d, 0);
  d += "Arial";
  return d;
}

// border: 0 none, 1 thin, 2 medium; fill: palette colour index or 0 for none.
std::string Xf(bool style, uint8_t border, uint8_t fill, bool centred) {
  std::string d;
  Put16(d, 0);                          // font
  Put16(d, 0);                          // number format: General
  Put16(d, style ? 0xFFF5 : 0x0001);    // locked; a style, or a cell of style 0
  Put8(d, (centred ? 2 : 0) | 2 << 4);  // horizontal, vertical bottom
  Put8(d, 0);
  Put8(d, 0);
  Put8(d, style ? 0 : (border || fill || centred ? 0x70 : 0));  // alignment, borders, fill used
  const uint32_t b = border;
  const uint32_t icv_line = border ? 8 : 0;  // black
  Put32(d, b | b << 4 | b << 8 | b << 12 | icv_line << 16 | icv_line << 23);
  Put32(d, icv_line | icv_line << 7 | static_cast<uint32_t>(fill ? 1 : 0) << 26);
  Put16(d, static_cast<uint16_t>((fill ? fill : 64) | (fill ? 64 : 65) << 7));
  return d;
}

std::string Palette() {
  // The 56 colours every BIFF8 workbook starts with.
  static const uint32_t kDefault[56] = {
      0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
      0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,
      0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,
      0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,
      0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
      0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,
      0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};
  std::string d;
  Put16(d, 56);
  for (int i = 0; i < 56; ++i) {
    xls::TRgbFill c{static_cast<uint8_t>(kDefault[i] >> 16), static_cast<uint8_t>(kDefault[i] >> 8),
                    static_cast<uint8_t>(kDefault[i])};
    if (i + 8 == kIcvHeader) c = xls::kHeaderFill;
    if (i + 8 == kIcvOdd) c = xls::kOddFill;
    if (i + 8 == kIcvEven) c = xls::kEvenFill;
    Put8(d, c.r);
    Put8(d, c.g);
    Put8(d, c.b);
    Put8(d, 0);
  }
  return d;
}

void WriteGlobalsHead(TBiffStream& out, size_t sheet_count, const std::string& sheet_title,
                      std::vector<int64_t>& offset_fields) {
  out.Record(0x0809, Bof(0x0005));
  std::string cp;
  Put16(cp, 1200);  // texts are UTF-16
  out.Record(0x0042, cp);
  std::string w1;
  for (uint16_t v : {0, 0, 0x4000, 0x2000, 0x0038, 0, 0, 1, 0x0258}) Put16(w1, v);
  out.Record(0x003D, w1);
  for (int i = 0; i < 5; ++i) out.Record(0x0031, Font());  // index 4 is never used
  for (int i = 0; i < 15; ++i) out.Record(0x00E0, Xf(true, 0, 0, false));
  out.Record(0x00E0, Xf(false, 0, 0, false));
  out.Record(0x00E0, Xf(false, 2, kIcvHeader, true));
  out.Record(0x00E0, Xf(false, 1, kIcvOdd, false));
  out.Record(0x00E0, Xf(false, 1, kIcvEven, false));
  std::string style;
  Put16(style, 0x8000);  // built-in style "Normal" on XF 0
  Put8(style, 0);
  Put8(style, 0xFF);
  out.Record(0x0293, style);
  out.Record(0x0092, Palette());
  for (size_t i = 0; i < sheet_count; ++i) {
    std::u16string name = ToUtf16(sheet_title + " " + std::to_string(i + 1));
    if (name.size() > 31) name.resize(31);  // the longest sheet name
    std::string d;
    Put32(d, 0);  // the sheet's offset, patched once known
    Put8(d, 0);
    Put8(d, 0);
    Put8(d, static_cast<uint8_t>(name.size()));
    Put8(d, 1);
    for (char16_t u : name) Put16(d, u);
    offset_fields.push_back(out.Tell() + 4);
    out.Record(0x0085, d);
  }
}

void WriteSheet(TBiffStream& out, const TExportData& d, const TSheetPlan& s, bool first_sheet,
                uint32_t& next_string) {
  out.Record(0x0809, Bof(0x0010));
  const uint16_t columns = static_cast<uint16_t>(s.widths.size());
  for (uint16_t c = 0; c < columns; ++c) {
    if (s.widths[c] == 0) continue;
    // No font metrics here: an Arial 10 character is taken as 7 pixels wide.
    const double pixels = static_cast<double>(s.widths[c]) * 7.0;
    std::string ci;
    Put16(ci, c);
    Put16(ci, c);
    Put16(ci, static_cast<uint16_t>(std::min(65280.0, std::round(pixels * 50))));
    Put16(ci, kXfDefault);
    Put16(ci, 0);
    Put16(ci, 0);
    out.Record(0x007D, ci);
  }
  std::string dim;
  Put32(dim, 0);
  Put32(dim, static_cast<uint32_t>(s.header_row + 1 + s.count));
  Put16(dim, 0);
  Put16(dim, columns);
  Put16(dim, 0);
  out.Record(0x0200, dim);
  std::string rec;
  VisitSheet(d, s, first_sheet, [&](uint16_t row, uint16_t col, const TCell& c, uint16_t xf) {
    rec.clear();
    Put16(rec, row);
    Put16(rec, col);
    Put16(rec, xf);
    if (std::holds_alternative<std::string>(c.value)) {
      Put32(rec, next_string++);
      out.Record(0x00FD, rec);
    } else if (const auto* n = std::get_if<double>(&c.value)) {
      PutDouble(rec, *n);
      out.Record(0x0203, rec);
    } else {
      out.Record(0x0201, rec);  // blank, for its fill
    }
  });
  std::string w2;
  Put16(w2, first_sheet ? 0x06B6 : 0x02B6);
  Put16(w2, 0);
  Put16(w2, 0);
  Put32(w2, 64);
  Put16(w2, 0);
  Put16(w2, 0);
  Put32(w2, 0);
  out.Record(0x023E, w2);
  out.Record(0x000A, {});
}

class TXlsWriter : public TExportWriter {
 public:
  void Write(const TExportData& d, const std::string& file_name) override {
    auto sheets = xls::PlanSheets(d.rows.size(), d.include_paths.size());
    // Written under a temporary name, so a failed export leaves no broken workbook.
    std::string temp = file_name + ".XXXXXX";
    std::vector<char> templ(temp.begin(), temp.end());
    templ.push_back('\0');
    const int fd = mkstemp(templ.data());
    if (fd < 0) {
      throw std::system_error(errno, std::generic_category(), "Cannot create " + temp);
    }
    close(fd);
    temp = templ.data();
    try {
      WriteWorkbook(d, sheets, temp);
      const mode_t mask = umask(0);
      umask(mask);
      chmod(temp.c_str(), 0666 & ~mask);
      if (rename(temp.c_str(), file_name.c_str()) != 0) {
        throw std::system_error(errno, std::generic_category(), "Cannot replace " + file_name);
      }
    } catch (...) {
      unlink(temp.c_str());
      throw;
    }
  }

 private:
  static void WriteWorkbook(const TExportData& d, std::vector<TSheetPlan>& sheets,
                            const std::string& path) {
    std::string why;
    const TWorkbookBackend* backend = WorkbookBackend(why);
    auto book = backend ? backend->create(path, why) : nullptr;
    if (!book) throw std::runtime_error("Cannot create " + path + ": " + why);

    TBiffStream out(*book);
    std::vector<int64_t> offset_fields;
    WriteGlobalsHead(out, sheets.size(), Translate("Duplicates"), offset_fields);
    // First pass: the string table and the column widths.
    TSstWriter sst(out);
    for (size_t i = 0; i < sheets.size(); ++i) {
      auto& s = sheets[i];
      s.widths.assign(std::max<size_t>(d.attributes.size() + 1, i == 0 ? 3 : 1), 0);
      VisitSheet(d, s, i == 0, [&](uint16_t, uint16_t col, const TCell& c, uint16_t) {
        if (const auto* t = std::get_if<std::string>(&c.value)) sst.Add(*t);
        s.widths[col] = std::max(s.widths[col], CellChars(c));
      });
    }
    sst.Finish();
    out.Record(0x000A, {});
    // Second pass: the sheets.
    uint32_t next_string = 0;
    for (size_t i = 0; i < sheets.size(); ++i) {
      std::string pos;
      Put32(pos, static_cast<uint32_t>(out.Tell()));
      out.Patch(offset_fields[i], pos);
      WriteSheet(out, d, sheets[i], i == 0, next_string);
    }
    out.Flush();
    if (!book->Close(why)) throw std::runtime_error("Cannot write " + path + ": " + why);
  }
};

}  // namespace

std::unique_ptr<TExportWriter> MakeXlsWriter() {
  return std::make_unique<TXlsWriter>();
}

}  // namespace nrv
