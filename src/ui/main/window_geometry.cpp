#include "ui/main/window_geometry.h"

#include <algorithm>
#include <cstdio>

namespace nrv::ui {

namespace {

// A window that opens for the first time: roomy on a large screen, and on a
// small one all of it, so that the results can be read without first
// enlarging the window.
constexpr QSize kDefaultSize{1280, 800};

}  // namespace

QSize OpeningWindowSize(const QSize& stored, const QRect& available, const QSize& minimum) {
  const QSize room = (available.size() - kFrameAllowance).expandedTo(QSize(1, 1));
  const QSize size = stored.isValid() && !stored.isEmpty() ? stored : kDefaultSize;
  return size.boundedTo(room).expandedTo(minimum);
}

std::string WindowSizeText(const QSize& size) {
  return std::to_string(size.width()) + "x" + std::to_string(size.height());
}

QSize WindowSizeFromText(const std::string& text) {
  int width = 0;
  int height = 0;
  char end = 0;
  if (std::sscanf(text.c_str(), "%dx%d%c", &width, &height, &end) != 2) return {};
  if (width <= 0 || height <= 0 || width > 100000 || height > 100000) return {};
  return {width, height};
}

QRect FitIntoScreen(const QRect& frame, const QSize& client, const QRect& available,
                    const QSize& minimum) {
  QRect fitted = frame;
  const QSize borders = frame.size() - client;
  const QSize least = minimum + borders;
  fitted.setWidth(std::max(least.width(), std::min(frame.width(), available.width())));
  fitted.setHeight(std::max(least.height(), std::min(frame.height(), available.height())));
  const int x = std::clamp(fitted.x(), available.left(),
                           std::max(available.left(), available.right() + 1 - fitted.width()));
  const int y = std::clamp(fitted.y(), available.top(),
                           std::max(available.top(), available.bottom() + 1 - fitted.height()));
  fitted.moveTo(x, y);
  return fitted;
}

}  // namespace nrv::ui
