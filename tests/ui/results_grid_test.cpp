// The results grid, the file-type filter and the chart on real windows over
// real scans of temporary trees.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPieSeries>
#include <QPieSlice>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "engine/group.h"
#include "engine/messages.h"
#include "engine/scan_engine.h"
#include "scanners/local_folder.h"
#include "scanners/scanner_master.h"
#include "services/app_settings.h"
#include "services/language_controller.h"
#include "ui/main/bottom_band.h"
#include "ui/main/main_form.h"
#include "ui/preview/preview_image.h"
#include "ui/progress_texts.h"
#include "ui/results/file_type_filter.h"
#include "ui/results/preview_pane.h"
#include "ui/results/results_columns.h"
#include "ui/results/results_grid.h"
#include "ui/results/results_model.h"
#include "ui/results/step3_page.h"
#include "ui/widgets/eye_toggle.h"
#include "ui/widgets/round_button.h"
#include "ui_test_support.h"

namespace nrv::ui::testing {
namespace {

// Every test gets its own temporary tree and at most one main window, and the scan engine and
// settings it drives are reached through global accessors, so state left by one test would reach
// the next unless SetUp resets it.
class ResultsGridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fresh scan config clears earlier results; the filter and sort lines that follow also
    // matter, since later tests expect all files shown and the initial "▲ Group" mark.
    ScanEngine().InitializeScan(TScanConfig{});
    ScanEngine().SetFilterCategory(TFileCategory::fcAllFiles);
    ScanEngine().SortResults(TSupportedAttribute::atGroup, TSortOrder::soAsc);
    // Preview is switched on here because the preview tests expect the pane and the eye toggle to
    // start in their active state.
    AppSettings().SetEnablePreview(true);
  }
  void TearDown() override {
    // Only a test that built a window can have a scan running, and the window is destroyed only
    // after that scan has ended.
    if (form_) {
      ASSERT_TRUE(ProcessUntil([] { return !ScanEngine().IsScanRunning(); }));
    }
    form_.reset();
  }

  // A window that has scanned `folder` and shows step 3.
  void ScanAndResolve(const std::string& folder) {
    // The folder given as the command line becomes what the window will scan.
    AppSettings().ProcessCommandLine({folder});
    form_ = std::make_unique<TnrvMainForm>();
    form_->show();
    form_->BottomBand()->StartButton()->click();  // START SCAN
    // Both conditions are needed: right after the click the engine may not have started yet, so
    // "not running" alone could pass before any scan took place.
    ASSERT_TRUE(
        ProcessUntil([&] { return !ScanEngine().IsScanRunning() && form_->WasScanPerformed(); }));
    // The grid is read on step 3, and processing events lets it take the results and lay out its
    // columns before the test measures them.
    form_->SetCurrentStep(3);
    QCoreApplication::processEvents();
  }

  TStep3Page* Page() { return form_->Step3Page(); }
  TResultsGrid* Grid() { return Page()->Grid(); }
  TResultsModel* Model() { return Grid()->Model(); }
  QHeaderView* Header() { return Grid()->horizontalHeader(); }
  QString HeaderText(int column) {
    return Model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
  }
  void ClickHeader(int column) {
    QHeaderView* h = Header();
    // Header sections are placed in viewport coordinates, so the point is the section's horizontal
    // middle at half the header's height, and the click is sent to the viewport.
    const QPoint at(h->sectionViewportPosition(column) + h->sectionSize(column) / 2,
                    h->height() / 2);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, at);
  }
  // A click in the middle of a row's check box.
  void ClickCheck(int row) {
    // The check column's visual rect is taken in the grid viewport, so clicking its centre lands
    // on the check box drawn there.
    const QRect cell = Grid()->visualRect(Model()->index(row, colCheck));
    QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {}, cell.center());
  }
  // Gives -1 when no file has that name; the result is used as a model row, which holds because
  // model rows follow the engine's file order, as the first test checks.
  int RowOf(const std::string& name) {
    const auto& files = ScanEngine().GetFiles();
    for (size_t i = 0; i < files.size(); ++i) {
      if (files[i]->GetName() == name) return static_cast<int>(i);
    }
    return -1;
  }

  TTempDir dir_;
  std::unique_ptr<TnrvMainForm> form_;
};

// Groups of three, two and four copies, of different sizes.
std::string ThreeGroups(const TTempDir& dir) {
  dir.MakeDir("t/a");
  dir.MakeDir("t/b");
  dir.MakeDir("t/c");
  for (const char* f : {"a", "b", "c"})
    dir.WriteFile(std::string("t/") + f + "/one.dat", std::string(3000, '1'));
  for (const char* f : {"a", "b"})
    dir.WriteFile(std::string("t/") + f + "/two.dat", std::string(1000, '2'));
  for (const char* f : {"a", "b", "c"})
    dir.WriteFile(std::string("t/") + f + "/three.dat", std::string(2000, '3'));
  // A fourth copy of three.dat's content under another name and directly in t, giving the group of
  // four.
  dir.WriteFile("t/three-again.dat", std::string(2000, '3'));
  return dir / "t";
}

TEST_F(ResultsGridTest, ShowsEveryResultWithItsValues) {
  ScanAndResolve(ThreeGroups(dir_));
  const auto& files = ScanEngine().GetFiles();
  // 3 + 2 + 4 copies make the 9 results.
  ASSERT_EQ(files.size(), 9u);
  ASSERT_EQ(Model()->rowCount(), 9);
  EXPECT_EQ(Grid()->objectName(), "ResultsGrid");
  // Row i of the model is compared with engine file i, so this loop also checks that the model
  // keeps the engine's order.
  for (int row = 0; row < 9; ++row) {
    const IFileInfoPtr& item = files[static_cast<size_t>(row)];
    auto cell = [&](int column) { return Model()->index(row, column).data().toString(); };
    EXPECT_EQ(cell(colFileName).toStdString(), item->GetName());
    EXPECT_EQ(cell(colPath).toStdString(), item->GetDisplayPath());
    EXPECT_EQ(cell(colGroup), QString::number(item->GetGroupNo()));
    EXPECT_EQ(cell(colSize), FormatBytes(item->GetSize()));
    EXPECT_EQ(Model()->index(row, colCheck).data(Qt::CheckStateRole).toInt(),
              item->IsChecked() ? Qt::Checked : Qt::Unchecked);
  }
  // 3000 bytes is about 2.93 KB and shows as "2 KB", so whole kilobytes are cut off rather than
  // rounded; 900 is under 1024 and stays in bytes.
  EXPECT_EQ(FormatBytes(3000), "2 KB");
  EXPECT_EQ(FormatBytes(900), "900 B");
  // Only the local scanner's columns show.
  for (int c = colAlbum; c <= colReceived; ++c) EXPECT_TRUE(Grid()->isColumnHidden(c)) << c;
  EXPECT_FALSE(Grid()->isColumnHidden(colModified));
  EXPECT_EQ(Header()->visualIndex(colFileName) + 1, Header()->visualIndex(colPath));
  EXPECT_EQ(Header()->sectionSize(colCheck), 20);
  // The check column maps back to the group attribute; atMaster has no column and maps to -1, and
  // atTimeSent survives the round trip from attribute to column and back.
  EXPECT_EQ(GetAttrByCol(colCheck), TSupportedAttribute::atGroup);
  EXPECT_EQ(GetColByAttr(TSupportedAttribute::atGroup), colGroup);
  EXPECT_EQ(GetColByAttr(TSupportedAttribute::atMaster), -1);
  EXPECT_EQ(GetAttrByCol(GetColByAttr(TSupportedAttribute::atTimeSent)),
            TSupportedAttribute::atTimeSent);
}

TEST_F(ResultsGridTest, HeaderClicksSortAndMoveTheMark) {
  ScanAndResolve(ThreeGroups(dir_));
  // The ▲ mark comes from the ascending group sort that SetUp sets.
  EXPECT_EQ(HeaderText(colGroup), "▲ Group");
  // Clicking the column already sorted on flips its order.
  ClickHeader(colGroup);
  EXPECT_EQ(ScanEngine().GetSortOrder(), TSortOrder::soDesc);
  EXPECT_EQ(HeaderText(colGroup), "▼ Group");
  // With groups numbered 1 to 3, a descending group sort puts a file of group 3 first.
  EXPECT_EQ(ScanEngine().GetFiles().front()->GetGroupNo(), 3);

  // Changing the column changes only the attribute; the descending order from the previous click
  // stays.
  ClickHeader(colSize);  // another attribute keeps the order
  EXPECT_EQ(ScanEngine().GetSortAttribute(), TSupportedAttribute::atSize);
  EXPECT_EQ(ScanEngine().GetSortOrder(), TSortOrder::soDesc);
  EXPECT_EQ(HeaderText(colSize), "▼ Size");
  EXPECT_EQ(HeaderText(colGroup), "Group");
  std::vector<int64_t> sizes;
  for (int row = 0; row < Model()->rowCount(); ++row)
    sizes.push_back(Model()->Item(row)->GetSize());
  // Sorted when read backwards means non-increasing forwards, e.g. 3000, 3000, 3000, 2000, … ,
  // 1000.
  EXPECT_TRUE(std::is_sorted(sizes.rbegin(), sizes.rend()));

  // A second click on the same column flips it back to ascending.
  ClickHeader(colSize);
  EXPECT_EQ(HeaderText(colSize), "▲ Size");
}

// The background depends on group parity, not row parity: group 2 gets the alternate colour and
// groups 1 and 3 the normal one, whatever rows they fall on.
TEST_F(ResultsGridTest, GroupsAreShadedByTheirNumberNotByRow) {
  ScanAndResolve(ThreeGroups(dir_));
  const QColor normal = QColor::fromRgba(TResultsModel::kNormalBackground);
  const QColor alternate = QColor::fromRgba(TResultsModel::kAlternateBackground);
  for (int row = 0; row < Model()->rowCount(); ++row) {
    const int group = Model()->Item(row)->GetGroupNo();
    for (int column : {colCheck, colPath, colModified}) {
      EXPECT_EQ(Model()->index(row, column).data(Qt::BackgroundRole).value<QColor>(),
                group % 2 == 0 ? alternate : normal)
          << "row " << row << " group " << group;
    }
  }
  // Drawn, too: the first row of group 2 and of group 3 differ.
  const QImage shot = Grid()->viewport()->grab().toImage();
  auto background = [&](int row) {
    const QRect cell = Grid()->visualRect(Model()->index(row, colGroup));
    // The pixel is sampled a few pixels inside the cell's right edge, at its vertical middle.
    return shot.pixelColor(cell.right() - 3, cell.center().y());
  };
  // The first row of each group is found by scanning, since the sort decides where each group
  // starts.
  int first2 = -1, first3 = -1;
  for (int row = 0; row < Model()->rowCount(); ++row) {
    if (Model()->Item(row)->GetGroupNo() == 2 && first2 < 0) first2 = row;
    if (Model()->Item(row)->GetGroupNo() == 3 && first3 < 0) first3 = row;
  }
  // Group 2 is even and group 3 odd, so their painted backgrounds differ.
  EXPECT_EQ(background(first2), alternate);
  EXPECT_EQ(background(first3), normal);
}

TEST_F(ResultsGridTest, ATickCountsInTheStatusLineAndResolvedRowsCannotBeTicked) {
  ScanAndResolve(ThreeGroups(dir_));
  ScanEngine().AutoSelect(1);
  // The status line reads the selection count against all 9 rows.
  EXPECT_EQ(form_->StatusText(), "0 of 9 items selected");
  ClickCheck(0);
  EXPECT_TRUE(Model()->Item(0)->IsChecked());
  EXPECT_EQ(form_->StatusText(), "1 of 9 items selected");

  // The item pointer is kept so its state can be checked after the click, whatever row it ends up
  // on.
  IFileInfoPtr gone = Model()->Item(1);
  gone->SetResolved(true);
  // Marking an item resolved does not update the view by itself; the selection-changed message
  // makes the model refresh it.
  MessageBus().Publish(TSelectionChanged{});
  const QModelIndex check = Model()->index(1, colCheck);
  // A resolved row has a red foreground and a struck-out font, and its check box is not
  // user-checkable.
  EXPECT_EQ(Model()->index(1, colPath).data(Qt::ForegroundRole).value<QColor>(),
            QColor(0xFF, 0, 0));
  EXPECT_TRUE(Model()->index(1, colFileName).data(Qt::FontRole).value<QFont>().strikeOut());
  EXPECT_FALSE(Model()->flags(check) & Qt::ItemIsUserCheckable);
  // Both a real click and a direct setData must leave the resolved item unticked, so the count
  // stays at 1.
  ClickCheck(1);
  EXPECT_FALSE(gone->IsChecked());
  EXPECT_FALSE(Model()->setData(check, Qt::Checked, Qt::CheckStateRole));
  EXPECT_EQ(form_->StatusText(), "1 of 9 items selected");
  // An ordinary row keeps the normal colour and font.
  EXPECT_FALSE(Model()->index(0, colPath).data(Qt::ForegroundRole).isValid());
  EXPECT_FALSE(Model()->index(0, colPath).data(Qt::FontRole).isValid());
}

TEST_F(ResultsGridTest, TheHeaderBoxTicksAndClearsEveryRow) {
  ScanAndResolve(ThreeGroups(dir_));
  QCheckBox* box = Grid()->SelectAllBox();
  ASSERT_EQ(box->objectName(), "FSelectAll");
  EXPECT_TRUE(box->isVisible());
  // The box sits in the header with no text and is square, as the width and height comparison
  // checks.
  EXPECT_TRUE(box->text().isEmpty());
  EXPECT_EQ(box->width(), box->height());
  // One click ticks all 9 rows in the engine, in the status line and in the check column; a second
  // click clears them all.
  box->click();
  EXPECT_EQ(ScanEngine().GetSelectionInfo().Count, 9);
  EXPECT_EQ(form_->StatusText(), "9 of 9 items selected");
  for (int row = 0; row < 9; ++row) {
    EXPECT_EQ(Model()->index(row, colCheck).data(Qt::CheckStateRole).toInt(), Qt::Checked);
  }
  box->click();
  EXPECT_EQ(ScanEngine().GetSelectionInfo().Count, 0);
  EXPECT_EQ(form_->StatusText(), "0 of 9 items selected");
}

TEST_F(ResultsGridTest, RightClickOnAHeaderOutsideTheMusicModeOpensNothing) {
  ScanAndResolve(ThreeGroups(dir_));
  // The test is only meaningful outside scan mode 3, the music mode named by the test.
  ASSERT_NE(ScanEngine().CurrentScanMode(), 3);
  QHeaderView* h = Header();
  const QPoint at(h->sectionViewportPosition(colPath) + 5, 5);
  // A synthetic context-menu event with both local and global positions, sent straight to the
  // header viewport.
  QContextMenuEvent menu(QContextMenuEvent::Mouse, at, h->viewport()->mapToGlobal(at));
  QCoreApplication::sendEvent(h->viewport(), &menu);
  QCoreApplication::processEvents();
  EXPECT_FALSE(Grid()->ColumnChooser()->isVisible());
  // Neither the column chooser nor any other popup may open, and the header gives no tooltip.
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  EXPECT_FALSE(Model()->headerData(colPath, Qt::Horizontal, Qt::ToolTipRole).isValid());
}

TEST_F(ResultsGridTest, TheMusicModeShowsItsChosenTagColumnsAndKeepsTheChoice) {
  // The settings are kept so that the column choice this test flips can be put back at the end.
  const TScanSettings saved = AppSettings().ScanSettings();
  // No scan is needed: the column visibility follows the scan mode alone.
  form_ = std::make_unique<TnrvMainForm>();
  form_->show();
  // Events are processed so the grid reacts to the mode change before its columns are checked.
  AppSettings().SetScanMode(3);
  QCoreApplication::processEvents();
  const TMusicScanColumns chosen = AppSettings().ScanSettings().FMusicScanInfo.FColumns;
  // The flags are listed in column order, because the loop below indexes them by c - colAlbum,
  // from colAlbum to colYear.
  const bool flags[] = {chosen.Album, chosen.Artist, chosen.BitRate, chosen.Duration,
                        chosen.Genre, chosen.Title,  chosen.Track,   chosen.Year};
  for (int c = colAlbum; c <= colYear; ++c) {
    EXPECT_EQ(Grid()->isColumnHidden(c), !flags[c - colAlbum]) << c;
  }

  // The chooser turns the album column over; the mode keeps it so.
  auto* album = Grid()->ColumnChooser()->findChild<QAction*>("miAlbum");
  ASSERT_NE(album, nullptr);
  // The action is first set to the current choice; trigger then toggles a checkable action, so the
  // album choice flips to its opposite.
  album->setChecked(chosen.Album);
  album->trigger();
  EXPECT_EQ(Grid()->isColumnHidden(colAlbum), chosen.Album);
  // Outside mode 3 the album column is hidden whatever was chosen, but the flipped choice stays
  // stored in the settings.
  AppSettings().SetScanMode(0);
  QCoreApplication::processEvents();
  EXPECT_TRUE(Grid()->isColumnHidden(colAlbum));
  EXPECT_EQ(AppSettings().ScanSettings().FMusicScanInfo.FColumns.Album, !chosen.Album);
  // Back in mode 3, the stored flipped choice is applied again.
  AppSettings().SetScanMode(3);
  QCoreApplication::processEvents();
  EXPECT_EQ(Grid()->isColumnHidden(colAlbum), chosen.Album);

  AppSettings().SetScanMode(0);
  // The mode is reset before the saved settings are restored.
  AppSettings().SetScanSettings(saved);
}

TEST_F(ResultsGridTest, MasterRowsAreGreenAndCannotBeTicked) {
  // No folders are given on the command line, since the results are put in directly rather than
  // scanned.
  AppSettings().ProcessCommandLine({});
  form_ = std::make_unique<TnrvMainForm>();
  form_->show();
  // Folder comparison's items, as its scan makes them, from real files.
  dir_.MakeDir("master");
  dir_.MakeDir("other");
  dir_.WriteFile("master/a.txt", "same");
  dir_.WriteFile("other/a.txt", "same");
  // Each item is made by a TLocalFolder for its folder, with a trailing separator, through
  // MakeItem<TFileMaster>, with the master flag set or clear.
  auto item = [&](const std::string& folder, bool master) {
    TLocalEntryInfo entry;
    entry.name = "a.txt";
    entry.size = 4;
    return std::make_shared<TLocalFolder>(dir_ / folder + "/")
        ->MakeItem<TFileMaster>(entry, master);
  };
  auto group = std::make_shared<TGroup>();
  group->SetGroupNo(1);
  group->Add(item("master", true));
  group->Add(item("other", false));
  // The group is handed to the engine as finished results, so step 3 shows it without running a
  // scan.
  ScanEngine().SetResults({group});
  form_->SetCurrentStep(3);
  ASSERT_EQ(Model()->rowCount(), 2);
  for (int row = 0; row < 2; ++row) {
    // Rows are matched to items by path, since the test does not depend on which of the two comes
    // first.
    const bool master = Model()->index(row, colPath).data().toString().contains("master");
    const QVariant color = Model()->index(row, colFileName).data(Qt::ForegroundRole);
    // The master row is green (0x008000); the other has no foreground, and its invalid variant
    // maps to a default QColor so both cases compare the same way.
    EXPECT_EQ(color.isValid() ? color.value<QColor>() : QColor(),
              master ? QColor(0, 0x80, 0) : QColor());
    EXPECT_EQ(bool(Model()->flags(Model()->index(row, colCheck)) & Qt::ItemIsUserCheckable),
              !master);
  }
}

TEST_F(ResultsGridTest, FilterButtonsFilterAndShowWhichIsOn) {
  dir_.MakeDir("mix/x");
  // Seven files in all: two .jpg, two .mp3 and three .txt, spread over mix and mix/x.
  for (const char* f : {"mix/p.jpg", "mix/x/p.jpg"}) dir_.WriteFile(f, std::string(500, 'p'));
  for (const char* f : {"mix/s.mp3", "mix/x/s.mp3"}) dir_.WriteFile(f, std::string(600, 's'));
  for (const char* f : {"mix/d.txt", "mix/x/d.txt", "mix/x/d2.txt"})
    dir_.WriteFile(f, std::string(700, 'd'));
  ScanAndResolve(dir_ / "mix");
  TFileTypeFilter* filter = Page()->FileTypeFilter();
  ASSERT_EQ(filter->objectName(), "ltFileTypeFilter");
  // The active filter button has white text and every other button blue.
  const QColor white(0xFF, 0xFF, 0xFF), blue(0x00, 0xB5, 0xFF);
  EXPECT_EQ(filter->Button(1)->objectName(), "btnAllFiles");
  EXPECT_EQ(filter->Button(1)->TextColor(), white);
  EXPECT_EQ(Model()->rowCount(), 7);

  filter->findChild<QPushButton*>("btnPictures")->click();
  EXPECT_EQ(ScanEngine().GetFilterCategory(), TFileCategory::fcPictures);
  EXPECT_EQ(Model()->rowCount(), 2);
  // After filtering, the status line counts against the 2 shown rows, not the 7 results.
  EXPECT_EQ(form_->StatusText().toStdString(),
            std::to_string(ScanEngine().GetSelectionInfo().Count) + " of 2 items selected");
  for (int tag = 1; tag <= 7; ++tag) {
    // Tag 5 is the pictures button just clicked; the other six tags, 1 to 7, show blue.
    EXPECT_EQ(filter->Button(tag)->TextColor(), tag == 5 ? white : blue) << tag;
  }
  filter->findChild<QPushButton*>("btnAllFiles")->click();
  EXPECT_EQ(Model()->rowCount(), 7);

  // A row too narrow for the seven buttons squeezes them, never below their row.
  filter->resize(150, filter->height());
  filter->FitFileTypeButtons();
  EXPECT_LT(filter->Scale(), 1.0);
  EXPECT_LE(filter->Button(7)->geometry().right(), 150);
}

TEST_F(ResultsGridTest, TheChartHasASliceForEachCategoryAndOneForTheMusicFilter) {
  dir_.MakeDir("mix/x");
  const char* const kinds[] = {"a.zip", "d.pdf", "m.mp3", "p.png", "v.mkv", "o.bin"};
  char fill = 'a';
  for (const char* name : kinds) {
    // Each kind gets its own fill character and size, 300 + 10·n bytes ('a' gives 300, 'f' gives
    // 350), so its two copies match only each other and form one group per kind.
    const std::string content(300 + 10 * (fill - 'a'), fill);
    dir_.WriteFile(std::string("mix/") + name, content);
    dir_.WriteFile(std::string("mix/x/") + name, content);
    ++fill;
  }
  ScanAndResolve(dir_ / "mix");
  TPreviewPane* pane = Page()->PreviewPane();
  // With no current row, the pane shows the chart instead of a preview.
  ASSERT_EQ(Grid()->currentIndex().isValid(), false);
  EXPECT_TRUE(pane->ChartLayout()->isVisible());
  EXPECT_FALSE(pane->PreviewLayout()->isVisible());
  EXPECT_FALSE(pane->NothingToPreview()->isVisible());
  QPieSeries* series = pane->Series();
  ASSERT_EQ(series->count(), 6);
  // One colour per slice, in the same order as the names below: archives, documents, music,
  // pictures, video, other.
  const QColor colours[] = {QColor(0xFF, 0x6E, 0xE3), QColor(0xFF, 0x6B, 0x6B),
                            QColor(0x2A, 0xFD, 0xA9), QColor(0xF9, 0xED, 0x73),
                            QColor(0x56, 0xAF, 0xFA), QColor(0x6F, 0x69, 0xFE)};
  const char* const names[] = {"Archives", "Documents", "Music", "Pictures", "Video", "Other"};
  for (int i = 0; i < 6; ++i) {
    QPieSlice* slice = series->slices()[i];
    // Each slice counts the 2 files of its kind; 2 out of 12 files is 16.7 %.
    EXPECT_EQ(slice->value(), 2);
    EXPECT_EQ(slice->color(), colours[i]);
    EXPECT_TRUE(slice->label().startsWith(names[i])) << slice->label().toStdString();
    EXPECT_TRUE(slice->label().endsWith("16.7 %")) << slice->label().toStdString();
  }
  // Button 4 is the music filter, and the chart is then cut down to that single category.
  Page()->FileTypeFilter()->Button(4)->click();  // Music
  ASSERT_EQ(series->count(), 1);
  EXPECT_TRUE(series->slices()[0]->label().startsWith("Music"));
  EXPECT_EQ(series->slices()[0]->value(), 2);
}

// A lone file has no duplicate, so the scan yields no rows, and the chart area shows only the
// "nothing to preview" label with an empty series.
TEST_F(ResultsGridTest, AnEmptyResultShowsNothingToPreview) {
  dir_.MakeDir("plain");
  dir_.WriteFile("plain/one.txt", "one");
  ScanAndResolve(dir_ / "plain");
  TPreviewPane* pane = Page()->PreviewPane();
  EXPECT_EQ(Model()->rowCount(), 0);
  EXPECT_TRUE(pane->ChartLayout()->isVisible());
  EXPECT_TRUE(pane->NothingToPreview()->isVisible());
  EXPECT_EQ(pane->NothingToPreview()->text(), "Nothing to preview");
  EXPECT_EQ(pane->Series()->count(), 0);
}

TEST_F(ResultsGridTest, TheFocusedRowIsPreviewedAndTheToggleClosesThePane) {
  ScanAndResolve(ThreeGroups(dir_));
  // two.dat is the group with two copies, which gives the "2" in the found count below.
  const int row = RowOf("two.dat");
  // Setting the grid's current index also makes that item the engine's current item, which drives
  // the preview pane.
  Grid()->setCurrentIndex(Model()->index(row, colPath));
  TPreviewPane* pane = Page()->PreviewPane();
  EXPECT_EQ(ScanEngine().GetCurrentItem(), Model()->Item(row));
  EXPECT_TRUE(pane->PreviewLayout()->isVisible());
  EXPECT_EQ(pane->findChild<QLabel*>("txtFileInfo")->text(), "two.dat");
  EXPECT_EQ(pane->findChild<QLabel*>("txtCountFound")->text(), "2");
  EXPECT_EQ(pane->findChild<QLabel*>("txtFound")->text(), "duplicates found ");
  EXPECT_EQ(pane->findChild<QLabel*>("txtCountSelected")->text(),
            QString::number(Model()->Item(row)->GetGroup()->CheckedCount()));
  // The image loads asynchronously; once it is no longer pending, some preview tier has been
  // reached.
  ASSERT_TRUE(ProcessUntil([&] { return !Page()->PreviewImage()->IsPending(); }));
  EXPECT_NE(Page()->PreviewImage()->Tier(), TPreviewTier::ptNone);

  TEyeToggle* eye = Page()->PreviewToggle();
  EXPECT_EQ(eye->PictureName(), "EyeActive");
  EXPECT_EQ(eye->GlowColor(), QColor(0x00, 0xE5, 0xFF));
  // Turning the eye off writes the setting, hides the pane, dims the glow and drops the loaded
  // preview; a second click turns everything back on.
  eye->click();
  EXPECT_FALSE(AppSettings().EnablePreview());
  EXPECT_FALSE(pane->isVisible());
  EXPECT_EQ(eye->PictureName(), "EyeInactive");
  EXPECT_EQ(eye->GlowColor(), QColor(0x55, 0x55, 0x55));
  EXPECT_EQ(Page()->PreviewImage()->Tier(), TPreviewTier::ptNone);
  eye->click();
  EXPECT_TRUE(AppSettings().EnablePreview());
  EXPECT_TRUE(pane->isVisible());

  // Leaving step 3 ends the preview; minimising ends it too.
  ASSERT_TRUE(ProcessUntil([&] { return !Page()->PreviewImage()->IsPending(); }));
  // Leaving step 3 drops the preview, and coming back starts a new load at once.
  form_->SetCurrentStep(1);
  EXPECT_EQ(Page()->PreviewImage()->Tier(), TPreviewTier::ptNone);
  form_->SetCurrentStep(3);
  EXPECT_TRUE(Page()->PreviewImage()->IsPending());
  ASSERT_TRUE(ProcessUntil([&] { return !Page()->PreviewImage()->IsPending(); }));
  std::vector<TOsWindowState> announced;
  // The handler captures the local vector by reference, so it is unsubscribed before the vector
  // goes out of scope.
  const auto id = MessageBus().Subscribe<TWindowStateChanged>(
      [&](const TWindowStateChanged& m) { announced.push_back(m.State); });
  // Minimising drops the preview and cancels any pending load; restoring starts a new load.
  form_->setWindowState(Qt::WindowMinimized);
  EXPECT_EQ(Page()->PreviewImage()->Tier(), TPreviewTier::ptNone);
  EXPECT_FALSE(Page()->PreviewImage()->IsPending());
  form_->setWindowState(Qt::WindowNoState);
  EXPECT_TRUE(Page()->PreviewImage()->IsPending()) << "the preview comes back";
  form_->setWindowState(Qt::WindowFullScreen);
  form_->setWindowState(Qt::WindowNoState);
  MessageBus().Unsubscribe(id);
  // The four state changes produce these four messages, in order.
  EXPECT_EQ(announced,
            (std::vector<TOsWindowState>{
                TOsWindowState::owsWillMiniaturize, TOsWindowState::owsDidDeminiaturize,
                TOsWindowState::owsDidEnterFullScreen, TOsWindowState::owsDidExitFullScreen}));
}

TEST_F(ResultsGridTest, HeadersButtonsAndPaneFollowTheLanguage) {
  ScanAndResolve(ThreeGroups(dir_));
  // The language is global, so the test switches it back to English at the end; processing events
  // lets every widget retranslate first.
  LanguageController().SetCurrentLanguage("de");
  QCoreApplication::processEvents();
  // The sort mark survives retranslation and stays in front of the translated header.
  EXPECT_EQ(HeaderText(colGroup), "▲ Gruppe");
  EXPECT_EQ(HeaderText(colFileName), "Dateiname");
  EXPECT_EQ(Page()->FileTypeFilter()->Button(5)->text(), "Bilder");
  EXPECT_EQ(Page()->PreviewPane()->NothingToPreview()->text(), "Nichts für die Vorschau");
  EXPECT_EQ(form_->StatusText().toStdString(),
            std::to_string(ScanEngine().GetSelectionInfo().Count) + " von 9 Einträgen ausgewählt");
  LanguageController().SetCurrentLanguage("en");
  QCoreApplication::processEvents();
  EXPECT_EQ(HeaderText(colGroup), "▲ Group");
  EXPECT_EQ(Page()->FileTypeFilter()->Button(5)->text(), "Pictures");
}

}  // namespace
}  // namespace nrv::ui::testing
