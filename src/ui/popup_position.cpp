#include "ui/popup_position.h"

#include <QMenu>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace nrv::ui {

namespace {

// The space between a button and its menu.
constexpr int kGap = 2;

}  // namespace

QPoint MenuPositionAtButton(const QRect& button, const QSize& menu, const QRect& screen,
                            bool align_right) {
  const int below = screen.bottom() + 1 - (button.bottom() + 1 + kGap);
  const int above = button.top() - kGap - screen.top();
  int y;
  if (menu.height() <= below) {
    y = button.bottom() + 1 + kGap;
  } else if (menu.height() <= above) {
    y = button.top() - kGap - menu.height();
  } else if (below >= above) {
    y = button.bottom() + 1 + kGap;
  } else {
    y = button.top() - kGap - menu.height();
  }
  // A menu taller than the screen starts at its top; Qt lets it scroll.
  y = std::max(screen.top(), std::min(y, screen.bottom() + 1 - menu.height()));
  int x = align_right ? button.right() + 1 - menu.width() : button.left();
  x = std::max(screen.left(), std::min(x, screen.right() + 1 - menu.width()));
  return {x, y};
}

void PopupAtButton(QMenu* menu, QWidget* button, bool align_right) {
  if (!menu || !button) return;
  // Polished first: the style sheet decides the size of the items that show.
  menu->ensurePolished();
  const QSize size = menu->sizeHint();
  const QRect at(button->mapToGlobal(QPoint(0, 0)), button->size());
  QScreen* screen = button->screen();
  const QRect area = screen ? screen->availableGeometry() : QRect(at.topLeft(), size);
  menu->popup(MenuPositionAtButton(at, size, area, align_right));
}

}  // namespace nrv::ui
