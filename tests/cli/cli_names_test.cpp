// Names as the command line prints them: odd names quoted so that one path is
// one line and the terminal obeys nothing in them; --print0 gives scripts the
// exact bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_run_support.h"

namespace nrv::testing {
namespace {

class CliNames : public ::testing::Test, protected TCliHome {
 protected:
  void SetUp() override {
    tree.MakeDir("a");
    tree.MakeDir("b");
    // Three groups: line breaks, an escape sequence beside a plain UTF-8 name,
    // and bytes that are not UTF-8.
    paths = {tree.WriteFile("a/x\ny", "one"),        tree.WriteFile("b/x\ny", "one"),
             tree.WriteFile("a/esc\x1b[31m", "two"), tree.WriteFile("b/plain \xc3\xa9", "two"),
             tree.WriteFile("a/odd-\xff", "three"),  tree.WriteFile("b/odd-\xfe", "three")};
  }

  platform::testing::TTempDir tree;
  std::vector<std::string> paths;
};

TEST_F(CliNames, TextQuotesOddNamesAndKeepsOnePathPerLine) {
  const TCliRun r = RunCli("scan --no-cache --quiet " + ShellArg(tree.Path()));
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines;
  std::istringstream in(r.out);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  // Six paths and a blank line between two groups.
  ASSERT_EQ(lines.size(), 8u) << r.out;
  EXPECT_EQ(std::count(lines.begin(), lines.end(), ""), 2);
  const std::string t = tree.Path();
  const std::set<std::string> shown(lines.begin(), lines.end());
  for (const std::string& expected :
       {"$'" + t + "/a/x\\ny'", "$'" + t + "/b/x\\ny'", "$'" + t + "/a/esc\\e[31m'",
        t + "/b/plain \xc3\xa9", "$'" + t + "/a/odd-\\377'", "$'" + t + "/b/odd-\\376'"}) {
    EXPECT_TRUE(shown.count(expected)) << expected << "\n" << r.out;
  }
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << "no escape byte reaches the terminal";
}

TEST_F(CliNames, Print0GivesTheExactBytesEndedByNulWithAnEmptyEntryBetweenGroups) {
  const TCliRun r = RunCli("scan --no-cache --quiet --print0 " + ShellArg(tree.Path()));
  EXPECT_EQ(r.status, 0) << r.err;
  ASSERT_FALSE(r.out.empty());
  EXPECT_EQ(r.out.back(), '\0');
  std::vector<std::string> entries;
  for (size_t start = 0; start < r.out.size();) {
    const size_t end = r.out.find('\0', start);
    ASSERT_NE(end, std::string::npos);
    entries.push_back(r.out.substr(start, end - start));
    start = end + 1;
  }
  ASSERT_EQ(entries.size(), 8u);
  EXPECT_EQ(std::count(entries.begin(), entries.end(), ""), 2);
  // Groups of two: an empty entry after every second path.
  EXPECT_TRUE(entries[2].empty() && entries[5].empty());
  std::vector<std::string> got;
  for (const auto& e : entries) {
    if (!e.empty()) got.push_back(e);
  }
  std::sort(got.begin(), got.end());
  std::vector<std::string> expected = paths;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(got, expected);

  // Quoting and NUL-ended records in one list make no sense together.
  const TCliRun json = RunCli("scan --no-cache --print0 --format json " + ShellArg(tree.Path()));
  EXPECT_EQ(json.status, 2);
  EXPECT_TRUE(json.out.empty());
}

}  // namespace
}  // namespace nrv::testing
