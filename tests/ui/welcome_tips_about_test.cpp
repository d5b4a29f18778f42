// The welcome window, the quick tips and the about box: real windows shown
// modally as the program shows them, answered from inside their own loop.
#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <QCheckBox>
#include <QClipboard>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "services/app_settings.h"
#include "services/language_controller.h"
#include "services/product_info.h"
#include "ui/dialogs/secondary_windows.h"
#include "ui/guided/about_box.h"
#include "ui/guided/quick_tips.h"
#include "ui/guided/welcome_window.h"
#include "ui/main/main_form.h"
#include "ui_test_support.h"

namespace nrv::ui::testing {
namespace {

// Finds a child by object name; a missing one records a non-fatal failure naming it, and null is
// returned.
template <class T>
T* Child(QWidget* w, const char* name) {
  T* c = w->findChild<T*>(name);
  EXPECT_NE(c, nullptr) << name;
  return c;
}

// Tip texts keep CRLF breaks; the label shows them as LF, so expected texts are converted the same
// way.
QString Shown(const QString& tip_text) {
  // The label shows the paragraph break as plain line feeds.
  return QString(tip_text).replace("\r\n", "\n");
}

// ---- the quick tips ----

TEST(QuickTipsTest, TheStoredNumberWrapsRoundBothEnds) {
  // A showing advances the stored number by one and wraps it into 0..5: 5 becomes 6 and then 0, -2
  // becomes 5, 13 becomes 14 and then 2, 0 becomes 1.
  const std::vector<TQuickTip> tips = BuildQuickTips();
  ASSERT_EQ(tips.size(), 6u);
  struct TCase {
    int stored;  // before the showing, which goes one tip further
    int shown;
  } cases[] = {{5, 0}, {-2, 5}, {13, 2}, {0, 1}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.stored);
    AppSettings().SetQuickTipsIndex(c.stored);
    int seen = -1;
    QString text;
    WhenModal([&](QWidget* w) {
      // Read while the window is open, so the check shows the corrected number is stored when the
      // tips are shown.
      seen = AppSettings().QuickTipsIndex();
      text = Child<QLabel>(w, "txtTip")->text();
      Child<QPushButton>(w, "btnGetStarted")->click();
    });
    EXPECT_EQ(ShowQuickTips(), TfrmQTips::kGetStarted);
    EXPECT_EQ(seen, c.shown) << "the corrected number is stored";
    EXPECT_EQ(text, Shown(tips[c.shown].text));
  }
}

TEST(QuickTipsTest, PreviousAndNextStepRoundTheEnds) {
  const std::vector<TQuickTip> tips = BuildQuickTips();
  AppSettings().SetQuickTipsIndex(-1);  // the showing starts at tip 0
  std::vector<std::pair<int, QString>> seen;
  // From tip 0: the "lb" text links and the "btn" arrows both move, Previous wrapping 0 to 5 and
  // Next 5 back to 0; each step also stores the new number.
  WhenModal([&](QWidget* w) {
    auto* text = Child<QLabel>(w, "txtTip");
    seen.emplace_back(AppSettings().QuickTipsIndex(), text->text());
    Child<QPushButton>(w, "lbPrevious")->click();  // the text
    seen.emplace_back(AppSettings().QuickTipsIndex(), text->text());
    Child<QPushButton>(w, "btnNext")->click();  // the arrow
    seen.emplace_back(AppSettings().QuickTipsIndex(), text->text());
    Child<QPushButton>(w, "lbNext")->click();
    seen.emplace_back(AppSettings().QuickTipsIndex(), text->text());
    Child<QPushButton>(w, "btnPrevious")->click();
    seen.emplace_back(AppSettings().QuickTipsIndex(), text->text());
    // Escape closes the window with kClosed.
    QTest::keyClick(w, Qt::Key_Escape);
  });
  EXPECT_EQ(ShowQuickTips(), TfrmQTips::kClosed);
  const std::vector<std::pair<int, QString>> expected = {{0, Shown(tips[0].text)},
                                                         {5, Shown(tips[5].text)},
                                                         {0, Shown(tips[0].text)},
                                                         {1, Shown(tips[1].text)},
                                                         {0, Shown(tips[0].text)}};
  EXPECT_EQ(seen, expected);
}

// Tip 0 keeps its paragraph break and has no hint, tips 1 to 4 have their hint split off with no
// line break left, and tip 5 has no hint.
TEST(QuickTipsTest, TheFirstTipKeepsItsParagraphAndTheOthersSplitAtTheHint) {
  const std::vector<TQuickTip> tips = BuildQuickTips();
  ASSERT_EQ(tips.size(), 6u);
  EXPECT_TRUE(tips[0].text.contains("duplicates.\r\n\r\nThen click")) << tips[0].text.toStdString();
  EXPECT_TRUE(tips[0].hint.isEmpty());
  EXPECT_EQ(tips[1].hint,
            " by holding down the Shift key you can drag and drop multiple folders at once.");
  EXPECT_TRUE(tips[1].text.endsWith("\"Exclude from Scan\" windows."))
      << tips[1].text.toStdString();
  for (int k = 1; k <= 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_FALSE(tips[k].hint.isEmpty());
    EXPECT_FALSE(tips[k].text.contains("Hint"));
    EXPECT_FALSE(tips[k].text.contains('\n')) << "the break before the hint is gone";
  }
  EXPECT_TRUE(tips[5].hint.isEmpty());

  // In the window: "Hint:" only beside a hint, the hint after it.
  AppSettings().SetQuickTipsIndex(-1);
  // "Hint:" is hidden on tip 0 and shown on tip 1, on the same line as the hint and to its left.
  WhenModal([&](QWidget* w) {
    auto* caption = Child<QLabel>(w, "txtHintCaption");
    auto* hint = Child<QLabel>(w, "txtHint");
    EXPECT_EQ(w->size(), QSize(560, 268)) << "the English tips fit the window's design size";
    EXPECT_TRUE(Child<QLabel>(w, "txtTip")->text().contains("duplicates.\n\nThen click"));
    EXPECT_FALSE(caption->isVisible());
    Child<QPushButton>(w, "lbNext")->click();
    EXPECT_TRUE(caption->isVisible());
    EXPECT_EQ(caption->text(), "Hint:");
    EXPECT_EQ(hint->text(),
              " by holding down the Shift key you can drag and drop multiple folders at once.");
    EXPECT_EQ(caption->y(), hint->y()) << "on one line";
    EXPECT_LT(caption->x(), hint->x());
    Child<QPushButton>(w, "btnClose")->click();
  });
  EXPECT_EQ(ShowQuickTips(), TfrmQTips::kClosed);
}

TEST(QuickTipsTest, GermanTipsSplitAtTheirOwnWordAndFitTheWindow) {
  // The language is switched before the tips are built and set back to English at the end.
  LanguageController().SetCurrentLanguage("de");
  const std::vector<TQuickTip> tips = BuildQuickTips();
  ASSERT_EQ(tips.size(), 6u);
  EXPECT_TRUE(tips[0].text.startsWith("Haben Sie")) << "the German catalogue is in use";
  EXPECT_TRUE(tips[0].hint.isEmpty());
  EXPECT_EQ(tips[1].hint,
            " Mit gedrückter Umschalttaste können Sie mehrere Ordner auf einmal ziehen.");
  for (int k = 1; k <= 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_FALSE(tips[k].hint.isEmpty()) << "\"Hinweis\" is in the German tip";
    EXPECT_FALSE(tips[k].text.contains('\n')) << tips[k].text.toStdString();
  }

  // Every tip and its hint wholly inside the window, which is only taller.
  AppSettings().SetQuickTipsIndex(-1);
  // The width stays at 560 while the height may grow; for each of the six tips, every visible
  // label must be tall enough for its wrapped text and lie inside the window.
  WhenModal([&](QWidget* w) {
    EXPECT_EQ(Child<QLabel>(w, "txtHintCaption")->text(), "Hinweis:");
    EXPECT_EQ(w->width(), 560);
    EXPECT_GE(w->height(), 268);
    for (int k = 0; k < 6; ++k) {
      SCOPED_TRACE(k);
      for (const char* name : {"txtTip", "txtHint"}) {
        auto* label = Child<QLabel>(w, name);
        // A hidden hint label, as on tips 0 and 5, is skipped.
        if (!label->isVisible()) continue;
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << name;
        const QRect in_window(label->mapTo(w, QPoint(0, 0)), label->size());
        EXPECT_TRUE(w->rect().contains(in_window)) << name;
      }
      Child<QPushButton>(w, "lbNext")->click();
      // Each nested layout answers its own request, which may post the next.
      for (int pass = 0; pass < 3; ++pass) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
      }
    }
    Child<QPushButton>(w, "btnGetStarted")->click();
  });
  EXPECT_EQ(ShowQuickTips(), TfrmQTips::kGetStarted);
  LanguageController().SetCurrentLanguage("en");
}

// ---- the welcome window ----

enum class TClose { Escape, Enter, CloseMark, GetStarted, Link };

// Whatever the way of closing, the box starts as the setting, the click on its text flips it, and
// the flipped value is stored; Escape and the close mark give kClosed, Enter and Get Started
// kGetStarted, the link kShowTips.
TEST(WelcomeWindowTest, EveryWayOfClosingStoresTheBox) {
  struct TCase {
    const char* name;
    TClose how;
    bool shown_before;
    int result;
  } cases[] = {
      {"Escape", TClose::Escape, true, TfmWLCM::kClosed},
      {"Enter", TClose::Enter, false, TfmWLCM::kGetStarted},
      {"close mark", TClose::CloseMark, true, TfmWLCM::kClosed},
      {"Get Started", TClose::GetStarted, false, TfmWLCM::kGetStarted},
      {"the tips link", TClose::Link, true, TfmWLCM::kShowTips},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    AppSettings().SetShowWelcomeScreen(c.shown_before);
    // Starts opposite to the expected value, so the check fails if the callback never ran.
    bool box_at_start = !c.shown_before;
    WhenModal([&](QWidget* w) {
      auto* box = Child<QCheckBox>(w, "chkShowOnStartup");
      box_at_start = box->isChecked();
      // Its text toggles it too, not only the square.
      QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 10, box->height() / 2));
      switch (c.how) {
        case TClose::Escape:
          QTest::keyClick(w, Qt::Key_Escape);
          break;
        case TClose::Enter:
          QTest::keyClick(w, Qt::Key_Return);
          break;
        case TClose::CloseMark:
          Child<QPushButton>(w, "btnClose")->click();
          break;
        case TClose::GetStarted:
          Child<QPushButton>(w, "btnGetStarted")->click();
          break;
        case TClose::Link:
          Child<QPushButton>(w, "lbSeeTips")->click();
          break;
      }
    });
    EXPECT_EQ(ShowWelcome(), c.result);
    EXPECT_EQ(box_at_start, c.shown_before) << "the box starts as the setting";
    EXPECT_EQ(AppSettings().ShowWelcomeScreen(), !c.shown_before);
  }
}

// Lets the event loop run until a timer started now has fired. The main
// window's start-up timer, started before it and shorter, has fired by then
// (Qt fires timers in the order they fall due), so what it opens has opened.
void RunPastStartup() {
  // A 1000 ms timer; waiting for it means the shorter start-up timer has already fired.
  bool passed = false;
  QTimer::singleShot(1000, [&] { passed = true; });
  ASSERT_TRUE(ProcessUntil([&] { return passed; }));
}

TEST(WelcomeWindowTest, AFirstStartShowsItDimmedAndTheLinkLeadsToTheTips) {
  // An empty configuration, as at the very first start.
  ASSERT_FALSE(std::filesystem::exists(AppSettings().SettingsFileName()));
  // Loading with no file gives the defaults, with the welcome window switched on.
  AppSettings().LoadSettings();
  ASSERT_TRUE(AppSettings().ShowWelcomeScreen());
  std::vector<std::string> windows;
  auto form = std::make_unique<TnrvMainForm>();
  // The tips callback is set up inside the welcome callback before the link is clicked, so it
  // answers the tips window from inside that window's own loop.
  WhenModal([&](QWidget* welcome) {
    windows.push_back(welcome->objectName().toStdString());
    EXPECT_GT(form->FadeRequests(), 0) << "the main window is dimmed";
    Child<QCheckBox>(welcome, "chkShowOnStartup")->setChecked(false);
    WhenModal([&](QWidget* tips) {
      windows.push_back(tips->objectName().toStdString());
      EXPECT_GT(form->FadeRequests(), 0);
      Child<QPushButton>(tips, "btnGetStarted")->click();
    });
    Child<QPushButton>(welcome, "lbSeeTips")->click();
  });
  form->show();
  RunPastStartup();
  EXPECT_EQ(windows, (std::vector<std::string>{"fmWLCM", "frmQTips"}));
  // Once both windows have closed, no dimming request is left.
  EXPECT_EQ(form->FadeRequests(), 0);
  EXPECT_EQ(AppSettings().QuickTipsIndex(), 1) << "the first showing starts one tip on";
  // Saved so that the next LoadSettings reads the unticked box back from the file.
  ASSERT_TRUE(AppSettings().SaveSettings());
  form.reset();

  // The next start reads the unticked box from the file and shows nothing.
  AppSettings().LoadSettings();
  EXPECT_FALSE(AppSettings().ShowWelcomeScreen());
  bool opened = false;
  // Any window that opens is rejected, so an unexpected one is recorded instead of hanging the
  // test.
  WhenModal([&](QWidget* w) {
    opened = true;
    static_cast<QDialog*>(w)->reject();
  });
  form = std::make_unique<TnrvMainForm>();
  form->show();
  RunPastStartup();
  EXPECT_FALSE(opened);
  form.reset();
  // Removing the file lets later tests see a first start again.
  std::filesystem::remove(AppSettings().SettingsFileName());
}

// ---- the about box ----

TEST(AboutBoxTest, ProductInfoLinesEndInCrLf) {
  // The os-release file is written for the test; the last line is the kernel release from uname.
  // Expected text: Product, Build, system name and kernel release, each followed by CRLF.
  TTempDir dir;
  const std::string os_release =
      dir.WriteFile("os-release", "NAME=\"Test\"\nPRETTY_NAME=\"Test OS 7 (quiet)\"\nID=test\n");
  utsname u{};
  ASSERT_EQ(uname(&u), 0);
  const QString tail = QString::fromStdString(std::string(u.release)) + "\r\n";
  const QString head =
      QString::fromStdString("Product: " + ProductName() + "\r\nBuild: " + AppVersion() + "\r\n");
  struct TCase {
    const char* name;
    std::vector<std::string> files;
    QString system;
  } cases[] = {
      {"the file's PRETTY_NAME", {os_release}, "Test OS 7 (quiet)"},
      {"the next file when the first is missing",
       {dir / "missing", os_release},
       "Test OS 7 (quiet)"},
      {"no file at all", {dir / "missing"}, "Linux"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ProductInfoText(c.files), head + c.system + "\r\n" + tail);
  }
}

TEST(AboutBoxTest, ShowsVersionDateAndLicenceAndCopiesTheInfo) {
  // Cleared so that text left from earlier cannot satisfy the check.
  QApplication::clipboard()->clear();
  QString clipboard;
  WhenModal([&](QWidget* w) {
    EXPECT_EQ(w->objectName(), "fmAbout");
    EXPECT_EQ(w->windowTitle(), "About");
    EXPECT_EQ(Child<QLabel>(w, "txtVersion")->text(),
              QString::fromStdString("Version " + AppVersion()));
    // ReleaseDate().ns is in nanoseconds; dividing by 1'000'000 gives the milliseconds QDateTime
    // takes, and the date is shown in the locale's short format.
    const QDate day = QDateTime::fromMSecsSinceEpoch(ReleaseDate().ns / 1'000'000).date();
    EXPECT_EQ(Child<QLabel>(w, "txtReleaseDate")->text(),
              QLocale().toString(day, QLocale::ShortFormat));
    EXPECT_EQ(Child<QLabel>(w, "txtLicense")->text(),
              "Licensed under the GNU General Public License, version 3 or later");
    for (QLabel* l : w->findChildren<QLabel*>()) {
      EXPECT_FALSE(l->text().contains("http")) << "no web address: " << l->text().toStdString();
    }
    Child<QPushButton>(w, "lbCopyInfo")->click();
    clipboard = QApplication::clipboard()->text();
    auto* ok = Child<QPushButton>(w, "btnOK");
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(ok->graphicsEffect());
    ASSERT_NE(effect, nullptr);
    // The offscreen platform has no pointer, so enter and leave events are sent directly: 0.8
    // opacity while hovered, 1.0 after.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(ok, &enter);
    EXPECT_DOUBLE_EQ(effect->opacity(), 0.8);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(ok, &leave);
    EXPECT_DOUBLE_EQ(effect->opacity(), 1.0);
    ok->click();
  });
  TfmAbout box;
  // The OK click ends exec with 1, QDialog::Accepted.
  EXPECT_EQ(box.exec(), 1);
  // Without an argument, ProductInfoText produces the same text that the copy link put on the
  // clipboard.
  EXPECT_EQ(clipboard, ProductInfoText());
}

}  // namespace
}  // namespace nrv::ui::testing
