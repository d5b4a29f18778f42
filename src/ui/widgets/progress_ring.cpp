#include "ui/widgets/progress_ring.h"

#include <QConicalGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "ui/ui_text.h"

namespace nrv::ui {

namespace {

// The sector ends at -242 degrees in the clockwise sense of the screen, that is
// 242 degrees counter-clockwise from three o'clock in Qt's sense.
constexpr double kStartAngle = 242.0;
constexpr double kFullSweep = 305.0;

}  // namespace

TProgressRing::TProgressRing(QWidget* parent) : QWidget(parent) {
  setObjectName("ProgressPie");
  setAccessibleName("Scan progress");
  setAccessibleDescription("0%");
  setMinimumSize(160, 160);
}

void TProgressRing::SetPercent(float percent) {
  percent_ = std::clamp(percent, 0.0f, 100.0f);
  setAccessibleName(Tx("Scan progress"));
  setAccessibleDescription(QString::number(static_cast<int>(percent_)) + "%");
  repaint();
}

double TProgressRing::SweepDegrees() const {
  return percent_ * kFullSweep / 100.0;
}

void TProgressRing::paintEvent(QPaintEvent*) {
  ++paint_count_;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const int side = std::min(width(), height());
  const qreal pen = std::max(10.0, side * 0.085);
  const QRectF box((width() - side) / 2.0 + pen / 2, (height() - side) / 2.0 + pen / 2, side - pen,
                   side - pen);

  // A soft white disc behind the ring makes the figures in the middle stand out.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor("#FFFFFF"));
  p.drawEllipse(box.adjusted(pen * 0.9, pen * 0.9, -pen * 0.9, -pen * 0.9));

  QPen track(QColor("#DCE3EC"), pen, Qt::SolidLine, Qt::RoundCap);
  p.setPen(track);
  p.setBrush(Qt::NoBrush);
  p.drawArc(box, static_cast<int>(kStartAngle * 16), static_cast<int>(-kFullSweep * 16));

  const double sweep = SweepDegrees();
  if (sweep > 0) {
    // A conical gradient runs counter-clockwise from its angle: from the end of a
    // whole sweep (green) back to the start of the sector (deep blue).
    QConicalGradient gradient(box.center(), kStartAngle - kFullSweep);
    gradient.setColorAt(0.0, QColor("#24C12B"));
    gradient.setColorAt(0.45, QColor("#1A88FD"));
    gradient.setColorAt(kFullSweep / 360.0, QColor("#146AC5"));
    gradient.setColorAt(1.0, QColor("#146AC5"));
    QPen sector(QBrush(gradient), pen, Qt::SolidLine, Qt::RoundCap);
    p.setPen(sector);
    p.drawArc(box, static_cast<int>(kStartAngle * 16), static_cast<int>(-sweep * 16));
  }
}

}  // namespace nrv::ui
