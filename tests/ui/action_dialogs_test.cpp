// The four action dialogs on their own: what each returns and refuses.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <string>

#include "engine/scan_engine.h"
#include "services/app_settings.h"
#include "ui/dialogs/delete_selected_dialog.h"
#include "ui/dialogs/move_to_dialog.h"
#include "ui/dialogs/rename_dialog.h"
#include "ui/dialogs/select_custom_folder_dialog.h"
#include "ui_test_support.h"

namespace nrv::ui::testing {
namespace {

// Fixture whose SetUp puts the shared scan engine and app settings into the same known state
// before every test, because the dialogs read from and write back into them.
class ActionDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The local scanner (SHA-256 mode) offers every way.
    ScanEngine().SetScanMode(0);
    AppSettings().SetKeepFolderStructure(false);
    // An empty destination lets the move test check that a cancelled dialog stores the checkbox
    // but not the folder.
    AppSettings().SetFolderToMoveDups("");
  }
};

TEST_F(ActionDialogsTest, DeleteDialogNeedsAChoiceAndAnswersIt) {
  TfmDeleteSelected d;
  EXPECT_EQ(d.objectName(), "fmDeleteSelected");
  EXPECT_GE(d.width(), 478);
  EXPECT_GE(d.height(), 346);
  EXPECT_FALSE(d.rbRecycle->isChecked());
  EXPECT_FALSE(d.rbDelete->isChecked());
  // Neither choice starts checked and Yes stays disabled, so nothing is deleted until one column
  // has been picked.
  EXPECT_FALSE(d.btnYes->isEnabled());
  EXPECT_EQ(d.rbRecycle->text().toStdString(), "Move files to the trash");
  // The trash has no path limit here and keeps what it takes: a calm note.
  EXPECT_EQ(d.findChild<QLabel*>("lbRecycleNote")->text().toStdString(),
            "Files can be restored from the trash");

  // A click on the picture chooses its column.
  d.show();
  QTest::mouseClick(d.findChild<QLabel*>("imgDelete"), Qt::LeftButton);
  EXPECT_TRUE(d.rbDelete->isChecked());
  EXPECT_TRUE(d.btnYes->isEnabled());
  // Answer combines the dialog result with the checked radio button: Accepted with rbDelete gives
  // cdrDelete.
  EXPECT_EQ(d.Answer(QDialog::Accepted), TConfirmDeleteResult::cdrDelete);
  QTest::mouseClick(d.findChild<QLabel*>("imgRecycle"), Qt::LeftButton);
  EXPECT_TRUE(d.rbRecycle->isChecked());
  // The two radio buttons are exclusive, so picking the trash clears the permanent choice.
  EXPECT_FALSE(d.rbDelete->isChecked());
  EXPECT_EQ(d.Answer(QDialog::Accepted), TConfirmDeleteResult::cdrRecycle);
  // The close box (or "No") answers cancel whatever was chosen.
  EXPECT_EQ(d.Answer(QDialog::Rejected), TConfirmDeleteResult::cdrCancel);
}

TEST_F(ActionDialogsTest, ClosingTheDeleteDialogAnswersCancel) {
  // WhenModal is armed before the blocking ConfirmDelete call and receives the dialog once it runs
  // modally. Closing after a choice still yields cdrCancel, while Yes with the same choice yields
  // cdrRecycle.
  WhenModal([](QWidget* w) {
    static_cast<TfmDeleteSelected*>(w)->rbRecycle->setChecked(true);
    w->close();
  });
  EXPECT_EQ(TfmDeleteSelected::ConfirmDelete(), TConfirmDeleteResult::cdrCancel);
  WhenModal([](QWidget* w) {
    auto* d = static_cast<TfmDeleteSelected*>(w);
    d->rbRecycle->setChecked(true);
    d->btnYes->click();
  });
  EXPECT_EQ(TfmDeleteSelected::ConfirmDelete(), TConfirmDeleteResult::cdrRecycle);
}

TEST_F(ActionDialogsTest, DeleteDialogSaysWhenAPermanentDeleteIsFinal) {
  // The name mode without content checks records nothing to restore from.
  for (const bool on : {true, false}) {
    TScanConfig config;
    config.VerifyFileContents = on;
    ScanEngine().SetScanMode(2);
    ScanEngine().UpdateScanSettings(config);
    TfmDeleteSelected d;
    EXPECT_EQ(d.lbNoUndo->isVisibleTo(&d), !ScanEngine().CanUndoPermanentDelete());
    EXPECT_EQ(d.lbNoUndo->isVisibleTo(&d), !on);
  }
  // SetUp resets only the scan mode, so the default config is restored here as well for later
  // tests.
  ScanEngine().SetScanMode(0);
  ScanEngine().UpdateScanSettings(TScanConfig{});
}

TEST_F(ActionDialogsTest, MoveDialogRefusesAMissingFolderAndKeepsTheBoxStateOnCancel) {
  TTempDir dest;
  int warnings = 0;
  std::string said;
  // Arms a handler for the next modal warning that counts it, keeps its body text and presses
  // button 1. It is armed again before each Continue click, one warning per refusal.
  auto answer_warning = [&] {
    WhenModal([&](QWidget* w) {
      ++warnings;
      said = w->findChild<QLabel*>("txtBody")->text().toStdString();
      ClickDialogButton(w, 1);
    });
  };
  WhenModal([&](QWidget* w) {
    auto* d = qobject_cast<TfmMoveTo*>(w);
    // ASSERT_NE here leaves only the lambda, not the test.
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->edMoveDups->isEnabled());
    EXPECT_TRUE(d->chkKeepFolderStruct->isVisibleTo(d));
    d->edMoveDups->clear();
    answer_warning();
    d->btnContinue->click();
    EXPECT_EQ(said, "Please select destination folder");
    // A refused Continue keeps the dialog open for another try.
    EXPECT_TRUE(d->isVisible());
    d->edMoveDups->setText(QString::fromStdString(dest / "not-there"));
    answer_warning();
    d->btnContinue->click();
    EXPECT_EQ(said, "The specified folder does not exist");
    // A relative name would depend on where the program was started.
    d->edMoveDups->setText("relative/folder");
    answer_warning();
    d->btnContinue->click();
    EXPECT_EQ(said, "The specified folder does not exist");
    EXPECT_TRUE(d->isVisible());
    d->chkKeepFolderStruct->setChecked(true);
    // Cancel returns no folder but still stores the checkbox state: KeepFolderStructure becomes
    // true while FolderToMoveDups stays empty.
    d->btnCancel->click();
  });
  EXPECT_EQ(TfmMoveTo::GetDestinationFolder(), nullptr);
  EXPECT_EQ(warnings, 3);
  EXPECT_TRUE(AppSettings().KeepFolderStructure());
  EXPECT_EQ(AppSettings().FolderToMoveDups(), "");

  WhenModal([&](QWidget* w) {
    auto* d = static_cast<TfmMoveTo*>(w);
    // An existing absolute folder is accepted; both the returned folder's display name and the
    // stored setting end in "/".
    d->edMoveDups->setText(QString::fromStdString(dest.Path()));
    d->btnContinue->click();
  });
  const IFolderPtr folder = TfmMoveTo::GetDestinationFolder();
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(folder->GetDisplayName(), dest.Path() + "/");
  EXPECT_EQ(AppSettings().FolderToMoveDups(), dest.Path() + "/");
  // The next time the field shows the folder chosen last.
  TfmMoveTo again;
  EXPECT_EQ(again.edMoveDups->text().toStdString(), dest.Path() + "/");
  EXPECT_TRUE(again.chkKeepFolderStruct->isChecked());
}

TEST_F(ActionDialogsTest, RenameDialogShowsItsExampleAndNeedsAText) {
  TfmRename d;
  // Defaults are the text "_Duplicate_" in prefix position, which gives the example
  // "_Duplicate_Filename.ext".
  EXPECT_EQ(d.edTextToAdd->text().toStdString(), "_Duplicate_");
  EXPECT_TRUE(d.rbPrefix->isChecked());
  EXPECT_EQ(d.lbExample->text().toStdString(), "Example: _Duplicate_Filename.ext");
  d.rbSuffix->setChecked(true);
  d.edTextToAdd->setText("old");
  // As a suffix the text goes before the extension: "old" gives "Filenameold.ext".
  EXPECT_EQ(d.lbExample->text().toStdString(), "Example: Filenameold.ext");
  d.rbPrefix->setChecked(true);
  EXPECT_EQ(d.lbExample->text().toStdString(), "Example: oldFilename.ext");
  d.edTextToAdd->clear();
  EXPECT_FALSE(d.btnContinue->isEnabled());
  EXPECT_EQ(d.edTextToAdd->placeholderText().toStdString(), "Please input text here");
  // Enter cannot close it either while the field is empty.
  d.show();
  // done(Accepted) is refused while the field is empty and succeeds once it holds "x".
  d.done(QDialog::Accepted);
  EXPECT_TRUE(d.isVisible());
  d.edTextToAdd->setText("x");
  EXPECT_TRUE(d.btnContinue->isEnabled());
  d.done(QDialog::Accepted);
  EXPECT_FALSE(d.isVisible());
}

TEST_F(ActionDialogsTest, CustomFolderDialogKeepsThePathsAsGiven) {
  TfmSelectCustomFolder d;
  // With no list loaded the selection is the empty string.
  EXPECT_EQ(d.SelectedFolder(), "");
  // A name that is not valid UTF-8 comes back byte for byte.
  const std::string odd = std::string("/data/caf\xE9/");
  d.InitFolderList({"/home/u/Pictures/", odd, "/home/u/Music/"});
  EXPECT_EQ(d.cbFolderList->count(), 3);
  // After InitFolderList the first entry is selected.
  EXPECT_EQ(d.SelectedFolder(), "/home/u/Pictures/");
  d.SetSelectedFolder(odd);
  EXPECT_EQ(d.SelectedFolder(), odd);
  // Letter case is ignored when no entry matches exactly.
  d.SetSelectedFolder("/HOME/U/MUSIC/");
  EXPECT_EQ(d.SelectedFolder(), "/home/u/Music/");
  // A path matching no entry, even ignoring case, leaves the previous selection in place.
  d.SetSelectedFolder("/not/listed/");
  EXPECT_EQ(d.SelectedFolder(), "/home/u/Music/");
  EXPECT_FALSE(d.IncludeSubfolder());
  // IncludeSubfolder follows the chkSubfoldes checkbox, unchecked by default.
  d.chkSubfoldes->setChecked(true);
  EXPECT_TRUE(d.IncludeSubfolder());
}

}  // namespace
}  // namespace nrv::ui::testing
