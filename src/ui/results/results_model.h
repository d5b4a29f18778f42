#pragma once
#include <QAbstractTableModel>
#include <QColor>

#include "engine/file_info.h"

namespace nrv::ui {

// The results as a table: row r is the engine's GetFiles()[r]. The model keeps
// no copy of the results and nothing per row, only the row count it announced
// last; every value is asked from the item when a cell is drawn, so a million
// rows cost no more than ten until they are painted.
//
// Main thread only, and only while no scan runs: the scan thread owns the
// result lists then, and the model shows no rows.
class TResultsModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  // Backgrounds of the two group shades and the colours of special rows.
  static constexpr QRgb kNormalBackground = 0xFFFFFFFF;
  static constexpr QRgb kAlternateBackground = 0xFFEEF4FB;
  static constexpr QRgb kResolvedText = 0xFFFF0000;
  static constexpr QRgb kMasterText = 0xFF008000;
  // The size of a member that already holds its data together with another
  // one (it frees nothing): greyed, still 4.5:1 on every row background.
  static constexpr QRgb kLinkedSizeText = 0xFF666666;

  explicit TResultsModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

  // The item of a row, or none for a row outside the results.
  IFileInfoPtr Item(int row) const;
  // The result set changed: the row count is asked again, nothing else is kept.
  void Reset();
  // Check marks changed: only the check column is redrawn.
  void ChecksChanged();
  // The header texts changed (sort mark, language).
  void HeadersChanged();
  // The header hint shows only where the column chooser opens.
  void SetHeaderHint(bool show);

  // The text of a header, as shown: translated, with the sort mark.
  static QString HeaderText(int column);
  static QString CellText(const IFileInfo& item, int column);
  // Why a member that holds its data together with another one frees no space
  // (translated); empty for any other.
  static QString DataLinkText(const IFileInfo& item);

 signals:
  // The user ticked or cleared a row's check box.
  void CheckToggled(int row);

 private:
  int rows_ = 0;
  bool header_hint_ = false;
};

}  // namespace nrv::ui
