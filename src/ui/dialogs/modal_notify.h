#pragma once
#include <QApplication>
#include <QMainWindow>

namespace nrv::ui {

// The window our modal windows belong to and are centred on: the program's
// main window when it is on screen, else the active window.
inline QWidget* ModalParent() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (qobject_cast<QMainWindow*>(w) && w->isVisible()) return w;
  }
  return QApplication::activeWindow();
}

}  // namespace nrv::ui
