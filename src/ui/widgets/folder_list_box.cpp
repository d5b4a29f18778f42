/*
 * A multi-select list whose delegate draws each entry as a 30 px row with a rounded highlight and
 * the display text elided in the middle. Selected rows also get a remove icon at the right end.
 * One rectangle helper places that icon for painting, for hit-testing a press and for the tooltip,
 * so all three agree. The Delete key or a press on a selected entry's icon emits RemoveRequested;
 * drops are left to the parent.
 */
#include "ui/widgets/folder_list_box.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolTip>

#include "ui/ui_text.h"
#include "ui/widgets/svg_pixmap.h"

namespace nrv::ui {

namespace {

constexpr int kRowHeight = 30;
constexpr int kTextIndent = 10;
constexpr int kIconMargin = 8;

QRect IconRectIn(const QRect& row) {
  const int s = TFolderListBox::kRemoveIconSize;
  // The icon's right edge sits kIconMargin inside the row and the icon is centred vertically. For
  // example, in a row from x 0 to 299 and y 0 to 29 (centre y 14), it spans x 276 to 291 and y 7
  // to 22.
  return QRect(row.right() - kIconMargin - s + 1, row.center().y() - s / 2 + 1, s, s);
}

// Draws an entry: its text elided in the middle (the end of a path says most),
// and the remove icon while it is selected.
class TFolderItemDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // Every row is kRowHeight tall whatever the font; only the width comes from the base delegate.
    return {QStyledItemDelegate::sizeHint(option, index).width(), kRowHeight};
  }

  void paint(QPainter* p, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const bool selected = option.state & QStyle::State_Selected;
    const bool hovered = option.state & QStyle::State_MouseOver;
    const QRect r = option.rect.adjusted(2, 1, -2, -1);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    if (selected || hovered) {
      // A selected row gets a border and a stronger fill; a hovered row gets only a lighter fill.
      p->setPen(selected ? QColor(0x8C, 0xC8, 0xF7) : Qt::NoPen);
      p->setBrush(selected ? QColor(0xD9, 0xEE, 0xFE) : QColor(0xEC, 0xF6, 0xFE));
      p->drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    }
    QRect text = r.adjusted(kTextIndent, 0, -kTextIndent, 0);
    if (selected) {
      const QRect icon = IconRectIn(option.rect);
      p->drawPixmap(
          icon, SvgPixmap(":/images/remove.svg", icon.size(), p->device()->devicePixelRatioF()));
      // The text stops 6 px short of the icon, so the two never overlap.
      text.setRight(icon.left() - 6);
    }
    p->setPen(QColor(0x1E, 0x2B, 0x3A));
    p->setFont(option.font);
    const QString shown =
        option.fontMetrics.elidedText(index.data().toString(), Qt::ElideMiddle, text.width());
    p->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, shown);
    p->restore();
  }
};

}  // namespace

TFolderListBox::TFolderListBox(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setItemDelegate(new TFolderItemDelegate(this));
  setMouseTracking(true);
  setUniformItemSizes(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFrameShape(QFrame::NoFrame);
  // Drops go to the area around the list, which decides about them.
  setAcceptDrops(false);
  viewport()->setAcceptDrops(false);
  setDragDropMode(QAbstractItemView::NoDragDrop);
}

std::string TFolderListBox::PathAt(int row) const {
  const QListWidgetItem* entry = item(row);
  // A row out of range has no item and gives an empty string.
  if (!entry) return {};
  // The bytes are copied with their size, so a zero byte inside the path is kept.
  const QByteArray bytes = entry->data(kPathRole).toByteArray();
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

QRect TFolderListBox::RemoveIconRect(int row) const {
  return IconRectIn(visualItemRect(item(row)));
}

void TFolderListBox::keyPressEvent(QKeyEvent* event) {
  // The Delete key is handled here and never reaches the base list.
  if (event->key() == Qt::Key_Delete) {
    emit RemoveRequested();
    return;
  }
  // Besides the platform's Select All shortcut, Control+A or Meta+A also selects every entry.
  if (event->matches(QKeySequence::SelectAll) ||
      ((event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) &&
       event->key() == Qt::Key_A)) {
    selectAll();
    return;
  }
  QListWidget::keyPressEvent(event);
}

void TFolderListBox::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (QListWidgetItem* entry = itemAt(at)) {
    // Only a left press on the icon of an already selected entry removes; that press then leaves
    // the selection unchanged.
    if (event->button() == Qt::LeftButton && entry->isSelected() &&
        RemoveIconRect(row(entry)).contains(at)) {
      emit RemoveRequested();
      return;
    }
  }
  QListWidget::mousePressEvent(event);
}

bool TFolderListBox::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    if (QListWidgetItem* entry = itemAt(help->pos())) {
      // Over a selected entry's icon, the tip names the action; elsewhere it gives the entry's
      // full text, which the row may show shortened.
      const QString tip = entry->isSelected() && RemoveIconRect(row(entry)).contains(help->pos())
                              ? Tx("Remove folder(s)")
                              : entry->text();
      QToolTip::showText(help->globalPos(), tip, viewport());
      // Returning true keeps the base view from showing its own tip.
      return true;
    }
  }
  return QListWidget::viewportEvent(event);
}

}  // namespace nrv::ui
