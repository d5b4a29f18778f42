/*
 * Builds a framed area: a header row with an add icon and an eliding add label, and below it the
 * folder list with a prompt layer stacked over it in the same grid cell. The icon, the label and a
 * plain left click on the frame all emit AddRequested. Drags are checked through drop_check_ when
 * they enter and again on drop; an accepted drag animates both arrows and ends in FoldersDropped
 * with the paths. SetEmptyLook switches between the prompt and the list.
 */
#include "ui/widgets/folder_area.h"

#include <QDragEnterEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/file_urls.h"
#include "ui/widgets/drop_arrow.h"
#include "ui/widgets/folder_list_box.h"
#include "ui/widgets/svg_pixmap.h"

namespace nrv::ui {

TFolderArea::TFolderArea(const TFolderAreaNames& names, QWidget* parent) : QFrame(parent) {
  setObjectName(names.area);
  setProperty("folderArea", true);
  setAcceptDrops(true);
  setCursor(Qt::PointingHandCursor);

  header_ = new QWidget(this);
  header_->setObjectName("ltAreaHeader");
  // One height for both areas, with or without tool icons, so their lists line up.
  header_->setFixedHeight(38);
  auto* top = new QHBoxLayout(header_);
  top->setContentsMargins(8, 6, 8, 2);
  top->setSpacing(5);
  add_icon_ = new QToolButton(header_);
  add_icon_->setObjectName(names.add_icon);
  add_icon_->setIcon(QIcon(":/images/add.svg"));
  add_icon_->setIconSize(QSize(22, 22));
  add_icon_->setAutoRaise(true);
  add_icon_->setFixedSize(26, 26);
  add_label_ = new QPushButton(header_);
  add_label_->setObjectName(names.add_label);
  add_label_->setProperty("areaLink", true);
  add_label_->setCursor(Qt::PointingHandCursor);
  // The two areas share the width equally whatever their texts; a label too
  // long for its half is shortened.
  add_label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // The filter shortens the label's text again each time its width changes.
  add_label_->installEventFilter(this);
  top->addWidget(add_icon_);
  top->addWidget(add_label_, 1);
  connect(add_icon_, &QToolButton::clicked, this, &TFolderArea::AddRequested);
  connect(add_label_, &QPushButton::clicked, this, &TFolderArea::AddRequested);

  list_ = new TFolderListBox(this);
  list_->setObjectName(names.list);
  list_->setCursor(Qt::ArrowCursor);

  prompt_layer_ = new QWidget(this);
  // The prompt layer lets the pointer through, so a click on the prompt reaches whatever lies
  // below it.
  prompt_layer_->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* row = new QHBoxLayout(prompt_layer_);
  row->setContentsMargins(12, 0, 12, 12);
  row->setSpacing(10);
  arrow_l_ = new TDropArrow(true, prompt_layer_);
  arrow_l_->setObjectName(names.arrow_l);
  arrow_r_ = new TDropArrow(false, prompt_layer_);
  arrow_r_->setObjectName(names.arrow_r);
  prompt_ = new QLabel(prompt_layer_);
  prompt_->setObjectName(names.prompt);
  prompt_->setProperty("dropPrompt", true);
  prompt_->setWordWrap(true);
  prompt_->setAlignment(Qt::AlignCenter);
  row->addWidget(arrow_l_, 0, Qt::AlignVCenter);
  row->addWidget(prompt_, 1);
  row->addWidget(arrow_r_, 0, Qt::AlignVCenter);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(2, 2, 2, 2);
  column->setSpacing(0);
  column->addWidget(header_);
  auto* body = new QGridLayout;
  body->setContentsMargins(6, 2, 6, 6);
  body->addWidget(list_, 0, 0);
  // The prompt layer takes the same cell as the list, so it lies on top of the list rather than
  // beside it.
  body->addWidget(prompt_layer_, 0, 0);
  column->addLayout(body, 1);
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
  // Starts with the empty look, since the list starts with no entries.
  SetEmptyLook(true);
}

void TFolderArea::SetAddText(const QString& text) {
  add_text_ = text;
  add_label_->setAccessibleName(text);
  ElideAddText();
}

void TFolderArea::ElideAddText() {
  // Polishing first makes the font set by the style sheet count in the measurement.
  add_label_->ensurePolished();
  const int room = add_label_->width() - 2;
  const QString shown = add_label_->fontMetrics().elidedText(add_text_, Qt::ElideRight, room);
  add_label_->setText(shown);
  // The tooltip shows the full text only when the label shows a shortened one.
  add_label_->setToolTip(shown == add_text_ ? QString() : add_text_);
}

bool TFolderArea::eventFilter(QObject* watched, QEvent* event) {
  if (watched == add_label_ && event->type() == QEvent::Resize) ElideAddText();
  return QFrame::eventFilter(watched, event);
}

void TFolderArea::AddHeaderWidget(QWidget* widget) {
  widget->setParent(header_);
  // The widget is appended after the label, whose stretch of 1 pushes it to the right end.
  header_->layout()->addWidget(widget);
}

void TFolderArea::SetEmptyLook(bool empty) {
  prompt_->setVisible(empty);
  arrow_l_->setVisible(empty);
  arrow_r_->setVisible(empty);
  prompt_layer_->setVisible(empty);
  // An empty list lets a click through to the area behind it.
  list_->setAttribute(Qt::WA_TransparentForMouseEvents, empty);
  list_->viewport()->setAttribute(Qt::WA_TransparentForMouseEvents, empty);
}

void TFolderArea::SetDropCheck(std::function<bool(const std::vector<std::string>&)> check) {
  drop_check_ = std::move(check);
}

bool TFolderArea::IsAnimating() const {
  // Both arrows are always switched together, so the left one's state stands for both.
  return arrow_l_->IsAnimating();
}

void TFolderArea::SetAnimating(bool on) {
  arrow_l_->SetAnimating(on);
  arrow_r_->SetAnimating(on);
}

bool TFolderArea::Accepts(const QMimeData* data) const {
  if (!drop_check_) return false;
  const std::vector<std::string> paths = DroppedPaths(data);
  // An empty path list is refused before the check is asked.
  return !paths.empty() && drop_check_(paths);
}

void TFolderArea::dragEnterEvent(QDragEnterEvent* event) {
  if (!Accepts(event->mimeData())) {
    event->ignore();
    return;
  }
  // The drop is offered as a link, so the dragged items are neither copied nor moved.
  event->setDropAction(Qt::LinkAction);
  event->accept();
  SetAnimating(true);
}

void TFolderArea::dragMoveEvent(QDragMoveEvent* event) {
  // Accepted on entry; the data does not change while it is dragged.
  event->setDropAction(Qt::LinkAction);
  event->accept();
}

void TFolderArea::dragLeaveEvent(QDragLeaveEvent* event) {
  SetAnimating(false);
  QFrame::dragLeaveEvent(event);
}

void TFolderArea::dropEvent(QDropEvent* event) {
  // The arrows stop whether or not the drop is taken.
  SetAnimating(false);
  if (!Accepts(event->mimeData())) {
    event->ignore();
    return;
  }
  event->setDropAction(Qt::LinkAction);
  event->accept();
  emit FoldersDropped(DroppedPaths(event->mimeData()));
}

void TFolderArea::mousePressEvent(QMouseEvent* event) {
  // A disabled control passes its clicks on to the area; they are not meant for it.
  const QWidget* under = childAt(event->position().toPoint());
  // A press counts only for the left button, and only when it does not land on a disabled child.
  pressed_ = event->button() == Qt::LeftButton && !(under && !under->isEnabled());
  QFrame::mousePressEvent(event);
}

void TFolderArea::mouseReleaseEvent(QMouseEvent* event) {
  // A click is a left press and a left release both inside the area; a release outside cancels it.
  // The signal is emitted after the base handler runs, with pressed_ already cleared.
  const bool click =
      pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressed_ = false;
  QFrame::mouseReleaseEvent(event);
  if (click) emit AddRequested();
}

}  // namespace nrv::ui
