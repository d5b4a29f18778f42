// The window in the mail mode, over real Maildir stores: the mail columns show
// each mail's own values, and a scan that compares nothing is refused with a
// message.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLabel>
#include <filesystem>
#include <fstream>

#include "engine/scan_engine.h"
#include "services/app_settings.h"
#include "ui/main/bottom_band.h"
#include "ui/main/main_form.h"
#include "ui/results/file_type_filter.h"
#include "ui/results/results_columns.h"
#include "ui/results/results_grid.h"
#include "ui/results/results_model.h"
#include "ui/results/step3_page.h"
#include "ui/widgets/eye_toggle.h"
#include "ui/widgets/round_button.h"
#include "ui_test_support.h"

namespace nrv::ui::testing {
namespace {

// The store is a Maildir with the inbox and one subfolder, ".Archive", each holding cur, new and
// tmp. The same mail goes into the cur of each, so the scan must yield exactly two entries.
TEST(MailMode, TheGridShowsSubjectSenderRecipientsAndTimes) {
  TTempDir dir;
  const std::string store = dir / "Maildir/";
  // The empty name makes the inbox itself and ".Archive/" makes the subfolder. Since store ends in
  // a slash, plain concatenation builds every path.
  for (const char* folder : {"", ".Archive/"}) {
    for (const char* sub : {"cur", "new", "tmp"}) {
      std::filesystem::create_directories(store + folder + sub);
    }
  }
  // The Received time is 09:00:05 and the Date time is 08:58:00, two minutes and five seconds
  // apart, so the sent and received cells can be told apart. The sender's name is RFC 2047
  // Q-encoded UTF-8, which the grid must decode to "Jörg".
  const char* mail =
      "Received: by mx.example.org; Wed, 02 Dec 2026 09:00:05 +0000\n"
      "From: =?UTF-8?Q?J=C3=B6rg?= <joerg@example.de>\nTo: Eva <eva@example.se>\n"
      "Subject: Plans\nDate: Wed, 02 Dec 2026 08:58:00 +0000\n\nHello\n";
  std::ofstream(store + "cur/1790000000.K.host:2,S") << mail;
  std::ofstream(store + ".Archive/cur/1790000001.C.host:2,S") << mail;

  TScanEngine& engine = ScanEngine();
  engine.SetScanMode(4);
  TScanConfig config;
  config.IncludePaths = {store};
  engine.InitializeScan(config);
  engine.StartScan();
  // ProcessUntil pumps events until the scan thread has ended. Only then are both files counted
  // and the grid filled from them.
  ASSERT_TRUE(ProcessUntil([&] { return !engine.IsScanRunning(); }));
  ASSERT_EQ(engine.GetFiles().size(), 2u);

  // The grid is built after the scan, so UpdateGrid chooses its visible columns from the engine's
  // current mode and files.
  TResultsGrid grid(nullptr);
  grid.UpdateGrid();
  for (int c :
       {colSubject, colSender, colRecipients, colSent, colReceived, colPath, colSize, colGroup}) {
    EXPECT_FALSE(grid.isColumnHidden(c)) << c;
  }
  for (int c : {colFileName, colModified, colAlbum, colArtist}) {
    EXPECT_TRUE(grid.isColumnHidden(c)) << c;
  }
  // The subject stands where a file name would: just before the path.
  QHeaderView* head = grid.horizontalHeader();
  EXPECT_EQ(head->visualIndex(colSubject) + 1, head->visualIndex(colPath));
  // Only row 0 is read. Both files hold the same mail, so whichever one sorts first gives the same
  // cell values.
  auto cell = [&](int column) { return grid.Model()->index(0, column).data().toString(); };
  EXPECT_EQ(cell(colSubject), "Plans");
  EXPECT_EQ(cell(colSender), QString::fromUtf8("Jörg"));
  EXPECT_EQ(cell(colRecipients), "Eva <eva@example.se>");
  EXPECT_FALSE(cell(colSent).isEmpty());
  // Equal values here would mean both cells came from one header, since the two header times
  // differ.
  EXPECT_NE(cell(colSent), cell(colReceived));
  EXPECT_TRUE(cell(colPath).startsWith(QString::fromStdString(store)));

  // Mails fall into no file type and show no preview: step 3 offers neither.
  {
    // The page lives only in this block, so it is gone before the mode changes below.
    TStep3Page page;
    page.SetActive(true);
    EXPECT_TRUE(page.findChild<TFileTypeFilter*>()->isHidden());
    EXPECT_TRUE(page.findChild<TEyeToggle*>()->isHidden());
  }

  // Back in mode 0 with an empty config, a new page of the same class must show the filter and the
  // eye again. This proves the hiding follows the mode, and it also leaves the shared engine as
  // later tests expect.
  engine.SetScanMode(0);
  engine.InitializeScan(TScanConfig{});
  TStep3Page files_page;
  files_page.SetActive(true);
  EXPECT_FALSE(files_page.findChild<TFileTypeFilter*>()->isHidden());
  EXPECT_FALSE(files_page.findChild<TEyeToggle*>()->isHidden());
}

TEST(MailMode, StartingAScanThatComparesNoPropertyShowsWhyAndScansNothing) {
  TTempDir dir;
  const std::string store = dir / "Maildir/";
  for (const char* sub : {"cur", "new", "tmp"}) std::filesystem::create_directories(store + sub);
  const TScanSettings before = AppSettings().ScanSettings();
  TScanSettings none = before;
  // All eight flags are false, so no mail property is left to compare.
  none.FEmailScanInfo = TEmailScanInfo{false, false, false, false, false, false, false, false};
  AppSettings().SetScanSettings(none);
  // A valid folder is given, so the refusal can only come from the empty property set and not from
  // a missing folder.
  AppSettings().ProcessCommandLine({store});
  {
    TnrvMainForm form;
    form.show();
    ScanEngine().SetScanMode(4);
    QString shown;
    WhenModal([&](QWidget* dialog) {
      if (auto* body = dialog->findChild<QLabel*>("txtBody")) shown = body->text();
      ClickDialogButton(dialog, 1);
    });
    form.BottomBand()->StartButton()->click();
    // Waiting for a non-empty text proves the dialog actually appeared.
    ASSERT_TRUE(ProcessUntil([&] { return !shown.isEmpty(); }));
    EXPECT_EQ(shown, "Select at least one mail property to compare in the settings.");
    // An idle engine and no performed scan together show the scan was refused before it began.
    EXPECT_EQ(ScanEngine().GetStatus(), TScanStatus::ssIdle);
    EXPECT_FALSE(form.WasScanPerformed());
    // The shared engine is set back before the window is destroyed at the end of the block.
    ScanEngine().SetScanMode(0);
  }
  AppSettings().SetScanSettings(before);
}

}  // namespace
}  // namespace nrv::ui::testing
