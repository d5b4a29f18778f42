#include "services/utf16_text.h"

#include <cstdint>

namespace nrv {

namespace {

// The code point at `i` (advancing `i`), or U+FFFD for one byte that does not
// start a valid, shortest-form sequence.
char32_t NextCodePoint(std::string_view s, size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int len = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    ++i;
    return 0xFFFD;
  }
  if (i + len > s.size()) {
    ++i;
    return 0xFFFD;
  }
  for (int k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = cp << 6 | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return 0xFFFD;
  }
  i += len;
  return cp;
}

template <class Sink>
void ForEachUnit(std::string_view utf8, Sink&& sink) {
  size_t i = 0;
  while (i < utf8.size()) {
    const char32_t cp = NextCodePoint(utf8, i);
    if (cp < 0x10000) {
      sink(static_cast<char16_t>(cp));
    } else {
      sink(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      sink(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    }
  }
}

}  // namespace

size_t Utf16Length(std::string_view utf8) {
  size_t n = 0;
  ForEachUnit(utf8, [&](char16_t) { ++n; });
  return n;
}

std::u16string ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  ForEachUnit(utf8, [&](char16_t u) { out.push_back(u); });
  return out;
}

void AppendUtf16Le(std::string& out, std::string_view utf8) {
  // Every input byte gives at most one UTF-16 unit (a four-byte sequence two),
  // so twice the input is room enough; ASCII, the bulk of any path, is copied
  // without decoding.
  const size_t start = out.size();
  out.resize(start + 2 * utf8.size());
  char* p = out.data() + start;
  size_t i = 0;
  while (i < utf8.size()) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      *p++ = static_cast<char>(c);
      *p++ = '\0';
      ++i;
      continue;
    }
    const char32_t cp = NextCodePoint(utf8, i);
    auto put = [&](char32_t u) {
      *p++ = static_cast<char>(u & 0xFF);
      *p++ = static_cast<char>((u >> 8) & 0xFF);
    };
    if (cp < 0x10000) {
      put(cp);
    } else {
      put(0xD800 + ((cp - 0x10000) >> 10));
      put(0xDC00 + ((cp - 0x10000) & 0x3FF));
    }
  }
  out.resize(static_cast<size_t>(p - out.data()));
}

}  // namespace nrv
