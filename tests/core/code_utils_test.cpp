/*
 * Tests of the service helpers, each checked against fixed inputs and the results expected of
 * them. The CRC-32 test checks that the running value carries across blocks, and the hex test
 * checks that text converts back to bytes. Other tests cover wildcard matching, size and duration
 * formatting, token walking, the cutting of text at invalid UTF-8, and file sizes. The tests share
 * no state, except that the locale test sets LC_NUMERIC and then puts it back.
 */
#include "services/code_utils.h"
#include "services/hex.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <clocale>
#include <filesystem>
#include <string>
#include <system_error>

namespace nrv {
namespace {

TEST(CodeUtilsTest, Crc32MatchesStandardCheckValueAcrossBlocks) {
  const std::string data = "123456789";
  // The caller seeds the running value with all ones and XORs the final value itself; UpdateCrc32
  // takes a 16-bit length, so one call covers at most 65535 bytes.
  uint32_t whole = 0xFFFFFFFF;
  UpdateCrc32(data.data(), static_cast<uint16_t>(data.size()), whole);
  EXPECT_EQ(whole ^ 0xFFFFFFFF, 0xCBF43926u);

  // The running value carries over between blocks.
  uint32_t split = 0xFFFFFFFF;
  // Splitting 4 + 5 bytes must give the same value as one 9-byte call.
  UpdateCrc32(data.data(), 4, split);
  UpdateCrc32(data.data() + 4, 5, split);
  EXPECT_EQ(split, whole);
}

// Digests stored as text come back to bytes only in their one exact form:
// lower-case digits of the right length, every byte's value kept.
TEST(CodeUtilsTest, HexTextAndBytes) {
  // Every byte value 0..255 appears, so both digits of each value go through the round trip.
  std::array<uint8_t, 256> all{};
  for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<uint8_t>(i);
  const std::string hex = HexOf(all.data(), all.size());
  EXPECT_EQ(hex.substr(0, 8), "00010203");
  EXPECT_EQ(hex.substr(hex.size() - 4), "feff");
  std::array<uint8_t, 256> back{};
  ASSERT_TRUE(BytesOfHex(hex, back.data(), back.size()));
  EXPECT_EQ(back, all);
  uint8_t two[2] = {7, 7};
  // These are rejected for an upper-case digit, a non-hex letter, an odd length, six digits for
  // two bytes, a space and a non-ASCII byte; the split literal keeps "\xff" from taking in the
  // digits after it.
  for (const char* wrong : {"0A0b", "0g00", "abc", "abcdef", "00 0",
                            "\xff"
                            "000"}) {
    SCOPED_TRACE(wrong);
    EXPECT_FALSE(BytesOfHex(wrong, two, 2));
    // A failed parse must leave the output as it was, so a bad digit must be found before any byte
    // is stored.
    EXPECT_EQ(two[0], 7);  // nothing written
  }
}

TEST(CodeUtilsTest, Crc16OfText) {
  EXPECT_EQ(Crc16OfText("123456789"), 0x6F91);
  // For empty text the seed value comes back unchanged.
  EXPECT_EQ(Crc16OfText(""), 0xFFFF);
  EXPECT_NE(Crc16OfText("a"), Crc16OfText("A"));
}

TEST(CodeUtilsTest, MatchesWildcard) {
  struct Case {
    const char* pattern;
    const char* text;
    bool match;
  };
  // The pattern must cover the whole text, "*" may match nothing, and "?" needs exactly one
  // character.
  const Case cases[] = {
      {"*.TXT", "readme.txt", true},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"abc*", "abc", true},
      {"abc", "abcd", false},
      {"abcd", "abc", false},
      {"*", "", true},
      {"", "", true},
      {"", "a", false},
      {"?", "", false},
      {"*b*", "aXbY", true},
      {"*.log", "nrv.log.bak", false},
      {"a*b*c", "aXXbYYbZc", true},
      {"ÄB*", "äbc", true},  // case ignored beyond ASCII
      {"?", "ä", true},      // "?" is one character, not one byte
      {"a?b",
       "a\xFF"
       "b",
       true},  // an invalid byte counts as one character
      {"\xFF", "\xFE", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesWildcard(c.pattern, c.text), c.match)
        << "pattern '" << c.pattern << "' text '" << c.text << "'";
  }
}

TEST(CodeUtilsTest, MatchesWildcardStaysFastOnManyStars) {
  const std::string text(20000, 'a');
  // No 'b' exists, so every placement of the stars fails; the test finishes quickly only if a
  // failed match does not retry them all.
  EXPECT_FALSE(MatchesWildcard("*a*a*a*a*a*a*a*a*b", text));
  EXPECT_TRUE(MatchesWildcard("*a*a*a*a*a*a*a*a*", text));
}

TEST(CodeUtilsTest, FormatSize) {
  struct Case {
    int64_t size;
    int unit_in;
    const char* text;
    int unit_out;
  };
  // The unit passed in caps the one chosen (0 bytes up to 3 GB). For example, 1048575 is 1023.999
  // KB and is shown truncated as "1 023", and 5000000 capped at KB is 4882.8, shown as "4 882".
  const Case cases[] = {
      {0, 3, "0", 0},
      {1023, 3, "1023", 0},
      {1024, 3, "1", 1},
      {1048575, 3, "1 023", 1},
      {1572864, 3, "1.5", 2},
      {1048576, 3, "1", 2},
      {5000000, 1, "4 882", 1},
      {5000000, 0, "5000000", 0},
      {3LL << 30, 3, "3", 3},
      {(5LL << 40) + (1LL << 39), 3, "5 632", 3},
      {(5LL << 30), 2, "5 120", 2},
      {1288490189, 3, "1.2", 3},  // 1.2000000002 GB: trailing zeros dropped
      {1300234240, 3, "1.21", 3},
  };
  for (const Case& c : cases) {
    int unit = c.unit_in;
    EXPECT_EQ(FormatSize(c.size, unit), c.text) << c.size;
    EXPECT_EQ(unit, c.unit_out) << c.size;
  }
}

TEST(CodeUtilsTest, FormatSizeUsesLocaleDecimalSeparator) {
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  // The string is copied because the pointer setlocale returns may be overwritten by its next
  // call.
  std::string saved = previous ? previous : "C";
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) {
    GTEST_SKIP() << "de_DE.UTF-8 locale not installed";
  }
  int unit = 3;
  std::string text = FormatSize(1572864, unit);
  // The locale is restored before the check, so a failure does not leave it changed.
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ(text, "1,5");
}

TEST(CodeUtilsTest, NextTokenWalksTheText) {
  // The index is one-based and ends up past the separator: after "7" it is 3.
  size_t index = 1;
  EXPECT_EQ(NextToken(index, "7.2", '.'), "7");
  EXPECT_EQ(index, 3u);
  EXPECT_EQ(NextToken(index, "7.2", '.'), "2");
  EXPECT_EQ(NextToken(index, "7.2", '.'), "");

  index = 1;
  EXPECT_EQ(NextToken(index, "1..3", '.'), "1");
  // Two separators in a row give one empty token.
  EXPECT_EQ(NextToken(index, "1..3", '.'), "");
  EXPECT_EQ(NextToken(index, "1..3", '.'), "3");
}

TEST(CodeUtilsTest, Utf8ToText) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  // Text is kept up to the first truncated, stray or overlong sequence, and the rest is dropped.
  const Case cases[] = {
      {"plain", "plain"},
      {"\xC3\xA9", "\xC3\xA9"},  // U+00E9
      {"ab\xC3", "ab"},          // truncated at the end
      {"x\xE2\x82\xAC"
       "y",
       "x\xE2\x82\xAC"
       "y"},                                       // three bytes
      {"\xF0\x9F\x98\x80!", "\xF0\x9F\x98\x80!"},  // four bytes, kept whole
      {"ok\xC3(rest", "ok"},                       // continuation byte missing
      {"ok\x80rest", "ok"},                        // stray continuation byte
      {"ok\xC0\xAF", "ok"},                        // overlong "/"
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToText(c.bytes), c.text);
}

TEST(CodeUtilsTest, FormatDuration) {
  struct Case {
    double seconds;
    const char* text;
  };
  // Under an hour the form is m:ss; fractions are truncated (59.9 gives 0:59) and negatives become
  // 0:00.
  const Case cases[] = {
      {3725, "1:02:05"}, {65, "1:05"},        {0, "0:00"},  {59.9, "0:59"},
      {600, "10:00"},    {36000, "10:00:00"}, {-5, "0:00"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDuration(c.seconds), c.text) << c.seconds;
}

TEST(CodeUtilsTest, FileSizeOf) {
  char dir_template[] = "/tmp/nrv_codeutils_XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const std::string dir = dir_template;
  const std::string path = dir + "/f\xFF.bin";  // not valid UTF-8, still a name
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "12345", 5), 5);
  ::close(fd);

  EXPECT_EQ(FileSizeOf(path), 5);
  // A missing file throws instead of returning a size.
  EXPECT_THROW(FileSizeOf(dir + "/missing"), std::system_error);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace nrv
