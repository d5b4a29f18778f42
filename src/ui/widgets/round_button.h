#pragma once
#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <array>

namespace nrv::ui {

// A round button drawn by the program: a circle (or, when wider than high, a
// capsule) filled with a vertical three-colour gradient and outlined by another,
// with an optional SVG picture in its middle. Keyboard focus shows as a white
// ring; a disabled button is drawn faded.
class TRoundButton : public QAbstractButton {
  Q_OBJECT
 public:
  using TColors = std::array<QColor, 3>;

  explicit TRoundButton(QWidget* parent = nullptr);

  void SetColors(const TColors& fill, const TColors& outline);
  const TColors& FillColors() const { return fill_; }
  // An SVG resource drawn in the middle at `size` pixels.
  void SetPicture(const QString& resource, int size);

  QSize sizeHint() const override { return {56, 56}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  TColors fill_;
  TColors outline_;
  QString picture_;
  int picture_size_ = 24;
  bool hovered_ = false;
  bool keyboard_focus_ = false;  // the focus ring shows only when the keyboard moved here
};

// The start button's two looks.
extern const TRoundButton::TColors kGreenFill;
extern const TRoundButton::TColors kGreenOutline;
extern const TRoundButton::TColors kBlueFill;
extern const TRoundButton::TColors kBlueOutline;
// The small round buttons of the bottom band and the header.
extern const TRoundButton::TColors kBandFill;
extern const TRoundButton::TColors kBandOutline;

}  // namespace nrv::ui
