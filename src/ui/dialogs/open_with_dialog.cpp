/*
 * Shows the applications that declare a file's type and starts the one the user picks with that
 * file. Run guesses the type from the file's name and first bytes, fetches the matching desktop
 * applications from the XDG data folders and fills the list with them. Choosing a row enables
 * Open; Open, or activating a row, goes through StartChosen, which builds the command line and
 * starts it detached. The dialog is accepted only after a successful start, so a failure leaves it
 * open for another choice. The path stays as bytes in path_ and is turned into a Qt string only
 * for display.
 */
#include "ui/dialogs/open_with_dialog.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QMimeDatabase>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>

#include <fcntl.h>
#include <unistd.h>

#include "services/app_log.h"
#include "ui/dialogs/app_dialog.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui/dialogs/modal_notify.h"
#include "ui/file_urls.h"
#include "ui/ui_text.h"

namespace nrv::ui {

namespace {

// The file's type from its name and its first bytes, read through the exact
// path (a name that is not UTF-8 would not survive a Qt string).
QString MimeTypeOf(const std::string& path) {
  // Stays empty when the file cannot be opened or read, so the type database then has only the
  // name to go on.
  QByteArray head;
  // O_NONBLOCK keeps the open from waiting on a pipe or device; O_CLOEXEC keeps the descriptor out
  // of programs this process starts later.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd >= 0) {
    head.resize(4096);
    // A read can return fewer bytes than asked, or -1 on failure; the buffer is cut to the real
    // count, so a 100-byte file leaves 100 bytes and a failed read leaves none.
    const ssize_t n = read(fd, head.data(), static_cast<size_t>(head.size()));
    head.resize(n > 0 ? n : 0);
    close(fd);
  }
  const QString name = QFileInfo(PathText(path)).fileName();
  return QMimeDatabase().mimeTypeForFileNameAndData(name, head).name();
}

}  // namespace

TOpenWithDialog::TOpenWithDialog(QWidget* parent, const std::string& path,
                                 std::vector<TDesktopApp> apps)
    : QDialog(parent), path_(path), apps_(std::move(apps)) {
  PrepareActionDialog(this, "OpenWithDialog");
  setWindowTitle(Tx("Open with"));
  setMinimumSize(420, 360);
  auto* column = MakeDialogColumn(this);

  auto* body = new QWidget(this);
  body->setObjectName("rectBody");
  body->setAttribute(Qt::WA_StyledBackground);
  auto* body_column = new QVBoxLayout(body);
  body_column->setContentsMargins(20, 18, 20, 14);
  body_column->setSpacing(10);
  auto* header = new QLabel(Tx("Choose the program to open this file with:"), body);
  header->setObjectName("txtHeader");
  header->setWordWrap(true);
  auto* name = new QLabel(QFileInfo(PathText(path)).fileName(), body);
  name->setObjectName("txtBody");
  name->setWordWrap(true);
  lbApplications = new QListWidget(body);
  lbApplications->setObjectName("lbApplications");
  lbApplications->setIconSize(QSize(24, 24));
  // Items are added in the order of apps_, so a list row is also the index into apps_ that
  // StartChosen relies on.
  for (const TDesktopApp& app : apps_) {
    // The desktop's icon of the program, or our own sign for a program.
    QIcon icon = QIcon::fromTheme(app.icon);
    if (icon.isNull()) icon = QIcon(":/images/program.svg");
    auto* item = new QListWidgetItem(icon, app.name, lbApplications);
    item->setToolTip(app.exec);
  }
  auto* empty = new QLabel(Tx("No program on this computer declares this type of file."), body);
  empty->setObjectName("txtBody");
  empty->setWordWrap(true);
  // Exactly one of the two shows: the list when there are applications, the note when there are
  // none.
  empty->setVisible(apps_.empty());
  lbApplications->setVisible(!apps_.empty());
  body_column->addWidget(header);
  body_column->addWidget(name);
  body_column->addWidget(lbApplications, 1);
  body_column->addWidget(empty, 1);

  auto* buttons = new QWidget(this);
  buttons->setObjectName("rectButtons");
  buttons->setAttribute(Qt::WA_StyledBackground);
  auto* row = new QHBoxLayout(buttons);
  row->addStretch();
  btnOpen = new QPushButton(Tx("Open"), buttons);
  btnOpen->setObjectName("btnOpen");
  auto* cancel = new QPushButton(Tx("Cancel"), buttons);
  cancel->setObjectName("btnCancel");
  for (QPushButton* b : {btnOpen, cancel}) {
    b->setMinimumWidth(96);
    row->addWidget(b);
  }
  row->setContentsMargins(20, 12, 6, 6);
  AddSizeGrip(buttons, row);
  column->addWidget(body, 1);
  column->addWidget(buttons);

  // Open stays disabled until a row is current; currentRowChanged reports -1 when no row is, which
  // disables it again.
  btnOpen->setEnabled(false);
  connect(lbApplications, &QListWidget::currentRowChanged, this,
          [this](int row) { btnOpen->setEnabled(row >= 0); });
  // Activating a row clicks Open, so both ways take the same path; a click on a disabled button
  // does nothing.
  connect(lbApplications, &QListWidget::itemActivated, btnOpen, &QPushButton::click);
  connect(btnOpen, &QPushButton::clicked, this, [this] {
    // Accepts only after a successful start; on failure StartChosen has already warned and the
    // dialog stays open.
    if (StartChosen()) accept();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TOpenWithDialog::StartChosen() {
  const int row = lbApplications->currentRow();
  // Rejects -1 (no current row) and any row outside apps_.
  if (row < 0 || row >= static_cast<int>(apps_.size())) return false;
  const TDesktopApp& app = apps_[static_cast<size_t>(row)];
  const QStringList args = ExecArguments(app, path_);
  // An empty argument list means no command could be built for this file, so nothing is started.
  if (args.isEmpty()) {
    AppLog().WriteLog("Cannot hand the file to " + app.name.toStdString() + ": " + path_, 2);
    TAppDialog::ShowMsgDialog(TMsgDlgType::mtWarning,
                              "The chosen program cannot open a file with this name.", {"OK"}, 1);
    return false;
  }
  // The first argument is the program and the rest its arguments; the program is not waited for.
  if (!QProcess::startDetached(args.front(), args.mid(1))) {
    AppLog().WriteLog("Failed to start " + args.front().toStdString() + " for " + path_, 1);
    TAppDialog::ShowMsgDialog(TMsgDlgType::mtWarning, "The chosen program could not be started.",
                              {"OK"}, 1);
    return false;
  }
  return true;
}

bool TOpenWithDialog::Run(const std::string& path) {
  // True only when the dialog was accepted, which happens only after a program was started.
  TOpenWithDialog dialog(ModalParent(), path, ApplicationsFor(MimeTypeOf(path), XdgDataFolders()));
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace nrv::ui
