#pragma once
#include <QFont>
#include <QStyledItemDelegate>
#include <QTableView>
#include <array>

#include "engine/file_info.h"
#include "engine/scan_records.h"
#include "ui/results/results_columns.h"

class QCheckBox;
class QMenu;
class QAction;

namespace nrv::ui {

class TResultsModel;

// The results grid (ResultsGrid): one row per shown result, in the engine's
// order. Sorting, the filter and the check marks are the engine's and the
// items'; the grid only asks and redraws.
//
// Column widths: short columns (size, group, dates, tags) are as wide as their
// header and their contents; the name and the path share the rest, the name
// first, since a name cut short cannot be read at all while a path cut at its
// start still shows the folder that tells copies apart. Contents are measured
// on at most a thousand rows when the result set changes, so refreshing costs
// about the same for any number of rows, and resizing measures nothing. A
// width the user drags is kept (also between runs) and no longer sized.
class TResultsGrid : public QTableView {
  Q_OBJECT
 public:
  explicit TResultsGrid(QWidget* parent = nullptr);

  TResultsModel* Model() const { return model_; }
  QCheckBox* SelectAllBox() const { return FSelectAll; }
  QMenu* ColumnChooser() const { return pmColumns; }

  // The result set changed: new row count, header marks and column widths.
  void UpdateGrid();
  // Check marks changed elsewhere: only the check column is redrawn.
  void UpdateChecks();
  void UpdateHeaders(const QFont& font);
  void AutoSizeColumns(const QFont& font);
  // The columns the scan mode shows, and the name column before the path.
  void LoadModeColumns(int scan_mode);
  // The columns of the current mode and of its settings, loaded again when
  // either changed since they were loaded last.
  void EnsureModeColumns();
  // The tag columns shown while the grid has the music mode's columns; false
  // (and `shown` untouched) in any other mode.
  bool ShownMusicColumns(TMusicScanColumns& shown) const;
  // The item of the focused row, or none.
  IFileInfoPtr FocusedItem() const;
  // The sort of a header click (also what a click on the header does).
  void SortByColumn(int column);
  // The text a cell shows as painted now: cut to the cell's width the way the
  // column cuts it.
  QString ShownText(const QModelIndex& index) const;
  // Widths the user set, by column; 0 where the grid sizes the column.
  int UserWidth(int column) const { return user_widths_[static_cast<size_t>(column)]; }
  // Forgets the widths the user set: every column is sized again.
  void ResetColumnWidths();

 signals:
  // The focused row moved.
  void FocusedRowChanged();
  // The user ticked or cleared one row.
  void CheckToggled();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void changeEvent(QEvent* event) override;

 private:
  void ApplyLook();
  void PlaceSelectAll();
  void OnHeaderMenu(const QPoint& pos);
  void PreparePmColumns();
  // The widest cell text of each column over a bounded set of rows.
  void MeasureContents();
  void OnSectionResized(int column, int width);
  void LoadUserWidths();
  void StoreUserWidths() const;

  TResultsModel* model_;
  QCheckBox* FSelectAll;
  QMenu* pmColumns;
  QFont FHeaderFont;
  int mode_columns_ = -1;
  TMusicScanColumns loaded_columns_{};
  bool updating_ = false;
  // While set, width changes are the grid's own, not the user's.
  bool sizing_ = false;
  std::array<int, kGridColumnCount> content_widths_{};
  // The widest last folder of the measured paths, with the ellipsis before it.
  int path_tail_width_ = 0;
  std::array<int, kGridColumnCount> user_widths_{};
};

// Draws cells without a focus rectangle (the focused row shows only the row
// selection) and cuts each text the way its column needs: paths lose their
// start, other texts their middle.
class TResultsDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  static Qt::TextElideMode ElideModeOf(int column);
  // The room for text in a cell painted with `option`.
  int TextRoom(const QStyleOptionViewItem& option) const;
  // The cell's text cut to that room.
  QString ShownText(const QStyleOptionViewItem& option, const QModelIndex& index) const;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
};

}  // namespace nrv::ui
