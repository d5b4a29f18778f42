// The file-type selector and the mask editor: the stored list, the tick rules,
// the results, the music mode and the characters a mask may not hold.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <functional>
#include <string>
#include <vector>

#include "services/app_settings.h"
#include "ui/dialogs/file_mask_editor.h"
#include "ui/dialogs/file_mask_lists.h"
#include "ui/dialogs/file_mask_selector.h"
#include "ui/dialogs/secondary_windows.h"
#include "ui/setup/step1_page.h"
#include "ui_test_support.h"

namespace nrv::ui::testing {
namespace {

// The entry is split at the bar: the text before it is the description and the text after it is
// the masks. Only one space on each side of the bar is dropped. "MPEG-2 Advanced Audio Coding  |
// *.AAC" keeps the second space in its description. An entry with no bar is all masks with no
// description, and "Odd |" has a description but no masks.
TEST(FileMaskListsTest, EntriesSplitIntoDescriptionAndMasks) {
  struct TCase {
    const char* entry;
    const char* masks;
    const char* description;
  };
  const TCase cases[] = {
      {"Text Files | *.TXT;*.RTF", "*.TXT;*.RTF", "Text Files"},
      {"MPEG-2 Advanced Audio Coding  | *.AAC", "*.AAC", "MPEG-2 Advanced Audio Coding "},
      {"*.iso", "*.iso", ""},
      {"Odd |", "", "Odd"},
  };
  // Each expectation streams the entry, so a failure names the case it came from.
  for (const TCase& c : cases) {
    EXPECT_EQ(MasksPart(c.entry), c.masks) << c.entry;
    std::string description, mask;
    SplitMaskEntry(c.entry, description, mask);
    EXPECT_EQ(description, c.description) << c.entry;
    EXPECT_EQ(mask, c.masks) << c.entry;
  }
  // MakeMaskEntry joins the two parts with " | ", or gives the mask alone when the description is
  // empty, so the first case above round-trips.
  EXPECT_EQ(MakeMaskEntry("Disk images", "*.iso"), "Disk images | *.iso");
  EXPECT_EQ(MakeMaskEntry("", "*.iso"), "*.iso");
}

TEST(FileMaskListsTest, TheDefaultListsAndTheirCommaText) {
  const auto general = DefaultMaskList(TMaskListKind::mlInclude);
  const auto exclude = DefaultMaskList(TMaskListKind::mlExclude);
  const auto music = DefaultMaskList(TMaskListKind::mlMusic);
  // These are ASSERTs so that front() and music[3] below never read past a shorter list.
  ASSERT_EQ(general.size(), 10u);
  EXPECT_EQ(general.front(), "Any File | *.*");
  ASSERT_EQ(exclude.size(), 9u);
  EXPECT_EQ(exclude.front(), "Adobe Acrobat Files | *.PDF");
  ASSERT_EQ(music.size(), 16u);
  // The default entry itself carries the double space, which is why the split test expects a
  // trailing space in its description.
  EXPECT_EQ(music[3], "MPEG-2 Advanced Audio Coding  | *.AAC");

  // The entries hold quotes, a comma inside a mask and no bar at all; each must survive a round
  // trip unchanged.
  const std::vector<std::string> odd = {"Say \"hi\", twice | *.HI", "*.a,b", "plain"};
  // Each entry is wrapped in double quotes, and any quote inside it is doubled, so `say "x"`
  // becomes `"say ""x"""`.
  EXPECT_EQ(ToCommaText({"a | *.A", "say \"x\""}), R"("a | *.A","say ""x""")");
  EXPECT_EQ(FromCommaText(ToCommaText(odd)), odd);
  EXPECT_EQ(FromCommaText(ToCommaText(general)), general);
  // Unquoted text splits at every comma, while a quoted entry keeps its comma.
  EXPECT_EQ(FromCommaText("one,\"two, three\""), (std::vector<std::string>{"one", "two, three"}));
  // Empty text yields an empty list, not a list holding one empty entry.
  EXPECT_TRUE(FromCommaText("").empty());
}

// A group counts as ticked only when each of its masks appears whole in the semicolon-ended text,
// compared case by case. "*.TXT;" alone does not tick "*.TXT;*.RTF", and "*.pdf;" does not tick
// "*.PDF".
TEST(FileMaskListsTest, AGroupIsTickedOnlyByItsWholeMasks) {
  EXPECT_TRUE(IsTickedBy("Adobe Acrobat Files | *.PDF", "*.PDF;"));
  EXPECT_FALSE(IsTickedBy("Text Files | *.TXT;*.RTF", "*.TXT;"));
  EXPECT_TRUE(IsTickedBy("Text Files | *.TXT;*.RTF", "*.DOC;*.TXT;*.RTF;"));
  EXPECT_FALSE(IsTickedBy("Adobe Acrobat Files | *.PDF", "*.pdf;")) << "exact text";
  EXPECT_FALSE(IsTickedBy("Odd |", "*.*;")) << "no masks, nothing to tick by";
  // Each entry contributes its masks followed by ";". A bar-less entry contributes its whole text,
  // and no entries give empty text.
  EXPECT_EQ(JoinTickedMasks({"Text Files | *.TXT;*.RTF", "*.iso"}), "*.TXT;*.RTF;*.iso;");
  EXPECT_EQ(JoinTickedMasks({}), "");
}

// The characters found come back in a fixed order, not the mask's own order: "a<b>|\"" yields
// "\"<>|". Folder masks accept "/", ":" and "\" and wildcards, but still reject "|" and a tab.
TEST(FileMaskListsTest, ForbiddenCharactersDependOnTheMaskType) {
  using T = TMaskType;
  struct TCase {
    const char* mask;
    T type;
    const char* found;
  };
  const TCase cases[] = {
      {"a:b", T::mtFileMask, ":"},       {"a*?", T::mtFileMask, ""},
      {"dir/x", T::mtFileMask, "/"},     {"a<b>|\"", T::mtFileMask, "\"<>|"},
      {"*/Cache/", T::mtFolderMask, ""}, {"C:\\x", T::mtFolderMask, ""},
      {"a|b", T::mtFolderMask, "|"},     {"tab\there", T::mtFolderMask, "\t"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(ForbiddenCharactersIn(c.mask, c.type), c.found) << c.mask;
  }
}

// SetUp pins scan mode 0 and clears the stored text of all three lists, so each selector opens
// with the default list and Stored() shows only what a test saved. TearDown puts the previous mode
// back.
class FileMaskDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_mode_ = AppSettings().ScanMode();
    AppSettings().SetScanMode(0);
    for (TMaskListKind k :
         {TMaskListKind::mlInclude, TMaskListKind::mlExclude, TMaskListKind::mlMusic}) {
      AppSettings().SaveMasks("", kFileMaskListSection, FileMaskListKey(k));
    }
  }
  void TearDown() override { AppSettings().SetScanMode(saved_mode_); }

  // The helpers find widgets by object name, so renaming "lbFileMask" or a button in the dialog
  // makes these lookups return null.
  static QListWidget* List(QWidget* selector) {
    return selector->findChild<QListWidget*>("lbFileMask");
  }
  static QPushButton* Button(QWidget* w, const char* name) {
    return w->findChild<QPushButton*>(name);
  }
  // Returns the checked rows' indices in row order, which is the form the expectations compare
  // against.
  static std::vector<int> Ticked(QWidget* selector) {
    std::vector<int> rows;
    QListWidget* list = List(selector);
    for (int i = 0; i < list->count(); ++i) {
      if (list->item(i)->checkState() == Qt::Checked) rows.push_back(i);
    }
    return rows;
  }
  // The dialog reacts to this check-state change as it does to a user's tick; the "Any File" rules
  // below rely on that.
  static void Tick(QWidget* selector, int row, bool on) {
    List(selector)->item(row)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
  }
  // Returns the raw comma text saved for the list, before any parsing.
  static std::string Stored(TMaskListKind k) {
    return AppSettings().GetMasks(kFileMaskListSection, FileMaskListKey(k));
  }

  int saved_mode_ = 0;
};

// The include selector opened on "*.*;" ticks only "Any File". Ticking any other group clears "Any
// File", and ticking "Any File" clears all the others. OK is disabled while nothing is ticked, and
// the result joins the masks of the ticked rows.
TEST_F(FileMaskDialogTest, TheIncludeSelectorKeepsAnyFileApartAndNeedsATick) {
  std::vector<int> opened, after_photo, after_any;
  bool ok_without_tick = true;
  // The callback is registered before the call that opens the dialog, and its body runs while that
  // dialog is modal.
  WhenModal([&](QWidget* s) {
    opened = Ticked(s);
    // Row 0 was ticked on opening; this tick clears it, so only row 6 remains.
    Tick(s, 6, true);  // Photo Images
    after_photo = Ticked(s);
    Tick(s, 1, true);  // Adobe Acrobat Files
    // Rows 1 and 6 are cleared by this tick, leaving only row 0.
    Tick(s, 0, true);  // Any File
    after_any = Ticked(s);
    // With no row ticked, OK turns disabled; that state is read here, before row 7 is ticked.
    Tick(s, 0, false);
    ok_without_tick = Button(s, "btnOK")->isEnabled();
    Tick(s, 7, true);  // Text Files
    Button(s, "btnOK")->click();
  });
  // Only Text Files is ticked at OK, so its two masks come back, each ending in ";".
  const std::string result = SelectIncludeMasks("*.*;");
  EXPECT_EQ(opened, std::vector<int>{0}) << "the general list, only \"Any File\" ticked";
  EXPECT_EQ(after_photo, std::vector<int>{6});
  EXPECT_EQ(after_any, std::vector<int>{0});
  EXPECT_FALSE(ok_without_tick);
  EXPECT_EQ(result, "*.TXT;*.RTF;");
  // The full list is saved on OK, and it matches the defaults even though the ticks changed.
  EXPECT_EQ(FromCommaText(Stored(TMaskListKind::mlInclude)),
            DefaultMaskList(TMaskListKind::mlInclude))
      << "the whole list is kept, ticks are not";
}

// The exclude list has nine rows and no "Any File". OK stays enabled with nothing ticked, and the
// result is then empty text.
TEST_F(FileMaskDialogTest, TheExcludeSelectorMayEndWithNothingTicked) {
  size_t rows = 0;
  WhenModal([&](QWidget* s) {
    rows = static_cast<size_t>(List(s)->count());
    Tick(s, 0, true);
    Tick(s, 0, false);
    EXPECT_TRUE(Button(s, "btnOK")->isEnabled());
    Button(s, "btnOK")->click();
  });
  EXPECT_EQ(SelectExcludeMasks(""), "");
  EXPECT_EQ(rows, 9u) << "no \"Any File\" among the exclusions";
}

// Rejecting the dialog returns the text the selector was given. A selector asked for while one is
// already open returns "" at once, without a dialog of its own.
TEST_F(FileMaskDialogTest, ClosingWithoutOkGivesTheTextBackAndASecondCallGetsNothing) {
  std::string nested = "not called";
  WhenModal([&](QWidget* s) {
    nested = SelectExcludeMasks("*.tmp;");
    static_cast<QDialog*>(s)->reject();
  });
  EXPECT_EQ(SelectIncludeMasks("*.PDF;"), "*.PDF;");
  EXPECT_EQ(nested, "");
  // Only OK saves the list, so nothing is stored after a rejected dialog.
  EXPECT_EQ(Stored(TMaskListKind::mlInclude), "") << "nothing stored without OK";
}

// Add trims both fields and appends the new entry at the end. Edit opens the current row split
// into its parts, and saving with an empty description stores the mask alone. Ticks follow the
// entries through a delete, and restoring the defaults ticks only "Any File".
TEST_F(FileMaskDialogTest, AddEditDeleteAndRestoreDefaults) {
  std::string add_caption, edit_caption, edit_description, edit_mask;
  std::vector<std::string> after_edits;
  std::vector<int> after_restore;
  WhenModal([&](QWidget* s) {
    auto* selector = static_cast<TfmFileMask*>(s);
    // This callback is registered before btnAddMask is clicked, so it handles the editor that
    // click opens.
    WhenModal([&](QWidget* e) {
      auto* editor = static_cast<TfmFileMaskEditor*>(e);
      add_caption = editor->windowTitle().toStdString();
      editor->edMask->setText("  *.iso ");
      editor->edDescription->setText(" Disk images ");
      editor->btnOK->click();
    });
    Button(s, "btnAddMask")->click();
    // The current row decides which entry Edit opens.
    List(s)->setCurrentRow(7);  // Text Files, ticked below
    Tick(s, 7, true);
    WhenModal([&](QWidget* e) {
      auto* editor = static_cast<TfmFileMaskEditor*>(e);
      edit_caption = editor->windowTitle().toStdString();
      edit_description = editor->edDescription->text().toStdString();
      edit_mask = editor->edMask->text().toStdString();
      editor->edMask->setText("*.TXT;*.MD");
      editor->edDescription->setText("");
      editor->btnOK->click();
    });
    Button(s, "btnEdit")->click();
    // Deleting row 1 moves the edited entry from row 7 to row 6, so both its tick and its text are
    // expected at 6.
    List(s)->setCurrentRow(1);
    Button(s, "btnDelete")->click();
    after_edits = selector->Entries();
    EXPECT_EQ(Ticked(s), std::vector<int>{6}) << "the edited entry keeps its tick";
    Button(s, "btnRestoreDefaults")->click();
    after_restore = Ticked(s);
    // Rejecting the dialog keeps the edits out of settings; the checks below use the values
    // captured inside it.
    static_cast<QDialog*>(s)->reject();
  });
  SelectIncludeMasks("*.PDF;");
  EXPECT_EQ(add_caption, "Add File Mask");
  EXPECT_EQ(edit_caption, "Edit File Mask");
  EXPECT_EQ(edit_description, "Text Files");
  EXPECT_EQ(edit_mask, "*.TXT;*.RTF");
  // The count is the 10 defaults, plus one added entry, less one deleted.
  ASSERT_EQ(after_edits.size(), 10u);
  EXPECT_EQ(after_edits[6], "*.TXT;*.MD");
  EXPECT_EQ(after_edits.back(), "Disk images | *.iso");
  EXPECT_EQ(after_restore, std::vector<int>{0});
}

// Mode 3 shows the music list, with Add, Edit and Delete disabled and the three bulk buttons
// visible. The "Any File" rule does not apply here, and no list is saved on OK.
TEST_F(FileMaskDialogTest, TheMusicModeOffersTheAudioTypesAndStoresNothing) {
  AppSettings().SetScanMode(3);
  bool editing = true, bulk = false;
  std::vector<int> none, all, reversed;
  WhenModal([&](QWidget* s) {
    editing = Button(s, "btnAddMask")->isEnabled() || Button(s, "btnEdit")->isEnabled() ||
              Button(s, "btnDelete")->isEnabled();
    bulk = Button(s, "btnSelectAll")->isVisible() && Button(s, "btnReverse")->isVisible() &&
           Button(s, "btnUnselectAll")->isVisible();
    Button(s, "btnUnselectAll")->click();
    none = Ticked(s);
    Tick(s, 0, true);
    Tick(s, 9, true);  // no "Any File" rule here: both stay
    Button(s, "btnReverse")->click();
    // Reversing 2 ticks out of 16 rows leaves 14, as checked below.
    reversed = Ticked(s);
    Button(s, "btnSelectAll")->click();
    all = Ticked(s);
    Button(s, "btnOK")->click();
  });
  const std::string result = SelectIncludeMasks("*.MP3;");
  EXPECT_FALSE(editing);
  EXPECT_TRUE(bulk);
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(reversed.size(), 14u);
  EXPECT_EQ(all.size(), 16u);
  // Only the start of the joined text is compared, which is enough to show the ticked masks in row
  // order.
  EXPECT_EQ(result.substr(0, 12), "*.M4A;*.M4P;");
  EXPECT_EQ(Stored(TMaskListKind::mlMusic), "");
  EXPECT_EQ(Stored(TMaskListKind::mlInclude), "");
}

// exec() shows the editor as a modal window, so the callback runs then. A ":" in the mask raises a
// warning and keeps the editor open; a clean mask then lets it accept.
TEST_F(FileMaskDialogTest, TheEditorRefusesForbiddenCharactersWithAWarning) {
  TfmFileMaskEditor editor;
  QString warning;
  bool open_after_warning = false;
  WhenModal([&](QWidget* e) {
    auto* ed = static_cast<TfmFileMaskEditor*>(e);
    ed->edMask->setText("a:b");
    // The warning's callback must be registered before btnOK, whose click opens the warning.
    WhenModal([&](QWidget* dialog) {
      warning = dialog->findChild<QLabel*>("txtBody")->text();
      ClickDialogButton(dialog, 1);
    });
    ed->btnOK->click();
    // The editor is still visible here, which shows that OK with a forbidden character did not
    // accept.
    open_after_warning = ed->isVisible();
    ed->edMask->setText("a*?");
    ed->btnOK->click();
  });
  EXPECT_EQ(editor.exec(), QDialog::Accepted);
  EXPECT_TRUE(open_after_warning);
  // The message lists the full set of characters a file mask may not hold, not only the ":" that
  // was found.
  EXPECT_EQ(warning, "Please remove the following symbols from the mask:  \"/:<>\\|    ");
  EXPECT_EQ(editor.edMask->text(), "a*?");
}

// The Step 1 button opens the include selector on the field's text and writes the result back.
// "Any File" is cleared when Adobe is ticked, so the field becomes "*.PDF;".
TEST_F(FileMaskDialogTest, StepOnesSelectButtonFillsTheMaskField) {
  TStep1Page page;
  auto* field = page.findChild<QLineEdit*>("edIncFileTypes");
  field->setText("*.*;");
  WhenModal([&](QWidget* s) {
    Tick(s, 1, true);  // Adobe Acrobat Files; "Any File" goes
    Button(s, "btnOK")->click();
  });
  page.IncludeMasksButton()->click();
  EXPECT_EQ(field->text(), "*.PDF;");
}

}  // namespace
}  // namespace nrv::ui::testing
