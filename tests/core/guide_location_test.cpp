// The user guide: finding a page for the program's language in an installed
// and in a build-tree layout made in a temporary folder, and the guide this
// build rendered, read as a browser would follow it.
#include "app/guide_location.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "build_config.h"
#include "platform_test_support.h"

namespace nrv {
namespace {

using platform::testing::ReadAll;
using platform::testing::TTempDir;

namespace fs = std::filesystem;

constexpr const char* kGuide = "share/doc/norvalis/guide/";

// A guide below `root` holding `pages` ("en/index.html", ...).
void MakeGuide(const TTempDir& root, const std::set<std::string>& pages) {
  for (const std::string& page : pages) {
    root.MakeDir(kGuide + fs::path(page).parent_path().string());
    root.WriteFile(kGuide + page, "<html></html>");
  }
}

TEST(GuideLocationTest, FindsThePageForTheLanguageInBothLayouts) {
  struct TCase {
    const char* what;
    const char* program;  // the program's folder below the root
    std::set<std::string> pages;
    const char* file;
    const char* language;
    const char* expected;  // below the guide folder; "" when not found
  };
  const TCase cases[] = {
      {"installed, German",
       "bin/",
       {"en/index.html", "de/index.html"},
       "index.html",
       "de",
       "de/index.html"},
      {"build tree, German",
       "src/ui/",
       {"en/quick-start.html", "de/quick-start.html"},
       "quick-start.html",
       "de",
       "de/quick-start.html"},
      {"English", "bin/", {"en/index.html", "de/index.html"}, "index.html", "en", "en/index.html"},
      {"a language the guide lacks",
       "bin/",
       {"en/index.html"},
       "index.html",
       "fr",
       "en/index.html"},
      {"a language folder without the page",
       "src/ui/",
       {"en/quick-start.html", "de/index.html"},
       "quick-start.html",
       "de",
       "en/quick-start.html"},
      {"no language",
       "bin/",
       {"en/index.html", "de/index.html"},
       "index.html",
       "",
       "en/index.html"},
      {"a language that is a path",
       "bin/",
       {"en/index.html", "de/index.html"},
       "index.html",
       "../guide/de",
       "en/index.html"},
  };
  for (const TCase& c : cases) {
    TTempDir root;
    root.MakeDir(c.program);
    MakeGuide(root, c.pages);
    const TGuideLookup found = FindGuidePage(c.file, c.language, root / c.program);
    EXPECT_TRUE(found.found) << c.what;
    EXPECT_EQ(found.path, root / kGuide + c.expected) << c.what;
  }
}

TEST(GuideLocationTest, AMissingPageNamesWhereItBelongs) {
  TTempDir root;
  root.MakeDir("bin");
  MakeGuide(root, {"de/index.html"});
  // German has no quick start and English has no folder at all: the German
  // place is named, where a complete guide would have it.
  TGuideLookup found = FindGuidePage("quick-start.html", "de", root / "bin/");
  EXPECT_FALSE(found.found);
  EXPECT_EQ(found.path, root / kGuide + "de/quick-start.html");

  found = FindGuidePage("quick-start.html", "fr", root / "bin/");
  EXPECT_FALSE(found.found);
  EXPECT_EQ(found.path, root / kGuide + "en/quick-start.html");
}

TEST(GuideLocationTest, WithoutAGuideTheSearchedFoldersAreNamed) {
  TTempDir root;
  root.MakeDir("src/ui");
  const TGuideLookup found = FindGuidePage("index.html", "de", root / "src/ui/");
  ASSERT_GE(found.searched.size(), 3u);
  EXPECT_EQ(found.searched[0], root / "src/" + kGuide) << "../ of the program, as installed";
  EXPECT_EQ(found.searched[1], root / kGuide) << "../../ of the program, the build tree";
  EXPECT_EQ(found.searched[2], std::string(NORVALIS_INSTALL_PREFIX) + "/" + kGuide);
  EXPECT_FALSE(found.found);
  // Only a guide installed on this machine at the configured prefix may answer.
  if (!fs::is_directory(found.searched[2])) {
    EXPECT_EQ(found.path, "");
  }
  EXPECT_NE(found.path.rfind(root.Path(), 0), 0u) << found.path;
}

// Every file a page refers to (pictures, the style sheet, the other pages),
// with the anchors the links jump to, as the build wrote them.
TEST(GuideLocationTest, TheBuiltGuideIsCompleteInBothLanguages) {
  const std::string guide = NORVALIS_GUIDE_BUILD_DIR;
  // The test program lies in <build>/tests/, one folder below the build's
  // root as an installed program lies below its prefix: the program's own
  // lookup finds this guide.
  const TGuideLookup found = FindGuidePage("index.html", "de");
  ASSERT_TRUE(found.found) << "the guide was not built into " << guide;
  EXPECT_EQ(fs::canonical(found.path), fs::canonical(guide + "de/index.html"));

  const std::regex reference(R"re((src|href)="([^"]*)")re");
  const std::regex image(R"re(<img src=")re");
  for (const char* lang : {"en", "de"}) {
    for (const char* page : {"index.html", "quick-start.html"}) {
      const fs::path path = fs::path(guide) / lang / page;
      SCOPED_TRACE(path.string());
      const std::string html = ReadAll(path.string());
      ASSERT_FALSE(html.empty());
      EXPECT_NE(html.find(std::string("<html lang=\"") + lang + "\">"), std::string::npos);
      EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos);
      EXPECT_TRUE(std::regex_search(html, image)) << "a page without pictures";
      // cmark knows no tables: one written as a table would stand as text.
      EXPECT_EQ(html.find("|---"), std::string::npos) << "Markdown left as text";
      for (auto it = std::sregex_iterator(html.begin(), html.end(), reference);
           it != std::sregex_iterator(); ++it) {
        const std::string target = (*it)[2];
        // The guide is read without a network: nothing outside it.
        ASSERT_EQ(target.find(':'), std::string::npos) << target;
        const auto hash = target.find('#');
        const std::string file = target.substr(0, hash);
        const fs::path referred = file.empty() ? path : path.parent_path() / file;
        EXPECT_TRUE(fs::is_regular_file(referred)) << target;
        if (hash != std::string::npos) {
          const std::string anchor = "id=\"" + target.substr(hash + 1) + "\"";
          EXPECT_NE(ReadAll(referred.string()).find(anchor), std::string::npos) << target;
        }
      }
    }
  }
}

}  // namespace
}  // namespace nrv
