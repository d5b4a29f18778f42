// Every dialog has the message dialog's look (no window-manager frame, the
// blue header bar with the title and a close mark) and every modal window,
// ours or Qt's, dims the main window while it is open.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <functional>
#include <memory>
#include <string>

#include "engine/scan_engine.h"
#include "services/app_settings.h"
#include "ui/dialogs/app_dialog.h"
#include "ui/dialogs/delete_selected_dialog.h"
#include "ui/dialogs/file_mask_editor.h"
#include "ui/dialogs/file_mask_selector.h"
#include "ui/dialogs/move_to_dialog.h"
#include "ui/dialogs/open_with_dialog.h"
#include "ui/dialogs/rename_dialog.h"
#include "ui/dialogs/select_custom_folder_dialog.h"
#include "ui/dialogs/settings_form.h"
#include "ui/main/main_form.h"
#include "ui_test_support.h"

namespace nrv::ui::testing {
namespace {

// Each test gets a freshly shown main form, because dimming is counted on it; TearDown destroys it
// so the next test starts from a count of zero.
class DialogLookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ScanEngine().InitializeScan(TScanConfig{});
    ScanEngine().SetScanMode(0);
    form_ = std::make_unique<TnrvMainForm>();
    form_->show();
  }
  void TearDown() override { form_.reset(); }

  std::unique_ptr<TnrvMainForm> form_;
};

// Every field starts at a value the checks reject, so a handler that never ran fails.
struct TLook {
  bool frameless = false;
  QString caption;
  QString title;
  bool close_mark = false;
  // The number of fade requests the main form holds while the window is open; -1 means the count
  // was never read.
  int fades = -1;
  bool dimmed = false;
};

// Reads the look of the modal window on screen and closes it with its close
// mark (or reject, for a window without one).
TLook ReadAndClose(QWidget* w, TnrvMainForm* form) {
  TLook look;
  look.frameless = w->windowFlags().testFlag(Qt::FramelessWindowHint);
  look.title = w->windowTitle();
  auto* header = w->findChild<QWidget*>("rectHeader");
  // The caption counts only when it is a txtCaption inside rectHeader.
  if (auto* caption = header ? header->findChild<QLabel*>("txtCaption") : nullptr) {
    look.caption = caption->text();
  }
  // The count is read while the window is still open; after it closes, the count must be back to
  // 0.
  look.fades = form->FadeRequests();
  look.dimmed = form->findChild<QWidget*>("FadeRect")->isVisible();
  auto* close = header ? header->findChild<QPushButton*>("btnClose") : nullptr;
  look.close_mark = close != nullptr;
  // Clicking the close mark itself shows that the mark rejects the dialog; a window without a mark
  // is rejected so that exec still returns.
  if (close) {
    close->click();
  } else {
    static_cast<QDialog*>(w)->reject();
  }
  return look;
}

TEST_F(DialogLookTest, EveryDialogHasTheHeaderBarAndDimsTheWindow) {
  struct TCase {
    const char* name;
    std::function<std::unique_ptr<QDialog>(QWidget*)> make;
    const char* title;
  };
  // Each case builds its dialog with the form as parent; title is expected both as the window
  // title and as the header caption.
  const TCase cases[] = {
      {"delete", [](QWidget* p) { return std::make_unique<TfmDeleteSelected>(p); },
       "Delete Selected"},
      {"move", [](QWidget* p) { return std::make_unique<TfmMoveTo>(p); }, "Move To"},
      {"rename", [](QWidget* p) { return std::make_unique<TfmRename>(p); }, "Rename"},
      {"custom folder", [](QWidget* p) { return std::make_unique<TfmSelectCustomFolder>(p); },
       "Please Select Folder"},
      {"settings", [](QWidget* p) { return std::make_unique<TnrvSettingsForm>(p); }, "Settings"},
      {"file masks", [](QWidget* p) { return std::make_unique<TfmFileMask>(p, true, false); },
       "Include file masks"},
      {"mask editor", [](QWidget* p) { return std::make_unique<TfmFileMaskEditor>(p); },
       "File Mask Editor"},
      {"open with",
       [](QWidget* p) {
         // An empty application list is enough, since only the frame is checked.
         return std::make_unique<TOpenWithDialog>(p, "/tmp/a.txt", std::vector<TDesktopApp>{});
       },
       "Open with"},
  };
  for (const TCase& c : cases) {
    // The dialog lives for one pass only and is destroyed at the end of it.
    std::unique_ptr<QDialog> dialog = c.make(form_.get());
    TLook look;
    WhenModal([&](QWidget* w) { look = ReadAndClose(w, form_.get()); });
    EXPECT_EQ(dialog->exec(), QDialog::Rejected) << c.name << ": the close mark rejects";
    EXPECT_TRUE(look.frameless) << c.name;
    EXPECT_EQ(look.title, c.title) << c.name;
    EXPECT_EQ(look.caption, c.title) << c.name << ": the header bar carries the title";
    EXPECT_TRUE(look.close_mark) << c.name;
    // Exactly one request while open shows that the dialog adds one and nothing adds a second.
    EXPECT_EQ(look.fades, 1) << c.name << ": dimmed once while open";
    EXPECT_TRUE(look.dimmed) << c.name;
    // A count of zero after exec means the request was withdrawn when the dialog closed.
    EXPECT_EQ(form_->FadeRequests(), 0) << c.name << ": and no longer afterwards";
  }
}

TEST_F(DialogLookTest, TheHeaderFollowsATitleChangedLater) {
  TfmFileMaskEditor editor(form_.get());
  // SetTexts changes the title after construction, and the header caption must follow it.
  editor.SetTexts("Add File Mask", "Add");
  EXPECT_EQ(editor.findChild<QLabel*>("txtCaption")->text(), "Add File Mask");
}

TEST_F(DialogLookTest, QtsOwnModalWindowsDimTheWindowToo) {
  // The export's save dialog and the message dialog, one inside the other.
  int fades_save = -1;
  int fades_message = -1;
  // The outer handler runs while the save dialog is open. It registers the inner handler before
  // opening the message dialog, so that the inner handler answers it.
  WhenModal([&](QWidget* w) {
    fades_save = form_->FadeRequests();
    WhenModal([&](QWidget* m) {
      fades_message = form_->FadeRequests();
      ClickDialogButton(m, 1);
    });
    // ShowMsgDialog blocks until the inner handler clicks; only then is the save dialog rejected.
    TAppDialog::ShowMsgDialog(TMsgDlgType::mtInformation, "Inside", {"OK"}, 1);
    static_cast<QDialog*>(w)->reject();
  });
  // DontUseNativeDialog keeps the picker a Qt widget that the handler can reach and the form can
  // count.
  QFileDialog::getSaveFileName(form_.get(), "Export ...", "/tmp/x.csv", "CSV (*.csv)", nullptr,
                               QFileDialog::DontUseNativeDialog);
  EXPECT_EQ(fades_save, 1);
  // Each open modal window adds one request, so the nested window raises the count to 2, and
  // dimming lasts until both have closed.
  EXPECT_EQ(fades_message, 2) << "nested windows keep the window dimmed";
  EXPECT_EQ(form_->FadeRequests(), 0);

  // A window destroyed while on screen ends its dimming too.
  auto* dialog = new QDialog(form_.get());
  dialog->setModal(true);
  dialog->show();
  EXPECT_EQ(form_->FadeRequests(), 1);
  // Deleting a dialog that is still shown, without closing it first, must still drop the count.
  delete dialog;
  EXPECT_EQ(form_->FadeRequests(), 0);
  // A window that is not modal does not dim.
  QDialog free(form_.get());
  free.show();
  EXPECT_EQ(form_->FadeRequests(), 0);
}

}  // namespace
}  // namespace nrv::ui::testing
