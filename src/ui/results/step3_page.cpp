#include "ui/results/step3_page.h"

#include <QHBoxLayout>
#include <QSplitter>
#include <QVBoxLayout>
#include <algorithm>
#include <string>

#include "engine/scan_engine.h"
#include "services/app_log.h"
#include "services/app_settings.h"
#include "ui/preview/preview_image.h"
#include "ui/results/file_type_filter.h"
#include "ui/results/preview_pane.h"
#include "ui/results/results_columns.h"
#include "ui/results/results_grid.h"
#include "ui/results/results_model.h"
#include "ui/widgets/eye_toggle.h"

namespace nrv::ui {

namespace {

// The pane beside the grid: narrow enough to leave the names and paths their
// room, wide enough for a picture to be made out.
constexpr int kPaneMinWidth = 200;
constexpr int kPaneMaxDefault = 280;
constexpr double kPaneDefaultShare = 0.22;
// However wide it was dragged, the pane leaves the grid at least this share.
constexpr double kPaneMaxShare = 0.5;
constexpr const char* kPaneWidthKey = "PreviewPaneWidth";

bool ScannerPreviews() {
  return ScanEngine().GetSupportedFeatures().Contains(TScannerFeature::sfPreview);
}

}  // namespace

TStep3Page::TStep3Page(QWidget* parent) : QWidget(parent) {
  setObjectName("rectStep3");
  setAttribute(Qt::WA_StyledBackground);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(10, 10, 10, 10);
  column->setSpacing(8);

  // The bar above the grid: the file-type filter, and the preview pane's toggle
  // at its right end.
  auto* bar = bar_ = new QWidget(this);
  bar->setObjectName("ltStep3Header");
  bar->setAttribute(Qt::WA_StyledBackground);
  auto* bar_row = new QHBoxLayout(bar);
  bar_row->setContentsMargins(8, 5, 8, 5);
  bar_row->setSpacing(12);
  filter_ = new TFileTypeFilter(bar);
  imgPreview = new TEyeToggle(bar);
  bar_row->addWidget(filter_, 1);
  bar_row->addWidget(imgPreview);
  column->addWidget(bar);

  PreviewSplitter = new QSplitter(Qt::Horizontal, this);
  PreviewSplitter->setObjectName("PreviewSplitter");
  PreviewSplitter->setHandleWidth(8);
  ResultsGrid = new TResultsGrid(PreviewSplitter);
  pane_ = new TPreviewPane(PreviewSplitter);
  PreviewSplitter->addWidget(ResultsGrid);
  PreviewSplitter->addWidget(pane_);
  PreviewSplitter->setStretchFactor(0, 1);
  PreviewSplitter->setStretchFactor(1, 0);
  // Dragging the pane past its smallest width closes it, as the eye does.
  PreviewSplitter->setCollapsible(0, false);
  PreviewSplitter->setCollapsible(1, true);
  connect(PreviewSplitter, &QSplitter::splitterMoved, this, &TStep3Page::OnSplitterMoved);
  column->addWidget(PreviewSplitter, 1);
  ltActionProgress = new QWidget(this);
  ltActionProgress->setObjectName("ltActionProgress");
  auto* progress_column = new QVBoxLayout(ltActionProgress);
  progress_column->setContentsMargins(0, 0, 0, 0);
  ltActionProgress->hide();
  column->addWidget(ltActionProgress, 1);

  connect(ResultsGrid, &TResultsGrid::FocusedRowChanged, this, &TStep3Page::UpdatePreview);
  connect(ResultsGrid, &TResultsGrid::CheckToggled, this, [this] {
    emit ChecksEdited();
    UpdatePreview();
  });
  connect(filter_, &TFileTypeFilter::FilterClicked, this, &TStep3Page::OnFilterClicked);
  connect(imgPreview, &TEyeToggle::clicked, this, [this] {
    const bool enable = !AppSettings().EnablePreview();
    AppSettings().SetEnablePreview(enable);
    SetPreviewVisible(enable);
  });
  SetPreviewVisible(AppSettings().EnablePreview());
}

void TStep3Page::OnSplitterMoved() {
  const QList<int> sizes = PreviewSplitter->sizes();
  if (sizes.size() < 2 || pane_->isHidden()) return;
  if (sizes[1] == 0) {
    AppSettings().SetEnablePreview(false);
    SetPreviewVisible(false);
    return;
  }
  AppSettings().SetWindowState(kPaneWidthKey, std::to_string(sizes[1]));
}

int TStep3Page::PaneWidth() const {
  const int total = PreviewSplitter->width() - PreviewSplitter->handleWidth();
  int width = 0;
  try {
    width = std::stoi(AppSettings().GetWindowState(kPaneWidthKey));
  } catch (const std::exception&) {
    width = 0;  // never stored, or not a number: the default
  }
  if (width <= 0) {
    width = std::clamp(static_cast<int>(total * kPaneDefaultShare), kPaneMinWidth, kPaneMaxDefault);
  }
  return std::max(kPaneMinWidth, std::min(width, static_cast<int>(total * kPaneMaxShare)));
}

void TStep3Page::ApplyPaneWidth() {
  if (pane_->isHidden() || PreviewSplitter->width() <= 0) return;
  const int pane = PaneWidth();
  const int total = PreviewSplitter->width() - PreviewSplitter->handleWidth();
  PreviewSplitter->setSizes({std::max(0, total - pane), pane});
}

void TStep3Page::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  ApplyPaneWidth();
}

TPreviewImage* TStep3Page::PreviewImage() const {
  return pane_->PreviewImage();
}

void TStep3Page::SetActive(bool active) {
  active_ = active;
  if (!active) return;
  // The mode's columns, and the grid refreshed: a window that opened in a mode
  // shows that mode's columns the first time its results are shown. The
  // focused row stays where it was.
  const int row = ResultsGrid->currentIndex().row();
  UpdateGrid();
  if (row >= 0 && row < ResultsGrid->model()->rowCount()) {
    ResultsGrid->setCurrentIndex(ResultsGrid->model()->index(row, colFileName));
  }
  // Modes without file names to sort into categories (mail) have no filter;
  // modes that show nothing of an item have neither the eye nor the pane.
  const TScannerFeatures features = ScanEngine().GetSupportedFeatures();
  filter_->setVisible(features.Contains(TScannerFeature::sfFileMask));
  imgPreview->setVisible(ScannerPreviews());
  // Only a change of state: the window previews the focused row itself when
  // the step is shown.
  const bool shown = AppSettings().EnablePreview() && ScannerPreviews();
  if (pane_->isHidden() == shown) SetPreviewVisible(shown);
}

void TStep3Page::UpdateGrid() {
  ResultsGrid->UpdateGrid();
  filter_->ApplyButtonLooks();
}

void TStep3Page::UpdateChecks() {
  ResultsGrid->UpdateChecks();
}

void TStep3Page::SyncCurrentItem() {
  ScanEngine().SetCurrentItem(ResultsGrid->FocusedItem());
}

void TStep3Page::SetPreviewVisible(bool visible) {
  // A mode without previews (mail) has no pane to show, nor a toggle to close it.
  visible = visible && ScannerPreviews();
  pane_->setVisible(visible);
  imgPreview->SetActive(visible);
  if (visible) {
    ApplyPaneWidth();
    UpdatePreview();
  } else {
    ClearFilePreview();
    pane_->HideAll();
  }
}

void TStep3Page::UpdatePreview() {
  if (!AppSettings().EnablePreview() || !active_ || !ScannerPreviews()) return;
  try {
    TScanEngine& engine = ScanEngine();
    SyncCurrentItem();
    const IFileInfoPtr item = engine.GetCurrentItem();
    if (item) {
      pane_->ShowItem(*item);
      engine.ShowPreview(PreviewImage());
    } else {
      // The picture is cleared also when results remain: it is hidden behind the
      // chart, and a file shown before an action must not come back as it was.
      engine.ClearPreview(PreviewImage());
      pane_->ShowChart(engine.GetResultStats(), engine.GetFiles().empty());
    }
  } catch (const std::exception& e) {
    AppLog().WriteLogException("Failed to update preview", e);
  }
}

void TStep3Page::ClearFilePreview() {
  if (ScannerPreviews()) ScanEngine().ClearPreview(PreviewImage());
}

void TStep3Page::ShowActionProgress(QWidget* block) {
  PreviewSplitter->hide();
  auto* column = static_cast<QVBoxLayout*>(ltActionProgress->layout());
  if (block->parentWidget() != ltActionProgress) {
    column->addStretch(1);
    column->addWidget(block, 0, Qt::AlignHCenter);
    column->addStretch(1);
  }
  block->show();
  ltActionProgress->show();
  ltActionProgress->raise();
}

void TStep3Page::EndActionProgress() {
  ltActionProgress->hide();
  // The stretches go; the block itself has gone back to its own page.
  QLayout* column = ltActionProgress->layout();
  while (QLayoutItem* item = column->takeAt(0)) delete item;
  PreviewSplitter->show();
}

bool TStep3Page::ShowsActionProgress() const {
  return !ltActionProgress->isHidden();
}

void TStep3Page::SetBusy(bool busy) {
  bar_->setEnabled(!busy);
}

void TStep3Page::OnFilterClicked(int tag) {
  if (tag <= 0) return;
  TScanEngine& engine = ScanEngine();
  if (engine.IsScanRunning()) return;
  ClearFilePreview();
  // The engine re-filters and announces the new result set when the category changed.
  engine.SetFilterCategory(static_cast<TFileCategory>(tag));
  filter_->ApplyButtonLooks();
}

}  // namespace nrv::ui
