/*
 * Builds a pane of two stacked halves in one column and shows one half at a time. ShowItem fills
 * the preview half with the focused item's name and its group's counts, and hides the chart.
 * ShowChart rebuilds the pie series and a legend of labels under it from the per-category counts,
 * and hides the preview. HideAll hides both. RetranslateUi rewrites the fixed captions, choosing
 * singular or plural from found_ and selected_, and rebuilds the chart from stats_ when it is
 * showing. Both Show methods therefore store what a later rebuild in another language needs.
 */
#include "ui/results/preview_pane.h"

#include <QChart>
#include <QChartView>
#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLocale>
#include <QPieSeries>
#include <QPieSlice>
#include <QVBoxLayout>

#include "engine/group.h"
#include "ui/preview/preview_image.h"
#include "ui/ui_text.h"

namespace nrv::ui {

namespace {

// The name is the untranslated category caption; Tx is applied where a slice or legend line is
// made.
struct TCategoryLook {
  const char* name;
  QRgb color;
};
// Indexed by TFileCategory 1..7; "All" is never a slice.
constexpr TCategoryLook kCategories[] = {{"", 0},
                                         {"All", 0},
                                         {"Archives", 0xFFFF6EE3},
                                         {"Documents", 0xFFFF6B6B},
                                         {"Music", 0xFF2AFDA9},
                                         {"Pictures", 0xFFF9ED73},
                                         {"Video", 0xFF56AFFA},
                                         {"Other", 0xFF6F69FE}};

QLabel* MakeLabel(const char* name, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  return label;
}

}  // namespace

// Both halves get a stretch of 1 in the column, but only one is visible at a time, so the visible
// half takes the whole height. The pane starts with the chart half showing and the preview and
// "Nothing to preview" hidden; RetranslateUi fills in the captions.
TPreviewPane::TPreviewPane(QWidget* parent) : QWidget(parent) {
  setObjectName("ltPreviewPane");
  setAttribute(Qt::WA_StyledBackground);
  setMinimumWidth(200);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  ltPreview = new QWidget(this);
  ltPreview->setObjectName("ltPreview");
  auto* preview = new QVBoxLayout(ltPreview);
  preview->setContentsMargins(12, 10, 12, 12);
  preview->setSpacing(4);
  lbPreview = MakeLabel("lbPreview", ltPreview);
  txtFileInfo = MakeLabel("txtFileInfo", ltPreview);
  txtFileInfo->setTextFormat(Qt::PlainText);
  txtFileInfo->setMinimumWidth(1);  // long names are cut, not the pane widened
  txtCountFound = MakeLabel("txtCountFound", ltPreview);
  txtFound = MakeLabel("txtFound", ltPreview);
  txtCountSelected = MakeLabel("txtCountSelected", ltPreview);
  txtSelected = MakeLabel("txtSelected", ltPreview);
  // Each count stands right-aligned beside its caption. Column 1 takes the spare width, so the
  // counts stay next to their words.
  auto* counts = new QGridLayout;
  counts->setHorizontalSpacing(6);
  counts->setVerticalSpacing(2);
  counts->addWidget(txtCountFound, 0, 0, Qt::AlignRight);
  counts->addWidget(txtFound, 0, 1);
  counts->addWidget(txtCountSelected, 1, 0, Qt::AlignRight);
  counts->addWidget(txtSelected, 1, 1);
  counts->setColumnStretch(1, 1);
  PreviewImage_ = new TPreviewImage(ltPreview);
  preview->addWidget(lbPreview);
  preview->addWidget(txtFileInfo);
  preview->addLayout(counts);
  preview->addSpacing(6);
  // A stretch of 1 gives the preview picture whatever height the texts above leave.
  preview->addWidget(PreviewImage_, 1);
  column->addWidget(ltPreview, 1);

  ltChart = new QWidget(this);
  ltChart->setObjectName("ltChart");
  auto* chart_cell = new QGridLayout(ltChart);
  chart_cell->setContentsMargins(6, 6, 6, 6);
  // The chart is created without a parent because the QChartView it is passed to takes ownership
  // of it.
  chart_ = new QChart;
  chart_->setBackgroundVisible(false);
  chart_->setAnimationOptions(QChart::NoAnimation);
  chart_->setMargins(QMargins(4, 4, 4, 4));
  // The chart's own legend cuts names short in a narrow pane; the legend below
  // the pie is ours and wraps instead.
  chart_->legend()->hide();
  // The chart takes over the series; a pie size of 0.8 leaves a margin of the plot area around the
  // pie.
  series_ = new QPieSeries;
  series_->setPieSize(0.8);
  chart_->addSeries(series_);
  StatsChart = new QChartView(chart_, ltChart);
  StatsChart->setObjectName("StatsChart");
  StatsChart->setRenderHint(QPainter::Antialiasing);
  StatsChart->setFrameShape(QFrame::NoFrame);
  // A transparent view lets ltChart's own background show behind the pie.
  StatsChart->setStyleSheet("background: transparent");
  lbNothingToPreview = MakeLabel("lbNothingToPreview", ltChart);
  lbNothingToPreview->setAlignment(Qt::AlignCenter);
  lbNothingToPreview->setWordWrap(true);
  ltChartLegend = new QWidget(ltChart);
  ltChartLegend->setObjectName("ltChartLegend");
  auto* legend = new QGridLayout(ltChartLegend);
  legend->setContentsMargins(12, 0, 12, 8);
  legend->setHorizontalSpacing(8);
  legend->setVerticalSpacing(4);
  // The chart view and the "Nothing to preview" label share cell (0, 0), so the label lies over
  // the pie. The legend takes row 1, and row 0 takes all the spare height.
  chart_cell->addWidget(StatsChart, 0, 0);
  chart_cell->addWidget(lbNothingToPreview, 0, 0, Qt::AlignCenter);
  chart_cell->addWidget(ltChartLegend, 1, 0, Qt::AlignHCenter);
  chart_cell->setRowStretch(0, 1);
  column->addWidget(ltChart, 1);
  ltPreview->hide();
  lbNothingToPreview->hide();
  RetranslateUi();
}

void TPreviewPane::ShowItem(const IFileInfo& item) {
  ltChart->hide();
  ltPreview->show();
  // The engine's name is a byte string; decodeName reads it with Qt's local file-name encoding.
  const QString name = QFile::decodeName(QByteArray::fromStdString(item.GetName()));
  txtFileInfo->setToolTip(name);
  // The width left for the name is the preview's width less its 12 px side margins, but never
  // under 60 px, and long names are cut in the middle. The full name stays in the tooltip.
  txtFileInfo->setText(txtFileInfo->fontMetrics().elidedText(
      name, Qt::ElideMiddle, std::max(60, ltPreview->width() - 24)));
  const TGroup* group = item.GetGroup();
  // An item without a group shows 0 for both counts.
  found_ = group ? group->VisibleCount() : 0;
  selected_ = group ? group->CheckedCount() : 0;
  txtCountFound->setText(QString::number(found_));
  txtCountSelected->setText(QString::number(selected_));
  // This picks singular or plural for the new counts. The chart was just hidden, so its rebuild in
  // RetranslateUi is skipped.
  RetranslateUi();
}

void TPreviewPane::ShowChart(const TResultStats& stats, bool empty) {
  ltPreview->hide();
  ltChart->show();
  stats_ = stats;
  chart_shown_ = true;
  // The label shares a cell with the chart view; raise keeps it above the view.
  lbNothingToPreview->setVisible(empty);
  if (empty) lbNothingToPreview->raise();
  series_->clear();
  // Counts is indexed by category like kCategories, so c picks both the count and the look.
  // Categories with a count of zero or less get no slice.
  for (int c = 1; c <= 7; ++c) {
    const int count = stats.Counts[static_cast<size_t>(c)];
    if (count <= 0) continue;
    QPieSlice* slice = series_->append(Tx(kCategories[c].name), count);
    slice->setColor(QColor::fromRgba(kCategories[c].color));
    slice->setBorderColor(Qt::white);
    // The category is stored on the slice so the legend loop below can recover its name and colour
    // after the empty categories were skipped.
    slice->setProperty("category", c);
  }
  // A whole pie of one slice has no edge to mark: its border would be a white
  // line from the centre.
  if (series_->count() == 1) series_->slices()[0]->setBorderColor(series_->slices()[0]->color());
  // The legend names each slice with its share, one slice a line.
  auto* legend = static_cast<QGridLayout*>(ltChartLegend->layout());
  // takeAt(0) empties the grid one item at a time. Both the label widget and its layout item are
  // deleted, so each call rebuilds the legend from row 0 without leftovers.
  while (QLayoutItem* item = legend->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  // percentage() is the slice's fraction of the whole series. For example, counts of 3 and 1 give
  // 75.0 % and 25.0 %, shown with the default locale's decimal sign.
  const QLocale locale;
  int n = 0;
  for (QPieSlice* slice : series_->slices()) {
    const int c = slice->property("category").toInt();
    slice->setLabel(Tx(kCategories[c].name) + "  " +
                    locale.toString(slice->percentage() * 100.0, 'f', 1) + " %");
    auto* mark = new QLabel(ltChartLegend);
    mark->setFixedSize(10, 10);
    mark->setStyleSheet(QString("background: %1; border-radius: 2px;")
                            .arg(QColor::fromRgba(kCategories[c].color).name()));
    // The legend text is the slice label just set, so the legend and the pie agree.
    auto* text = new QLabel(slice->label(), ltChartLegend);
    text->setObjectName("txtLegend");
    legend->addWidget(mark, n, 0, Qt::AlignVCenter);
    legend->addWidget(text, n, 1, Qt::AlignVCenter);
    ++n;
  }
  // With every count zero there are no slices, and the legend is hidden as well.
  ltChartLegend->setVisible(n > 0);
}

// chart_shown_ is left as it is; RetranslateUi only rebuilds the chart while ltChart is visible,
// so a closed pane is not redrawn.
void TPreviewPane::HideAll() {
  ltPreview->hide();
  ltChart->hide();
}

void TPreviewPane::RetranslateUi() {
  lbPreview->setText(Tx("Preview"));
  txtFound->setText(Tx(found_ == 1 ? "duplicate found " : "duplicates found "));
  txtSelected->setText(Tx(selected_ == 1 ? "duplicate selected " : "duplicates selected "));
  lbNothingToPreview->setText(Tx("Nothing to preview"));
  // The rebuild reuses the stored stats and the label's current visibility as `empty`, so only the
  // words change.
  if (chart_shown_ && ltChart->isVisible()) ShowChart(stats_, lbNothingToPreview->isVisible());
}

void TPreviewPane::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) RetranslateUi();
  QWidget::changeEvent(event);
}

}  // namespace nrv::ui
