#pragma once
#include <QPainterPath>
#include <QPointer>
#include <QWidget>

class QLabel;

namespace nrv::ui {

// A small frameless window with a title and a text whose pointer touches a
// given point of a control. The texts come already translated; "&&" in them
// stands for one "&".
class TBalloonHint : public QWidget {
  Q_OBJECT
 public:
  explicit TBalloonHint(QWidget* parent = nullptr);

  // Shows the balloon pointing at `anchor`, a point inside `control`.
  void ShowAt(QWidget* control, QPoint anchor, const QString& title, const QString& text);
  QWidget* Control() const { return control_; }
  QString Title() const;
  QString Text() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // The rounded body with its pointer, in the widget's coordinates.
  QPainterPath Outline() const;

  QLabel* title_;
  QLabel* text_;
  QPointer<QWidget> control_;
  bool pointer_up_ = true;  // the pointer is on the top edge (balloon below the point)
  int pointer_x_ = 24;
};

}  // namespace nrv::ui
