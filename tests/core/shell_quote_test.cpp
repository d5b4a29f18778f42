// Names written for a terminal: odd ones in $'...' quoting, which a shell reads
// back as the very same bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "services/shell_quote.h"

namespace nrv::testing {
namespace {

struct TCase {
  const char* what;
  std::string name;
  std::string shown;
};

const TCase kCases[] = {
    {"plain ASCII", "/home/ann/photo 1.jpg", "/home/ann/photo 1.jpg"},
    {"plain UTF-8", "/tmp/Müller/日本語 ☃.txt", "/tmp/Müller/日本語 ☃.txt"},
    {"quote without odd bytes", "/tmp/it's", "/tmp/it's"},
    {"line break", "/tmp/a\nb", "$'/tmp/a\\nb'"},
    {"tab and carriage return", "a\tb\rc", "$'a\\tb\\rc'"},
    {"escape sequence", "x\x1b]0;owned\x07y", "$'x\\e]0;owned\\ay'"},
    {"other control bytes", std::string("a\x01\x7f", 3), "$'a\\001\\177'"},
    {"C1 control in UTF-8",
     "a\xc2\x9b"
     "1m",
     "$'a\\302\\2331m'"},
    {"byte that is not UTF-8", "odd-\xff.txt", "$'odd-\\377.txt'"},
    {"octal escape before a digit",
     "\xe9"
     "123",
     "$'\\351123'"},
    {"cut UTF-8 sequence", "caf\xc3", "$'caf\\303'"},
    {"overlong slash", "a\xc0\xaf", "$'a\\300\\257'"},
    {"UTF-16 surrogate", "\xed\xa0\x80", "$'\\355\\240\\200'"},
    {"quote and backslash in a quoted name", "it's\\\n", "$'it\\'s\\\\\\n'"},
    {"valid UTF-8 kept inside quotes", "é\n", "$'é\\n'"},
    {"empty", "", ""},
};

TEST(ShellQuote, OddNamesAreQuotedAndPlainOnesLeftAsTheyAre) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ShellQuote(c.name), c.shown);
  }
}

// What the shell makes of the quoted text is the name's own bytes.
TEST(ShellQuote, TheShellReadsTheQuotedNameBackAsTheSameBytes) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    if (c.shown == c.name) continue;  // shown as it is
    // The quoted text is itself plain ASCII, so it fits into single quotes here.
    std::string script = "printf %s " + ShellQuote(c.name);
    std::string quoted;
    for (char ch : script) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    FILE* p = popen(("bash -c '" + quoted + "'").c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string got;
    char buf[256];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) got.append(buf, n);
    EXPECT_EQ(pclose(p), 0);
    EXPECT_EQ(got, c.name);
  }
}

}  // namespace
}  // namespace nrv::testing
