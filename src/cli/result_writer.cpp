/*
 * Writes the scan engine's groups in one of three shapes: plain text with shell quoting,
 * NUL-separated paths for scripts, or a JSON document. JsonString escapes quotes, backslashes and
 * control characters, and it replaces bytes that are not UTF-8 with U+FFFD. Because that
 * replacement loses bytes, the JSON writer adds the raw path as hex whenever a path is not valid
 * UTF-8. Music tags are written only in music mode, through WriteJsonTags.
 */
#include "cli/result_writer.h"

#include <cstdio>

#include "services/shell_quote.h"
#include "services/text.h"

namespace nrv::cli {

namespace {

// Appends the UTF-8 sequence at s[i] (or U+FFFD for an invalid byte); moves i on.
void AppendUtf8Char(const std::string& s, size_t& i, std::string& out) {
  auto b = static_cast<unsigned char>(s[i]);
  // The sequence length comes from the lead byte's high bits: 0xxxxxxx gives 1, 110xxxxx gives 2,
  // 1110xxxx gives 3, 11110xxx gives 4, and anything else gives 0. For example, 0xC3 >> 5 is 6, so
  // 0xC3 starts a 2-byte sequence.
  size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  // A sequence cut off by the end of the string, or one rejected by IsValidUtf8, falls to the
  // replacement branch.
  if (len > 0 && i + len <= s.size() && text::IsValidUtf8(s.substr(i, len))) {
    out.append(s, i, len);
    i += len;
  } else {
    out += "\xEF\xBF\xBD";
    // Only one byte is skipped, so the byte after a bad lead byte is examined again as a possible
    // start.
    ++i;
  }
}

// Two lowercase digits per byte, high nibble first; for example, 0xC3 becomes "c3".
std::string Hex(const std::string& s) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

}  // namespace

namespace {

// The tag columns of a music file.
void WriteJsonTags(std::ostream& out, const IFileInfo& f) {
  // The table's order is the key order in the output. Every tag is always present, and a value
  // that is not a string is written as "".
  static const std::pair<const char*, TSupportedAttribute> kTags[] = {
      {"title", TSupportedAttribute::atTitle},       {"artist", TSupportedAttribute::atArtist},
      {"album", TSupportedAttribute::atAlbum},       {"track", TSupportedAttribute::atTrack},
      {"year", TSupportedAttribute::atYear},         {"genre", TSupportedAttribute::atGenre},
      {"duration", TSupportedAttribute::atDuration}, {"bitrate", TSupportedAttribute::atBitrate}};
  out << ", \"tags\": {";
  bool first = true;
  for (const auto& [name, attr] : kTags) {
    const auto value = f.GetAttributeValue(attr);
    const auto* text = std::get_if<std::string>(&value);
    out << (first ? "" : ", ") << "\"" << name << "\": " << JsonString(text ? *text : "");
    first = false;
  }
  out << "}";
}

}  // namespace

std::string JsonString(const std::string& s) {
  std::string out = "\"";
  for (size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
      ++i;
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
      ++i;
    } else {
      AppendUtf8Char(s, i, out);
    }
  }
  return out + "\"";
}

void WriteTextResults(std::ostream& out, TScanEngine& engine) {
  bool first = true;
  for (const auto& group : engine.GetGroups()) {
    // The newline before every group but the first produces exactly one blank line between groups
    // and none at the end.
    if (!first) out << '\n';
    first = false;
    for (const auto& f : group->Files()) {
      out << ShellQuote(f->GetFullName());
      // A mail is known by its subject and sender more than by its file name.
      auto subject = f->GetAttributeValue(TSupportedAttribute::atSubject);
      auto sender = f->GetAttributeValue(TSupportedAttribute::atSender);
      // The subject and sender columns appear only when the subject is a string; a missing sender
      // then prints as an empty quoted field.
      if (auto* s = std::get_if<std::string>(&subject)) {
        const auto* from = std::get_if<std::string>(&sender);
        out << '\t' << ShellQuote(*s) << '\t' << ShellQuote(from ? *from : std::string());
      }
      out << '\n';
    }
  }
}

void WriteNulResults(std::ostream& out, TScanEngine& engine) {
  bool first = true;
  for (const auto& group : engine.GetGroups()) {
    // An extra NUL before every group but the first yields one empty entry between groups and
    // nothing after the last.
    if (!first) out << '\0';
    first = false;
    for (const auto& f : group->Files()) out << f->GetFullName() << '\0';
  }
}

void WriteJsonResults(std::ostream& out, TScanEngine& engine, const std::string& mode) {
  auto p = engine.GetProgress();
  out << "{\"mode\": " << JsonString(mode) << ", \"stats\": {\"total_files\": " << p.TotalFiles
      << ", \"skipped_files\": " << p.SkippedFiles << ", \"skipped_folders\": " << p.SkippedFolders
      << ", \"total_size\": " << p.TotalSize << ", \"duplicate_files\": " << p.DuplicateFiles
      << ", \"duplicates_size\": " << p.DuplicatesSize
      << ", \"groups\": " << engine.GetGroups().size() << "}, \"groups\": [";
  bool first_group = true;
  for (const auto& group : engine.GetGroups()) {
    out << (first_group ? "" : ", ") << "{\"group\": " << group->GroupNo() << ", \"files\": [";
    first_group = false;
    bool first_file = true;
    for (const auto& f : group->Files()) {
      const std::string path = f->GetFullName();
      auto master = f->GetAttributeValue(TSupportedAttribute::atMaster);
      // Master is true only when the attribute holds a bool that is true; any other content counts
      // as false.
      bool is_master = std::holds_alternative<bool>(master) && std::get<bool>(master);
      out << (first_file ? "" : ", ") << "{\"path\": " << JsonString(path);
      // The hex form keeps the exact bytes that JsonString may have replaced with U+FFFD.
      if (!text::IsValidUtf8(path)) out << ", \"path_hex\": \"" << Hex(path) << "\"";
      out << ", \"size\": " << f->GetSize() << ", \"modified\": \""
          << f->GetModified().ToIso8601Utc()
          << "\", \"checked\": " << (f->IsChecked() ? "true" : "false")
          << ", \"master\": " << (is_master ? "true" : "false");
      if (mode == "music") WriteJsonTags(out, *f);
      out << "}";
      first_file = false;
    }
    out << "]}";
  }
  out << "]}\n";
}

}  // namespace nrv::cli
