#pragma once
#include <QAbstractButton>
#include <QColor>

class QGraphicsDropShadowEffect;

namespace nrv::ui {

// The preview pane's toggle (imgPreview): an open eye with a cyan glow while
// the pane is open, a closed eye with a grey glow while it is closed.
class TEyeToggle : public QAbstractButton {
  Q_OBJECT
 public:
  explicit TEyeToggle(QWidget* parent = nullptr);

  void SetActive(bool active);
  bool IsActive() const { return active_; }
  // "EyeActive" or "EyeInactive".
  QString PictureName() const;
  QColor GlowColor() const;

  QSize sizeHint() const override { return {36, 30}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void RetranslateUi();

  bool active_ = false;
  QGraphicsDropShadowEffect* glow_;
};

}  // namespace nrv::ui
