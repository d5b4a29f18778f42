#include "ui/results/results_grid.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QHeaderView>
#include <QMenu>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <cstdio>
#include <sstream>

#include "engine/scan_engine.h"
#include "services/app_log.h"
#include "services/app_settings.h"
#include "ui/results/results_columns.h"
#include "ui/results/results_model.h"
#include "ui/ui_text.h"

namespace nrv::ui {

namespace {

constexpr int kCheckWidth = 20;
constexpr int kRowHeight = 24;
// The header sections' padding in the style sheet, left and right together,
// and their right border.
constexpr int kHeaderPadding = 12 + 1;
// Rows whose texts size the columns: all of a small result, an even spread
// over a large one.
constexpr int kMeasuredRows = 1000;
// A short column never takes more than this for its contents (a long album
// title is cut rather than pushing the name and the path away).
constexpr int kMaxShortColumn = 220;
// The name's share of the room the short columns leave when the name and the
// path cannot both be shown whole.
constexpr double kNameShare = 0.6;
constexpr const char* kWidthsKey = "ResultColumns";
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

Qt::TextElideMode TResultsDelegate::ElideModeOf(int column) {
  // The end of a path is the folder that tells copies apart; its start is the
  // part they usually share.
  return column == colPath ? Qt::ElideLeft : Qt::ElideMiddle;
}

int TResultsDelegate::TextRoom(const QStyleOptionViewItem& option) const {
  const QWidget* widget = option.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &option, widget);
  // The margin the style keeps on each side of an item's text.
  const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
  return std::max(0, text.width() - 2 * margin);
}

QString TResultsDelegate::ShownText(const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
  QStyleOptionViewItem opt(option);
  initStyleOption(&opt, index);
  return opt.fontMetrics.elidedText(opt.text, ElideModeOf(index.column()), TextRoom(opt));
}

void TResultsDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
  QStyleOptionViewItem opt(option);
  initStyleOption(&opt, index);
  opt.state &= ~QStyle::State_HasFocus;
  opt.textElideMode = ElideModeOf(index.column());
  // Cut here, so that what is painted is what ShownText says.
  opt.text = opt.fontMetrics.elidedText(opt.text, opt.textElideMode, TextRoom(opt));
  const QWidget* widget = option.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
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
  // The delegate cuts each column's texts its own way.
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
  connect(head, &QHeaderView::sectionResized, this,
          [this](int column, int, int width) { OnSectionResized(column, width); });
  connect(head, &QHeaderView::sectionMoved, this, [this] { PlaceSelectAll(); });
  connect(head, &QHeaderView::geometriesChanged, this, [this] { PlaceSelectAll(); });
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { PlaceSelectAll(); });
  connect(FSelectAll, &QCheckBox::clicked, this,
          [](bool ticked) { ScanEngine().AutoSelect(ticked ? 2 : 1, {}); });
  connect(model_, &TResultsModel::CheckToggled, this, [this] { emit CheckToggled(); });

  LoadUserWidths();
  LoadModeColumns(ScanEngine().CurrentScanMode());
  ApplyLook();
}

void TResultsGrid::OnSectionResized(int column, int width) {
  if (column == colCheck) {
    // The check column keeps its width whatever is dragged.
    if (width != kCheckWidth) horizontalHeader()->resizeSection(colCheck, kCheckWidth);
  } else if (!sizing_ && width > 0 && column >= 0 && column < kGridColumnCount) {
    // Dragged by the user (or fitted with a double click on its edge): kept.
    user_widths_[static_cast<size_t>(column)] = width;
    StoreUserWidths();
    AutoSizeColumns(FHeaderFont);
  }
  PlaceSelectAll();
}

void TResultsGrid::LoadUserWidths() {
  // "column:width" pairs separated by commas; anything else is skipped.
  std::istringstream in(AppSettings().GetWindowState(kWidthsKey));
  std::string pair;
  while (std::getline(in, pair, ',')) {
    int column = -1;
    int width = 0;
    if (std::sscanf(pair.c_str(), "%d:%d", &column, &width) != 2) continue;
    if (column <= colCheck || column >= kGridColumnCount || width < 10 || width > 5000) continue;
    user_widths_[static_cast<size_t>(column)] = width;
  }
}

void TResultsGrid::StoreUserWidths() const {
  std::string text;
  for (int c = 0; c < kGridColumnCount; ++c) {
    const int width = user_widths_[static_cast<size_t>(c)];
    if (width <= 0) continue;
    if (!text.empty()) text += ',';
    text += std::to_string(c) + ':' + std::to_string(width);
  }
  AppSettings().SetWindowState(kWidthsKey, text);
}

void TResultsGrid::ResetColumnWidths() {
  user_widths_.fill(0);
  StoreUserWidths();
  AutoSizeColumns(FHeaderFont);
}

void TResultsGrid::UpdateGrid() {
  // A refresh asked for from inside a refresh (a message sent while the grid
  // updates) would find the model half reset.
  if (updating_) return;
  updating_ = true;
  try {
    EnsureModeColumns();
    model_->Reset();
    MeasureContents();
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

void TResultsGrid::MeasureContents() {
  content_widths_.fill(0);
  path_tail_width_ = 0;
  const int rows = model_->rowCount();
  if (rows == 0) return;
  ensurePolished();
  const QFontMetrics metrics(font());
  const int step = std::max(1, rows / kMeasuredRows);
  // The room the link mark of a member that shares its data takes from the
  // name: what a cell with a picture leaves for its text less than one without.
  QStyleOptionViewItem probe;
  initViewItemOption(&probe);
  probe.rect = QRect(0, 0, 1000, verticalHeader()->defaultSectionSize());
  probe.features |= QStyleOptionViewItem::HasDisplay;
  probe.text = QStringLiteral("x");
  const auto* delegate = static_cast<const TResultsDelegate*>(itemDelegate());
  const int plain_room = delegate->TextRoom(probe);
  probe.features |= QStyleOptionViewItem::HasDecoration;
  const int mark_room = std::max(0, plain_room - delegate->TextRoom(probe));
  auto measure = [&](int row) {
    const IFileInfoPtr item = model_->Item(row);
    if (!item) return;
    for (int c = colFileName; c < kGridColumnCount; ++c) {
      if (isColumnHidden(c)) continue;
      int& widest = content_widths_[static_cast<size_t>(c)];
      const QString text = TResultsModel::CellText(*item, c);
      const bool marked = c == colFileName && item->GetDataLink() != TDataLink::dlNone;
      widest = std::max(widest, metrics.horizontalAdvance(text) + (marked ? mark_room : 0));
      // The path's last folder, as the path cut at its start shows it.
      if (c == colPath) {
        path_tail_width_ = std::max(
            path_tail_width_, metrics.horizontalAdvance(QChar(0x2026) + text.section('/', -2)));
      }
    }
  };
  for (int row = 0; row < rows; row += step) measure(row);
  // The last row too: sorted by group or size, it holds the longest number.
  if ((rows - 1) % step != 0) measure(rows - 1);
}

void TResultsGrid::AutoSizeColumns(const QFont& font) {
  // The header's sections are bold in the style sheet.
  QFont bold(font);
  bold.setBold(true);
  const QFontMetrics header_metrics(bold);
  const QFontMetrics cell_metrics(this->font());
  // What a cell needs besides its text: the style's margins and the grid line.
  QStyleOptionViewItem probe;
  initViewItemOption(&probe);
  probe.rect = QRect(0, 0, 1000, verticalHeader()->defaultSectionSize());
  probe.features |= QStyleOptionViewItem::HasDisplay;
  probe.text = QStringLiteral("x");
  probe.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
  const auto* delegate = static_cast<const TResultsDelegate*>(itemDelegate());
  // Two pixels more: text widths are rounded, and a text exactly as wide as
  // its room may still be cut.
  const int cell_padding = 1000 - delegate->TextRoom(probe) + (showGrid() ? 1 : 0) + 2;

  QHeaderView* head = horizontalHeader();
  const bool was_sizing = sizing_;
  sizing_ = true;
  std::array<int, kGridColumnCount> wanted{};
  std::array<int, kGridColumnCount> least{};
  int fixed = 0;
  for (int c = kGridColumnCount - 1; c >= 0; --c) {
    if (c == colCheck) {
      head->resizeSection(c, kCheckWidth);
      if (!isColumnHidden(c)) fixed += kCheckWidth;
      continue;
    }
    const size_t i = static_cast<size_t>(c);
    least[i] = header_metrics.horizontalAdvance(TResultsModel::HeaderText(c)) + kHeaderPadding;
    // Without rows the sample text stands for the contents.
    const int contents =
        content_widths_[i] > 0
            ? content_widths_[i]
            : cell_metrics.horizontalAdvance(QString::fromUtf8(ColumnSampleText(GetAttrByCol(c))));
    wanted[i] = std::max(least[i], contents + cell_padding);
    if (user_widths_[i] > 0) {
      head->resizeSection(c, user_widths_[i]);
    } else if (!IsSharedColumn(c)) {
      head->resizeSection(c, std::min(wanted[i], std::max(least[i], kMaxShortColumn)));
    } else {
      continue;
    }
    if (!isColumnHidden(c)) fixed += head->sectionSize(c);
  }
  // The viewport leaves out a vertical scroll bar already; two pixels keep the
  // last grid line inside.
  const int free = std::max(0, viewport()->width() - fixed - 2);
  const int name = isColumnHidden(colFileName) ? colSubject : colFileName;
  const size_t n = static_cast<size_t>(name);
  const size_t p = static_cast<size_t>(colPath);
  const bool size_name = user_widths_[n] == 0 && !isColumnHidden(name);
  const bool size_path = user_widths_[p] == 0 && !isColumnHidden(colPath);
  if (size_name && size_path) {
    // The name whole when it can be; then it keeps at least its share, and the
    // path takes the rest (and all that is left over when both fit).
    int name_width = wanted[n];
    if (wanted[n] + wanted[p] > free) {
      name_width =
          std::min(wanted[n], std::max(free - wanted[p], static_cast<int>(free * kNameShare)));
      // The path keeps room for its last folder, up to half the room.
      const int tail = std::min(path_tail_width_ + cell_padding, free / 2);
      name_width = std::min(name_width, free - tail);
    }
    name_width = std::max(name_width, least[n]);
    head->resizeSection(name, name_width);
    head->resizeSection(colPath, std::max(least[p], free - name_width));
  } else if (size_name) {
    head->resizeSection(name, std::max(least[n], free));
  } else if (size_path) {
    head->resizeSection(colPath, std::max(least[p], free));
  }
  sizing_ = was_sizing;
}

void TResultsGrid::EnsureModeColumns() {
  TScanEngine& engine = ScanEngine();
  const TMusicScanColumns& columns = engine.ScanSettings().MusicScanSettings.FColumns;
  bool same = engine.CurrentScanMode() == mode_columns_;
  for (const auto flag : kTagColumnFlags) same = same && columns.*flag == loaded_columns_.*flag;
  if (!same) LoadModeColumns(engine.CurrentScanMode());
}

void TResultsGrid::LoadModeColumns(int scan_mode) {
  mode_columns_ = scan_mode;
  const bool mail = scan_mode == kMailMode;
  const bool music = scan_mode == kMusicMode;
  const TMusicScanColumns shown = ScanEngine().ScanSettings().MusicScanSettings.FColumns;
  loaded_columns_ = shown;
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

QString TResultsGrid::ShownText(const QModelIndex& index) const {
  // The option the table gives the delegate when it paints the cell.
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  option.rect = visualRect(index);
  return static_cast<const TResultsDelegate*>(itemDelegate())->ShownText(option, index);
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
