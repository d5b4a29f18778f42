/*
 * Writes the scan report as an HTML page, encoded as UTF-16LE behind a byte-order mark. Each line
 * is built as UTF-8 in a buffer that is converted and written in large pieces. The page has a
 * summary: search date, item count, sizes and the searched folders. Below it is a table with one
 * row per exported item and a column per attribute. Every text is escaped. On a local file system,
 * paths become percent-encoded file URLs. The file takes its name only at Commit.
 */
#include <string>

#include "engine/export_data.h"
#include "services/replacing_file.h"
#include "services/translation.h"
#include "services/utf16_text.h"

namespace nrv {

namespace {

// Cell texts are escaped: a file named "<script>..." must stay a name when a
// browser opens the report.
void AppendEscaped(std::string& out, const std::string& text) {
  // Bytes of 0x80 and above never match a case, so multi-byte UTF-8 sequences pass through
  // unchanged.
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out.push_back(c);
    }
  }
}

std::string Escaped(const std::string& text) {
  std::string out;
  AppendEscaped(out, text);
  return out;
}

// A file URL of the path's exact bytes: everything but the unreserved
// characters and "/" is percent-encoded, so names that are not UTF-8 and
// names with "#", "?" or "%" still lead to the right folder.
void AppendFileUrl(std::string& out, const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  out += "file://";
  // A path that is empty or has no leading slash still gets the third slash after "file:".
  if (path.empty() || path[0] != '/') out.push_back('/');
  for (char ch : path) {
    // The byte is taken unsigned so that bytes of 0x80 and above give nibbles 0..15 for kHex.
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~' || c == '/') {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
}

class THtmlWriter : public TExportWriter {
 public:
  void Write(const TExportData& d, const std::string& file_name) override {
    TReplacingFile file(file_name);
    // The UTF-16LE byte-order mark, written raw before any converted text.
    file.Write("\xFF\xFE");
    // Whole lines are collected as UTF-8 and written as UTF-16LE.
    std::string text, wide;
    // The buffer is only flushed after a complete line or at the end, so a UTF-8 sequence is never
    // split between two conversions.
    auto flush = [&] {
      wide.clear();
      AppendUtf16Le(wide, text);
      file.Write(wide);
      text.clear();
    };
    auto line = [&](const std::string& s) {
      text += s;
      text += "\r\n";
      // At 256 KiB of UTF-8 the buffer is converted and written, which bounds memory for large
      // lists.
      if (text.size() >= (1u << 18)) flush();
    };
    const std::string title = Escaped(Translate("List of Duplicate Files"));
    // A translated, escaped label followed by a colon, such as "<b>Size of Duplicates:</b> ".
    auto bold = [&](const char* label) { return "<b>" + Escaped(Translate(label)) + ":</b> "; };

    line("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">");
    line("<html>");
    line("<head>");
    line("\t<title>" + title + " - " + Escaped(d.title_date) + "</title>");
    line("\t<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\"/>");
    for (const char* s :
         {"<STYLE type=\"text/css\">", "<!--", "BODY {", "\tCOLOR: #4B4B4B;", "\tFONT-SIZE: 14px;",
          "\tFONT-FAMILY:  Tahoma, Verbana, Helvetica, sans-serif;", "\tBACKGROUND-COLOR: white;",
          "}", "A {COLOR: #004080}", "A:visited {COLOR: #004080}", "A:hover {COLOR: #f60}",
          "P {MARGIN-TOP: 15px;MARGIN-BOTTOM: 15px;Margins-left:20px;}",
          "TABLE.duplist {WIDTH: 100%;font-size : 14px;}", "--></STYLE>", "</head>", "<body>"}) {
      line(s);
    }
    line("<h1>" + title + "</h1>");
    line("<p>" + bold("Date of Search") + Escaped(d.date_of_search) + "<br>");
    line(bold("Number of Originals and Duplicates") + std::to_string(d.total_count) + "<br>");
    line(bold("Size of Originals") + Escaped(d.originals_size) + "<br>");
    line(bold("Size of Duplicates") + Escaped(d.duplicates_size) + "<br>");
    line("<ul>");
    line("<b>" + Escaped(Translate("Search duplicates in folders")) + ":</b>");
    for (const auto& path : d.include_paths) line("<li>" + Escaped(path) + "</li>");
    line("</ul>");
    line("</p>");
    line("<p><font color=\"#ff0000\">" + Escaped(Translate("This List Includes")) + "</font></p>");
    line("<TABLE class=\"duplist\" cellSpacing=1 cellMargins=1 border=0 bgcolor=\"#4B4B4B\">");
    line("  <TBODY>");
    line("    <TR bgcolor=\"#dddddd\">");
    line("      <TD style=\"Margins-left:5px;\" width=\"30px\"> <b>#</b> </TD>");
    for (const auto& t : d.titles) {
      line("      <TD style=\"Margins-left:10px;\"> <b>" + Escaped(t) + "</b> </TD>");
    }
    line("    </TR>");
    // The rows go straight into the buffer: a million rows make eight million lines.
    for (size_t r = 0; r < d.rows.size(); ++r) {
      const auto& item = d.rows[r];
      // Odd and even group numbers alternate two background colours, so neighbouring groups stand
      // apart; items with group 0 take the even colour.
      text += item->GetGroupNo() % 2 != 0 ? "    <TR bgcolor=\"#CEE0F4\">\r\n"
                                          : "    <TR bgcolor=\"#E6EDF7\">\r\n";
      text += "      <TD>";
      // The row number counts only the exported rows (1, 2, 3, ...). With only checked items
      // exported, it is not the item's position in the whole list.
      text += std::to_string(r + 1);
      text += "</TD>\r\n";
      for (auto attr : d.attributes) {
        const TAttributeValue value = item->GetAttributeValue(attr);
        const auto* path = std::get_if<std::string>(&value);
        // A link is made only for the path column, on a local file system, when the value is text.
        // The href carries the percent-encoded bytes and the visible text the escaped path.
        if (attr == TSupportedAttribute::atPath && d.local_file_system && path) {
          text += "      <TD><a href=\"";
          AppendFileUrl(text, *path);
          text += "\">";
          AppendEscaped(text, *path);
          text += "</a></TD>\r\n";
        } else {
          text += "      <TD>";
          AppendEscaped(text, ExportCellText(value));
          text += "</TD>\r\n";
        }
      }
      line("    </TR>");
    }
    line("  </TBODY>");
    line("</TABLE>");
    line("</body>");
    line("</html>");
    // The last partial buffer is written before Commit; without it the page's tail would be lost.
    flush();
    file.Commit();
  }
};

}  // namespace

std::unique_ptr<TExportWriter> MakeHtmlWriter() {
  return std::make_unique<THtmlWriter>();
}

}  // namespace nrv
