#pragma once
#include <QDialog>
#include <QString>
#include <string>
#include <vector>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QPushButton;

namespace nrv::ui {

// Whether the message dialog shows its check box, and its state.
enum class TAppDialogCheckState { dcsHidden = 0, dcsChecked = 1, dcsUnchecked = 2 };

// The kinds of message, each with its sign beside the logo.
enum class TMsgDlgType {
  mtWarning = 0,
  mtError = 1,
  mtInformation = 2,
  mtConfirmation = 3,
  mtCustom = 4
};

// Sent on the message bus around each modal showing of the message dialog: with
// the dialog as sender just before it opens, without a sender when it closed.
struct TAppDialogNotify {
  QWidget* Sender = nullptr;
};

// The program's own message dialog: a frameless window with a header bar (the
// product name and a close mark), the logo with the message's sign, a header
// and a body text, an optional check box and a row of buttons. Its result is
// the 1-based number of the button pressed, or 8 for the close mark (and for
// Escape, which is the same as the close mark).
class TAppDialog : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kClosedResult = 8;

  // Captions and texts are English; they are translated when shown. `def_btn`
  // is the 1-based default button (0: none). `check_state` chooses on entry
  // whether the check box shows and its first state, and holds its state on
  // return.
  static int ShowDialogEx(TMsgDlgType type, const std::string& header, const std::string& text,
                          const std::vector<std::string>& buttons, int def_btn,
                          const std::string& check_text, TAppDialogCheckState& check_state);
  static int ShowMsgDialog(TMsgDlgType type, const std::string& text,
                           const std::vector<std::string>& buttons, int def_btn);

  TAppDialog(QWidget* parent, TMsgDlgType type, const std::string& header, const std::string& text,
             const std::vector<std::string>& buttons, int def_btn, const std::string& check_text,
             TAppDialogCheckState check_state);

  TAppDialogCheckState CheckState() const;
  // The button drawn pressed (the default), or none.
  QPushButton* DefaultButton() const { return FDefBtn; }
  QPushButton* Button(int number) const;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void reject() override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void FitSize();

  std::string FHeader;
  std::string FBody;
  std::string check_text_;
  QLabel* txtHeader_;
  QLabel* txtBody_;
  QWidget* ltCheckbox_;
  QCheckBox* chkCheckBox_;
  QHBoxLayout* ltButtons_;
  std::vector<QPushButton*> buttons_;
  QPushButton* FDefBtn = nullptr;
};

}  // namespace nrv::ui
