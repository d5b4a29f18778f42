/*
 * Builds a hidden framed band that holds a word-wrapped, selectable plain-text label and a close
 * button, and shows or hides it as outcomes arrive. ShowOutcome sets the label, the accessible
 * description and the "partial" property. It then re-polishes the band so style rules keyed on
 * that property take effect, and shows it. An empty text goes through Clear instead. Clear is also
 * wired to the close button; it empties both texts and hides the band. RetranslateUi sets the
 * accessible names and the tooltip at construction and again on each language change.
 */
#include "ui/widgets/outcome_notice.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

#include "ui/ui_text.h"

namespace nrv::ui {

TOutcomeNotice::TOutcomeNotice(QWidget* parent) : QFrame(parent) {
  setObjectName("frmActionOutcome");
  setProperty("partial", false);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(14, 6, 6, 6);
  row->setSpacing(8);
  lbActionOutcome = new QLabel(this);
  lbActionOutcome->setObjectName("lbActionOutcome");
  // File names never turn the text into markup.
  lbActionOutcome->setTextFormat(Qt::PlainText);
  lbActionOutcome->setWordWrap(true);
  lbActionOutcome->setTextInteractionFlags(Qt::TextSelectableByMouse);
  btnCloseOutcome = new QToolButton(this);
  btnCloseOutcome->setObjectName("btnCloseOutcome");
  btnCloseOutcome->setText(QString::fromUtf8("\u00D7"));
  btnCloseOutcome->setAutoRaise(true);
  btnCloseOutcome->setCursor(Qt::PointingHandCursor);
  row->addWidget(lbActionOutcome, 1);
  row->addWidget(btnCloseOutcome, 0, Qt::AlignTop);
  connect(btnCloseOutcome, &QToolButton::clicked, this, &TOutcomeNotice::Clear);
  RetranslateUi();
  hide();
}

void TOutcomeNotice::ShowOutcome(const QString& text, bool partial) {
  // An empty text is taken as a request to hide, so the band never shows with nothing in it.
  if (text.isEmpty()) {
    Clear();
    return;
  }
  lbActionOutcome->setText(text);
  setAccessibleDescription(text);
  setProperty("partial", partial);
  // The colour hangs on the property: the style sheet is applied anew.
  style()->unpolish(this);
  style()->polish(this);
  show();
}

void TOutcomeNotice::Clear() {
  lbActionOutcome->clear();
  setAccessibleDescription({});
  hide();
}

QString TOutcomeNotice::Text() const {
  return lbActionOutcome->text();
}

void TOutcomeNotice::RetranslateUi() {
  setAccessibleName(Tx("What the last action did"));
  btnCloseOutcome->setAccessibleName(Tx("Close"));
  btnCloseOutcome->setToolTip(Tx("Close"));
}

void TOutcomeNotice::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) RetranslateUi();
  QFrame::changeEvent(event);
}

}  // namespace nrv::ui
