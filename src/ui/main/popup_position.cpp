#include "ui/main/popup_position.h"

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
  auto inside = [&](int x, int y) {
    return QPoint(std::max(screen.left(), std::min(x, screen.right() + 1 - menu.width())),
                  std::max(screen.top(), std::min(y, screen.bottom() + 1 - menu.height())));
  };
  const int x = align_right ? button.right() + 1 - menu.width() : button.left();
  if (menu.height() <= below) return inside(x, button.bottom() + 1 + kGap);
  if (menu.height() <= above) return inside(x, button.top() - kGap - menu.height());
  // Taller than the room above and below: beside the button, on the side the
  // menu would have opened to, level with the button's edge nearest the
  // screen's edge, so that it covers neither the button nor runs off.
  const int left = button.left() - kGap - menu.width();
  const int right = button.right() + 1 + kGap;
  int side = align_right ? left : right;
  if (side < screen.left()) side = right;
  if (side + menu.width() > screen.right() + 1) side = left;
  const int y = below >= above ? button.top() : button.bottom() + 1 - menu.height();
  return inside(side, y);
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
