#pragma once
#include <QWidget>

#include "engine/file_info.h"
#include "engine/scan_records.h"

class QLabel;
class QChart;
class QChartView;
class QPieSeries;

namespace nrv::ui {

class TPreviewImage;

// The preview pane beside the grid: the focused item (ltPreview: its name, the
// counts of its group and the preview picture) or, with no item focused, a pie
// chart of the results by file type (ltChart).
class TPreviewPane : public QWidget {
  Q_OBJECT
 public:
  explicit TPreviewPane(QWidget* parent = nullptr);

  TPreviewImage* PreviewImage() const { return PreviewImage_; }
  QPieSeries* Series() const { return series_; }
  QWidget* PreviewLayout() const { return ltPreview; }
  QWidget* ChartLayout() const { return ltChart; }
  QLabel* NothingToPreview() const { return lbNothingToPreview; }
  QWidget* Legend() const { return ltChartLegend; }

  // Shows the item's texts (the picture is drawn by the engine's preview).
  void ShowItem(const IFileInfo& item);
  // Shows the chart of these counts; "Nothing to preview" when `empty`.
  void ShowChart(const TResultStats& stats, bool empty);
  // Both halves hidden (the pane is closed).
  void HideAll();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void RetranslateUi();

  QWidget* ltPreview;
  QLabel* lbPreview;
  QLabel* txtFileInfo;
  QLabel* txtCountFound;
  QLabel* txtFound;
  QLabel* txtCountSelected;
  QLabel* txtSelected;
  TPreviewImage* PreviewImage_;
  QWidget* ltChart;
  QChartView* StatsChart;
  QChart* chart_;
  QPieSeries* series_;
  QLabel* lbNothingToPreview;
  QWidget* ltChartLegend;
  TResultStats stats_;
  bool chart_shown_ = false;
  // The counts beside which the texts take their singular or plural form.
  int found_ = 0;
  int selected_ = 0;
};

}  // namespace nrv::ui
