/*
 * Decodes UTF-8 into one char32_t per code point, optionally applying ICU's simple case folding. A
 * byte that starts no valid sequence becomes 0xDC00 plus that byte, and decoding restarts at the
 * next byte, so each invalid byte gets its own element.
 */
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "services/text.h"

namespace nrv::text {

namespace {

std::u32string DecodeCodePoints(const std::string& s, bool fold) {
  std::u32string out;
  out.reserve(s.size());
  const auto* bytes = reinterpret_cast<const uint8_t*>(s.data());
  const int32_t length = static_cast<int32_t>(s.size());
  int32_t i = 0;
  while (i < length) {
    const int32_t start = i;
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) {
      out.push_back(0xDC00u + bytes[start]);
      // U8_NEXT may have passed several bytes; going back to start + 1 keeps every byte in the
      // output.
      i = start + 1;
    } else {
      out.push_back(static_cast<char32_t>(fold ? u_foldCase(c, U_FOLD_CASE_DEFAULT) : c));
    }
  }
  return out;
}

}  // namespace

std::u32string FoldedCodePoints(const std::string& s) {
  return DecodeCodePoints(s, true);
}

std::u32string CodePoints(const std::string& s) {
  return DecodeCodePoints(s, false);
}

}  // namespace nrv::text
