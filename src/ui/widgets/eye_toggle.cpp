/*
 * Draws a checkable button as an eye picture rendered from SVG and centred, with a drop-shadow
 * glow around it. SetActive keeps active_, the checked state and the glow colour together, then
 * repaints. paintEvent and PictureName both choose the picture from active_. The accessible name
 * and tooltip are set again on each LanguageChange.
 */
#include "ui/widgets/eye_toggle.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QPainter>

#include "ui/ui_text.h"
#include "ui/widgets/svg_pixmap.h"

namespace nrv::ui {

namespace {

constexpr QRgb kActiveGlow = 0xFF00E5FF;
constexpr QRgb kInactiveGlow = 0xFF555555;
constexpr int kPictureSize = 24;

}  // namespace

TEyeToggle::TEyeToggle(QWidget* parent) : QAbstractButton(parent) {
  setObjectName("imgPreview");
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  setFixedSize(sizeHint());
  glow_ = new QGraphicsDropShadowEffect(this);
  // A zero offset turns the shadow into a glow spread evenly around the picture.
  glow_->setOffset(0, 0);
  glow_->setBlurRadius(14);
  setGraphicsEffect(glow_);
  // Told as a check box that is on while the pane shows.
  setCheckable(true);
  SetActive(false);
  RetranslateUi();
}

void TEyeToggle::RetranslateUi() {
  setAccessibleName(Tx("Preview"));
  setToolTip(Tx("Preview"));
}

void TEyeToggle::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) RetranslateUi();
  QAbstractButton::changeEvent(event);
}

void TEyeToggle::SetActive(bool active) {
  active_ = active;
  // Keeps the checked state, which accessibility reports, in step with active_.
  setChecked(active);
  glow_->setColor(GlowColor());
  update();
}

QString TEyeToggle::PictureName() const {
  return active_ ? QStringLiteral("EyeActive") : QStringLiteral("EyeInactive");
}

QColor TEyeToggle::GlowColor() const {
  return QColor::fromRgba(active_ ? kActiveGlow : kInactiveGlow);
}

void TEyeToggle::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QString resource = active_ ? ":/images/eye_active.svg" : ":/images/eye_inactive.svg";
  const QPixmap picture = SvgPixmap(resource, {kPictureSize, kPictureSize}, devicePixelRatioF());
  p.drawPixmap((width() - kPictureSize) / 2, (height() - kPictureSize) / 2, picture);
  // A dotted frame marks keyboard focus, since the picture itself has no focus look.
  if (hasFocus()) {
    p.setPen(QPen(QColor(255, 255, 255, 200), 1, Qt::DotLine));
    p.drawRoundedRect(rect().adjusted(1, 1, -2, -2), 4, 4);
  }
}

}  // namespace nrv::ui
