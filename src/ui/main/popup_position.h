#pragma once
#include <QPoint>
#include <QRect>
#include <QSize>

class QMenu;
class QWidget;

namespace nrv::ui {

// Where a menu opened from a button goes: just below the button when it fits
// on the screen there, otherwise just above it when it fits there. It starts
// at the button's left edge, or ends at its right edge with `align_right`, and
// is moved back inside the screen. A menu taller than the room on either side
// (a long menu on a small screen) stands beside the button instead.
// All rectangles are in global coordinates; `screen` is the available area.
QPoint MenuPositionAtButton(const QRect& button, const QSize& menu, const QRect& screen,
                            bool align_right);

// Opens `menu` at `button` as above, on the button's screen.
void PopupAtButton(QMenu* menu, QWidget* button, bool align_right = false);

}  // namespace nrv::ui
