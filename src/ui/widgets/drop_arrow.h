#pragma once
#include <QVariantAnimation>
#include <QWidget>

namespace nrv::ui {

// An arrow beside a drop prompt, pointing at it. While something that may be
// dropped is dragged over its area, it moves to and fro towards the prompt.
class TDropArrow : public QWidget {
  Q_OBJECT
 public:
  // `points_right`: the arrow stands left of the prompt.
  TDropArrow(bool points_right, QWidget* parent = nullptr);

  void SetAnimating(bool on);
  bool IsAnimating() const { return animation_.state() == QAbstractAnimation::Running; }
  QSize sizeHint() const override { return {44, 40}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool points_right_;
  qreal offset_ = 0;  // 0..1 of the way towards the prompt
  QVariantAnimation animation_;
};

}  // namespace nrv::ui
