#pragma once
#include <QWidget>

namespace nrv::ui {

// The scan's progress ring: a grey track with a coloured sector that starts at
// the lower left and grows clockwise, 305 degrees for a whole scan. The texts
// in its middle are separate labels laid over it by the page.
class TProgressRing : public QWidget {
  Q_OBJECT
 public:
  explicit TProgressRing(QWidget* parent = nullptr);

  // Sets the sector and repaints at once; also tells assistive technology.
  void SetPercent(float percent);
  float Percent() const { return percent_; }
  // The sector's sweep in degrees (clockwise), Percent × 3.05.
  double SweepDegrees() const;
  // How often the ring was painted; lets tests see that a redraw happened.
  int PaintCount() const { return paint_count_; }

  QSize sizeHint() const override { return {220, 220}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return width; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  float percent_ = 0;
  int paint_count_ = 0;
};

}  // namespace nrv::ui
