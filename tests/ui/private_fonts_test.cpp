// The program's own fonts: what lies directly in the fonts folder and is a font
// is loaded; anything else is left out without harm.
#include <gtest/gtest.h>

#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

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

// Our own font of a family the system has as well is the one the window gets
// when it asks through PreferredFamily. The test makes such a font: the
// system's proportional DejaVu Sans renamed to the monospaced "DejaVu Sans
// Mono" and given a maker of its own, so that the widths of "i" and "M" tell
// which of the two was taken.
TEST(PrivateFontsTest, OurFontWinsOverTheSystemsOfTheSameFamily) {
  const char* kSource = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (!fs::exists(kSystemFont) || !fs::exists(kSource)) GTEST_SKIP() << "no DejaVu fonts";
  TTempDir dir;
  const std::string fonts = dir.MakeDir("Fonts");
  const std::string script = dir.WriteFile("rename.py",
                                           "import sys\n"
                                           "from fontTools.ttLib import TTFont\n"
                                           "font = TTFont(sys.argv[1])\n"
                                           "for record in font['name'].names:\n"
                                           "    if record.nameID in (1, 4, 16):\n"
                                           "        record.string = 'DejaVu Sans Mono'\n"
                                           "    if record.nameID == 6:\n"
                                           "        record.string = 'DejaVuSansMono-Ours'\n"
      "font['OS/2'].achVendID = 'NRVT'\n"
                                           "font.save(sys.argv[2])\n");
  const std::string command =
      "/usr/bin/python3 " + script + " " + kSource + " " + fonts + "/ours.ttf";
  ASSERT_EQ(std::system(command.c_str()), 0) << "python3-fonttools is needed";

  auto widths = [](const QString& family) {
    QFont font(family);
    font.setPixelSize(40);
    const QFontMetrics metrics(font);
    return std::make_pair(metrics.horizontalAdvance("iiii"), metrics.horizontalAdvance("MMMM"));
  };
  const auto system = widths("DejaVu Sans Mono");
  ASSERT_EQ(system.first, system.second) << "the system's monospaced font";

  EXPECT_EQ(LoadPrivateFonts(fonts), QStringList{"DejaVu Sans Mono"});
  // Another maker (foundry) than the system's: Qt keeps both, and only the
  // foundry in the name picks ours.
  const QString preferred = PreferredFamily("DejaVu Sans Mono");
  EXPECT_EQ(preferred, "DejaVu Sans Mono [NRVT]");
  const auto ours = widths(preferred);
  EXPECT_LT(ours.first * 2, ours.second)
      << "not our proportional font: " << preferred.toStdString();
  // A family only we have, or only the system has, is asked for as it is.
  EXPECT_EQ(PreferredFamily("DejaVu Sans"), "DejaVu Sans");
}

TEST(PrivateFontsTest, NoFolderMeansNoFonts) {
  TTempDir dir;
  EXPECT_TRUE(LoadPrivateFonts("").isEmpty());
  EXPECT_TRUE(LoadPrivateFonts(dir / "Fonts").isEmpty());
}

}  // namespace
}  // namespace nrv::ui::testing
