#pragma once
#include <QRect>
#include <QSize>
#include <string>

namespace nrv::ui {

// The room a window's frame (title bar and borders) takes around its client
// area, allowed for before the window manager has said how large it is.
inline constexpr QSize kFrameAllowance{16, 48};

// The client size the main window opens with: the size it was left at, or a
// default that suits the screen, in either case within the screen's available
// area (less the frame) and no smaller than `minimum`.
QSize OpeningWindowSize(const QSize& stored, const QRect& available, const QSize& minimum);

// The stored size "<width>x<height>", and back; an invalid size for text that
// is no size.
std::string WindowSizeText(const QSize& size);
QSize WindowSizeFromText(const std::string& text);

// `frame` moved (and, when larger, shrunk by as much) to lie within
// `available`, never below `minimum` (a client size: the frame keeps its
// borders around it).
QRect FitIntoScreen(const QRect& frame, const QSize& client, const QRect& available,
                    const QSize& minimum);

}  // namespace nrv::ui
