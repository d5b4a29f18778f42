#include "ui/desktop_services_qt.h"

#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include <QAbstractItemView>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>

#include "platform/xdg_paths.h"
#include "services/app_log.h"
#include "ui/desktop_entries.h"
#include "ui/dialogs/app_dialog.h"
#include "ui/dialogs/modal_notify.h"
#include "ui/dialogs/open_with_dialog.h"
#include "ui/file_urls.h"
#include "ui/ui_text.h"

namespace nrv::ui {

namespace {

bool IsFolder(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folder the file manager opens when it cannot show the entry itself: a
// folder stands for itself, a file for the folder that holds it.
std::string FallbackFolder(const std::string& path) {
  if (IsFolder(path)) return path;
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const size_t slash = trimmed.rfind('/');
  return slash == std::string::npos ? std::string() : trimmed.substr(0, slash + 1);
}

bool OpenUrl(const QUrl& url, const std::string& shown) {
  const bool ok = QDesktopServices::openUrl(url);
  if (!ok) AppLog().WriteLog("Failed to open " + shown, 2);
  return ok;
}

// Asks the file manager on the session bus to carry out `method` for the
// entry; when no file manager answers (no bus, or no service), `fallback` runs.
// The answer is awaited in the background, so the window never blocks on it.
void CallFileManager(const char* method, const std::string& path, std::function<void()> fallback) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    fallback();
    return;
  }
  QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1",
                                                     "/org/freedesktop/FileManager1",
                                                     "org.freedesktop.FileManager1", method);
  call << QStringList{FileUrl(path).toString(QUrl::FullyEncoded)} << QString();
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000), qApp);
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, qApp,
                   [watcher, fallback = std::move(fallback), method](QDBusPendingCallWatcher*) {
                     if (watcher->isError()) {
                       AppLog().WriteLog(std::string("No file manager answered ") + method + ": " +
                                             watcher->error().message().toStdString(),
                                         3);
                       fallback();
                     }
                     watcher->deleteLater();
                   });
}

}  // namespace

namespace {

std::string g_picker_title;

}  // namespace

TPickerTitle::TPickerTitle(std::string english) : previous_(std::move(g_picker_title)) {
  g_picker_title = std::move(english);
}

TPickerTitle::~TPickerTitle() {
  g_picker_title = std::move(previous_);
}

bool TQtDesktopServices::SelectDirectories(const std::string& title, const std::string& initial_dir,
                                           std::vector<std::string>& folders, bool multi_select) {
  folders.clear();
  const QString shown = g_picker_title.empty() ? QString::fromStdString(title) : Tx(g_picker_title);
  QFileDialog dialog(ModalParent(), shown,
                     QFile::decodeName(QByteArray::fromStdString(initial_dir)));
  dialog.setObjectName("SelectFoldersDialog");
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  if (multi_select) {
    // The desktop's own (portal) dialog picks one folder; Qt's dialog picks
    // several once its views select more than one row.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    for (auto* view : dialog.findChildren<QAbstractItemView*>()) {
      view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
  }
  if (dialog.exec() != QDialog::Accepted) return false;
  for (const QString& f : dialog.selectedFiles()) {
    const QByteArray bytes = QFile::encodeName(f);
    folders.emplace_back(bytes.constData(), static_cast<size_t>(bytes.size()));
  }
  if (!multi_select && folders.size() > 1) folders.resize(1);
  return !folders.empty();
}

bool TQtDesktopServices::OpenFile(const std::string& path) {
  return OpenUrl(FileUrl(path), path);
}

bool TQtDesktopServices::OpenFileWith(const std::string& path) {
  return TOpenWithDialog::Run(path);
}

bool TQtDesktopServices::OpenDocument(const std::string& url) {
  if (!url.empty() && url.front() == '/') return OpenUrl(FileUrl(url), url);
  return OpenUrl(QUrl(QString::fromStdString(url)), url);
}

bool TQtDesktopServices::OpenFolder(const std::string& path) {
  return OpenUrl(FileUrl(path), path);
}

bool TQtDesktopServices::ShowItem(const std::string& path) {
  CallFileManager("ShowItems", path, [path] { OpenUrl(FileUrl(FallbackFolder(path)), path); });
  return true;
}

bool TQtDesktopServices::ShowItemProperties(const std::string& path) {
  CallFileManager("ShowItemProperties", path,
                  [path] { OpenUrl(FileUrl(FallbackFolder(path)), path); });
  return true;
}

bool TQtDesktopServices::ShowRefusal(const std::string& text) {
  TAppDialog::ShowMsgDialog(TMsgDlgType::mtWarning, text, {"OK"}, 1);
  return true;
}

bool TQtDesktopServices::ShowTrash() {
  // trash:/// only means something to a desktop whose file manager handles it;
  // otherwise the trash's own folder of the user is shown.
  if (!ApplicationsFor("x-scheme-handler/trash", XdgDataFolders()).empty() &&
      QDesktopServices::openUrl(QUrl("trash:///"))) {
    return true;
  }
  const std::string files = platform::XdgDataHome() + "Trash/files/";
  std::error_code ec;
  std::filesystem::create_directories(files, ec);
  return OpenUrl(FileUrl(files), files);
}

void InstallDesktopServices() {
  platform::SetDesktopServices(std::make_shared<TQtDesktopServices>());
}

}  // namespace nrv::ui
