// What the dialogs say: Qt's own dialogs fully labelled in every language, the
// folder picker named after the list it fills, the delete dialog's trash
// wording and figures, count texts in singular and plural, message bodies as
// plain text and a failed settings save reported at closing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAbstractItemView>
#include <QAction>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTreeView>
#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/scan_engine.h"
#include "platform/desktop_services.h"
#include "services/app_settings.h"
#include "services/language_controller.h"
#include "ui/dialogs/app_dialog.h"
#include "ui/dialogs/delete_selected_dialog.h"
#include "ui/dialogs/file_mask_lists.h"
#include "ui/dialogs/file_mask_selector.h"
#include "ui/main/bottom_band.h"
#include "ui/main/main_form.h"
#include "ui/progress_texts.h"
#include "ui/setup/scan_mode_button.h"
#include "ui/setup/step1_page.h"
#include "ui/ui_text.h"
#include "ui/widgets/folder_area.h"
#include "ui/widgets/round_button.h"
#include "ui_test_support.h"

// Readable failures for Qt's strings.
static void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace nrv::ui::testing {
namespace {

// The language of the window for one test; English again afterwards.
class TLanguage {
 public:
  // Events are processed after the switch so that language-change updates reach the widgets before
  // any text is read.
  explicit TLanguage(const char* code) {
    LanguageController().SetCurrentLanguage(code);
    QCoreApplication::processEvents();
  }
  // English is restored so that later tests find English texts.
  ~TLanguage() {
    LanguageController().SetCurrentLanguage("en");
    QCoreApplication::processEvents();
  }
};

class DialogTextsTest : public ::testing::Test {
 protected:
  // The settings are copied here and restored in TearDown, because Open and the tests change them.
  void SetUp() override {
    saved_ = AppSettings().AllSettings();
    ScanEngine().InitializeScan(TScanConfig{});
  }
  void TearDown() override {
    // A scan a test started must end before the form is destroyed; without a form, nothing is
    // waited for.
    if (form_) {
      ASSERT_TRUE(ProcessUntil([] { return !ScanEngine().IsScanRunning(); }));
    }
    form_.reset();
    AppSettings().SetAllSettings(saved_);
    ScanEngine().SetScanMode(0);
  }

  // The command line is processed before the form is built, so the form picks up folders passed on
  // it.
  TnrvMainForm& Open(const std::vector<std::string>& command_line = {}) {
    AppSettings().ProcessCommandLine(command_line);
    form_ = std::make_unique<TnrvMainForm>();
    form_->show();
    return *form_;
  }

  // PrepareMenu fills the menu, and the action whose data equals `mode` is triggered as a user
  // would pick it; a mode not in the menu triggers nothing.
  void ChooseMode(int mode) {
    TScanModeButton* button = form_->Step1Page()->ScanModeButton();
    button->PrepareMenu();
    for (QAction* a : button->Menu()->actions()) {
      if (a->data().toInt() == mode) a->trigger();
    }
  }

  TSettings saved_;
  TTempDir dir_;
  std::unique_ptr<TnrvMainForm> form_;
};

// The texts of the folder picker a user reads: its buttons, the labels of its
// fields and the headers of its list.
struct TPickerTexts {
  QString title;
  QStringList buttons;
  QStringList labels;
  QStringList headers;
};

// A missing label is recorded as "<name missing>" so the failure output names it.
TPickerTexts ReadPicker(QFileDialog* dialog) {
  TPickerTexts t;
  t.title = dialog->windowTitle();
  for (QAbstractButton* b : dialog->findChild<QDialogButtonBox*>("buttonBox")->buttons()) {
    t.buttons << b->text();
  }
  for (const char* name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"}) {
    auto* label = dialog->findChild<QLabel*>(name);
    t.labels << (label ? label->text() : QString("<%1 missing>").arg(name));
  }
  auto* tree = dialog->findChild<QTreeView*>("treeView");
  // One header is read per column of the tree's root; with no tree view, the list stays empty.
  for (int c = 0; tree && c < tree->model()->columnCount(tree->rootIndex()); ++c) {
    t.headers << tree->model()->headerData(c, Qt::Horizontal).toString();
  }
  return t;
}

// Opens the picker of one of step 1's areas, reads it and closes it.
TPickerTexts PickerOf(TFolderArea* area) {
  TPickerTexts texts;
  WhenModal([&](QWidget* w) {
    auto* dialog = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(dialog, nullptr);
    texts = ReadPicker(dialog);
    dialog->reject();
  });
  // The click opens the picker and returns only after the handler has rejected it.
  area->AddLabel()->click();
  return texts;
}

TEST_F(DialogTextsTest, TheFolderPickerIsFullyLabelledInEnglishAndGerman) {
  Open();
  const TPickerTexts english = PickerOf(form_->Step1Page()->IncludeArea());
  ASSERT_EQ(english.buttons.size(), 2);
  ASSERT_EQ(english.labels.size(), 3);
  ASSERT_GE(english.headers.size(), 3);
  for (const QStringList* texts : {&english.buttons, &english.labels, &english.headers}) {
    for (const QString& t : *texts) EXPECT_FALSE(t.isEmpty()) << texts->join("|").toStdString();
  }
  EXPECT_TRUE(english.buttons.contains("Cancel"));
  EXPECT_EQ(english.labels[0], "Look in:");

  TLanguage german("de");
  // Without Qt's catalogue file, Qt's own strings would stay English.
  EXPECT_FALSE(QtCatalogueFile().isEmpty()) << "Qt's German catalogue (qt6-translations-l10n)";
  const TPickerTexts deutsch = PickerOf(form_->Step1Page()->IncludeArea());
  ASSERT_EQ(deutsch.buttons.size(), 2);
  ASSERT_EQ(deutsch.headers.size(), english.headers.size());
  EXPECT_TRUE(deutsch.buttons.contains("Abbrechen"));
  // Every label in German and no header blank ("Name" is German too).
  for (int i = 0; i < english.labels.size(); ++i) {
    EXPECT_FALSE(deutsch.labels[i].isEmpty());
    // Each label must differ from its English form, which shows it was translated and did not fall
    // back to the source.
    EXPECT_NE(deutsch.labels[i], english.labels[i]);
  }
  // Headers are only required to be non-empty, because a German header can match its English one.
  for (const QString& h : deutsch.headers) EXPECT_FALSE(h.isEmpty());
  EXPECT_EQ(deutsch.labels[0], "Suchen in:");
  EXPECT_TRUE(deutsch.headers.contains(QString::fromUtf8("Größe")))
      << deutsch.headers.join("|").toStdString();
  for (const QString& b : deutsch.buttons) {
    EXPECT_FALSE(b.isEmpty());
    EXPECT_FALSE(english.buttons.contains(b)) << b.toStdString();
  }
}

TEST_F(DialogTextsTest, ATextWithoutTranslationFallsBackToItsSource) {
  TLanguage german("de");
  // Neither our file nor Qt's catalogue knows it: the source shows, never a blank.
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "No such text anywhere"),
            "No such text anywhere");
  // Our own catalogue and Qt's catalogue are both consulted for the same language.
  EXPECT_EQ(QCoreApplication::translate("Norvalis", "Cancel"), "Abbrechen") << "ours";
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), "Suchen in:") << "Qt's";
}

TEST_F(DialogTextsTest, ThePickerIsTitledAfterTheListItFills) {
  struct TCase {
    int mode;
    const char* include;
    const char* exclude;
  };
  // Modes 0 and 2 give the same titles; mode 5 gives the master-folder titles.
  const TCase cases[] = {
      {0, "Add folders to scan", "Add folders to leave out"},
      {2, "Add folders to scan", "Add folders to leave out"},
      {5, "Add master folders", "Add folders to compare with the master folders"},
  };
  Open();
  // All modes are switched on one open form, so each title must follow the current mode.
  for (const TCase& c : cases) {
    ChooseMode(c.mode);
    EXPECT_EQ(PickerOf(form_->Step1Page()->IncludeArea()).title, c.include) << c.mode;
    EXPECT_EQ(PickerOf(form_->Step1Page()->ExcludeArea()).title, c.exclude) << c.mode;
  }
  // The scanner's own title comes back for pickers that fill no list of step 1.
  std::vector<std::string> picked;
  QString title;
  WhenModal([&](QWidget* w) {
    title = w->windowTitle();
    static_cast<QDialog*>(w)->reject();
  });
  // A picker that fills no list of step 1 keeps the title passed to it.
  platform::SelectDirectories("Select Folder", dir_.Path(), picked, false);
  EXPECT_EQ(title, "Select Folder");
}

// --- the delete dialog ---

TEST_F(DialogTextsTest, TheDeleteDialogSpeaksOfTheTrashAndOfWhatIsSelected) {
  // Three copies of 3000 bytes and two of 10 bytes; two of the first and one
  // of the second are marked, 6010 bytes.
  for (const char* name : {"a1", "a2", "a3"}) dir_.WriteFile(name, std::string(3000, 'a'));
  for (const char* name : {"b1", "b2"}) dir_.WriteFile(name, std::string(10, 'b'));
  // The folder passed on the command line is the one the scan covers.
  Open({dir_.Path()});
  form_->BottomBand()->StartButton()->click();
  // Waiting for WasScanPerformed as well ensures a result exists, not just that no scan is
  // running.
  ASSERT_TRUE(
      ProcessUntil([&] { return !ScanEngine().IsScanRunning() && form_->WasScanPerformed(); }));
  auto mark = [](const std::vector<std::string>& names) {
    ScanEngine().AutoSelect(1);  // nothing marked
    // With marks cleared first, each call leaves exactly the named files marked.
    for (const auto& f : ScanEngine().GetFiles()) {
      if (std::find(names.begin(), names.end(), f->GetName()) != names.end()) f->SetChecked(true);
    }
  };
  mark({"a2", "a3", "b2"});
  ASSERT_EQ(ScanEngine().GetSelectionInfo().Count, 3);

  struct TCase {
    const char* language;
    const char* trash;
    const char* note;
    const char* selection;
  };
  // 6010 bytes show as "5 KB", which fits 1024-byte units rounded down (6010 / 1024 is about
  // 5.87).
  const TCase cases[] = {
      {"en", "Move files to the trash", "Files can be restored from the trash",
       "This concerns 3 files (5 KB)."},
      {"de", "In den Papierkorb verschieben",
       "Dateien können aus dem Papierkorb wiederhergestellt "
       "werden",
       "Betrifft 3 Dateien (5 KB)."},
  };
  for (const TCase& c : cases) {
    TLanguage language(c.language);
    // The dialog is built after the language switch and takes that language's texts when
    // constructed.
    TfmDeleteSelected d;
    EXPECT_EQ(d.rbRecycle->text(), c.trash);
    auto* note = d.findChild<QLabel*>("lbRecycleNote");
    EXPECT_EQ(note->text(), c.note);
    // The trash note is not marked as a warning, while the delete warning is.
    EXPECT_FALSE(note->property("warning").toBool()) << "a calm note, not a red one";
    EXPECT_TRUE(d.findChild<QLabel*>("lbDeleteWarning")->property("warning").toBool());
    EXPECT_EQ(d.findChild<QLabel*>("lbSelection")->text(), c.selection);
    // No label in the dialog, whatever its name, may use these words.
    for (QLabel* l : d.findChildren<QLabel*>()) {
      EXPECT_FALSE(l->text().contains("Recycle Bin")) << l->objectName().toStdString();
      EXPECT_FALSE(l->text().contains("drive")) << l->objectName().toStdString();
    }
  }

  // One file is one file.
  mark({"b2"});
  TfmDeleteSelected one;
  // A single 10-byte file takes the singular and shows its size in bytes.
  EXPECT_EQ(one.findChild<QLabel*>("lbSelection")->text(), "This concerns 1 file (10 B).");
}

// --- count texts ---

TEST(CountTextsTest, CountsTakeTheFormOfTheirNumber) {
  struct TCase {
    const char* language;
    int64_t count;
    const char* expected;
  };
  // 0 and 21 take the plural like 2 and 14; only 1 takes the singular. %s stays in the result
  // because only %d is filled here.
  const TCase cases[] = {
      {"en", 0, "This concerns 0 files (%s)."}, {"en", 1, "This concerns 1 file (%s)."},
      {"en", 2, "This concerns 2 files (%s)."}, {"en", 21, "This concerns 21 files (%s)."},
      {"de", 0, "Betrifft 0 Dateien (%s)."},    {"de", 1, "Betrifft 1 Datei (%s)."},
      {"de", 14, "Betrifft 14 Dateien (%s)."},
  };
  for (const TCase& c : cases) {
    TLanguage language(c.language);
    EXPECT_EQ(TxCount(c.count, "This concerns %d file (%s).", "This concerns %d files (%s)."),
              c.expected)
        << c.language << " " << c.count;
  }
  // The form follows the count; other numbers fill the text's other places.
  EXPECT_EQ(TxCount(1, "%d of %d item", "%d of %d items", {1, 1}), "1 of 1 item");
  EXPECT_EQ(TxCount(2, "%d of %d item", "%d of %d items", {0, 2}), "0 of 2 items");
}

// --- the message dialog and the settings file at closing ---

TEST(MessageDialogTextTest, BodiesAreShownAsPlainText) {
  // The body contains tags and an entity, and the label must show them literally.
  const std::string body = "Cannot write /tmp/<b>bold</b>/a&amp;b: Permission denied";
  QString shown;
  Qt::TextFormat format = Qt::AutoText;
  WhenModal([&](QWidget* w) {
    auto* label = w->findChild<QLabel*>("txtBody");
    shown = label->text();
    format = label->textFormat();
    ClickDialogButton(w, 1);
  });
  TAppDialog::ShowMsgDialog(TMsgDlgType::mtError, body, {"OK"}, 1);
  EXPECT_EQ(shown.toStdString(), body);
  // Qt::AutoText could render the tags as markup, so the body must be set as plain text.
  EXPECT_EQ(format, Qt::PlainText);
}

TEST_F(DialogTextsTest, AFailedSettingsSaveAtClosingIsReported) {
  // The settings file's folder is a plain file: nothing can be written there.
  const std::string blocker = dir_.WriteFile("not-a-folder", "x");
  // The folder in the path is a plain file, so writing fails; the angle brackets check that the
  // path is shown literally.
  const std::string file = blocker + "/<settings>.appsettings";
  const std::string saved_file = AppSettings().SettingsFileName();
  // The guard restores the settings file name however the test ends.
  const auto restore = qScopeGuard([&] { AppSettings().SetSettingsFileName(saved_file); });
  Open();
  // The path is set after Open, so only the save at closing uses it.
  AppSettings().SetSettingsFileName(file);
  std::vector<std::string> said;
  int dialogs = 0;
  // The handler is a named std::function so it can register itself again: the first dialog, the
  // failed save, re-arms it for the closing question.
  std::function<void(QWidget*)> answer = [&](QWidget* w) {
    ++dialogs;
    said.push_back(w->findChild<QLabel*>("txtHeader")->text().toStdString() + "|" +
                   w->findChild<QLabel*>("txtBody")->text().toStdString());
    if (dialogs == 1) {
      // Re-arming comes before the click, because the click closes this dialog and the closing
      // question is shown right after it.
      WhenModal(answer);  // the question to close comes next
      ClickDialogButton(w, 1);
    } else {
      // Answering No makes close() return false, so the form stays open for the second part.
      ClickDialogButton(w, 2);  // No: the window stays
    }
  };
  WhenModal(answer);
  EXPECT_FALSE(form_->close());
  ASSERT_EQ(said.size(), 2u);
  EXPECT_NE(said[0].find("The settings could not be saved|"), std::string::npos) << said[0];
  EXPECT_NE(said[0].find(file), std::string::npos) << "the file, literally: " << said[0];
  // "Not a directory" is the system's error text for ENOTDIR, shown as the reason.
  EXPECT_NE(said[0].find("Not a directory"), std::string::npos) << "the reason: " << said[0];
  EXPECT_NE(said[1].find("Are you sure you want to close the application?"), std::string::npos);

  // Once the file can be written, closing asks only the question.
  AppSettings().SetSettingsFileName(saved_file);
  said.clear();
  WhenModal([&](QWidget* w) {
    said.push_back(w->findChild<QLabel*>("txtBody")->text().toStdString());
    ClickDialogButton(w, 2);
  });
  // With a writable file, the closing question is the only dialog shown.
  EXPECT_FALSE(form_->close());
  EXPECT_EQ(said, std::vector<std::string>{"Are you sure you want to close the application?"});
}

// --- the file-type selector ---

TEST(FileMaskTextsTest, NoGroupNamesAMaskTwice) {
  for (TMaskListKind kind :
       {TMaskListKind::mlInclude, TMaskListKind::mlExclude, TMaskListKind::mlMusic}) {
    // Each default entry is already free of repeats, so cleaning it changes nothing.
    for (const std::string& entry : DefaultMaskList(kind)) {
      EXPECT_EQ(WithoutRepeatedMasks(entry), entry);
    }
  }
  const std::string old_archive = "Archive Files | *.7Z;*.BZ2;*.BZ2;*.CAB";
  // Only the later copy of a repeated mask is removed, and the first-appearance order is kept.
  EXPECT_EQ(WithoutRepeatedMasks(old_archive), "Archive Files | *.7Z;*.BZ2;*.CAB");
  EXPECT_EQ(WithoutRepeatedMasks("*.A;*.A"), "*.A");
  // A mask text written from the earlier list still ticks the group.
  EXPECT_TRUE(IsTickedBy("Archive Files | *.7Z;*.BZ2;*.CAB", "*.PDF;*.7Z;*.BZ2;*.BZ2;*.CAB;"));
  // With *.CAB missing, the group is not ticked.
  EXPECT_FALSE(IsTickedBy("Archive Files | *.7Z;*.BZ2;*.CAB", "*.7Z;*.BZ2;"));
}

TEST_F(DialogTextsTest, TheFileTypeSelectorIsCalmNeedsATickAndCanBeCancelled) {
  AppSettings().SetScanMode(0);
  AppSettings().SaveMasks("", kFileMaskListSection, FileMaskListKey(TMaskListKind::mlInclude));
  // A stored list of an earlier version, with its repeated mask.
  AppSettings().SaveMasks(ToCommaText({"Archive Files | *.7Z;*.BZ2;*.BZ2;*.CAB", "Text | *.TXT"}),
                          kFileMaskListSection, FileMaskListKey(TMaskListKind::mlExclude));
  Open();
  struct TSeen {
    QString title;
    // ok and cancel start at the opposite of what the first check expects.
    bool ok = true;
    bool cancel = false;
    QStringList entries;
  };
  // open registers the handler and clicks the form's button; the handler records the selector's
  // state before `act` closes it.
  auto open = [&](const char* button, TSeen& seen, std::function<void(TfmFileMask*)> act) {
    WhenModal([&seen, act](QWidget* w) {
      auto* s = qobject_cast<TfmFileMask*>(w);
      ASSERT_NE(s, nullptr);
      seen.title = s->windowTitle();
      seen.ok = s->btnOK->isEnabled();
      seen.cancel = s->btnCancel->isVisible();
      for (int i = 0; i < s->List()->count(); ++i) seen.entries << s->List()->item(i)->text();
      act(s);
    });
    form_->findChild<QPushButton*>(button)->click();
  };
  auto* include = form_->findChild<QLineEdit*>("edIncFileTypes");
  // A mask that matches no group, so the selector opens with nothing ticked.
  include->setText("*.NOTHING;");
  TSeen first;
  open("bIncFileTypes", first, [](TfmFileMask* s) {
    s->List()->item(8)->setCheckState(Qt::Checked);  // Video Files, a long list
    s->btnOK->click();
  });
  EXPECT_EQ(first.title, "Include file masks");
  EXPECT_FALSE(first.ok) << "nothing ticked, nothing to confirm";
  EXPECT_TRUE(first.cancel);
  // Confirming replaces the field's text with the masks of the ticked group.
  EXPECT_TRUE(include->text().startsWith("*.3GP;*.MP4;"));
  EXPECT_EQ(include->cursorPosition(), 0) << "the field shows the start of the list";

  TSeen cancelled;
  open("bIncFileTypes", cancelled, [](TfmFileMask* s) {
    s->List()->item(1)->setCheckState(Qt::Checked);
    s->btnCancel->click();
  });
  // OK is enabled at opening because the field's text, written by the first round, ticks a group;
  // the tick made in the handler comes after this read.
  EXPECT_TRUE(cancelled.ok);
  EXPECT_TRUE(include->text().startsWith("*.3GP;*.MP4;")) << "Cancel changes nothing";

  TSeen exclude;
  open("bExcFileTypes", exclude, [](TfmFileMask* s) { s->btnCancel->click(); });
  EXPECT_EQ(exclude.title, "Exclude file masks");
  // The stored list shows without its repeated *.BZ2.
  EXPECT_EQ(exclude.entries, (QStringList{"Archive Files | *.7Z;*.BZ2;*.CAB", "Text | *.TXT"}));
}

}  // namespace
}  // namespace nrv::ui::testing
