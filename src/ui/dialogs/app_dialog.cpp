/*
 * Builds and runs the program's own modal message dialog. The constructor lays out the widgets and
 * keeps the header, body, check text and button captions in English. `showEvent` translates them
 * on each showing, sizes the buttons, fixes the window size with `FitSize`, centres the dialog on
 * the main window and focuses the default button. Each button ends the dialog with its 1-based
 * number. `reject` turns Escape and the close mark into `kClosedResult`. `ShowDialogEx` publishes
 * `TAppDialogNotify` before and after `exec`, also when `exec` throws, and reads the check box
 * state back.
 */
#include "ui/dialogs/app_dialog.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "engine/message_bus.h"
#include "services/product_name.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui/ui_text.h"
#include "ui/widgets/svg_pixmap.h"

namespace nrv::ui {

namespace {

constexpr int kMinWidth = 485;
constexpr int kLogoSize = 64;
// The box is 8 px wider than the logo, so the sign, anchored to the box's lower-right corner,
// overlaps the logo's corner and reaches past it.
constexpr int kLogoBox = kLogoSize + 8;
constexpr int kSignSize = 26;
constexpr int kButtonsHeight = 56;
constexpr int kBodyMarginLeft = 20;
constexpr int kBodyMarginTop = 20;
constexpr int kBodyMarginRight = 22;
constexpr int kBodyMarginBottom = 16;
constexpr int kBodyGap = 12;
constexpr int kTextGap = 8;

// Every listed kind has its own picture. A value outside the enum falls through to an empty
// string, and the constructor then hides the sign label.
QString SignResource(TMsgDlgType type) {
  switch (type) {
    case TMsgDlgType::mtWarning:
      return ":/images/warning.svg";
    case TMsgDlgType::mtError:
      return ":/images/error.svg";
    case TMsgDlgType::mtInformation:
      return ":/images/info.svg";
    case TMsgDlgType::mtConfirmation:
      return ":/images/question.svg";
    case TMsgDlgType::mtCustom:
      return ":/images/ok.svg";
  }
  return {};
}

}  // namespace

TAppDialog::TAppDialog(QWidget* parent, TMsgDlgType type, const std::string& header,
                       const std::string& text, const std::vector<std::string>& buttons,
                       int def_btn, const std::string& check_text, TAppDialogCheckState check_state)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      FHeader(header),
      FBody(text),
      check_text_(check_text) {
  setObjectName("AppDialog");
  setModal(true);
  setAttribute(Qt::WA_StyledBackground);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(1, 1, 1, 1);
  outer->setSpacing(0);

  setWindowTitle(QString::fromUtf8(kProductName));
  outer->addWidget(MakeTitleBar(this));

  auto* rectBody = new QWidget(this);
  rectBody->setObjectName("rectBody");
  rectBody->setAttribute(Qt::WA_StyledBackground);
  auto* bodyColumn = new QVBoxLayout(rectBody);
  bodyColumn->setContentsMargins(kBodyMarginLeft, kBodyMarginTop, kBodyMarginRight,
                                 kBodyMarginBottom);
  bodyColumn->setSpacing(kBodyGap);
  auto* bodyRow = new QHBoxLayout;
  bodyRow->setSpacing(kBodyGap);
  // Stretch factor 1 lets the logo-and-text row take any extra height, so the check row stays at
  // the bottom of the body.
  bodyColumn->addLayout(bodyRow, 1);
  auto* imgLogo = new QLabel(rectBody);
  imgLogo->setObjectName("imgLogo");
  imgLogo->setFixedSize(kLogoBox, kLogoBox);
  imgLogo->setPixmap(SvgPixmap(":/images/logo.svg", {kLogoSize, kLogoSize}, devicePixelRatioF()));
  imgLogo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  const QString sign = SignResource(type);
  auto* imgSign = new QLabel(imgLogo);
  imgSign->setObjectName("imgSign");
  // With a 72 px box and a 26 px sign, the sign sits at (46, 46) and spans to 72, the box's own
  // corner.
  imgSign->setGeometry(kLogoBox - kSignSize, kLogoBox - kSignSize, kSignSize, kSignSize);
  imgSign->setPixmap(SvgPixmap(sign, {kSignSize, kSignSize}, devicePixelRatioF()));
  imgSign->setVisible(!sign.isEmpty());
  auto* logoColumn = new QVBoxLayout;
  logoColumn->addWidget(imgLogo);
  logoColumn->addStretch();
  bodyRow->addLayout(logoColumn);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(kTextGap);
  // Both labels stay empty here; `showEvent` fills them, so the translation in force when the
  // dialog opens is the one used.
  txtHeader_ = new QLabel(rectBody);
  txtHeader_->setObjectName("txtHeader");
  txtHeader_->setWordWrap(true);
  txtBody_ = new QLabel(rectBody);
  txtBody_->setObjectName("txtBody");
  txtBody_->setWordWrap(true);
  // Messages carry file names and the system's reasons: a "<" in them is a
  // character to show, never the start of markup.
  txtHeader_->setTextFormat(Qt::PlainText);
  txtBody_->setTextFormat(Qt::PlainText);
  txtBody_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  texts->addWidget(txtHeader_);
  texts->addWidget(txtBody_);
  texts->addStretch();
  ltCheckbox_ = new QWidget(rectBody);
  ltCheckbox_->setObjectName("ltCheckbox");
  auto* checkRow = new QHBoxLayout(ltCheckbox_);
  checkRow->setContentsMargins(0, 0, 0, 0);
  chkCheckBox_ = new QCheckBox(ltCheckbox_);
  chkCheckBox_->setObjectName("chkCheckBox");
  checkRow->addWidget(chkCheckBox_);
  checkRow->addStretch();
  bodyRow->addLayout(texts, 1);
  bodyColumn->addWidget(ltCheckbox_);
  outer->addWidget(rectBody, 1);

  // `CheckState` reads this visibility back, so `dcsHidden` on entry always comes back as
  // `dcsHidden`.
  ltCheckbox_->setVisible(check_state != TAppDialogCheckState::dcsHidden);
  chkCheckBox_->setChecked(check_state == TAppDialogCheckState::dcsChecked);

  auto* rectButtons = new QWidget(this);
  rectButtons->setObjectName("rectButtons");
  rectButtons->setAttribute(Qt::WA_StyledBackground);
  rectButtons->setFixedHeight(kButtonsHeight);
  ltButtons_ = new QHBoxLayout(rectButtons);
  ltButtons_->setContentsMargins(12, 0, 14, 0);
  ltButtons_->setSpacing(10);
  ltButtons_->addStretch();
  for (size_t i = 0; i < buttons.size(); ++i) {
    // For buttons {"Yes", "No"} the loop creates btnDialog1 and btnDialog2, and a click on "No"
    // ends `exec` with 2.
    const int number = static_cast<int>(i) + 1;
    auto* b = new QPushButton(rectButtons);
    b->setObjectName(QString("btnDialog%1").arg(number));
    // The English caption is kept as a property and translated in `showEvent`, not here.
    b->setProperty("sourceText", QString::fromStdString(buttons[i]));
    b->setCursor(Qt::PointingHandCursor);
    // With auto-default off, focusing a button does not make it the default, so Enter stays with
    // `FDefBtn`.
    b->setAutoDefault(false);
    // Filtering every button lets a press on any of them clear the default button's pressed look.
    b->installEventFilter(this);
    connect(b, &QPushButton::clicked, this, [this, number] { done(number); });
    ltButtons_->addWidget(b);
    buttons_.push_back(b);
    // A `def_btn` of 0, or one past the number of buttons, matches nothing and leaves `FDefBtn`
    // null: no default button.
    if (number == def_btn) FDefBtn = b;
  }
  if (FDefBtn) {
    FDefBtn->setDefault(true);
    FDefBtn->setProperty("pressedLook", true);
  }
  outer->addWidget(rectButtons);
}

QPushButton* TAppDialog::Button(int number) const {
  // Numbers follow the dialog result: 1 is the first button. Anything outside 1..count, including
  // 0 and `kClosedResult`, gives null.
  if (number < 1 || number > static_cast<int>(buttons_.size())) return nullptr;
  return buttons_[static_cast<size_t>(number - 1)];
}

TAppDialogCheckState TAppDialog::CheckState() const {
  // `isHidden` reflects only the explicit `setVisible` from the constructor. `isVisible` would
  // also be false once `exec` has hidden the dialog, which is exactly when `ShowDialogEx` asks.
  if (ltCheckbox_->isHidden()) return TAppDialogCheckState::dcsHidden;
  return chkCheckBox_->isChecked() ? TAppDialogCheckState::dcsChecked
                                   : TAppDialogCheckState::dcsUnchecked;
}

void TAppDialog::showEvent(QShowEvent* event) {
  txtHeader_->setText(Tx(FHeader));
  txtHeader_->setVisible(!FHeader.empty());
  txtBody_->setText(Tx(FBody));
  chkCheckBox_->setText(Tx(check_text_.empty() ? std::string("Do not show again") : check_text_));
  for (QPushButton* b : buttons_) {
    b->setText(Tx(b->property("sourceText").toString().toStdString()));
    // A caption 50 px wide gets max(80, 70) = 80 px; one 100 px wide gets 120 px.
    b->setFixedWidth(std::max(80, b->fontMetrics().horizontalAdvance(b->text()) + 20));
  }
  // The size is fitted only after the translated texts are set, so the wrapped heights are
  // measured on the texts actually shown.
  FitSize();
  if (QWidget* main = MainWindow(); main && main != this) {
    // Moving by the difference of the two centres puts this dialog's centre on the main window's
    // centre.
    move(main->geometry().center() - rect().center());
  }
  if (FDefBtn) FDefBtn->setFocus(Qt::OtherFocusReason);
  QDialog::showEvent(event);
}

void TAppDialog::FitSize() {
  // The check text sets the width also while the box is hidden: a report
  // passes its longest line there so that the lines of its list stay whole.
  const bool check = !ltCheckbox_->isHidden();
  // A check box hinting 400 px gives max(485, 450) = 485; one hinting 500 px widens the dialog to
  // 550.
  const int width = std::max(kMinWidth, chkCheckBox_->sizeHint().width() + 50);
  // The taller of the texts and the logo decides, each with the bars, the
  // check row and the body's margins.
  const int texts_width = width - 2 - kBodyMarginLeft - kBodyMarginRight - kLogoBox - kBodyGap;
  int texts = txtBody_->heightForWidth(texts_width);
  if (!txtHeader_->isHidden()) texts += txtHeader_->heightForWidth(texts_width) + kTextGap;
  const int check_row = check ? chkCheckBox_->sizeHint().height() + kBodyGap : 0;
  // The 2 covers the 1 px outer margins at top and bottom.
  const int frame = 2 + kDialogHeaderHeight + kButtonsHeight + kBodyMarginTop + kBodyMarginBottom;
  // Texts 40 px high give way to the 72 px logo box; texts 150 px high set the height themselves.
  const int height = frame + std::max(texts, kLogoBox) + check_row;
  setFixedSize(width, height);
}

bool TAppDialog::eventFilter(QObject* watched, QEvent* event) {
  // The default button shows pressed until a mouse button goes down on any button.
  if (event->type() == QEvent::MouseButtonPress && FDefBtn &&
      FDefBtn->property("pressedLook").toBool()) {
    FDefBtn->setProperty("pressedLook", false);
    // A dynamic property alone does not restyle a widget; unpolish and polish make the style
    // re-evaluate rules that depend on it.
    FDefBtn->style()->unpolish(FDefBtn);
    FDefBtn->style()->polish(FDefBtn);
  }
  // The event is not consumed, so the press still reaches the button and a click completes.
  return QDialog::eventFilter(watched, event);
}

void TAppDialog::reject() {
  // Without this override Escape would end the dialog with 0 rather than the close mark's 8.
  done(kClosedResult);
}

void TAppDialog::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  QPainter p(this);
  p.setPen(QColor("#0B4A8F"));
  // The 1 px outer margins leave room for this line. The rectangle is shrunk by one so its right
  // and bottom edges fall inside the widget.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

int TAppDialog::ShowDialogEx(TMsgDlgType type, const std::string& header, const std::string& text,
                             const std::vector<std::string>& buttons, int def_btn,
                             const std::string& check_text, TAppDialogCheckState& check_state) {
  TAppDialog dialog(MainWindow(), type, header, text, buttons, def_btn, check_text, check_state);
  // Listeners learn which dialog is modal before `exec` starts its event loop.
  MessageBus().Publish(TAppDialogNotify{&dialog});
  int result = 0;
  try {
    result = dialog.exec();
  } catch (...) {
    // A closing notice is published before rethrowing, so an exception never leaves listeners
    // believing the dialog is still open.
    MessageBus().Publish(TAppDialogNotify{});
    throw;
  }
  MessageBus().Publish(TAppDialogNotify{});
  // Read after `exec`, while the dialog still exists, so the caller gets the state the user left.
  check_state = dialog.CheckState();
  return result;
}

int TAppDialog::ShowMsgDialog(TMsgDlgType type, const std::string& text,
                              const std::vector<std::string>& buttons, int def_btn) {
  // The empty header is hidden in `showEvent`, and the empty check text would fall back to "Do not
  // show again", but `dcsHidden` keeps the box out of sight.
  TAppDialogCheckState state = TAppDialogCheckState::dcsHidden;
  return ShowDialogEx(type, "", text, buttons, def_btn, "", state);
}

}  // namespace nrv::ui
