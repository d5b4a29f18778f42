// The options menu's guide items: the page of the window's language goes to
// the desktop as a file URL, and when nothing can open it, the message names
// the file so that the user can open it by hand. Both against the guide this
// build rendered.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QTimer>
#include <QUrl>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/desktop_services.h"
#include "services/language_controller.h"
#include "ui/file_urls.h"
#include "ui/guided/guide_opener.h"
#include "ui/main/main_form.h"
#include "ui/main/options_menu.h"
#include "ui/ui_text.h"
#include "ui_test_support.h"

namespace nrv::ui::testing {

// Takes the file URLs the desktop is asked to open, in place of a browser.
class TGuideUrlRecorder : public QObject {
  Q_OBJECT
 public:
  TGuideUrlRecorder() { QDesktopServices::setUrlHandler("file", this, "Open"); }
  ~TGuideUrlRecorder() override { QDesktopServices::unsetUrlHandler("file"); }
  std::vector<QUrl> urls;

 public slots:
  void Open(const QUrl& url) { urls.push_back(url); }
};

namespace {

namespace fs = std::filesystem;

const std::string kGuide = NORVALIS_GUIDE_BUILD_DIR;

class TLanguage {
 public:
  explicit TLanguage(const char* code) {
    LanguageController().SetCurrentLanguage(code);
    QCoreApplication::processEvents();
  }
  ~TLanguage() {
    LanguageController().SetCurrentLanguage("en");
    QCoreApplication::processEvents();
  }
};

// Every text of a window's labels, one a line.
QString LabelTexts(QWidget* w) {
  QString all;
  for (QLabel* l : w->findChildren<QLabel*>()) all += l->text() + "\n";
  return all;
}

// Closes any modal window that opens while it lives, and remembers its texts:
// a message where none belongs must fail the test, not hang it.
class TUnexpectedModal {
 public:
  TUnexpectedModal() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal || !modal->isVisible()) return;
      texts_ += LabelTexts(modal);
      modal->close();
    });
    timer_.start(10);
  }
  const QString& Texts() const { return texts_; }

 private:
  QTimer timer_;
  QString texts_;
};

TEST(GuideOpenerTest, TheMenuOpensThePageOfTheWindowsLanguage) {
  TGuideUrlRecorder recorder;
  TUnexpectedModal modal;
  TnrvMainForm form;
  TOptionsMenu* menu = form.findChild<TOptionsMenu*>("pmHelp");
  ASSERT_NE(menu, nullptr);
  struct TCase {
    const char* language;
    QAction* item;
    const char* page;
  };
  const TCase cases[] = {
      {"en", menu->miOnlineHelp, "en/index.html"},
      {"en", menu->miHelpGuide, "en/quick-start.html"},
      {"de", menu->miOnlineHelp, "de/index.html"},
      {"de", menu->miHelpGuide, "de/quick-start.html"},
  };
  for (const TCase& c : cases) {
    TLanguage language(c.language);
    recorder.urls.clear();
    c.item->trigger();
    ASSERT_EQ(recorder.urls.size(), 1u) << c.page;
    const fs::path opened = recorder.urls.front().toLocalFile().toStdString();
    EXPECT_EQ(fs::canonical(opened), fs::canonical(kGuide + c.page));
  }
  QCoreApplication::processEvents();
  EXPECT_EQ(modal.Texts(), "") << "no message when the page opened";
}

TEST(GuideOpenerTest, WhenNothingOpensItTheMessageNamesTheFile) {
  // Without desktop services (as under the command line) nothing can open a
  // file: the message must give its path instead.
  const auto services = platform::GetDesktopServices();
  platform::SetDesktopServices(nullptr);
  struct TCase {
    const char* language;
    TGuidePage page;
    const char* file;
    const char* opening;  // the message's first words in the language
  };
  const TCase cases[] = {
      {"en", TGuidePage::gpQuickStart, "en/quick-start.html", "No program could open"},
      {"de", TGuidePage::gpFull, "de/index.html", "Kein Programm konnte"},
  };
  for (const TCase& c : cases) {
    TLanguage language(c.language);
    QString shown;
    WhenModal([&shown](QWidget* dialog) {
      shown = LabelTexts(dialog);
      ClickDialogButton(dialog, 1);
    });
    OpenGuide(c.page);
    const std::string path = fs::canonical(kGuide + c.file).string();
    EXPECT_TRUE(shown.contains(PathText(path))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(c.opening)) << shown.toStdString();
  }
  platform::SetDesktopServices(services);
}

}  // namespace
}  // namespace nrv::ui::testing

#include "guide_opener_test.moc"
