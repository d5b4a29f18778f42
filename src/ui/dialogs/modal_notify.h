#pragma once
#include <QApplication>
#include <QMainWindow>

#include "engine/message_bus.h"
#include "ui/dialogs/app_dialog.h"

namespace nrv::ui {

// The window our modal windows belong to and are centred on: the program's
// main window when it is on screen, else the active window.
inline QWidget* ModalParent() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (qobject_cast<QMainWindow*>(w) && w->isVisible()) return w;
  }
  return QApplication::activeWindow();
}

// Announces a modal window of ours the way the message dialog announces itself
// (TAppDialogNotify with the window before it opens, without one after it
// closed), so that the main window stays dimmed exactly while it is open, also
// when showing it fails.
class TModalNotify {
 public:
  explicit TModalNotify(QWidget* window) { MessageBus().Publish(TAppDialogNotify{window}); }
  ~TModalNotify() { MessageBus().Publish(TAppDialogNotify{}); }
  TModalNotify(const TModalNotify&) = delete;
  TModalNotify& operator=(const TModalNotify&) = delete;
};

}  // namespace nrv::ui
