// The wizard and the assistant as real windows offscreen: their steps, rules
// and checks, the wizard's answer reaching step 1 and scanning a real
// "Pictures" folder, and the assistant resolving a real scan that Undo then
// brings back.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <QAction>
#include <QCheckBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/scan_engine.h"
#include "services/app_settings.h"
#include "ui/guided/assistant.h"
#include "ui/guided/choice_image.h"
#include "ui/guided/wizard.h"
#include "ui/main/bottom_band.h"
#include "ui/main/main_form.h"
#include "ui/main/options_menu.h"
#include "ui/results/result_commands.h"
#include "ui/setup/step1_page.h"
#include "ui/widgets/folder_list_box.h"
#include "ui/widgets/round_button.h"
#include "ui_test_support.h"

namespace nrv::ui::testing {
namespace {

namespace fs = std::filesystem;

// Drives the duplicate-finder's wizard and assistant windows by clicking their controls and
// reading back their steps, choices, labels and answers. The fixtures fake the user's standard
// folders by writing a user-dirs file under XDG_CONFIG_HOME and creating only some of those
// folders, so the offered places depend on what exists. Modal boxes are answered by a handler that
// WhenModal registers before the click or trigger that opens them; a handler may register the next
// one for a box that follows. Scans are awaited with ProcessUntil until the engine stops and the
// main form reports a finished scan. Small helpers read visible labels, list shown choice images
// and check paths with lstat.
bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

// Gives an empty string for a missing or hidden label, so joining txtBody and txtHeader yields
// whichever of the two the box actually shows.
std::string LabelText(QWidget* dialog, const char* name) {
  auto* label = dialog->findChild<QLabel*>(name);
  return label && !label->isHidden() ? label->text().toStdString() : std::string();
}

// The user's standard folders: those named in `present` exist below `home`,
// the others are configured but missing.
void SetUserFolders(const TTempDir& home, const std::set<std::string>& present) {
  // Writes one XDG_<NAME>_DIR line per folder in the user-dirs format; every name gets a line, but
  // only the names in `present` get a real directory, so the rest are configured yet missing.
  std::ofstream dirs(std::string(getenv("XDG_CONFIG_HOME")) + "/user-dirs.dirs");
  for (const char* name : {"DOCUMENTS", "VIDEOS", "MUSIC", "PICTURES"}) {
    const std::string folder = home / name;
    if (present.count(name)) fs::create_directories(folder);
    dirs << "XDG_" << name << "_DIR=\"" << folder << "\"\n";
  }
}

// Order follows findChildren, and the tests compare whole vectors, so both the set and the order
// of the shown images matter.
std::vector<std::string> ShownChoices(QWidget* window) {
  std::vector<std::string> shown;
  for (auto* choice : window->findChildren<TChoiceImage*>()) {
    if (!choice->isHidden()) shown.push_back(choice->objectName().toStdString());
  }
  return shown;
}

class WizardTest : public ::testing::Test {
 protected:
  // Music is left out so that the Music folder is configured but absent, which the place step must
  // notice.
  void SetUp() override { SetUserFolders(home_, {"DOCUMENTS", "VIDEOS", "PICTURES"}); }
  TTempDir home_;
};

TEST_F(WizardTest, EachKindOffersItsOwnFolderWhenTheUserHasIt) {
  // The music folder is configured but does not exist: not offered.
  const struct {
    // A pointer to member lets one loop click a different kind image on each fresh wizard.
    TChoiceImage* TfmWizard::*type;
    std::vector<std::string> places;
  } cases[] = {
      {&TfmWizard::imgOffice, {"imgMyDoc", "imgSpecifyFolders"}},
      {&TfmWizard::imgVideo, {"imgMyDoc", "imgMyVideo", "imgSpecifyFolders"}},
      {&TfmWizard::imgMusic, {"imgMyDoc", "imgSpecifyFolders"}},
      {&TfmWizard::imgPhoto, {"imgMyDoc", "imgMyPictures", "imgSpecifyFolders"}},
  };
  for (const auto& c : cases) {
    // A new wizard per case, so no step or answer carries over from the previous kind.
    TfmWizard wizard(nullptr);
    EXPECT_EQ(ShownChoices(&wizard),
              (std::vector<std::string>{"imgOffice", "imgVideo", "imgMusic", "imgPhoto"}));
    (wizard.*c.type)->click();
    EXPECT_EQ(wizard.ActiveStep(), 2);
    // imgMyDoc and imgSpecifyFolders appear for every kind; a kind's own folder appears only if it
    // exists, so Music, whose folder is missing, gets just the two.
    EXPECT_EQ(ShownChoices(&wizard), c.places) << (wizard.*c.type)->objectName().toStdString();
    EXPECT_FALSE(wizard.lbBack->isHidden());
  }
}

TEST_F(WizardTest, PhotosInPicturesAnswerThePhotoMasksAndThatFolder) {
  TfmWizard wizard(nullptr);
  wizard.imgPhoto->click();
  wizard.imgMyPictures->click();
  EXPECT_EQ(wizard.ActiveStep(), 3);
  EXPECT_TRUE(ShownChoices(&wizard).empty());
  EXPECT_EQ(wizard.Mask(), TfmWizard::MaskFor(TFileType::ftPhoto));
  EXPECT_NE(wizard.Mask().find("*.JPG;"), std::string::npos);
  // The answered folder ends with a slash: home_/PICTURES becomes ".../PICTURES/".
  EXPECT_EQ(wizard.Folders(), (std::vector<std::string>{home_ / "PICTURES/"}));
  EXPECT_EQ(wizard.lbSearchingFor->text().toStdString(), "Searching for: Photos");
  EXPECT_EQ(wizard.lbSearchingIn->text().toStdString(), "Searching in: Pictures");
  EXPECT_NE(wizard.txtStep->text().indexOf("Ready to go!"), -1);
  EXPECT_FALSE(wizard.btnGetStarted->isHidden());

  // Start over forgets the place; a new choice answers only the new folder.
  wizard.lbStartOver->click();
  // Start Over returns to step 1 and empties the folders; the next place choice replaces the
  // earlier one rather than adding to it.
  EXPECT_EQ(wizard.ActiveStep(), 1);
  EXPECT_TRUE(wizard.Folders().empty());
  EXPECT_TRUE(wizard.btnGetStarted->isHidden());
  wizard.imgOffice->click();
  wizard.imgMyDoc->click();
  EXPECT_EQ(wizard.Folders(), (std::vector<std::string>{home_ / "DOCUMENTS/"}));
  EXPECT_NE(wizard.Mask().find("*.ODT;"), std::string::npos);
}

TEST_F(WizardTest, TheFolderPageKeepsEachFolderOnceAndMayAnswerNone) {
  TfmWizard wizard(nullptr);
  wizard.imgVideo->click();
  wizard.imgSpecifyFolders->click();
  EXPECT_EQ(wizard.pages->currentIndex(), 1);
  const std::string a = home_.MakeDir("clips");
  const std::string b = home_.MakeDir("Clips");
  wizard.AddPageFolder(a);
  wizard.AddPageFolder(a + "/");
  // a and a + "/" collapse to one entry after the slash is added, while the case-only variant
  // stays separate because the comparison is case-sensitive.
  wizard.AddPageFolder(b);  // another folder on Linux, though it differs only in case
  EXPECT_EQ(wizard.PageFolders(), (std::vector<std::string>{a + "/", b + "/"}));

  // Remove with nothing selected says so and removes nothing.
  std::string said;
  // The handler is registered before the click that raises the box; button 1 dismisses it.
  WhenModal([&](QWidget* dialog) {
    said = LabelText(dialog, "txtBody") + LabelText(dialog, "txtHeader");
    ClickDialogButton(dialog, 1);
  });
  wizard.listSpecifyFolder->clearSelection();
  wizard.btnRemove->click();
  EXPECT_NE(said.find("No items selected"), std::string::npos) << said;
  EXPECT_EQ(wizard.PageFolders().size(), 2u);
  // Row 0 holds a, the first folder added, so only b is left.
  wizard.listSpecifyFolder->setCurrentRow(0);
  wizard.btnRemove->click();
  EXPECT_EQ(wizard.PageFolders(), (std::vector<std::string>{b + "/"}));

  // OK goes back from the folder page (index 1) to the picture page (index 0), now at step 3.
  wizard.btnOK->click();
  EXPECT_EQ(wizard.pages->currentIndex(), 0);
  EXPECT_EQ(wizard.ActiveStep(), 3);
  EXPECT_EQ(wizard.Folders(), (std::vector<std::string>{b + "/"}));
  EXPECT_EQ(wizard.lbSearchingIn->text().toStdString(), "Searching in: Selected Folders");

  // "Searching in:" opens the page with the chosen folders; Cancel, and
  // Escape on the page, change nothing and lead back to the pictures.
  wizard.lbSearchingIn->click();
  EXPECT_EQ(wizard.PageFolders(), (std::vector<std::string>{b + "/"}));
  wizard.btnClear->click();
  wizard.btnCancel->click();
  EXPECT_EQ(wizard.Folders(), (std::vector<std::string>{b + "/"}));
  wizard.lbSearchingIn->click();
  wizard.btnClear->click();
  // Escape on the folder page acts like Cancel: the cleared list is dropped and the earlier answer
  // stays.
  QTest::keyClick(&wizard, Qt::Key_Escape);
  EXPECT_EQ(wizard.pages->currentIndex(), 0);
  EXPECT_EQ(wizard.Folders(), (std::vector<std::string>{b + "/"}));

  // Cleared and confirmed: no folders at all.
  wizard.lbSearchingIn->click();
  wizard.btnClear->click();
  wizard.btnOK->click();
  EXPECT_TRUE(wizard.Folders().empty());
}

TEST_F(WizardTest, OpenWizardFillsStepOneAndScansThePicturesFolder) {
  const std::string pictures = home_ / "PICTURES";
  // Same size and content for all four, so only the name decides: the two pictures differ only in
  // the case of their extension, and the .txt files match the stale mask set below.
  std::ofstream(pictures + "/a.jpg") << std::string(4000, 'p');
  std::ofstream(pictures + "/b.JPG") << std::string(4000, 'p');
  std::ofstream(pictures + "/c.txt") << std::string(4000, 'p');
  std::ofstream(pictures + "/d.txt") << std::string(4000, 'p');
  TAppSettings& settings = AppSettings();
  settings.SetScanMode(0);
  TnrvMainForm form;
  form.show();
  // Left from before: masks, a folder to leave out and a size limit that
  // would hide the pictures; the wizard's scan is not narrowed by them.
  TStep1Page* step1 = form.Step1Page();
  step1->IncludeMasksEdit()->setText("*.txt");
  step1->SetListFolders(step1->findChild<TFolderListBox*>("lbExclude"),
                        {ScanEngine().GetFolderByName(pictures + "/")});
  QAction* wizard_item = form.findChild<TOptionsMenu*>()->miHelpWizard;
  // Emitting aboutToShow lets the menu update its items as it would just before opening, so their
  // visibility and enabled state can be checked without showing it.
  emit form.findChild<TOptionsMenu*>()->aboutToShow();
  ASSERT_TRUE(wizard_item->isVisible());
  ASSERT_TRUE(wizard_item->isEnabled());

  // Runs when the wizard opens modally from the menu item; it picks Photos in Pictures and starts,
  // which hands the answer to step 1 and starts the scan.
  WhenModal([](QWidget* w) {
    auto* wizard = qobject_cast<TfmWizard*>(w);
    ASSERT_NE(wizard, nullptr);
    wizard->imgPhoto->click();
    wizard->imgMyPictures->click();
    wizard->btnGetStarted->click();
  });
  wizard_item->trigger();
  ASSERT_TRUE(
      ProcessUntil([&] { return !ScanEngine().IsScanRunning() && form.WasScanPerformed(); }));

  // Step 1 now carries the wizard's photo mask instead of "*.txt", the excluded Pictures folder is
  // gone, and both size limits read -1, so the earlier limit no longer applies.
  EXPECT_EQ(step1->IncludeMasksEdit()->text().toStdString(),
            TfmWizard::MaskFor(TFileType::ftPhoto));
  EXPECT_EQ(step1->findChild<TFolderListBox*>("lbExclude")->count(), 0);
  ASSERT_EQ(step1->findChild<TFolderListBox*>("lbInclude")->count(), 1);
  EXPECT_EQ(step1->MinFileSize(), -1);
  EXPECT_EQ(step1->MaxFileSize(), -1);
  std::set<std::string> found;
  for (const auto& f : ScanEngine().GetAllFiles()) found.insert(f->GetFullName());
  // Both a.jpg and b.JPG are found while the .txt files are not, so the photo mask matches either
  // case of the extension.
  EXPECT_EQ(found, (std::set<std::string>{pictures + "/a.jpg", pictures + "/b.JPG"}));
}

// Only Documents exists, and the stored move folder is empty, so the assistant derives its default
// folder from Documents; keep-structure starts off.
class AssistantTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUserFolders(home_, {"DOCUMENTS"});
    AppSettings().SetFolderToMoveDups("");
    AppSettings().SetKeepFolderStructure(false);
  }
  TTempDir home_;
};

TEST_F(AssistantTest, OpensWithTheSuffixExampleAndTheDatedDocumentsFolder) {
  TfmAssistant assistant(nullptr);
  EXPECT_EQ(assistant.ActiveStep(), 1);
  EXPECT_EQ(ShownChoices(&assistant),
            (std::vector<std::string>{"imgNewest", "imgOldest", "imgOriginals"}));
  // The default marker "_Duplicate_" goes after the name; the prefix option moves it in front, and
  // typed text replaces the marker.
  EXPECT_EQ(assistant.RenameExample().toStdString(), "Example: Filename_Duplicate_.ext");
  assistant.rbPrefix->setChecked(true);
  EXPECT_EQ(assistant.lExample->text().toStdString(), "Example: _Duplicate_Filename.ext");
  assistant.edPrefix->setText("-old");
  EXPECT_EQ(assistant.lExample->text().toStdString(), "Example: -oldFilename.ext");
  EXPECT_TRUE(assistant.rbMoveToRecycleBin->isChecked());
  const std::string today = QDate::currentDate().toString("yyyyMMdd").toStdString();
  // With no stored folder, the default is Documents/NRV followed by today's date in yyyyMMdd form.
  EXPECT_EQ(assistant.edFolder->text().toStdString(), home_ / ("DOCUMENTS/NRV" + today));

  AppSettings().SetFolderToMoveDups("/srv/kept");
  AppSettings().SetKeepFolderStructure(true);
  // Once a folder and keep-structure are stored, a new assistant uses that folder as it stands and
  // checks chkKFS from the setting.
  TfmAssistant second(nullptr);
  EXPECT_EQ(second.edFolder->text().toStdString(), "/srv/kept");
  EXPECT_TRUE(second.chkKFS->isChecked());
}

TEST_F(AssistantTest, BackReturnsStepByStepAndKeepsTheKeepChoice) {
  TfmAssistant assistant(nullptr);
  assistant.imgOldest->click();
  EXPECT_EQ(assistant.ActiveStep(), 2);
  EXPECT_EQ(ShownChoices(&assistant),
            (std::vector<std::string>{"imgRemove", "imgMove", "imgRename"}));
  assistant.imgMove->click();
  EXPECT_EQ(assistant.ActiveStep(), 3);
  EXPECT_FALSE(assistant.ltMove->isHidden());
  EXPECT_TRUE(assistant.ltRename->isHidden());
  const QString description = assistant.lbDescription->text();
  EXPECT_NE(description.indexOf("<u>Oldest</u>"), -1) << description.toStdString();
  EXPECT_NE(description.indexOf("<u>Move Duplicates</u>"), -1) << description.toStdString();

  assistant.lbBack->click();
  EXPECT_EQ(assistant.ActiveStep(), 2);
  EXPECT_TRUE(assistant.ltMove->isHidden());
  assistant.imgRename->click();
  // The keep choice made at step 1 (Oldest) is still in force after Back and a different action.
  EXPECT_EQ(assistant.Choice().SelectMethod, 9);
  EXPECT_EQ(assistant.Choice().ResolveMethod, TResolveMethod::rmRenameDuplicates);
  assistant.lbBack->click();
  assistant.lbBack->click();
  EXPECT_EQ(assistant.ActiveStep(), 1);
  EXPECT_TRUE(assistant.lbBack->isHidden());
}

TEST_F(AssistantTest, GetStartedRefusesOptionsThatCannotWork) {
  const std::string file = home_.WriteFile("plain-file");
  const struct {
    TChoiceImage* TfmAssistant::*action;
    std::string folder;
    std::string text;
    // Each case picks Newest, one action, then a folder and text; only the fields that action uses
    // are checked.
    std::string warning;  // empty: it closes
  } cases[] = {
      {&TfmAssistant::imgMove, "   ", "x", "Folder must be specified"},
      {&TfmAssistant::imgMove, file + "/below", "x", "Folder must exist"},
      {&TfmAssistant::imgMove, "relative/folder", "x", "Folder must exist"},
      {&TfmAssistant::imgRename, "", "  ", "Please specify text to add"},
      {&TfmAssistant::imgRemove, "", "", ""},
      {&TfmAssistant::imgMove, home_ / "made/with/parents", "x", ""},
  };
  for (const auto& c : cases) {
    TfmAssistant assistant(nullptr);
    assistant.imgNewest->click();
    (assistant.*c.action)->click();
    assistant.edFolder->setText(QString::fromStdString(c.folder));
    assistant.edPrefix->setText(QString::fromStdString(c.text));
    std::string said;
    // A handler is registered only when a warning box is expected; it records the text and
    // dismisses the box.
    if (!c.warning.empty()) {
      WhenModal([&](QWidget* dialog) {
        said = LabelText(dialog, "txtBody") + LabelText(dialog, "txtHeader");
        ClickDialogButton(dialog, 1);
      });
    }
    // open() shows the dialog without blocking, so the click returns and the result or visibility
    // can be read afterwards.
    assistant.open();
    assistant.btnGetStarted->click();
    if (c.warning.empty()) {
      EXPECT_EQ(assistant.result(), QDialog::Accepted) << c.folder;
    } else {
      // The warning box can appear after the click returns, so the loop keeps processing events
      // until the handler has recorded its text.
      EXPECT_TRUE(ProcessUntil([&] { return !said.empty(); }));
      EXPECT_NE(said.find(c.warning), std::string::npos) << said;
      // After a warning the assistant stays open; reject() closes it before the next case.
      EXPECT_TRUE(assistant.isVisible()) << c.warning;
      assistant.reject();
    }
  }
  // The last case had an absolute folder whose parents did not exist, and Get Started created the
  // whole chain.
  EXPECT_TRUE(fs::is_directory(home_ / "made/with/parents"));
}

TEST_F(AssistantTest, KeepNewestAndMoveResolvesARealScanAndUndoBringsItBack) {
  TTempDir tree;
  // All times are set 48 hours back plus a few hours, so newest is decided by these offsets:
  // one.dat is newest in b (3 h over 2 h and 1 h), and two.dat in a (5 h over 1 h).
  const auto when = fs::file_time_type::clock::now() - std::chrono::hours(48);
  const struct {
    const char* name;
    char fill;
    int hours;
  } files[] = {{"a/one.dat", '1', 1},
               {"b/one.dat", '1', 3},
               {"c/one.dat", '1', 2},
               {"a/two.dat", '2', 5},
               {"b/two.dat", '2', 1}};
  for (const auto& f : files) {
    tree.MakeDir(fs::path(f.name).parent_path());
    tree.WriteFile(f.name, std::string(3000, f.fill));
    fs::last_write_time(tree / f.name, when + std::chrono::hours(f.hours));
  }
  const std::string target = home_ / "moved";
  AppSettings().SetScanMode(0);
  // The tree becomes the folder to scan, so the Start button scans exactly these five files of
  // 3000 bytes.
  AppSettings().ProcessCommandLine({tree.Path()});
  TnrvMainForm form;
  form.show();
  form.BottomBand()->StartButton()->click();
  ASSERT_TRUE(
      ProcessUntil([&] { return !ScanEngine().IsScanRunning() && form.WasScanPerformed(); }));
  ASSERT_EQ(ScanEngine().GetFiles().size(), 5u);

  TOptionsMenu* menu = form.findChild<TOptionsMenu*>();
  emit menu->aboutToShow();
  ASSERT_TRUE(menu->miHelpAssistant->isVisible());
  ASSERT_TRUE(menu->miHelpAssistant->isEnabled());
  WhenModal([&](QWidget* w) {
    auto* assistant = qobject_cast<TfmAssistant*>(w);
    ASSERT_NE(assistant, nullptr);
    assistant->imgNewest->click();
    assistant->imgMove->click();
    assistant->edFolder->setText(QString::fromStdString(target));
    // Two copies of one name go to one folder: its structure keeps them apart.
    assistant->chkKFS->setChecked(true);
    assistant->btnGetStarted->click();
    // What asks next is the undo question; a failure report before it would
    // name what failed.
    WhenModal([](QWidget* next) {
      const std::string body = LabelText(next, "txtBody");
      if (body.find("undo the following action") != std::string::npos) {
        ClickDialogButton(next, 1);
        return;
      }
      ADD_FAILURE() << LabelText(next, "txtHeader") << "\n" << body;
      ClickDialogButton(next, 2);
    });
  });
  menu->miHelpAssistant->trigger();

  // The newest copy of each group stays; a/one.dat, c/one.dat and b/two.dat are moved away.
  const std::set<std::string> kept = {"b/one.dat", "a/two.dat"};
  for (const auto& f : files) {
    EXPECT_EQ(Exists(tree / f.name), kept.count(f.name) == 1) << f.name;
  }
  EXPECT_EQ(form.Commands()->LastProgress().Failed, 0);

  auto files_in = [](const std::string& folder) {
    int n = 0;
    // Counts only regular files, walking subfolders too, since the kept structure puts the moved
    // files in nested folders.
    for (const auto& e : fs::recursive_directory_iterator(folder)) n += e.is_regular_file();
    return n;
  };
  // Three files moved: two copies of one.dat and one of two.dat.
  EXPECT_EQ(files_in(target), 3);

  // Undo brings every moved file back to its source path, leaving no files in the target, though
  // its folders may remain.
  form.BottomBand()->findChild<TRoundButton*>("btnUndo")->click();
  for (const auto& f : files) EXPECT_TRUE(Exists(tree / f.name)) << f.name;
  EXPECT_EQ(files_in(target), 0);
}

}  // namespace
}  // namespace nrv::ui::testing
