#include <string>

#include "engine/export_data.h"
#include "services/replacing_file.h"

namespace nrv {

namespace {

// Every field in double quotes, a quote inside doubled. Paths go out as the
// bytes the file system gave (UTF-8 is the code page here), line breaks
// inside a name included: a quoted field may hold them.
void AppendField(std::string& out, const std::string& text) {
  out.push_back('"');
  for (char c : text) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

class TCsvWriter : public TExportWriter {
 public:
  void Write(const TExportData& d, const std::string& file_name) override {
    TReplacingFile file(file_name);
    std::string line;
    for (size_t k = 0; k < d.titles.size(); ++k) {
      if (k) line.push_back(d.list_separator);
      AppendField(line, d.titles[k]);
    }
    line += "\r\n";
    for (const auto& row : d.rows) {
      for (size_t k = 0; k < d.attributes.size(); ++k) {
        if (k) line.push_back(d.list_separator);
        AppendField(line, ExportCellText(row->GetAttributeValue(d.attributes[k])));
      }
      line += "\r\n";
      if (line.size() >= (1u << 16)) {
        file.Write(line);
        line.clear();
      }
    }
    file.Write(line);
    file.Commit();
  }
};

}  // namespace

std::unique_ptr<TExportWriter> MakeCsvWriter() {
  return std::make_unique<TCsvWriter>();
}

}  // namespace nrv
