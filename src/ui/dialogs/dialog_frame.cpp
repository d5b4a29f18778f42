#include "ui/dialogs/dialog_frame.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QSizeGrip>
#include <QVBoxLayout>
#include <QWindow>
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

namespace {

// The header bar of a dialog: the title (following the window's title), the
// close mark (the dialog's reject) and a drag that moves the window.
class TTitleBar : public QWidget {
 public:
  explicit TTitleBar(QDialog* dialog) : QWidget(dialog), dialog_(dialog) {
    setObjectName("rectHeader");
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(kDialogHeaderHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 0, 4, 0);
    caption_ = new QLabel(dialog->windowTitle(), this);
    caption_->setObjectName("txtCaption");
    caption_->setTextFormat(Qt::PlainText);
    auto* close = new QPushButton(QStringLiteral("\u2715"), this);
    close->setObjectName("btnClose");
    close->setAccessibleName(Tx("Close"));
    close->setFocusPolicy(Qt::TabFocus);
    close->setAutoDefault(false);
    row->addWidget(caption_, 1);
    row->addWidget(close);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(dialog, &QWidget::windowTitleChanged, caption_, &QLabel::setText);
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    // The window manager moves the window when it can (it then also keeps it
    // on screen); otherwise the window follows the pointer itself.
    QWindow* handle = dialog_->windowHandle();
    dragging_ = !(handle && handle->startSystemMove());
    grab_ = event->globalPosition().toPoint() - dialog_->pos();
    event->accept();
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (dragging_ && (event->buttons() & Qt::LeftButton)) {
      dialog_->move(event->globalPosition().toPoint() - grab_);
      event->accept();
      return;
    }
    QWidget::mouseMoveEvent(event);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    dragging_ = false;
    QWidget::mouseReleaseEvent(event);
  }

 private:
  QDialog* dialog_;
  QLabel* caption_;
  bool dragging_ = false;
  QPoint grab_;
};

}  // namespace

void PrepareActionDialog(QDialog* dialog, const char* name) {
  dialog->setObjectName(name);
  dialog->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  dialog->setModal(true);
  dialog->setAttribute(Qt::WA_StyledBackground);
  dialog->setProperty("framed", true);
}

QWidget* MakeTitleBar(QDialog* dialog) {
  return new TTitleBar(dialog);
}

QVBoxLayout* MakeDialogColumn(QDialog* dialog) {
  auto* column = new QVBoxLayout(dialog);
  // The frame's line stays visible around the content.
  column->setContentsMargins(1, 1, 1, 1);
  column->setSpacing(0);
  column->addWidget(MakeTitleBar(dialog));
  return column;
}

void FixClientSize(QDialog* dialog, QSize design) {
  dialog->ensurePolished();
  QLayout* layout = dialog->layout();
  if (!layout) {
    dialog->setFixedSize(design);
    return;
  }
  // Layouts inside the dialog's widgets, and the layouts' records of those
  // widgets, keep the sizes they measured last until the widget lays out
  // again, which a hidden dialog never does: a text changed since would be
  // measured with its old size.
  for (QLayout* inner : dialog->findChildren<QLayout*>()) inner->invalidate();
  for (QWidget* child : dialog->findChildren<QWidget*>()) child->updateGeometry();
  layout->activate();
  // The design size is the client area's; the header bar and the line come on top.
  design += QSize(2, 2 + kDialogHeaderHeight);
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

void AddSizeGrip(QWidget* bar, QHBoxLayout* row) {
  auto* grip = new QSizeGrip(bar);
  grip->setObjectName("gripResize");
  row->addWidget(grip, 0, Qt::AlignBottom | Qt::AlignRight);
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
