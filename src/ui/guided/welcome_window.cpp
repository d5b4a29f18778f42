#include "ui/guided/welcome_window.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "services/app_settings.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui/ui_text.h"
#include "ui/widgets/svg_pixmap.h"

namespace nrv::ui {

namespace {

// The whole window's design size; the header bar is part of it.
constexpr QSize kClientSize(558, 266 - kDialogHeaderHeight);
constexpr int kPictureSize = 132;

}  // namespace

TfmWLCM::TfmWLCM(QWidget* parent) : QDialog(parent) {
  PrepareActionDialog(this, "fmWLCM");
  auto* column = MakeDialogColumn(this);
  // The greeting is the body's heading; the bar only carries the close mark
  // (the window has no title for it to show).

  auto* body = new QWidget(this);
  body->setObjectName("rectWelcomeBody");
  auto* row = new QHBoxLayout(body);
  row->setContentsMargins(20, 16, 22, 16);
  row->setSpacing(20);
  imgWelcome = new QLabel(body);
  imgWelcome->setObjectName("imgWelcome");
  imgWelcome->setFixedSize(kPictureSize, kPictureSize);
  row->addWidget(imgWelcome, 0, Qt::AlignTop);

  auto* text = new QVBoxLayout;
  text->setSpacing(8);
  txtHeader = new QLabel(body);
  txtHeader->setObjectName("txtWelcomeHeader");
  txtHeader->setWordWrap(true);
  txtWelcome = new QLabel(body);
  txtWelcome->setObjectName("txtWelcome");
  txtWelcome->setWordWrap(true);
  txtWelcome->setTextFormat(Qt::PlainText);
  lbSeeTips = new QPushButton(body);
  lbSeeTips->setObjectName("lbSeeTips");
  lbSeeTips->setProperty("guidedLink", true);
  lbSeeTips->setCursor(Qt::PointingHandCursor);
  lbSeeTips->setAutoDefault(false);
  text->addWidget(txtHeader);
  text->addWidget(txtWelcome);
  text->addWidget(lbSeeTips, 0, Qt::AlignLeft);
  text->addStretch(1);
  row->addLayout(text, 1);
  column->addWidget(body, 1);

  auto* bottom = new QWidget(this);
  bottom->setObjectName("rectWelcomeBottom");
  auto* bottom_row = new QHBoxLayout(bottom);
  bottom_row->setContentsMargins(20, 8, 22, 16);
  chkShowOnStartup = new QCheckBox(bottom);
  chkShowOnStartup->setObjectName("chkShowOnStartup");
  btnGetStarted = new QPushButton(bottom);
  btnGetStarted->setObjectName("btnGetStarted");
  btnGetStarted->setProperty("bigButton", true);
  btnGetStarted->setCursor(Qt::PointingHandCursor);
  btnGetStarted->setDefault(true);
  // Only as wide as its text, so that a click beside the text does not toggle it.
  bottom_row->addWidget(chkShowOnStartup);
  bottom_row->addStretch(1);
  bottom_row->addWidget(btnGetStarted);
  column->addWidget(bottom);

  chkShowOnStartup->setChecked(AppSettings().ShowWelcomeScreen());
  connect(btnGetStarted, &QPushButton::clicked, this, [this] { done(kGetStarted); });
  connect(lbSeeTips, &QPushButton::clicked, this, [this] { done(kShowTips); });
  RetranslateUi();
}

void TfmWLCM::RetranslateUi() {
  txtHeader->setText(Tx("Welcome to Norvalis!"));
  setAccessibleName(txtHeader->text());
  txtWelcome->setText(
      Tx("You're just a few steps away from deleting annoying duplicates and recovering disk "
         "space. Find and delete duplicate documents, songs, photos, videos, emails and more!"));
  chkShowOnStartup->setText(Tx("Show welcome screen on startup"));
  lbSeeTips->setText(Tx("See Tips on Using NRV"));
  btnGetStarted->setText(Tx("Get Started"));
  FixClientSize(this, kClientSize);
}

void TfmWLCM::done(int result) {
  AppSettings().SetShowWelcomeScreen(chkShowOnStartup->isChecked());
  QDialog::done(result);
}

void TfmWLCM::reject() {
  // Escape and the close mark; QDialog's own reject would give 0.
  done(kClosed);
}

void TfmWLCM::showEvent(QShowEvent* event) {
  // Drawn for the screen's scaling, which is known once the window exists.
  imgWelcome->setPixmap(
      SvgPixmap(":/images/guided/welcome.svg", imgWelcome->size(), devicePixelRatioF()));
  CentreOnMainWindow(this);
  QDialog::showEvent(event);
}

void TfmWLCM::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) RetranslateUi();
  QDialog::changeEvent(event);
}

}  // namespace nrv::ui
