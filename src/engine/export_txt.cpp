#include <algorithm>
#include <string>
#include <vector>

#include "engine/export_data.h"
#include "services/app_log.h"
#include "services/replacing_file.h"
#include "services/translation.h"
#include "services/utf16_text.h"

namespace nrv {

namespace {

constexpr size_t kLabelWidth = 35;

// One row is one line: a line break or tab inside a name is shown as its
// escape ("\n", "\t"), never as a break that would split the table.
std::string CellText(const IFileInfoPtr& item, TSupportedAttribute attr) {
  std::string text = ExportCellText(item->GetAttributeValue(attr));
  const bool plain = std::none_of(text.begin(), text.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
  });
  return plain ? text : EscapeControlChars(text);
}

// Builds the report line by line; the text is collected as UTF-8 and goes to
// the file as UTF-16LE, every line ended by CR LF.
class TUtf16Lines {
 public:
  explicit TUtf16Lines(TReplacingFile& file) : file_(file) { file_.Write("\xFF\xFE"); }
  // Appends `text` padded with spaces to `width` characters.
  void Cell(const std::string& text, size_t width) {
    text_ += text;
    const size_t n = Utf16Length(text);
    if (n < width) text_.append(width - n, ' ');
  }
  void Text(const std::string& text) { text_ += text; }
  void EndLine() {
    text_ += "\r\n";
    if (text_.size() >= (1u << 18)) Flush();
  }
  void Flush() {
    wide_.clear();
    AppendUtf16Le(wide_, text_);
    file_.Write(wide_);
    text_.clear();
  }

 private:
  TReplacingFile& file_;
  std::string text_;  // whole lines only, so no character is ever cut
  std::string wide_;
};

class TTxtWriter : public TExportWriter {
 public:
  void Write(const TExportData& d, const std::string& file_name) override {
    // Column widths: the longest text of each column over the exported rows.
    std::vector<size_t> widths(d.attributes.size() + 1);
    widths[0] = std::to_string(d.total_count).size() + 3;
    for (size_t k = 0; k < d.attributes.size(); ++k) widths[k + 1] = Utf16Length(d.titles[k]);
    for (const auto& row : d.rows) {
      for (size_t k = 0; k < d.attributes.size(); ++k) {
        widths[k + 1] = std::max(widths[k + 1], Utf16Length(CellText(row, d.attributes[k])));
      }
    }
    for (size_t k = 1; k < widths.size(); ++k) widths[k] += 3;

    TReplacingFile file(file_name);
    TUtf16Lines out(file);
    auto labelled = [&](const char* label, const std::string& value) {
      out.Cell(Translate(label), kLabelWidth);
      out.Text(value);
      out.EndLine();
    };
    out.Text(Translate("List of Duplicate Files"));
    out.EndLine();
    labelled("Date of Search", d.date_of_search);
    labelled("Number of Originals and Duplicates", std::to_string(d.total_count));
    labelled("Size of Originals", d.originals_size);
    labelled("Size of Duplicates", d.duplicates_size);
    labelled("Search duplicates in folders", "");
    for (const auto& path : d.include_paths) {
      out.Cell("", kLabelWidth);
      out.Text(EscapeControlChars(path));
      out.EndLine();
    }
    out.Text(Translate("This List Includes"));
    out.EndLine();
    out.Cell("#", widths[0]);
    for (size_t k = 0; k < d.titles.size(); ++k) out.Cell(d.titles[k], widths[k + 1]);
    out.EndLine();
    for (size_t r = 0; r < d.rows.size(); ++r) {
      out.Cell(std::to_string(r + 1), widths[0]);
      for (size_t k = 0; k < d.attributes.size(); ++k) {
        out.Cell(CellText(d.rows[r], d.attributes[k]), widths[k + 1]);
      }
      out.EndLine();
    }
    out.Flush();
    file.Commit();
  }
};

}  // namespace

std::unique_ptr<TExportWriter> MakeTxtWriter() {
  return std::make_unique<TTxtWriter>();
}

}  // namespace nrv
