#pragma once
// What the action dialogs share: a fixed frame with only a close box, centred
// on the main window, and the button bar of the message dialog.
#include <QSize>

class QDialog;
class QHBoxLayout;
class QPushButton;
class QWidget;

namespace nrv::ui {

// The program's main window when one is shown, else the active window.
QWidget* MainWindow();

// Window flags, object name and the design size of the client area. The size
// grows when the content needs more (a longer translation), never shrinks.
void PrepareActionDialog(QDialog* dialog, const char* name);
void FixClientSize(QDialog* dialog, QSize design);
void CentreOnMainWindow(QWidget* dialog);

// The bar at the bottom with its buttons at the right end, in the given order.
QWidget* MakeButtonBar(QWidget* parent, QHBoxLayout*& row);
QPushButton* AddBarButton(QWidget* bar, QHBoxLayout* row, const char* name);
// Every bar button as wide as its text needs, at least 80.
void FitBarButtons(QWidget* bar);
// "OK" (the default) and "Cancel" at the end of a bar's row, closing `dialog`
// with accept and reject.
void AddOkCancel(QDialog* dialog, QWidget* bar, QHBoxLayout* row, QPushButton*& ok,
                 QPushButton*& cancel);

}  // namespace nrv::ui
