/*
 * Builds the about dialog and the product-info text that it copies to the clipboard. The
 * constructor lays out the logo, the labels and two link-style buttons above a one-button bar,
 * wires the buttons, and then calls RetranslateUi. RetranslateUi sets every text and fixes the
 * client size, and a language change runs it again. The logo is rendered only in showEvent, at the
 * label's size and the window's pixel ratio. An event filter on OK dims that button while the
 * pointer is over it.
 */
#include "ui/guided/about_box.h"

#include <sys/utsname.h>

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include "services/product_info.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui/guided/guide_opener.h"
#include "ui/ui_text.h"
#include "ui/widgets/svg_pixmap.h"

namespace nrv::ui {

namespace {

// The content area is the 379-pixel window less 2 and less the shared dialog header height.
constexpr QSize kClientSize(405, 379 - 2 - kDialogHeaderHeight);
constexpr int kLogoSize = 72;

QString ReleaseDateText() {
  const TDateTime date = ReleaseDate();
  // The release date's ns field is divided by a million to give milliseconds since the epoch; the
  // day is taken in local time.
  const QDate day = QDateTime::fromMSecsSinceEpoch(date.ns / 1'000'000).date();
  // QLocale() is the window's language (see InstallTranslator).
  return QLocale().toString(day, QLocale::ShortFormat);
}

}  // namespace

QString ProductInfoText(const std::vector<std::string>& os_release_files) {
  std::string system;
  for (const std::string& file : os_release_files) {
    // The first file that yields a non-empty pretty name wins, and later files are not read.
    system = ReadOsPrettyName(file);
    if (!system.empty()) break;
  }
  if (system.empty()) system = "Linux";
  utsname u{};
  // If uname fails, the kernel line stays in the text but is empty, so the text always has four CR
  // LF lines.
  const std::string kernel = uname(&u) == 0 ? u.release : "";
  const std::string text = "Product: " + ProductName() + "\r\n" + "Build: " + AppVersion() +
                           "\r\n" + system + "\r\n" + kernel + "\r\n";
  return QString::fromStdString(text);
}

TfmAbout::TfmAbout(QWidget* parent) : QDialog(parent) {
  PrepareActionDialog(this, "fmAbout");
  auto* column = MakeDialogColumn(this);

  auto* body = new QWidget(this);
  body->setObjectName("rectAboutBody");
  auto* text = new QVBoxLayout(body);
  text->setContentsMargins(24, 18, 24, 14);
  text->setSpacing(6);
  // Labels are plain text, so a product name or translation is never read as markup; they are
  // centred and wrap.
  auto label = [body](const char* name) {
    auto* l = new QLabel(body);
    l->setObjectName(name);
    l->setAlignment(Qt::AlignHCenter);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    return l;
  };
  // The guidedLink property lets the style sheet draw these buttons as links; turning off
  // auto-default keeps Enter for OK.
  auto link = [body](const char* name) {
    auto* b = new QPushButton(body);
    b->setObjectName(name);
    b->setProperty("guidedLink", true);
    b->setCursor(Qt::PointingHandCursor);
    b->setAutoDefault(false);
    return b;
  };
  imgLogo = label("imgLogo");
  imgLogo->setFixedSize(kLogoSize, kLogoSize);
  txtProductName = label("txtProductName");
  txtVersion = label("txtVersion");
  txtReleaseDate = label("txtReleaseDate");
  txtLicense = label("txtLicense");
  lbNeedHelp = link("lbNeedHelp");
  lbCopyInfo = link("lbCopyInfo");
  text->addWidget(imgLogo, 0, Qt::AlignHCenter);
  text->addSpacing(4);
  text->addWidget(txtProductName);
  text->addWidget(txtVersion);
  text->addWidget(txtReleaseDate);
  text->addSpacing(8);
  text->addWidget(txtLicense);
  text->addStretch(1);
  text->addWidget(lbNeedHelp, 0, Qt::AlignHCenter);
  text->addWidget(lbCopyInfo, 0, Qt::AlignHCenter);
  column->addWidget(body, 1);

  QHBoxLayout* row = nullptr;
  bar_ = MakeButtonBar(this, row);
  btnOK = AddBarButton(bar_, row, "btnOK");
  btnOK->setDefault(true);
  column->addWidget(bar_);
  // Hovered, the button fades a little: the only sign on a plain white button.
  auto* fade = new QGraphicsOpacityEffect(btnOK);
  fade->setOpacity(1.0);
  btnOK->setGraphicsEffect(fade);
  // The filter routes btnOK's Enter and Leave events to this dialog's eventFilter, which drives
  // the fade.
  btnOK->installEventFilter(this);

  connect(btnOK, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
  connect(lbNeedHelp, &QPushButton::clicked, this, [] { OpenGuide(TGuidePage::gpFull); });
  connect(lbCopyInfo, &QPushButton::clicked, this,
          [] { QApplication::clipboard()->setText(ProductInfoText()); });
  RetranslateUi();
}

void TfmAbout::RetranslateUi() {
  setWindowTitle(Tx("About"));
  txtProductName->setText(QString::fromStdString(ProductName()));
  txtVersion->setText(Tx("Version") + " " + QString::fromStdString(AppVersion()));
  txtReleaseDate->setText(ReleaseDateText());
  txtLicense->setText(Tx("Licensed under the GNU General Public License, version 3 or later"));
  lbNeedHelp->setText(Tx("Need Help?"));
  lbCopyInfo->setText(Tx("Copy Product Info to the Clipboard"));
  btnOK->setText(Tx("OK"));
  // The button widths are refitted to the new texts before the client size is fixed again.
  FitBarButtons(bar_);
  FixClientSize(this, kClientSize);
}

bool TfmAbout::eventFilter(QObject* watched, QEvent* event) {
  if (watched == btnOK && (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) {
    // The cast relies on the opacity effect that the constructor set on btnOK.
    static_cast<QGraphicsOpacityEffect*>(btnOK->graphicsEffect())
        ->setOpacity(event->type() == QEvent::Enter ? 0.8 : 1.0);
  }
  return QDialog::eventFilter(watched, event);
}

void TfmAbout::showEvent(QShowEvent* event) {
  // The logo is rendered here instead of in the constructor, so it uses the pixel ratio of the
  // screen the window is shown on.
  imgLogo->setPixmap(SvgPixmap(":/images/logo.svg", imgLogo->size(), devicePixelRatioF()));
  CentreOnMainWindow(this);
  QDialog::showEvent(event);
}

void TfmAbout::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) RetranslateUi();
  QDialog::changeEvent(event);
}

}  // namespace nrv::ui
