#include "ui/results_grid.h"

#include <QCheckBox>
#include <QEvent>
#include <QHeaderView>
#include <QMenu>
#include <QResizeEvent>
#include <QScrollBar>

#include "engine/scan_engine.h"
#include "services/app_log.h"
#include "ui/results_columns.h"
#include "ui/results_model.h"
#include "ui/ui_text.h"

namespace nrv::ui {

namespace {

constexpr int kCheckWidth = 20;
constexpr int kRowHeight = 24;
// The header sections' padding in the style sheet, left and right together.
constexpr int kHeaderPadding = 12;
constexpr int kMusicMode = 3;
constexpr int kMailMode = 4;

struct TChooserItem {
  const char* name;
  int column;
};
constexpr TChooserItem kChooserItems[] = {{"miAlbum", colAlbum},     {"miArtist", colArtist},
                                          {"miBitrate", colBitrate}, {"miDuration", colDuration},
                                          {"miGenre", colGenre},     {"miTitle", colTitle},
                                          {"miTrack", colTrack},     {"miYear", colYear}};

// The flag of the music options that shows each tag column, colAlbum to colYear.
constexpr bool TMusicScanColumns::*kTagColumnFlags[] = {
    &TMusicScanColumns::Album,    &TMusicScanColumns::Artist, &TMusicScanColumns::BitRate,
    &TMusicScanColumns::Duration, &TMusicScanColumns::Genre,  &TMusicScanColumns::Title,
    &TMusicScanColumns::Track,    &TMusicScanColumns::Year};

}  // namespace

void TResultsDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
  QStyleOptionViewItem opt(option);
  opt.state &= ~QStyle::State_HasFocus;
  QStyledItemDelegate::paint(painter, opt, index);
}

TResultsGrid::TResultsGrid(QWidget* parent) : QTableView(parent) {
  setObjectName("ResultsGrid");
  model_ = new TResultsModel(this);
  setModel(model_);
  setItemDelegate(new TResultsDelegate(this));
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setAlternatingRowColors(false);  // shaded by group in the model
  setShowGrid(true);
  setWordWrap(false);
  // Paths and names keep their beginning and their end.
  setTextElideMode(Qt::ElideMiddle);
  setCornerButtonEnabled(false);
  setSortingEnabled(false);  // the engine sorts

  QHeaderView* rows = verticalHeader();
  rows->hide();
  rows->setSectionResizeMode(QHeaderView::Fixed);
  rows->setDefaultSectionSize(kRowHeight);
  rows->setMinimumSectionSize(kRowHeight);

  QHeaderView* head = horizontalHeader();
  head->setSectionsMovable(true);
  head->setSectionsClickable(true);
  head->setHighlightSections(false);
  head->setStretchLastSection(false);
  head->setSectionResizeMode(QHeaderView::Interactive);
  head->setMinimumSectionSize(kCheckWidth);
  head->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  head->setContextMenuPolicy(Qt::CustomContextMenu);
  for (int c = 0; c < kGridColumnCount; ++c) head->resizeSection(c, DesignWidth(c));

  FSelectAll = new QCheckBox(head->viewport());
  FSelectAll->setObjectName("FSelectAll");
  FSelectAll->setFocusPolicy(Qt::NoFocus);
  FSelectAll->setAccessibleName(Tx("Select all duplicates"));

  pmColumns = new QMenu(this);
  pmColumns->setObjectName("pmColumns");
  for (const TChooserItem& item : kChooserItems) {
    QAction* action = pmColumns->addAction(ColumnHeaderName(GetAttrByCol(item.column)));
    action->setObjectName(item.name);
    action->setCheckable(true);
    connect(action, &QAction::triggered, this, [this, column = item.column](bool ticked) {
      setColumnHidden(column, !ticked);
      ApplyLook();
      UpdateGrid();
    });
  }
  connect(pmColumns, &QMenu::aboutToShow, this, &TResultsGrid::PreparePmColumns);

  connect(head, &QHeaderView::sectionClicked, this, &TResultsGrid::SortByColumn);
  connect(head, &QHeaderView::customContextMenuRequested, this, &TResultsGrid::OnHeaderMenu);
  connect(head, &QHeaderView::sectionResized, this, [this](int column, int, int width) {
    // The check column keeps its width whatever is dragged.
    if (column == colCheck && width != kCheckWidth) {
      horizontalHeader()->resizeSection(colCheck, kCheckWidth);
    }
    PlaceSelectAll();
  });
  connect(head, &QHeaderView::sectionMoved, this, [this] { PlaceSelectAll(); });
  connect(head, &QHeaderView::geometriesChanged, this, [this] { PlaceSelectAll(); });
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { PlaceSelectAll(); });
  connect(FSelectAll, &QCheckBox::clicked, this,
          [](bool ticked) { ScanEngine().AutoSelect(ticked ? 2 : 1, {}); });
  connect(model_, &TResultsModel::CheckToggled, this, [this] { emit CheckToggled(); });

  LoadModeColumns(ScanEngine().CurrentScanMode());
  ApplyLook();
}

void TResultsGrid::UpdateGrid() {
  // A refresh asked for from inside a refresh (a message sent while the grid
  // updates) would find the model half reset.
  if (updating_) return;
  updating_ = true;
  try {
    const int mode = ScanEngine().CurrentScanMode();
    if (mode != mode_columns_) LoadModeColumns(mode);
    model_->Reset();
    ApplyLook();
  } catch (const std::exception& e) {
    AppLog().WriteLogException("Failed to update grid", e);
  }
  updating_ = false;
}

void TResultsGrid::UpdateChecks() {
  model_->ChecksChanged();
}

void TResultsGrid::ApplyLook() {
  const bool chooser = ScanEngine().CurrentScanMode() == kMusicMode;
  model_->SetHeaderHint(chooser);
  // The box starts clear with every new result set; ticking it is a command,
  // not a state the results keep.
  FSelectAll->setChecked(false);
  PlaceSelectAll();
  horizontalHeader()->ensurePolished();
  UpdateHeaders(horizontalHeader()->font());
}

void TResultsGrid::UpdateHeaders(const QFont& font) {
  try {
    FHeaderFont = font;
    model_->HeadersChanged();
    AutoSizeColumns(font);
  } catch (const std::exception& e) {
    AppLog().WriteLogException("Failed to update headers", e);
  }
}

void TResultsGrid::AutoSizeColumns(const QFont& font) {
  const QFontMetrics metrics(font);
  QHeaderView* head = horizontalHeader();
  for (int c = kGridColumnCount - 1; c >= 0; --c) {
    if (c == colCheck) {
      head->resizeSection(c, kCheckWidth);
      continue;
    }
    const int header = metrics.horizontalAdvance(TResultsModel::HeaderText(c));
    const int sample =
        metrics.horizontalAdvance(QString::fromUtf8(ColumnSampleText(GetAttrByCol(c))));
    head->resizeSection(c, std::max(header, sample) + 10 + kHeaderPadding);
  }
  int fixed = 0;
  for (int c = 0; c < kGridColumnCount; ++c) {
    if (isColumnHidden(c) || c == colFileName || c == colPath || c == colSubject) continue;
    fixed += head->sectionSize(c);
  }
  // The viewport leaves out a vertical scroll bar already; two pixels keep the
  // last grid line inside.
  const double free = viewport()->width() - fixed - 2;
  const int name = isColumnHidden(colFileName) ? colSubject : colFileName;
  head->resizeSection(name, std::max(head->sectionSize(name), static_cast<int>(free * 0.3)));
  // The path takes the rest (70 % when the name needed no more than its 30 %),
  // so that a narrow grid needs no sideways scrolling for the name's sake.
  head->resizeSection(colPath, std::max(head->sectionSize(colPath),
                                        static_cast<int>(free) - head->sectionSize(name)));
}

void TResultsGrid::LoadModeColumns(int scan_mode) {
  mode_columns_ = scan_mode;
  const bool mail = scan_mode == kMailMode;
  const bool music = scan_mode == kMusicMode;
  const TMusicScanColumns shown = ScanEngine().ScanSettings().MusicScanSettings.FColumns;
  setColumnHidden(colFileName, mail);
  setColumnHidden(colModified, mail);
  for (int c = colAlbum; c <= colYear; ++c)
    setColumnHidden(c, !(music && shown.*kTagColumnFlags[c - colAlbum]));
  for (int c = colSubject; c <= colReceived; ++c) setColumnHidden(c, !mail);
  // The name a mode identifies its items by stands just before the path.
  QHeaderView* head = horizontalHeader();
  const int lead = mail ? colSubject : colFileName;
  const int from = head->visualIndex(lead);
  const int path = head->visualIndex(colPath);
  head->moveSection(from, from < path ? path - 1 : path);
}

bool TResultsGrid::ShownMusicColumns(TMusicScanColumns& shown) const {
  if (mode_columns_ != kMusicMode) return false;
  for (int c = colAlbum; c <= colYear; ++c)
    shown.*kTagColumnFlags[c - colAlbum] = !isColumnHidden(c);
  return true;
}

IFileInfoPtr TResultsGrid::FocusedItem() const {
  const QModelIndex current = currentIndex();
  return current.isValid() ? model_->Item(current.row()) : nullptr;
}

void TResultsGrid::SortByColumn(int column) {
  TScanEngine& engine = ScanEngine();
  if (engine.IsScanRunning()) return;
  const TSupportedAttribute attr = GetAttrByCol(column);
  TSortOrder order = engine.GetSortOrder();
  if (attr == engine.GetSortAttribute()) {
    order = order == TSortOrder::soAsc ? TSortOrder::soDesc : TSortOrder::soAsc;
  }
  // The engine announces the new order; the grid follows through that message.
  engine.SortResults(attr, order);
}

void TResultsGrid::PlaceSelectAll() {
  QHeaderView* head = horizontalHeader();
  const int side = std::min(head->height(), FSelectAll->sizeHint().height());
  const int x = head->sectionViewportPosition(colCheck);
  const int w = head->sectionSize(colCheck);
  FSelectAll->setFixedSize(side, side);
  FSelectAll->move(x + (w - side) / 2, (head->height() - side) / 2);
  FSelectAll->setVisible(!isColumnHidden(colCheck) && x + w > 0);
}

void TResultsGrid::OnHeaderMenu(const QPoint& pos) {
  // The column chooser is the music mode's; elsewhere a right click opens nothing.
  if (ScanEngine().CurrentScanMode() != kMusicMode) return;
  pmColumns->popup(horizontalHeader()->mapToGlobal(pos));
}

void TResultsGrid::PreparePmColumns() {
  TranslateMenuItems(pmColumns);
  const auto actions = pmColumns->actions();
  for (size_t i = 0; i < std::size(kChooserItems); ++i) {
    actions[static_cast<qsizetype>(i)]->setChecked(!isColumnHidden(kChooserItems[i].column));
  }
}

void TResultsGrid::resizeEvent(QResizeEvent* event) {
  QTableView::resizeEvent(event);
  UpdateHeaders(FHeaderFont);
  PlaceSelectAll();
}

bool TResultsGrid::viewportEvent(QEvent* event) {
  // The viewport narrows when the vertical scroll bar appears, without the grid
  // itself changing size: the name and path columns follow it.
  if (event->type() == QEvent::Resize) AutoSizeColumns(FHeaderFont);
  return QTableView::viewportEvent(event);
}

void TResultsGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  if (current.row() != previous.row()) emit FocusedRowChanged();
}

void TResultsGrid::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) {
    UpdateHeaders(FHeaderFont);
    FSelectAll->setAccessibleName(Tx("Select all duplicates"));
  }
  QTableView::changeEvent(event);
}

}  // namespace nrv::ui
