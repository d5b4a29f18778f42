/*
 * Checks that ToUtf16, Utf16Length and AppendUtf16Le agree on valid and broken UTF-8: each bad
 * byte turns into one U+FFFD, so a cut-off sequence gives one replacement and an overlong or
 * surrogate sequence one per byte.
 */
#include "services/utf16_text.h"

#include <gtest/gtest.h>

namespace nrv {
namespace {

TEST(Utf16Text, ValidTextConvertsAndEveryInvalidByteBecomesOneReplacement) {
  struct {
    std::string utf8;
    std::u16string utf16;
  } cases[] = {
      {"", u""},
      {"a/b c", u"a/b c"},
      {"\xC3\xBC", u"\u00FC"},
      {"\xE2\x82\xAC", u"\u20AC"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
      {"b\xFF.txt", u"b\uFFFD.txt"},
      {"\xC3", u"\uFFFD"},                      // cut off
      {"\xC0\xAF", u"\uFFFD\uFFFD"},            // overlong
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // a surrogate written as UTF-8
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToUtf16(c.utf8), c.utf16) << c.utf8;
    EXPECT_EQ(Utf16Length(c.utf8), c.utf16.size()) << c.utf8;
    // The leading x makes AppendUtf16Le append after it; each unit is then read low byte first
    // from offset 1.
    std::string le = "x";
    AppendUtf16Le(le, c.utf8);
    ASSERT_EQ(le.size(), 1 + 2 * c.utf16.size());
    for (size_t i = 0; i < c.utf16.size(); ++i) {
      EXPECT_EQ(static_cast<unsigned char>(le[1 + 2 * i]) |
                    static_cast<unsigned char>(le[2 + 2 * i]) << 8,
                c.utf16[i]);
    }
  }
}

}  // namespace
}  // namespace nrv
