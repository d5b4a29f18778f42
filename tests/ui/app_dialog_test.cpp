// The program's message dialog: results, default button, check box and width.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <vector>

#include "engine/message_bus.h"
#include "ui/dialogs/app_dialog.h"
#include "ui_test_support.h"

namespace nrv::ui::testing {
namespace {

// Shows Yes/No with "No" as the default, lets `act` answer, returns the result.
int AskYesNo(std::function<void(TAppDialog*)> act) {
  // The handler is registered before the call because ShowMsgDialog does not return until the
  // dialog is answered, and answering it is the handler's job.
  WhenModal([act](QWidget* w) { act(static_cast<TAppDialog*>(w)); });
  // The last argument 2 makes "No", the second button counting from 1, the default button; the
  // return value is the number of the button used.
  return TAppDialog::ShowMsgDialog(TMsgDlgType::mtConfirmation, "Proceed?", {"Yes", "No"}, 2);
}

// One way of answering: a label for the failure output, the action run on the open dialog, and the
// number AskYesNo must return.
struct TAnswer {
  const char* how;
  std::function<void(TAppDialog*)> act;
  int result;
};

TEST(AppDialogTest, ResultIsTheButtonNumberOrEightForTheCloseMark) {
  // Buttons count from 1 in array order, and both the close mark and Escape give 8; Return presses
  // the default button, so with default 2 it gives 2 and not 1.
  const TAnswer answers[] = {
      {"Yes", [](TAppDialog* d) { d->Button(1)->click(); }, 1},
      {"No", [](TAppDialog* d) { d->Button(2)->click(); }, 2},
      {"close mark", [](TAppDialog* d) { d->findChild<QPushButton*>("btnClose")->click(); }, 8},
      {"Escape", [](TAppDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }, 8},
      {"Enter on the default", [](TAppDialog* d) { QTest::keyClick(d, Qt::Key_Return); }, 2},
  };
  // Each case opens a fresh dialog, and `how` names the failing case in the output.
  for (const TAnswer& a : answers) {
    EXPECT_EQ(AskYesNo(a.act), a.result) << a.how;
  }
}

TEST(AppDialogTest, TheDefaultButtonHasTheFocusAndShowsPressedUntilAClick) {
  // pressed_after starts true, so the EXPECT_FALSE below also fails if the handler never ran.
  bool focused = false, pressed_before = true, pressed_after = true;
  QString first, second;
  // All reads happen inside the handler while the dialog is open; once AskYesNo returns, the
  // dialog is gone.
  AskYesNo([&](TAppDialog* d) {
    focused = d->focusWidget() == d->Button(2);
    first = d->Button(1)->text();
    second = d->Button(2)->text();
    // Before any input, the default button must be reported by DefaultButton and also drawn
    // pressed through its "pressedLook" property.
    pressed_before =
        d->DefaultButton() == d->Button(2) && d->Button(2)->property("pressedLook").toBool();
    // A mouse press on the other button is enough to drop the pressed look from the default
    // button.
    QTest::mousePress(d->Button(1), Qt::LeftButton);
    pressed_after = d->Button(2)->property("pressedLook").toBool();
    // The release completes a click on "Yes", which answers and closes the dialog.
    QTest::mouseRelease(d->Button(1), Qt::LeftButton);
  });
  EXPECT_TRUE(focused);
  EXPECT_TRUE(pressed_before);
  EXPECT_FALSE(pressed_after);
  EXPECT_EQ(first, "Yes") << "buttons read left to right in array order";
  EXPECT_EQ(second, "No");
}

TEST(AppDialogTest, TheCheckStateGoesInAndComesOut) {
  struct TCase {
    TAppDialogCheckState in;
    bool toggle;
    TAppDialogCheckState out;
  };
  using S = TAppDialogCheckState;
  // A hidden state stays hidden; a shown box keeps its state unless it is clicked, and a click
  // flips it.
  const TCase cases[] = {
      {S::dcsHidden, false, S::dcsHidden},
      {S::dcsChecked, false, S::dcsChecked},
      {S::dcsChecked, true, S::dcsUnchecked},
      {S::dcsUnchecked, true, S::dcsChecked},
  };
  for (const TCase& c : cases) {
    // state is passed by reference, and ShowDialogEx writes the box's final state back into it.
    S state = c.in;
    bool row_shown = false;
    QString text;
    WhenModal([&](QWidget* w) {
      auto* box = w->findChild<QCheckBox*>("chkCheckBox");
      // The visibility of the whole "ltCheckbox" row is checked, not only the box itself.
      row_shown = w->findChild<QWidget*>("ltCheckbox")->isVisible();
      text = box->text();
      if (c.toggle) box->click();
      // The box is read and toggled before the click on button 1 closes the dialog.
      static_cast<TAppDialog*>(w)->Button(1)->click();
    });
    EXPECT_EQ(TAppDialog::ShowDialogEx(TMsgDlgType::mtInformation, "Header", "Body", {"OK"}, 1,
                                       "Remember this", state),
              1);
    // The input state is printed as a number, together with the toggle flag, to name the failing
    // case.
    EXPECT_EQ(state, c.out) << static_cast<int>(c.in) << " " << c.toggle;
    EXPECT_EQ(row_shown, c.in != S::dcsHidden);
    if (row_shown) {
      EXPECT_EQ(text, "Remember this");
    }
  }
}

TEST(AppDialogTest, ALongCheckTextWidensTheDialog) {
  // Returns the width the dialog has while on screen for a given check text.
  auto width_for = [](const std::string& check_text) {
    int width = 0;
    WhenModal([&](QWidget* w) {
      width = w->width();
      static_cast<TAppDialog*>(w)->Button(1)->click();
    });
    TAppDialogCheckState state = TAppDialogCheckState::dcsUnchecked;
    TAppDialog::ShowDialogEx(TMsgDlgType::mtWarning, "", "Body", {"OK"}, 1, check_text, state);
    return width;
  };
  // A short check text leaves the dialog at 485 pixels; the 40 wide 'W' characters must push the
  // dialog past that width.
  EXPECT_EQ(width_for("Short"), 485);
  const std::string long_text(40, 'W');
  EXPECT_GT(width_for("Do not ask again for " + long_text + " in this session"), 485);
}

TEST(AppDialogTest, AnnouncesItselfBeforeAndAfterShowing) {
  std::vector<bool> senders;
  // Each notification records only whether it carried a sender.
  auto id = MessageBus().Subscribe<TAppDialogNotify>(
      [&](const TAppDialogNotify& m) { senders.push_back(m.Sender != nullptr); });
  AskYesNo([](TAppDialog* d) { d->Button(1)->click(); });
  // The subscription is removed before the check so later dialogs do not push into this test's
  // local vector.
  MessageBus().Unsubscribe(id);
  // One dialog sends two notifications: first one with a sender, then one without.
  EXPECT_EQ(senders, (std::vector<bool>{true, false}));
}

TEST(AppDialogTest, TallTextsMakeTheDialogTallEnough) {
  std::string body;
  // Twelve copies of a sentence give a body that must wrap over many lines.
  for (int i = 0; i < 12; ++i) body += "A line of the message that wraps in the dialog. ";
  bool fits = false;
  WhenModal([&](QWidget* w) {
    auto* text = w->findChild<QLabel*>("txtBody");
    // heightForWidth gives the height the label needs at its current width, so a label at least
    // that tall shows every wrapped line.
    fits = text->height() >= text->heightForWidth(text->width());
    static_cast<TAppDialog*>(w)->Button(1)->click();
  });
  TAppDialog::ShowMsgDialog(TMsgDlgType::mtError, body, {"OK"}, 1);
  EXPECT_TRUE(fits) << "the body text is not cut off";
}

}  // namespace
}  // namespace nrv::ui::testing
