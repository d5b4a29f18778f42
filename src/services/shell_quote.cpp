#include "services/shell_quote.h"

#include <cstdint>

namespace nrv {

namespace {

// The length of the well-formed UTF-8 sequence at s[i], 0 when there is none;
// `code` receives its code point.
size_t Utf8SequenceAt(const std::string& s, size_t i, uint32_t& code) {
  const auto b = static_cast<unsigned char>(s[i]);
  size_t len;
  uint32_t min;
  if (b < 0x80) {
    code = b;
    return 1;
  } else if ((b & 0xE0) == 0xC0) {
    len = 2, min = 0x80, code = b & 0x1F;
  } else if ((b & 0xF0) == 0xE0) {
    len = 3, min = 0x800, code = b & 0x0F;
  } else if ((b & 0xF8) == 0xF0) {
    len = 4, min = 0x10000, code = b & 0x07;
  } else {
    return 0;
  }
  if (i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) return 0;
    code = (code << 6) | (c & 0x3F);
  }
  // Overlong forms, UTF-16 surrogates and values beyond Unicode are not UTF-8.
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return len;
}

// C0 and C1 controls and DEL: what a terminal may take as a command.
bool IsControl(uint32_t code) {
  return code < 0x20 || (code >= 0x7F && code <= 0x9F);
}

bool NeedsQuoting(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    uint32_t code = 0;
    const size_t len = Utf8SequenceAt(s, i, code);
    if (len == 0 || IsControl(code)) return true;
    i += len;
  }
  return false;
}

void AppendOctal(std::string& out, unsigned char b) {
  out += '\\';
  out += static_cast<char>('0' + (b >> 6));
  out += static_cast<char>('0' + ((b >> 3) & 7));
  out += static_cast<char>('0' + (b & 7));
}

}  // namespace

std::string ShellQuote(const std::string& name) {
  if (!NeedsQuoting(name)) return name;
  std::string out = "$'";
  out.reserve(name.size() + 8);
  for (size_t i = 0; i < name.size();) {
    uint32_t code = 0;
    const size_t len = Utf8SequenceAt(name, i, code);
    if (len == 0) {
      AppendOctal(out, static_cast<unsigned char>(name[i]));
      ++i;
      continue;
    }
    if (IsControl(code)) {
      switch (code) {
        case '\a':
          out += "\\a";
          break;
        case '\b':
          out += "\\b";
          break;
        case '\t':
          out += "\\t";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\v':
          out += "\\v";
          break;
        case '\f':
          out += "\\f";
          break;
        case '\r':
          out += "\\r";
          break;
        case 0x1B:
          out += "\\e";
          break;
        default:
          // A C1 control is two bytes in UTF-8; each is written as it is stored.
          for (size_t k = 0; k < len; ++k)
            AppendOctal(out, static_cast<unsigned char>(name[i + k]));
      }
    } else if (code == '\\' || code == '\'') {
      out += '\\';
      out += static_cast<char>(code);
    } else {
      out.append(name, i, len);
    }
    i += len;
  }
  return out + "'";
}

}  // namespace nrv
