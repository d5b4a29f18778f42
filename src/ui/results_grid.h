#pragma once
#include <QFont>
#include <QStyledItemDelegate>
#include <QTableView>

#include "engine/file_info.h"
#include "engine/scan_records.h"

class QCheckBox;
class QMenu;
class QAction;

namespace nrv::ui {

class TResultsModel;

// The results grid (ResultsGrid): one row per shown result, in the engine's
// order. Sorting, the filter and the check marks are the engine's and the
// items'; the grid only asks and redraws. Column widths come from the header
// texts and one sample text per column, never from the data, so refreshing costs
// the same for any number of rows.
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
  // The tag columns shown while the grid has the music mode's columns; false
  // (and `shown` untouched) in any other mode.
  bool ShownMusicColumns(TMusicScanColumns& shown) const;
  // The item of the focused row, or none.
  IFileInfoPtr FocusedItem() const;
  // The sort of a header click (also what a click on the header does).
  void SortByColumn(int column);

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

  TResultsModel* model_;
  QCheckBox* FSelectAll;
  QMenu* pmColumns;
  QFont FHeaderFont;
  int mode_columns_ = -1;
  bool updating_ = false;
};

// Draws cells without a focus rectangle: the focused row shows only the row
// selection.
class TResultsDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
};

}  // namespace nrv::ui
