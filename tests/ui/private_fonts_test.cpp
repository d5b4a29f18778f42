// The program's own fonts: what lies directly in the fonts folder and is a font
// is loaded; anything else is left out without harm.
#include <gtest/gtest.h>

#include <QFont>
#include <QFontInfo>
#include <filesystem>

#include "ui/private_fonts.h"
#include "ui_test_support.h"

namespace nrv::ui::testing {
namespace {

namespace fs = std::filesystem;

// A freely licensed font the install script puts on every machine.
constexpr const char* kSystemFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

TEST(PrivateFontsTest, FontFilesOfTheFolderAreLoadedAndTheRestLeftOut) {
  if (!fs::exists(kSystemFont)) GTEST_SKIP() << "no " << kSystemFont;
  TTempDir dir;
  const std::string fonts = dir.MakeDir("Fonts");
  fs::copy_file(kSystemFont, fonts + "/Mono.TTF");
  dir.WriteFile("Fonts/damaged.ttf", "not a font at all");
  dir.WriteFile("Fonts/readme.txt", "fonts go here");
  dir.MakeDir("Fonts/more.ttf");  // a folder with a font's name
  dir.MakeDir("Fonts/sub");
  fs::copy_file(kSystemFont, fonts + "/sub/Deeper.ttf");

  const QStringList families = LoadPrivateFonts(fonts);
  EXPECT_EQ(families, QStringList{"DejaVu Sans Mono"});
  EXPECT_EQ(QFontInfo(QFont("DejaVu Sans Mono")).family(), "DejaVu Sans Mono");
}

TEST(PrivateFontsTest, NoFolderMeansNoFonts) {
  TTempDir dir;
  EXPECT_TRUE(LoadPrivateFonts("").isEmpty());
  EXPECT_TRUE(LoadPrivateFonts(dir / "Fonts").isEmpty());
}

}  // namespace
}  // namespace nrv::ui::testing
