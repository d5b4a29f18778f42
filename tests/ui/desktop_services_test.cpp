// The window's desktop services: file URLs and dropped data, the applications
// of a MIME type from real desktop entries, the "Open with" dialog starting a
// real program, and the fallbacks when no file manager answers on the bus.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QDesktopServices>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/scan_engine.h"
#include "platform/desktop_services.h"
#include "platform/xdg_paths.h"
#include "ui/desktop_entries.h"
#include "ui/file_urls.h"
#include "ui/main/main_form.h"
#include "ui/setup/step1_page.h"
#include "ui/widgets/folder_area.h"
#include "ui/widgets/folder_list_box.h"
#include "ui_test_support.h"

namespace nrv::ui::testing {

// Receives what the window asks the desktop to open, in place of the desktop.
class TUrlRecorder : public QObject {
  Q_OBJECT
 public:
  // Registering as the handler for file, trash and https makes QDesktopServices::openUrl call Open
  // instead of starting a desktop program, for as long as the recorder lives.
  TUrlRecorder() {
    for (const char* scheme : {"file", "trash", "https"}) {
      QDesktopServices::setUrlHandler(scheme, this, "Open");
    }
  }
  // All three schemes are unset on destruction, so later openUrl calls do not reach a destroyed
  // object.
  ~TUrlRecorder() override {
    for (const char* scheme : {"file", "trash", "https"}) QDesktopServices::unsetUrlHandler(scheme);
  }
  // The URLs in the order they were asked to be opened.
  std::vector<QUrl> urls;

 public slots:
  // This must stay a slot, because setUrlHandler finds it by name through the meta-object system;
  // that is why the file includes its own moc output at the end.
  void Open(const QUrl& url) { urls.push_back(url); }
};

namespace {

// Puts `home` in place of the user's XDG data folder and `dirs` before the
// system's data folders (where the MIME database lives) while it lives.
class TDataFolders {
 public:
  // The old values are saved first so the destructor can restore them. The system folders are
  // appended after `dirs` because a set XDG_DATA_DIRS replaces the default list, and the MIME
  // database must still be found.
  TDataFolders(const std::string& home, const std::string& dirs)
      : home_(qgetenv("XDG_DATA_HOME")), dirs_(qgetenv("XDG_DATA_DIRS")) {
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(home));
    qputenv("XDG_DATA_DIRS", QByteArray::fromStdString(dirs) + ":/usr/local/share:/usr/share");
  }
  ~TDataFolders() {
    qputenv("XDG_DATA_HOME", home_);
    // A variable that was unset before is unset again, rather than left set to an empty value.
    if (dirs_.isEmpty()) {
      qunsetenv("XDG_DATA_DIRS");
    } else {
      qputenv("XDG_DATA_DIRS", dirs_);
    }
  }

 private:
  QByteArray home_;
  QByteArray dirs_;
};

// Copies the bytes by size, so bytes that are not UTF-8 and any zero bytes are kept.
std::string Bytes(const QByteArray& b) {
  return std::string(b.constData(), static_cast<size_t>(b.size()));
}

TEST(FileUrls, PathsTravelAsExactBytes) {
  // A 0xFF byte that is not UTF-8, a space, '#' and '%' all need escaping in a URL; the expected
  // string shows each of them percent-encoded byte by byte.
  const std::string odd = "/tmp/caf\xff dir/#1%.txt";
  const QUrl url = FileUrl(odd);
  EXPECT_EQ(url.toString(QUrl::FullyEncoded), "file:///tmp/caf%FF%20dir/%231%25.txt");
  // The list mixes a comment line, CRLF and bare LF line ends, a localhost host, a remote host, an
  // https address, the single-slash form, and empty lines at the end.
  const QByteArray list = "# a comment\r\n" + url.toEncoded() +
                          "\r\nfile://localhost/srv/a%20b\r\n"
                          "file://elsewhere.example/srv/remote\r\n"
                          "https://example.org/x\r\n"
                          "file:/short/form\n\n";
  // Only the local file URLs come back, decoded to raw paths and in list order; the remote host
  // and the https entry are dropped.
  EXPECT_EQ(PathsFromUriList(list), (std::vector<std::string>{odd, "/srv/a b", "/short/form"}));
}

class DesktopServicesTest : public ::testing::Test {
 protected:
  TTempDir dir_;
};

TEST_F(DesktopServicesTest, ApplicationsAreFoundByTheTypesTheirEntriesDeclare) {
  const std::string apps = dir_.MakeDir("share/applications");
  dir_.WriteFile("share/applications/text-viewer.desktop",
                 "[Desktop Entry]\nType=Application\nName=Text Viewer\n"
                 "Exec=textview --title %c %f\nIcon=textview\nMimeType=text/plain;\n");
  dir_.MakeDir("share/applications/org");
  // An entry in a subfolder gets an id with the folder joined by '-', so org/pictures.desktop
  // becomes org-pictures.desktop.
  dir_.WriteFile("share/applications/org/pictures.desktop",
                 "[Desktop Entry]\nType=Application\nName=Pictures\nExec=\"/opt/my pics/run\" %U\n"
                 "MimeType=image/png;image/jpeg;\n");
  // Only the data folder is passed; entries are found in its "applications" subfolder.
  const QStringList folders{QString::fromStdString(dir_ / "share")};

  auto names = [&](const char* type) {
    std::vector<QString> result;
    for (const TDesktopApp& a : ApplicationsFor(type, folders)) result.push_back(a.name);
    return result;
  };
  EXPECT_EQ(names("text/plain"), std::vector<QString>{"Text Viewer"});
  // text/x-csrc is a subclass of text/plain in the shared MIME database, so an entry declaring
  // text/plain also handles C source.
  EXPECT_EQ(names("text/x-csrc"), std::vector<QString>{"Text Viewer"}) << "a kind of text/plain";
  EXPECT_EQ(names("image/png"), std::vector<QString>{"Pictures"});
  EXPECT_TRUE(names("audio/flac").empty());

  // A type named only by the folder's cache counts as well.
  dir_.WriteFile("share/applications/mimeinfo.cache",
                 "[MIME Cache]\naudio/flac=org-pictures.desktop;\n");
  // The cache lists audio/flac for the entry's id, so the entry's own MimeType line need not name
  // it. The cache is also seen even though it was written after the earlier calls.
  EXPECT_EQ(names("audio/flac"), std::vector<QString>{"Pictures"});

  const std::vector<TDesktopApp> found = ApplicationsFor("image/png", folders);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].id, "org-pictures.desktop");
  // %U takes URLs, so the non-UTF-8 path goes out as a percent-encoded file URL; the quoted
  // program path stays one argument despite its space.
  EXPECT_EQ(ExecArguments(found[0], "/data/caf\xff.png"),
            (QStringList{"/opt/my pics/run", "file:///data/caf%FF.png"}));
  const TDesktopApp viewer = ApplicationsFor("text/plain", folders).at(0);
  // %f takes a plain path, passed as one argument with its space, and %c becomes the entry's Name.
  EXPECT_EQ(ExecArguments(viewer, "/data/a b.txt"),
            (QStringList{"textview", "--title", "Text Viewer", "/data/a b.txt"}));
  // An empty list means the program cannot be started for that file.
  EXPECT_TRUE(ExecArguments(viewer, "/data/caf\xff.txt").isEmpty())
      << "a path that is not UTF-8 cannot be handed on as a path";
  (void)apps;
}

TEST_F(DesktopServicesTest, OpenWithStartsTheChosenProgramWithTheFile) {
  const std::string file = dir_.WriteFile("notes.txt", "hello there\n");
  const std::string copy = dir_ / "copied.txt";
  dir_.MakeDir("home/applications");
  dir_.MakeDir("system");
  dir_.WriteFile("home/applications/copier.desktop",
                 "[Desktop Entry]\nType=Application\nName=Copier\nExec=cp %f " + copy +
                     "\nMimeType=text/plain;\n");
  // dir_/home becomes XDG_DATA_HOME, so copier.desktop is found in the user's data folder.
  TDataFolders folders(dir_ / "home", dir_ / "system");
  std::vector<QString> listed;
  WhenModal([&](QWidget* dialog) {
    auto* list = dialog->findChild<QListWidget*>("lbApplications");
    for (int i = 0; i < list->count(); ++i) {
      listed.push_back(list->item(i)->text());
      // Selecting the "Copier" row makes it the current row, which is the one btnOpen starts.
      if (listed.back() == "Copier") list->setCurrentRow(i);
    }
    // If Copier is not listed, the dialog is rejected so the test cannot hang, and the checks
    // below fail instead.
    if (list->currentRow() < 0) {
      static_cast<QDialog*>(dialog)->reject();
      return;
    }
    dialog->findChild<QPushButton*>("btnOpen")->click();
  });
  ASSERT_TRUE(platform::OpenFileWith(file));
  EXPECT_NE(std::find(listed.begin(), listed.end(), "Copier"), listed.end());
  // The copy is made by a separate process after OpenFileWith returns, so its content is awaited
  // rather than checked at once.
  ASSERT_TRUE(ProcessUntil([&] { return platform::testing::ReadAll(copy) == "hello there\n"; }));
}

TEST_F(DesktopServicesTest, WithoutAFileManagerOnTheBusItsFolderIsOpened) {
  const std::string folder = dir_.MakeDir("photos");
  const std::string file = dir_.WriteFile("photos/a.jpg", "x");
  // With the recorder in place, the fallback's openUrl lands in the recorder instead of a real
  // file manager.
  TUrlRecorder recorder;
  EXPECT_TRUE(platform::ShowFileInFolder(file));
  // The URL may arrive only after events are processed, so it is awaited.
  ASSERT_TRUE(ProcessUntil([&] { return recorder.urls.size() == 1; }));
  // For a file, its containing folder is opened, as a URL ending in '/'.
  EXPECT_EQ(recorder.urls[0], FileUrl(folder + "/"));

  EXPECT_TRUE(platform::ShowFileProperties(folder));
  ASSERT_TRUE(ProcessUntil([&] { return recorder.urls.size() == 2; }));
  // The properties of a folder open the folder itself, without a trailing '/'.
  EXPECT_EQ(recorder.urls[1], FileUrl(folder));

  EXPECT_FALSE(platform::ShowFileInFolder(dir_ / "gone.jpg")) << "nothing for a missing file";
}

TEST_F(DesktopServicesTest, WithoutATrashHandlerTheTrashFolderIsOpened) {
  dir_.MakeDir("system");
  // The trash folder is taken from XDG_DATA_HOME as Trash/files, here under dir_/data.
  TDataFolders folders(dir_ / "data", dir_ / "system");
  TUrlRecorder recorder;
  EXPECT_TRUE(platform::ShowRecycleBin());
  // Unlike the file-manager fallback, this URL is already recorded when ShowRecycleBin returns, so
  // nothing is awaited.
  ASSERT_EQ(recorder.urls.size(), 1u);
  EXPECT_EQ(recorder.urls[0], FileUrl(dir_ / "data/Trash/files/"));
  // The trash folder did not exist beforehand, so ShowRecycleBin must have created it.
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "data/Trash/files"));
}

TEST_F(DesktopServicesTest, FilesAndAddressesOpenThroughTheDesktop) {
  // The file name contains bytes that are not valid UTF-8.
  const std::string file = dir_.WriteFile("r\xe9sum\xe9.pdf", "%PDF");
  TUrlRecorder recorder;
  EXPECT_TRUE(platform::OpenFile(file));
  EXPECT_TRUE(platform::OpenDocument("https://example.org/help"));
  ASSERT_EQ(recorder.urls.size(), 2u);
  EXPECT_EQ(recorder.urls[0], FileUrl(file));
  // Percent-decoding the URL's path back to bytes must give the file name exactly, so no byte is
  // lost in the URL.
  EXPECT_EQ(
      Bytes(QByteArray::fromPercentEncoding(recorder.urls[0].path(QUrl::FullyEncoded).toLatin1())),
      file);
  // An address that is not a path is passed on unchanged.
  EXPECT_EQ(recorder.urls[1].toString(), "https://example.org/help");
}

TEST_F(DesktopServicesTest, WithoutDesktopServicesEveryOperationDoesNothing) {
  // What the command line sees: it installs none.
  const auto installed = platform::GetDesktopServices();
  platform::SetDesktopServices(nullptr);
  const std::string file = dir_.WriteFile("a.txt", "x");
  // "stale" shows that SelectDirectories also clears its output when it fails.
  std::vector<std::string> chosen{"stale"};
  EXPECT_FALSE(platform::SelectDirectories("Select Folder", "/", chosen, false));
  EXPECT_TRUE(chosen.empty());
  EXPECT_FALSE(platform::OpenFile(file));
  EXPECT_FALSE(platform::OpenFileWith(file));
  EXPECT_FALSE(platform::ShowFileInFolder(file));
  EXPECT_FALSE(platform::ShowFileProperties(file));
  EXPECT_FALSE(platform::ShowRecycleBin());
  ScanEngine().SetScanMode(0);
  // The engine's pickers fall back as well: SelectFolder gives null, and SelectFolders leaves its
  // vector as it was passed.
  EXPECT_EQ(ScanEngine().SelectFolder(), nullptr);
  std::vector<IFolderPtr> folders{ScanEngine().GetFolderByName(dir_.Path())};
  ScanEngine().SelectFolders(folders);
  ASSERT_EQ(folders.size(), 1u) << "the folders passed in stay";
  platform::SetDesktopServices(installed);
}

TEST_F(DesktopServicesTest, ThePickerAddsTheChosenFoldersToTheList) {
  const std::string picked = dir_.MakeDir("picked");
  ScanEngine().InitializeScan(TScanConfig{});
  TnrvMainForm form;
  form.show();
  TStep1Page* page = form.Step1Page();
  QString title;
  QString start;
  WhenModal([&](QWidget* w) {
    auto* dialog = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(dialog, nullptr);
    title = dialog->windowTitle();
    start = dialog->directory().absolutePath();
    // The guard rejects a dialog still on screen when the handler is left early, for example by a
    // failed ASSERT, so the click below returns.
    const auto reject = qScopeGuard([dialog] {
      if (dialog->isVisible()) dialog->reject();
    });
    // The dialog lists folders in the background and may reset the choice
    // when a listing arrives: the folder is chosen until the choice holds.
    const QStringList want{QString::fromStdString(picked)};
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    ASSERT_TRUE(ProcessUntil([&] {
      // The name is set again only while the choice differs, so a choice that already holds is
      // left alone.
      if (dialog->selectedFiles() != want) {
        // Typed, as a user may: the name field counts when no row is selected.
        for (auto* view : dialog->findChildren<QAbstractItemView*>()) {
          // With every view's selection cleared, the dialog takes the typed name instead of a
          // selected row.
          if (view->selectionModel()) view->selectionModel()->clearSelection();
        }
        name->setText(want[0]);
      }
      return dialog->selectedFiles() == want;
    }));
    QMetaObject::invokeMethod(dialog, "accept");
  });
  page->IncludeArea()->findChild<QPushButton*>("lbAddInc")->click();
  EXPECT_EQ(title, "Add folders to scan") << "named after the list it fills";
  // The picker starts in the user's home folder.
  EXPECT_EQ(start, QString::fromStdString(platform::HomeDir()));
  ASSERT_EQ(page->IncludeList()->count(), 1);
  // The chosen folder is stored with a trailing '/'.
  EXPECT_EQ(page->IncludeList()->PathAt(0), picked + "/");

  // The second picker is cancelled, so the list must keep its one entry.
  WhenModal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
  page->IncludeArea()->findChild<QPushButton*>("lbAddInc")->click();
  EXPECT_EQ(page->IncludeList()->count(), 1) << "a cancelled picker changes nothing";
}

}  // namespace
}  // namespace nrv::ui::testing

#include "desktop_services_test.moc"
