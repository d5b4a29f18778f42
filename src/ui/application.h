#pragma once
#include <QApplication>
#include <QList>

namespace nrv::ui {

// The program's application object. An exception that no window caught is
// written to the log ("AppException: " and the class of the object whose
// event raised it) and the program goes on; no message is shown.
//
// Every modal window (our dialogs, Qt's file dialogs, any other) dims the
// main window while it is on screen: its showing and hiding are announced
// with TAppDialogNotify, as the message dialog announces itself.
class TApplication : public QApplication {
  Q_OBJECT
 public:
  TApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The modal windows on screen that have been announced.
  QList<QObject*> dimming_;
};

// The program's look: the Fusion style as the base, the DejaVu fonts, the
// style sheet from the resources and the logo as the windows' icon. Call
// before the first window is created.
void ApplyLook(QApplication& app);

}  // namespace nrv::ui
