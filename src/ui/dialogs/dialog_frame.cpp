#include "ui/dialogs/dialog_frame.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLayout>
#include <QMainWindow>
#include <QPushButton>
#include <algorithm>

#include "ui/ui_text.h"

namespace nrv::ui {

namespace {

constexpr int kBarHeight = 50;

}  // namespace

QWidget* MainWindow() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (qobject_cast<QMainWindow*>(w) && w->isVisible()) return w;
  }
  return QApplication::activeWindow();
}

void PrepareActionDialog(QDialog* dialog, const char* name) {
  dialog->setObjectName(name);
  dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  dialog->setModal(true);
  dialog->setAttribute(Qt::WA_StyledBackground);
}

void FixClientSize(QDialog* dialog, QSize design) {
  dialog->ensurePolished();
  QLayout* layout = dialog->layout();
  if (!layout) {
    dialog->setFixedSize(design);
    return;
  }
  // The frame's line stays visible around the content.
  layout->setContentsMargins(1, 1, 1, 1);
  layout->activate();
  // Wrapped texts take the design width and grow downwards; only what cannot
  // wrap makes the window wider.
  const int width = std::max(design.width(), layout->minimumSize().width());
  const int height =
      layout->hasHeightForWidth() ? layout->heightForWidth(width) : layout->sizeHint().height();
  dialog->setFixedSize(width, std::max(design.height(), height));
}

void CentreOnMainWindow(QWidget* dialog) {
  QWidget* main = MainWindow();
  if (!main || main == dialog) return;
  dialog->move(main->geometry().center() - dialog->rect().center());
}

QWidget* MakeButtonBar(QWidget* parent, QHBoxLayout*& row) {
  auto* bar = new QWidget(parent);
  bar->setObjectName("rectButtons");
  bar->setAttribute(Qt::WA_StyledBackground);
  bar->setFixedHeight(kBarHeight);
  row = new QHBoxLayout(bar);
  row->setContentsMargins(12, 0, 14, 0);
  row->setSpacing(10);
  row->addStretch();
  return bar;
}

QPushButton* AddBarButton(QWidget* bar, QHBoxLayout* row, const char* name) {
  auto* b = new QPushButton(bar);
  b->setObjectName(name);
  b->setCursor(Qt::PointingHandCursor);
  b->setAutoDefault(false);
  row->addWidget(b);
  return b;
}

void FitBarButtons(QWidget* bar) {
  for (QPushButton* b : bar->findChildren<QPushButton*>()) {
    // Measured with the style sheet's bold font and padding, which only apply
    // once the button is polished: a long translation keeps its first letter.
    b->ensurePolished();
    b->setFixedWidth(
        std::max({80, b->sizeHint().width(), b->fontMetrics().horizontalAdvance(b->text()) + 20}));
  }
}

void AddOkCancel(QDialog* dialog, QWidget* bar, QHBoxLayout* row, QPushButton*& ok,
                 QPushButton*& cancel) {
  ok = new QPushButton(Tx("OK"), bar);
  ok->setObjectName("btnOK");
  ok->setDefault(true);
  cancel = new QPushButton(Tx("Cancel"), bar);
  cancel->setObjectName("btnCancel");
  for (QPushButton* b : {ok, cancel}) {
    b->setMinimumWidth(96);
    row->addWidget(b);
  }
  QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
}

}  // namespace nrv::ui
