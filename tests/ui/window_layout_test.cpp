// The main window's layout on real widgets: readable results at the size the
// window opens with, a window that fits small screens, menus beside their
// buttons, the status line in long translations, and what the window keeps
// of its layout between runs.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QScreen>
#include <QSplitter>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "engine/scan_engine.h"
#include "services/app_settings.h"
#include "services/language_controller.h"
#include "ui/main/bottom_band.h"
#include "ui/main/header_band.h"
#include "ui/main/main_form.h"
#include "ui/main/options_menu.h"
#include "ui/main/popup_position.h"
#include "ui/main/window_geometry.h"
#include "ui/results/preview_pane.h"
#include "ui/results/result_commands.h"
#include "ui/results/result_menus.h"
#include "ui/results/results_columns.h"
#include "ui/results/results_grid.h"
#include "ui/results/results_model.h"
#include "ui/results/step3_page.h"
#include "ui/scan/step2_page.h"
#include "ui/setup/scan_mode_button.h"
#include "ui/setup/step1_page.h"
#include "ui/widgets/eye_toggle.h"
#include "ui/widgets/folder_area.h"
#include "ui/widgets/round_button.h"
#include "ui_test_support.h"

namespace nrv::ui::testing {
namespace {

// A name of 40 characters and folders that make its paths 100 characters and
// more; the copies differ only in their last folder.
const std::string kLongName = "Bergwanderung am Wetterstein 2023 05.jpg";
const char* const kLastFolders[] = {"Sicherung Laptop", "Originale Kamera"};

// The client size the window gets on a screen with this available area.
QSize ClientSizeOn(int width, int height) {
  return OpeningWindowSize({}, QRect(0, 0, width, height), QSize(0, 0));
}

class WindowLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ScanEngine().InitializeScan(TScanConfig{});
    ScanEngine().SetFilterCategory(TFileCategory::fcAllFiles);
    ScanEngine().SortResults(TSupportedAttribute::atGroup, TSortOrder::soAsc);
    AppSettings().SetEnablePreview(true);
    AppSettings().SetWindowState("ResultColumns", "");
    AppSettings().SetWindowState("PreviewPaneWidth", "");
    AppSettings().SetWindowState("WindowSize", "");
  }
  void TearDown() override {
    if (form_) {
      ASSERT_TRUE(ProcessUntil([] { return !ScanEngine().IsScanRunning(); }));
    }
    form_.reset();
    AppSettings().SetWindowState("ResultColumns", "");
    AppSettings().SetWindowState("PreviewPaneWidth", "");
    AppSettings().SetWindowState("WindowSize", "");
  }

  std::string LongTree() {
    const std::string deep =
        "t/Fotos und Videos der Familie/Urlaub in den Bergen/Garmisch-Partenkirchen";
    for (const char* last : kLastFolders) {
      dir_.MakeDir(deep + "/" + last);
      dir_.WriteFile(deep + "/" + last + "/" + kLongName, std::string(5000, 'p'));
      dir_.WriteFile(deep + "/" + last + "/kurz.txt", std::string(700, 'k'));
    }
    return dir_ / "t";
  }

  // A window of `client` size that scanned `folder` and shows step 3.
  void ScanAndResolve(const std::string& folder, const QSize& client) {
    AppSettings().ProcessCommandLine({folder});
    form_ = std::make_unique<TnrvMainForm>();
    form_->show();
    // Shown, the window fits itself into the (small) offscreen screen a moment
    // later; that is over before the test gives it the screen it plays.
    QTest::qWait(300);
    form_->resize(client);
    form_->BottomBand()->StartButton()->click();
    ASSERT_TRUE(
        ProcessUntil([&] { return !ScanEngine().IsScanRunning() && form_->WasScanPerformed(); }));
    form_->SetCurrentStep(3);
    QCoreApplication::processEvents();
  }

  TResultsGrid* Grid() { return form_->Step3Page()->Grid(); }
  QString Cell(int row, int column) {
    return Grid()->Model()->index(row, column).data().toString();
  }

  TTempDir dir_;
  std::unique_ptr<TnrvMainForm> form_;
};

TEST_F(WindowLayoutTest, AtTheOpeningSizeNamesAreWholeAndPathsShowTheirEnd) {
  // The smallest common desktop: 1366 x 768 with a panel.
  const QSize client = ClientSizeOn(1366, 728);
  ScanAndResolve(LongTree(), client);
  ASSERT_EQ(form_->size(), client);
  ASSERT_EQ(Grid()->Model()->rowCount(), 4);
  const QFontMetrics metrics(Grid()->font());
  int paths_cut = 0;
  for (int row = 0; row < 4; ++row) {
    const QString name = Cell(row, colFileName);
    const QString path = Cell(row, colPath);
    ASSERT_GE(path.size(), name == QString::fromStdString(kLongName) ? 60 : 0);
    EXPECT_EQ(Grid()->ShownText(Grid()->Model()->index(row, colFileName)), name);
    EXPECT_GE(Grid()->columnWidth(colFileName), metrics.horizontalAdvance(name));
    // The path loses its start, never its last folder.
    const QString shown = Grid()->ShownText(Grid()->Model()->index(row, colPath));
    const QString last = path.section('/', -2, -2) + "/";
    EXPECT_TRUE(shown.endsWith(last)) << shown.toStdString();
    if (shown != path) {
      ++paths_cut;
      EXPECT_TRUE(shown.startsWith(QChar(0x2026))) << shown.toStdString();
    }
    // The tooltip has both whole.
    const QString tip = Grid()->Model()->index(row, colPath).data(Qt::ToolTipRole).toString();
    EXPECT_TRUE(tip.contains(name) && tip.contains(path)) << tip.toStdString();
    // Short columns show their text whole and take little more than it (or
    // than their header, which is bold).
    for (int column : {colSize, colGroup, colModified}) {
      const QString text = Cell(row, column);
      EXPECT_EQ(Grid()->ShownText(Grid()->Model()->index(row, column)), text)
          << column << " " << Grid()->columnWidth(column) << " " << metrics.horizontalAdvance(text)
          << " " << text.toStdString();
    }
  }
  EXPECT_GT(Grid()->columnWidth(colPath), Grid()->columnWidth(colFileName) / 2);
  QFont bold = Grid()->horizontalHeader()->font();
  bold.setBold(true);
  const QFontMetrics header(bold);
  for (int column : {colSize, colGroup}) {
    int widest = header.horizontalAdvance(TResultsModel::HeaderText(column));
    for (int row = 0; row < 4; ++row)
      widest = std::max(widest, metrics.horizontalAdvance(Cell(row, column)));
    EXPECT_LE(Grid()->columnWidth(column), widest + 20) << column;
  }
  // The pane beside the grid leaves the grid most of the page.
  const QList<int> sizes = form_->Step3Page()->Splitter()->sizes();
  ASSERT_EQ(sizes.size(), 2);
  EXPECT_GE(sizes[1], 200);
  EXPECT_LE(sizes[1], client.width() / 4);
  EXPECT_GT(paths_cut, 0) << "the tree's paths are long enough to be cut";
}

TEST_F(WindowLayoutTest, ColumnAndPaneWidthsOutliveTheWindow) {
  ScanAndResolve(LongTree(), ClientSizeOn(1366, 728));
  // The user drags the size column wider and the pane narrower.
  Grid()->horizontalHeader()->resizeSection(colSize, 150);
  QSplitter* splitter = form_->Step3Page()->Splitter();
  QWidget* handle = splitter->handle(1);
  const QPoint grip = handle->rect().center();
  QTest::mousePress(handle, Qt::LeftButton, {}, grip);
  QTest::mouseMove(handle, grip + QPoint(25, 0));
  QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(25, 0));
  const int pane = splitter->sizes()[1];
  EXPECT_EQ(Grid()->columnWidth(colSize), 150);
  form_->resize(form_->width() + 60, form_->height());
  QCoreApplication::processEvents();
  EXPECT_EQ(Grid()->columnWidth(colSize), 150) << "a width the user chose is not sized again";
  EXPECT_EQ(splitter->sizes()[1], pane) << "the pane keeps its width, the grid grows";
  form_.reset();

  form_ = std::make_unique<TnrvMainForm>();
  form_->resize(ClientSizeOn(1366, 728));
  form_->show();
  form_->SetCurrentStep(3);
  QCoreApplication::processEvents();
  EXPECT_EQ(Grid()->columnWidth(colSize), 150);
  EXPECT_EQ(form_->Step3Page()->Splitter()->sizes()[1], pane);
}

TEST_F(WindowLayoutTest, DraggingThePaneShutClosesIt) {
  ScanAndResolve(LongTree(), ClientSizeOn(1366, 728));
  QSplitter* splitter = form_->Step3Page()->Splitter();
  QWidget* handle = splitter->handle(1);
  const QPoint grip = handle->rect().center();
  QTest::mousePress(handle, Qt::LeftButton, {}, grip);
  QTest::mouseMove(handle, grip + QPoint(splitter->width(), 0));
  QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(splitter->width(), 0));
  EXPECT_FALSE(AppSettings().EnablePreview());
  EXPECT_FALSE(form_->Step3Page()->PreviewPane()->isVisible());
  // The eye opens it again, at a usable width.
  form_->Step3Page()->PreviewToggle()->click();
  EXPECT_TRUE(form_->Step3Page()->PreviewPane()->isVisible());
  EXPECT_GE(splitter->sizes()[1], 200);
}

TEST_F(WindowLayoutTest, EveryStepFitsASmallScreen) {
  // 1920 x 1080 at 200 %: 960 x 540 logical.
  const QSize client = ClientSizeOn(960, 540);
  ScanAndResolve(LongTree(), client);
  EXPECT_LE(form_->minimumSize().width(), 960);
  EXPECT_LE(form_->minimumSize().height(), 540);
  // The layouts ask for no more than that on every step (the pages of a stack
  // all count, whichever shows).
  EXPECT_LE(form_->minimumSizeHint().width(), form_->minimumSize().width());
  EXPECT_LE(form_->minimumSizeHint().height(), form_->minimumSize().height());
  ASSERT_EQ(form_->size(), client);

  const QRect window = form_->rect();
  auto inside = [&](QWidget* w) {
    if (!w || !w->isVisible()) return false;
    const QRect r(w->mapTo(form_.get(), QPoint(0, 0)), w->size());
    return window.contains(r);
  };
  TBottomBand* band = form_->BottomBand();
  THeaderBand* header = form_->HeaderBand();
  struct TStepCase {
    int step;
    std::vector<QWidget*> buttons;
  };
  const TStepCase cases[] = {
      {1,
       {static_cast<QWidget*>(band->StartButton()), header->OptionsButton(),
        form_->Step1Page()->ScanModeButton(), form_->Step1Page()->IncludeMasksButton(),
        form_->Step1Page()->IncludeArea(), form_->Step1Page()->ExcludeArea()}},
      {2,
       {static_cast<QWidget*>(band->StartButton()), header->OptionsButton(), header->RescanButton(),
        header->ImportButton()}},
      {3,
       {static_cast<QWidget*>(header->OptionsButton()), band->findChild<QWidget*>("btnSelect"),
        band->findChild<QWidget*>("btnProcess"), band->findChild<QWidget*>("btnTrash"), Grid(),
        form_->Step3Page()->PreviewToggle()}},
  };
  // German texts run longest.
  for (const char* language : {"de", "en"}) {
    LanguageController().SetCurrentLanguage(language);
    QCoreApplication::processEvents();
    for (const TStepCase& c : cases) {
      form_->SetCurrentStep(c.step);
      QCoreApplication::processEvents();
      for (QWidget* w : c.buttons) {
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(inside(w)) << language << " step " << c.step << ": "
                               << w->objectName().toStdString();
      }
      EXPECT_LE(form_->minimumSizeHint().width(), form_->minimumSize().width())
          << language << " step " << c.step;
    }
  }
  // Even here each path shows its last folder whole.
  for (int row = 0; row < Grid()->Model()->rowCount(); ++row) {
    const QString path = Cell(row, colPath);
    const QString shown = Grid()->ShownText(Grid()->Model()->index(row, colPath));
    EXPECT_TRUE(shown.endsWith(path.section('/', -2))) << shown.toStdString();
  }
  // The status line never runs under the start button.
  form_->SetCurrentStep(1);
  QLabel* status = band->StatusLabel();
  EXPECT_LE(status->geometry().right(), band->StartButton()->geometry().left());
}

TEST_F(WindowLayoutTest, TheWindowOpensWithinTheScreenAtTheSizeItWasLeft) {
  const QSize minimum(760, 440);
  struct TCase {
    QSize stored;
    QRect screen;
    QSize expected;
  };
  const TCase cases[] = {
      // First run: a default suited to the screen.
      {{}, {0, 0, 1920, 1080}, {1280, 800}},
      {{}, {0, 0, 1366, 728}, {1280, 680}},
      {{}, {0, 0, 960, 540}, {944, 492}},
      // The size it was left at, within the screen less the frame.
      {{1000, 700}, {0, 0, 1920, 1080}, {1000, 700}},
      {{1900, 1060}, {0, 0, 1366, 728}, {1350, 680}},
      // Never below the smallest usable size.
      {{300, 200}, {0, 0, 1920, 1080}, minimum},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(OpeningWindowSize(c.stored, c.screen, minimum), c.expected)
        << c.stored.width() << "x" << c.stored.height();
  }
  EXPECT_EQ(WindowSizeFromText(WindowSizeText({1234, 567})), QSize(1234, 567));
  for (const char* bad : {"", "x", "12", "0x5", "-3x4", "12x34x", "12x34 px"}) {
    EXPECT_FALSE(WindowSizeFromText(bad).isValid()) << bad;
  }
  // A frame that runs off the screen is moved (and shrunk) back onto it.
  EXPECT_EQ(FitIntoScreen({900, 500, 800, 600}, {790, 570}, {0, 0, 1366, 768}, minimum),
            QRect(566, 168, 800, 600));
  EXPECT_EQ(FitIntoScreen({-50, 0, 1000, 620}, {990, 590}, {0, 0, 960, 540}, minimum),
            QRect(0, 0, 960, 540));

  // The real window: its stored size, on the screen it opens on.
  AppSettings().SetWindowState("WindowSize", "800x500");
  form_ = std::make_unique<TnrvMainForm>();
  // (The test screen is small: never below the window's minimum either.)
  EXPECT_EQ(form_->size(),
            QSize(800, 500)
                .boundedTo(form_->screen()->availableGeometry().size() - kFrameAllowance)
                .expandedTo(form_->minimumSize()));
  EXPECT_TRUE(form_->screen()->availableGeometry().contains(form_->pos()));
}

TEST_F(WindowLayoutTest, MenusOpenBesideTheirButtons) {
  // The placement: below when there is room, above otherwise, inside the screen.
  const QRect screen(0, 0, 1000, 800);
  const QSize menu(200, 300);
  struct TCase {
    QRect button;
    bool align_right;
    QPoint expected;
  };
  const TCase cases[] = {
      {{100, 50, 40, 30}, false, {100, 82}},    // below
      {{100, 700, 40, 30}, false, {100, 398}},  // above: no room below
      {{100, 700, 40, 30}, true, {0, 398}},     // ends at the button, kept on the screen
      {{900, 50, 40, 30}, false, {800, 82}},    // moved back from the right edge
      {{600, 700, 60, 30}, true, {460, 398}},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(MenuPositionAtButton(c.button, menu, screen, c.align_right), c.expected)
        << c.button.x() << "," << c.button.y();
  }
  // A menu taller than the room above and below the button stands beside it.
  EXPECT_EQ(MenuPositionAtButton({600, 380, 56, 56}, {200, 700}, screen, true), QPoint(398, 0));
  EXPECT_EQ(MenuPositionAtButton({100, 300, 56, 56}, {200, 700}, screen, false), QPoint(158, 100));
  EXPECT_EQ(MenuPositionAtButton({20, 300, 56, 56}, {200, 700}, screen, true), QPoint(78, 100));

  // The real menus, on the smallest window (the test screen is small).
  ScanAndResolve(LongTree(), QSize(760, 440));
  form_->move(0, 0);
  TBottomBand* band = form_->BottomBand();
  struct TMenuCase {
    int step;
    QWidget* button;
    QMenu* menu;
  };
  const TMenuCase menus[] = {
      {3, band->findChild<QWidget*>("btnSelect"), form_->Commands()->SelectMenu()},
      {3, band->findChild<QWidget*>("btnProcess"), form_->Commands()->ProcessMenu()},
      {3, form_->HeaderBand()->OptionsButton(), form_->OptionsMenu()},
      {1, form_->Step1Page()->ScanModeButton(), form_->Step1Page()->ScanModeButton()->Menu()},
  };
  for (const TMenuCase& c : menus) {
    form_->SetCurrentStep(c.step);
    QCoreApplication::processEvents();
    ASSERT_NE(c.button, nullptr);
    QTest::mouseClick(c.button, Qt::LeftButton, {}, c.button->rect().center());
    ASSERT_TRUE(ProcessUntil([&] { return c.menu->isVisible(); }));
    const QRect b(c.button->mapToGlobal(QPoint(0, 0)), c.button->size());
    const QRect m = c.menu->geometry();
    const std::string name = c.button->objectName().toStdString();
    // Touching the button on one side and level with it on the other; never
    // over it.
    const bool below = m.top() > b.bottom() && m.top() - b.bottom() <= 4;
    const bool above = m.bottom() < b.top() && b.top() - m.bottom() <= 4;
    const bool level_x = m.left() <= b.right() && m.right() >= b.left();
    const bool left = m.right() < b.left() && b.left() - m.right() <= 4;
    const bool right = m.left() > b.right() && m.left() - b.right() <= 4;
    const bool level_y = m.top() <= b.bottom() && m.bottom() >= b.top();
    EXPECT_TRUE(((below || above) && level_x) || ((left || right) && level_y))
        << name << " " << b.x() << "," << b.y() << " " << b.width() << "x" << b.height() << " menu "
        << m.x() << "," << m.y() << " " << m.width() << "x" << m.height();
    EXPECT_TRUE(c.button->screen()->availableGeometry().contains(m)) << name;
    c.menu->close();
    QCoreApplication::processEvents();
  }
}

TEST_F(WindowLayoutTest, ALongStatusWrapsInsteadOfBeingCut) {
  const QFont font;
  const QFontMetrics fm(font);
  const QString counts = QString::fromUtf8("Verarbeiten: (14 von 12873 Dateien übersprungen)");
  const QString path = "/home/anna/Bilder/Urlaub 2023/Berge/IMG_0001.jpg";
  const QString status = counts + " " + path;
  struct TCase {
    int room;
    int lines;
  };
  // Room for all, for the counts but not the path, for half the counts.
  const TCase cases[] = {{fm.horizontalAdvance(status) + 2, 1},
                         {fm.horizontalAdvance(counts) + 2, 2},
                         {fm.horizontalAdvance(counts) * 2 / 3, 3}};
  for (const TCase& c : cases) {
    const QStringList lines = StatusLines(fm, status, c.room).split('\n');
    EXPECT_EQ(lines.size(), c.lines) << c.room;
    for (const QString& line : lines) EXPECT_LE(fm.horizontalAdvance(line), c.room) << c.room;
    if (c.lines > 1) {
      EXPECT_EQ(lines.mid(0, c.lines - 1).join(' '), counts) << "the counts are whole";
      EXPECT_TRUE(lines.back().endsWith("IMG_0001.jpg"));
    }
  }

  // In the band of the smallest window, every line fits its label.
  TBottomBand band;
  band.resize(760, 100);
  band.show();
  band.SetStatusText(status);
  QLabel* label = band.StatusLabel();
  const QStringList shown = label->text().split('\n');
  EXPECT_EQ(shown.mid(0, shown.size() - 1).join(' '), counts);
  for (const QString& line : shown) {
    EXPECT_LE(label->fontMetrics().horizontalAdvance(line), label->width());
  }
  EXPECT_LE(shown.size() * label->fontMetrics().lineSpacing(), label->height());
  EXPECT_EQ(band.StatusText(), status) << "the whole text stays readable through the API";
}

TEST_F(WindowLayoutTest, TheElapsedTimeShowsOnlyOnTheScanStep) {
  ScanAndResolve(LongTree(), ClientSizeOn(1366, 728));
  auto* info = form_->BottomBand()->findChild<QLabel*>("txtInfo");
  ASSERT_NE(info, nullptr);
  form_->SetCurrentStep(2);
  form_->BottomBand()->SetInfoText("00:00:01");
  EXPECT_TRUE(info->isVisible());
  form_->SetCurrentStep(1);
  EXPECT_FALSE(info->isVisible());
  form_->SetCurrentStep(3);
  EXPECT_FALSE(info->isVisible());
}

TEST_F(WindowLayoutTest, AWindowOpenedInTheMusicModeShowsItsTagColumnsOnStep3) {
  if (!ScanEngine().IsAvaibableScanMode(3)) GTEST_SKIP() << "no music mode in this build";
  const TScanSettings saved = AppSettings().ScanSettings();
  TScanSettings chosen = saved;
  TMusicScanColumns& columns = chosen.FMusicScanInfo.FColumns;
  columns = {false, true, false, false, false, true, false, false};
  AppSettings().SetScanSettings(chosen);
  AppSettings().SetScanMode(3);
  form_ = std::make_unique<TnrvMainForm>();
  form_->show();
  form_->SetCurrentStep(3);
  for (int c = colAlbum; c <= colYear; ++c) {
    EXPECT_EQ(Grid()->isColumnHidden(c), c != colArtist && c != colTitle) << c;
  }
  form_.reset();
  AppSettings().SetScanMode(0);
  AppSettings().SetScanSettings(saved);
}

}  // namespace
}  // namespace nrv::ui::testing
