#pragma once
// What the action dialogs share: a fixed frame with only a close box, centred
// on the main window, and the button bar of the message dialog.
#include <QSize>

class QDialog;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace nrv::ui {

// The program's main window when one is shown, else the active window.
QWidget* MainWindow();

// Every dialog of ours has one look, the message dialog's: no frame of the
// window manager, a thin blue line around it, and a blue header bar with the
// window's title and a close mark (the bar is also where the window is dragged).
// PrepareActionDialog sets the flags, the object name and the line;
// MakeDialogColumn gives the dialog its top-level column with the header bar
// in place, to which the body and the button bar are added.
void PrepareActionDialog(QDialog* dialog, const char* name);
// The blue header bar alone: the dialog's title (it follows windowTitle), the
// close mark (the dialog's reject) and the drag that moves the window.
QWidget* MakeTitleBar(QDialog* dialog);
// The header bar's height.
constexpr int kDialogHeaderHeight = 34;
QVBoxLayout* MakeDialogColumn(QDialog* dialog);

// The design size of the client area below the header bar. The size grows when
// the content needs more (a longer translation), never shrinks.
void FixClientSize(QDialog* dialog, QSize design);
void CentreOnMainWindow(QWidget* dialog);

// The bar at the bottom with its buttons at the right end, in the given order.
QWidget* MakeButtonBar(QWidget* parent, QHBoxLayout*& row);
QPushButton* AddBarButton(QWidget* bar, QHBoxLayout* row, const char* name);
// A grip at the right end of a bar, for a dialog that may be resized: without
// the window manager's frame its edges cannot be dragged.
void AddSizeGrip(QWidget* bar, QHBoxLayout* row);
// Every bar button as wide as its text needs, at least 80.
void FitBarButtons(QWidget* bar);
// "OK" (the default) and "Cancel" at the end of a bar's row, closing `dialog`
// with accept and reject.
void AddOkCancel(QDialog* dialog, QWidget* bar, QHBoxLayout* row, QPushButton*& ok,
                 QPushButton*& cancel);

}  // namespace nrv::ui
