#pragma once
#include <QWidget>

namespace nrv::ui {

// The dimming overlay: black at 0.65 opacity over the whole of its parent
// window, above every other child. It follows the parent's size and swallows
// the pointer while shown.
class TFadeRect : public QWidget {
  Q_OBJECT
 public:
  explicit TFadeRect(QWidget* parent);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
};

}  // namespace nrv::ui
