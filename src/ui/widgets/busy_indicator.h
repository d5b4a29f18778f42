#pragma once
#include <QTimer>
#include <QWidget>

namespace nrv::ui {

// A small turning arc that says "still working" while the figures of a scan
// stand still (a long file being read). It turns only while it is visible.
class TBusyIndicator : public QWidget {
  Q_OBJECT
 public:
  explicit TBusyIndicator(QWidget* parent = nullptr);
  QSize sizeHint() const override { return {22, 22}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QTimer timer_;
  int angle_ = 0;
};

}  // namespace nrv::ui
