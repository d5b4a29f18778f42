/*
 * Draws the step-3 header's row of seven category buttons and keeps the row fitting the room it
 * has. TFileTypeFilter builds the buttons from kFilterItems with tags 1 to 7 and forwards each
 * click as FilterClicked(tag). ApplyButtonLooks marks as active the button whose tag equals the
 * engine's filter category. Resizes, language changes and look updates restart a 100 ms
 * single-shot timer whose timeout runs FitFileTypeButtons. That method works out one horizontal
 * scale for all buttons, sets each button's width from it and lines them up, and paintEvent then
 * draws a dark track behind them as far as the rightmost button.
 */
#include "ui/results/file_type_filter.h"

#include <QEvent>
#include <QPainter>

#include "engine/scan_engine.h"
#include "ui/ui_text.h"

namespace nrv::ui {

namespace {

// The caption colour of the active button; kInactiveColor is used for every other button.
constexpr QRgb kActiveColor = 0xFFFFFFFF;
constexpr QRgb kInactiveColor = 0xFF00B5FF;
// Added to the caption's text advance to give NaturalWidth, so the caption keeps some room on each
// side.
constexpr int kButtonPadding = 16;
constexpr int kButtonHeight = 30;
// Room the row leaves beside its buttons before it starts to shrink.
constexpr int kRowAllowance = 90;
// Room left of the first button on the track the buttons stand on.
constexpr int kTrackPadding = 6;

struct TFilterItem {
  const char* name;
  const char* caption;
};
constexpr TFilterItem kFilterItems[] = {{"btnAllFiles", "All Files"},  {"btnArchives", "Archives"},
                                        {"btnDocuments", "Documents"}, {"btnMusic", "Music"},
                                        {"btnPictures", "Pictures"},   {"btnVideo", "Video"},
                                        {"btnOther", "Other"}};

}  // namespace

// Only the caption pointer is kept, and Retranslate re-reads it on each language change, so it
// must outlive the button; here it always points into kFilterItems. Tab focus only means a mouse
// click does not move the focus mark onto the button.
TFilterButton::TFilterButton(const char* caption, int tag, QWidget* parent)
    : QPushButton(parent), caption_(caption), tag_(tag) {
  setProperty("tag", tag);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  setFixedHeight(kButtonHeight);
  Retranslate();
}

QColor TFilterButton::TextColor() const {
  return QColor::fromRgba(active_ ? kActiveColor : kInactiveColor);
}

int TFilterButton::NaturalWidth() const {
  return fontMetrics().horizontalAdvance(text()) + kButtonPadding;
}

void TFilterButton::SetActive(bool active) {
  active_ = active;
  update();
}

// The width is NaturalWidth times the scale, rounded to nearest and never below 1. For example, a
// natural width of 83 at scale 0.5 gives 41.5 + 0.5, which truncates to 42.
void TFilterButton::SetScale(double scale) {
  scale_ = scale;
  setFixedWidth(std::max(1, static_cast<int>(NaturalWidth() * scale_ + 0.5)));
  update();
}

void TFilterButton::Retranslate() {
  // The caption changes width with the language, so the filter has to refit the row after this
  // (see changeEvent).
  setText(Tx(caption_));
  setAccessibleName(text());
}

// The underline is drawn 4 px above the bottom edge and is 2 px high, inset by 4 px on each side;
// the inset is scaled like the caption. The painter is then scaled only horizontally, and the text
// rectangle is widened by 1/scale, so the unscaled caption is squeezed into the narrower button.
void TFilterButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QColor color = TextColor();
  // While an action runs the filter cannot be used, and looks so.
  if (!isEnabled()) color.setAlphaF(0.45);
  // The hover and focus mark is a line under the caption in the caption's colour.
  if (hovered_ || hasFocus() || active_) {
    QColor line = color;
    if (!active_) line.setAlpha(hovered_ || hasFocus() ? 200 : 0);
    p.fillRect(QRectF(4 * scale_, height() - 4, width() - 8 * scale_, 2), line);
  }
  p.scale(scale_, 1.0);
  p.setPen(color);
  p.setFont(font());
  p.drawText(QRectF(0, 0, width() / scale_, height() - 2), Qt::AlignCenter, text());
}

// The hovered_ flag is read by paintEvent for the underline; update() repaints now, not at the
// next unrelated repaint.
void TFilterButton::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QPushButton::enterEvent(event);
}

void TFilterButton::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QPushButton::leaveEvent(event);
}

// The tag runs from 1 to 7 and indexes both kFilterItems and buttons_ as tag - 1, so Button(tag)
// and the emitted tag always agree. The lambda captures the tag by value, so each button reports
// its own tag.
TFileTypeFilter::TFileTypeFilter(QWidget* parent) : QWidget(parent) {
  setObjectName("ltFileTypeFilter");
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFixedHeight(kButtonHeight);
  for (int tag = 1; tag <= 7; ++tag) {
    auto* b = new TFilterButton(kFilterItems[tag - 1].caption, tag, this);
    b->setObjectName(kFilterItems[tag - 1].name);
    connect(b, &QPushButton::clicked, this, [this, tag] { emit FilterClicked(tag); });
    buttons_[static_cast<size_t>(tag - 1)] = b;
  }
  // A burst of resizes or updates restarts the timer each time, so the row is refitted once, 100
  // ms after the last of them. The constructor still fits the row directly, so it has a layout
  // before the first timeout.
  UpdateUI.setSingleShot(true);
  UpdateUI.setInterval(100);
  connect(&UpdateUI, &QTimer::timeout, this, &TFileTypeFilter::FitFileTypeButtons);
  ApplyButtonLooks();
  FitFileTypeButtons();
}

void TFileTypeFilter::ApplyButtonLooks() {
  // Tags are distinct, so at most one button is active; if the engine's category matches no tag,
  // none is.
  const int current = static_cast<int>(ScanEngine().GetFilterCategory());
  for (TFilterButton* b : buttons_) b->SetActive(b->Tag() == current);
  UpdateUI.start();
}

int TFileTypeFilter::NaturalTotal() const {
  int total = 0;
  for (TFilterButton* b : buttons_) total += b->NaturalWidth();
  return total;
}

// A direct call stops any pending timeout, so the same fit does not run again for nothing.
void TFileTypeFilter::FitFileTypeButtons() {
  UpdateUI.stop();
  // The scale is width / (sum of natural widths + kRowAllowance), capped at 1. For example,
  // natural widths summing to 610 give 700; at a width of 560 the scale is 0.8, and at 700 or more
  // it is 1.
  scale_ = std::min(1.0, static_cast<double>(width()) / (NaturalTotal() + kRowAllowance));
  // Buttons sit edge to edge from kTrackPadding, each moved by the width that SetScale just gave
  // it.
  int x = kTrackPadding;
  for (TFilterButton* b : buttons_) {
    b->SetScale(scale_);
    b->move(x, 0);
    x += b->width();
  }
  update();
}

QSize TFileTypeFilter::sizeHint() const {
  // This is exactly the width at which FitFileTypeButtons reaches a scale of 1.
  return {NaturalTotal() + kRowAllowance, kButtonHeight};
}

QSize TFileTypeFilter::minimumSizeHint() const {
  // A layout may squeeze the row to a third of its natural width; the buttons then shrink to about
  // that fraction of their captions.
  return {NaturalTotal() / 3, kButtonHeight};
}

void TFileTypeFilter::paintEvent(QPaintEvent*) {
  // The buttons stand on a darker track: their light blue would be faint on
  // the header's blue otherwise.
  int right = 0;
  // The track reaches from the left edge to the rightmost button plus the same padding as on the
  // left. A radius of half the height gives it round ends.
  for (TFilterButton* b : buttons_) right = std::max(right, b->geometry().right());
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x05, 0x2E, 0x5C));
  p.drawRoundedRect(QRectF(0, 0, right + 1 + kTrackPadding, height()), height() / 2.0,
                    height() / 2.0);
}

void TFileTypeFilter::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Only the timer is restarted, so a window drag refits once it settles, not on every pixel.
  UpdateUI.start();
}

void TFileTypeFilter::changeEvent(QEvent* event) {
  // New captions change NaturalTotal, so updateGeometry lets the layout read the new size hints
  // before the row is refitted.
  if (event->type() == QEvent::LanguageChange) {
    for (TFilterButton* b : buttons_) b->Retranslate();
    updateGeometry();
    UpdateUI.start();
  }
  QWidget::changeEvent(event);
}

}  // namespace nrv::ui
