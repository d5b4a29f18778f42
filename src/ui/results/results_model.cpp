/*
 * TResultsModel presents the engine's result list as a table without copying it: every cell is
 * built from the item at GetFiles()[row] when the view asks for it. Reset reads the row count
 * once, and it is zero while a scan runs; Item checks both that count and the list's current size
 * before indexing. data turns each role into text, an icon, a colour, a font or a check state,
 * using helpers that format times and attribute variants. setData inverts the item's own mark and
 * signals the row. Header texts follow the engine's sort attribute and order, so HeadersChanged
 * must follow a sort to redraw the arrow.
 */
#include "ui/results/results_model.h"

#include <QDateTime>
#include <QFont>
#include <QIcon>
#include <QLocale>
#include <variant>

#include "engine/scan_engine.h"
#include "services/code_utils.h"
#include "ui/file_urls.h"
#include "ui/progress_texts.h"
#include "ui/results/results_columns.h"
#include "ui/ui_text.h"

namespace nrv::ui {

namespace {

// A time of zero nanoseconds shows as an empty cell. Any other value is cut to milliseconds, so
// 1'700'000'000'123'456'789 ns becomes 1'700'000'000'123 ms, and is shown in the locale's short
// format.
QString DateTimeText(const TDateTime& t) {
  if (t.ns == 0) return {};
  const QDateTime dt = QDateTime::fromMSecsSinceEpoch(t.ns / 1'000'000);
  return QLocale().toString(dt, QLocale::ShortFormat);
}

// Each alternative has its own text: an empty value gives an empty string, strings are converted,
// times go through DateTimeText and bools become translated words. Every remaining alternative is
// handed to QString::number.
QString ValueText(const TAttributeValue& value) {
  return std::visit(
      [](const auto& v) -> QString {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, std::monostate>) {
          return {};
        } else if constexpr (std::is_same_v<V, std::string>) {
          return QString::fromStdString(v);
        } else if constexpr (std::is_same_v<V, TDateTime>) {
          return DateTimeText(v);
        } else if constexpr (std::is_same_v<V, bool>) {
          return v ? Tx("True") : Tx("False");
        } else {
          return QString::number(v);
        }
      },
      value);
}

// The mark of a member that already holds its data together with another one,
// made once: the grid asks for it on every paint of such a row.
const QIcon& DataLinkIcon() {
  static const QIcon icon(QStringLiteral(":/images/data_link.svg"));
  return icon;
}

// An item counts as master only when the attribute holds a bool set to true; an empty or
// differently typed value means not master.
bool IsMaster(const IFileInfo& item) {
  const TAttributeValue v = item.GetAttributeValue(TSupportedAttribute::atMaster);
  return std::holds_alternative<bool>(v) && std::get<bool>(v);
}

}  // namespace

TResultsModel::TResultsModel(QObject* parent) : QAbstractTableModel(parent) {}

int TResultsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : rows_;
}

int TResultsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kGridColumnCount;
}

// The count announced by the last Reset is checked first, then the list's real size. A list that
// shrank before the next Reset therefore gives null rather than a read past its end.
IFileInfoPtr TResultsModel::Item(int row) const {
  if (row < 0 || row >= rows_) return nullptr;
  const auto& files = ScanEngine().GetFiles();
  return static_cast<size_t>(row) < files.size() ? files[static_cast<size_t>(row)] : nullptr;
}

// The check column has no text, only its box. Each column without a case of its own is shown
// through its attribute, found by GetAttrByCol.
QString TResultsModel::CellText(const IFileInfo& item, int column) {
  switch (column) {
    case colCheck:
      return {};
    case colFileName:
      return PathText(item.GetName());
    case colPath:
      return PathText(item.GetDisplayPath());
    case colSize:
      return FormatBytes(item.GetSize());
    case colGroup:
      return QString::number(item.GetGroupNo());
    case colModified:
      return DateTimeText(item.GetModified());
    default:
      return ValueText(item.GetAttributeValue(GetAttrByCol(column)));
  }
}

QString TResultsModel::DataLinkText(const IFileInfo& item) {
  switch (item.GetDataLink()) {
    case TDataLink::dlHardLink:
      return Tx(
          "Another name of the same file as a copy above: removing or linking it frees no "
          "space");
    case TDataLink::dlSharedData:
      return Tx("Shares all its data with a copy above: removing or linking it frees no space");
    case TDataLink::dlNone:
      break;
  }
  return {};
}

QVariant TResultsModel::data(const QModelIndex& index, int role) const {
  // A row without an item answers every role with an empty value.
  const IFileInfoPtr item = Item(index.row());
  if (!item) return {};
  const int column = index.column();
  // Only the name and the size cells speak of a data link.
  const bool link_cell =
      (column == colFileName || column == colSize) && item->GetDataLink() != TDataLink::dlNone;
  switch (role) {
    case Qt::DisplayRole:
      return column == colCheck ? QVariant() : QVariant(CellText(*item, column));
    case Qt::DecorationRole:
      if (link_cell && column == colFileName) return DataLinkIcon();
      return {};
    case Qt::AccessibleTextRole:
      // A screen reader hears what the mark and the grey size show.
      if (link_cell) return CellText(*item, column) + " (" + DataLinkText(*item) + ")";
      return {};
    case Qt::AccessibleDescriptionRole:
      if (link_cell) return DataLinkText(*item);
      return {};
    case Qt::ToolTipRole: {
      if (column == colCheck) return {};
      QString tip;
      // A name or a path cut to its column is shown whole, the two together.
      if (IsSharedColumn(column)) {
        // Mails go by their subject.
        const int name = ScanEngine().CurrentScanMode() == 4 ? colSubject : colFileName;
        tip = CellText(*item, name) + "\n" + CellText(*item, colPath);
      } else {
        tip = CellText(*item, column);
      }
      if (link_cell) tip += "\n" + DataLinkText(*item);
      return tip;
    }
    case Qt::CheckStateRole:
      if (column != colCheck) return {};
      return item->IsChecked() ? Qt::Checked : Qt::Unchecked;
    case Qt::BackgroundRole:
      // Shaded by group, not by row: all rows of a group share a shade and
      // neighbouring groups differ, however many rows each has.
      return QColor::fromRgba(item->GetGroupNo() % 2 == 0 ? kAlternateBackground
                                                          : kNormalBackground);
    case Qt::ForegroundRole:
      // The first match wins: a resolved item keeps kResolvedText even when it is a master or a
      // linked size cell.
      if (item->IsResolved()) return QColor::fromRgba(kResolvedText);
      if (link_cell && column == colSize) return QColor::fromRgba(kLinkedSizeText);
      if (IsMaster(*item)) return QColor::fromRgba(kMasterText);
      return {};
    case Qt::FontRole:
      if (item->IsResolved()) {
        QFont font;
        font.setStrikeOut(true);
        return font;
      }
      return {};
    default:
      return {};
  }
}

Qt::ItemFlags TResultsModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  // Cells outside the check column can be selected but never ticked.
  if (index.column() != colCheck) return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  const IFileInfoPtr item = Item(index.row());
  // Resolved items are gone and master items are the reference: neither can be ticked.
  if (!item || item->IsResolved() || IsMaster(*item)) return Qt::ItemIsSelectable;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}

// The passed value is not read: each accepted call inverts the item's current mark.
bool TResultsModel::setData(const QModelIndex& index, const QVariant&, int role) {
  if (role != Qt::CheckStateRole || index.column() != colCheck) return false;
  const IFileInfoPtr item = Item(index.row());
  // flags is asked again, so resolved and master items refuse the change even from callers that
  // skip the view's own flag check.
  if (!item || item->IsResolved() || !(flags(index) & Qt::ItemIsUserCheckable)) return false;
  // The item holds the mark; the engine is not told.
  item->SetChecked(!item->IsChecked());
  // dataChanged redraws only this cell. CheckToggled reaches the grid, which re-emits it as its
  // own signal.
  emit dataChanged(index, index, {Qt::CheckStateRole});
  emit CheckToggled(index.row());
  return true;
}

QString TResultsModel::HeaderText(int column) {
  // The check column's header stays empty; the grid places its select-all box over that section.
  if (column == colCheck) return {};
  const TSupportedAttribute attr = GetAttrByCol(column);
  QString text = Tx(ColumnHeaderName(attr));
  TScanEngine& engine = ScanEngine();
  // The arrow marks the column whose attribute the engine sorts by: ▼ for descending, ▲ for any
  // other order.
  if (attr == engine.GetSortAttribute()) {
    text.prepend(engine.GetSortOrder() == TSortOrder::soDesc ? QStringLiteral("▼ ")
                                                             : QStringLiteral("▲ "));
  }
  return text;
}

QVariant TResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return {};
  if (role == Qt::DisplayRole) return HeaderText(section);
  if (role == Qt::ToolTipRole && header_hint_) {
    return Tx("Right-click to select columns to display");
  }
  return {};
}

void TResultsModel::Reset() {
  beginResetModel();
  TScanEngine& engine = ScanEngine();
  // While a scan runs the model shows no rows, so the view never reads lists the scan thread is
  // filling.
  rows_ = engine.IsScanRunning() ? 0 : static_cast<int>(engine.GetFiles().size());
  endResetModel();
}

void TResultsModel::ChecksChanged() {
  // An empty table is skipped, since index(rows_ - 1, …) would be invalid at zero rows.
  if (rows_ > 0)
    emit dataChanged(index(0, colCheck), index(rows_ - 1, colCheck), {Qt::CheckStateRole});
}

void TResultsModel::HeadersChanged() {
  // Every section is announced, because the sort mark may have moved to any column.
  emit headerDataChanged(Qt::Horizontal, 0, kGridColumnCount - 1);
}

void TResultsModel::SetHeaderHint(bool show) {
  // headerData offers the chooser tooltip only while this flag is set.
  header_hint_ = show;
}

}  // namespace nrv::ui
