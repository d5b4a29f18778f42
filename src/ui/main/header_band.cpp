/*
 * Builds the header band as one horizontal row holding three step tabs, a control group for each
 * step and a round settings button. Clicking a tab emits StepClicked with its 1-based number.
 * SetCurrentStep stores that number, marks the matching tab "selected" and restyles every tab,
 * then calls RetranslateUi. RetranslateUi sets each tab's caption, giving only the current tab its
 * full title, and sizes each tab to fit its text. It therefore runs after construction, on every
 * step change and on LanguageChange.
 */
#include "ui/main/header_band.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>

#include "ui/ui_text.h"
#include "ui/widgets/round_button.h"

namespace nrv::ui {

namespace {

// Indexed by step minus one, in parallel with kStepNames; both pass through Tx when the captions
// are built.
constexpr const char* kStepTitles[] = {"Select Folders", "Start Scan", "Resolve Duplicates"};
constexpr const char* kStepNames[] = {"Step 1", "Step 2", "Step 3"};

// The group's layout has no margins, so its controls line up with the rest of the row. The
// constructor fills only step 2's group.
QWidget* MakeGroup(QWidget* parent, const char* name) {
  auto* group = new QWidget(parent);
  group->setObjectName(name);
  auto* row = new QHBoxLayout(group);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  return group;
}

}  // namespace

THeaderBand::THeaderBand(QWidget* parent) : QWidget(parent) {
  setObjectName("ltMainHeader");
  setAttribute(Qt::WA_StyledBackground);
  setFixedHeight(50);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 8, 12, 0);
  row->setSpacing(4);
  for (int i = 0; i < 3; ++i) {
    auto* tab = new QPushButton(this);
    tab->setObjectName(QString("cbStep%1").arg(i + 1));
    tab->setProperty("tag", i + 1);
    tab->setCursor(Qt::PointingHandCursor);
    // Reached with Tab; a click does not leave the focus mark on the tab.
    tab->setFocusPolicy(Qt::TabFocus);
    tab->setFixedHeight(42);
    // i is captured by value, so each tab emits its own 1-based step number.
    connect(tab, &QPushButton::clicked, this, [this, i] { emit StepClicked(i + 1); });
    FStepButtons[static_cast<size_t>(i)] = tab;
    row->addWidget(tab, 0, Qt::AlignBottom);
  }
  row->addSpacing(14);

  ltHeaderStep1Controls = MakeGroup(this, "ltHeaderStep1Controls");
  ltHeaderStep2Controls = MakeGroup(this, "ltHeaderStep2Controls");
  ltHeaderStep3Controls = MakeGroup(this, "ltHeaderStep3Controls");
  btnStep2Rescan = new QPushButton(ltHeaderStep2Controls);
  btnStep2Rescan->setObjectName("btnStep2Rescan");
  btnStep2ImportScan = new QPushButton(ltHeaderStep2Controls);
  btnStep2ImportScan->setObjectName("btnStep2ImportScan");
  for (QPushButton* b : {btnStep2Rescan, btnStep2ImportScan}) {
    b->setCursor(Qt::PointingHandCursor);
    b->setFixedHeight(30);
    ltHeaderStep2Controls->layout()->addWidget(b);
  }
  for (QWidget* g : {ltHeaderStep1Controls, ltHeaderStep2Controls, ltHeaderStep3Controls}) {
    row->addWidget(g, 0, Qt::AlignVCenter);
  }
  // The stretch pushes the settings button to the right edge of the band.
  row->addStretch();

  btnTopRightMenu = new TRoundButton(this);
  btnTopRightMenu->setObjectName("btnTopRightMenu");
  btnTopRightMenu->SetPicture(":/images/settings.svg", 20);
  btnTopRightMenu->setFixedSize(36, 36);
  row->addWidget(btnTopRightMenu, 0, Qt::AlignVCenter);
  // Tab captions and widths are set only in RetranslateUi, so without this call the tabs start
  // empty and unsized.
  RetranslateUi();
}

void THeaderBand::SetCurrentStep(int step) {
  current_ = step;
  for (int i = 0; i < 3; ++i) {
    QPushButton* tab = FStepButtons[static_cast<size_t>(i)];
    // With step in 1..3 exactly one tab is selected; any other value leaves none selected.
    tab->setProperty("selected", i + 1 == step);
    // Changing a dynamic property does not restyle a widget by itself, so unpolish and polish make
    // the style sheet's property selectors apply again.
    tab->style()->unpolish(tab);
    tab->style()->polish(tab);
  }
  // The title moves to the new tab, so every caption and width must be recomputed.
  RetranslateUi();
}

void THeaderBand::RetranslateUi() {
  for (int i = 0; i < 3; ++i) {
    QPushButton* tab = FStepButtons[static_cast<size_t>(i)];
    QString caption = Tx(kStepNames[i]);
    if (i + 1 == current_) caption += ": " + Tx(kStepTitles[i]);
    tab->setText(caption);
    tab->setAccessibleName(caption);
    // The style sheet's font must be applied before measuring, or the width is taken from the
    // wrong font.
    tab->ensurePolished();
    // Adds a fixed 40-pixel allowance to the text advance; for example, a 60-pixel caption gives a
    // 100-pixel tab.
    tab->setFixedWidth(tab->fontMetrics().horizontalAdvance(caption) + 16 + 24);
  }
  btnStep2Rescan->setText(Tx("Rescan"));
  btnStep2ImportScan->setText(Tx("Import List"));
  btnTopRightMenu->setToolTip(Tx("Settings"));
  btnTopRightMenu->setAccessibleName(Tx("Settings"));
}

void THeaderBand::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) RetranslateUi();
  QWidget::changeEvent(event);
}

}  // namespace nrv::ui
