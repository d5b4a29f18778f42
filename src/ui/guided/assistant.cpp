/*
 * Runs a three-step guided dialog. Step 1 chooses which duplicate to keep, stored as a
 * selection-rule number. Step 2 chooses to remove, move or rename the rest. Step 3 shows a
 * one-line summary and the chosen action's option panel. All six choice images sit in one row, and
 * each transition (StartOver, KeepChosen, ActionChosen, Back) resets what is visible and then
 * calls ShowStep, which records step_ and sets the step caption. Accepting goes through done,
 * which keeps the window open until CheckOptions passes; ShowAssistant runs the dialog modally and
 * returns Choice(), or nothing when it is cancelled.
 */
#include "ui/guided/assistant.h"

#include <QCheckBox>
#include <QDate>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextDocumentFragment>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/desktop_services.h"
#include "platform/file_copy.h"
#include "platform/special_folders.h"
#include "services/app_settings.h"
#include "services/product_info.h"
#include "ui/dialogs/app_dialog.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui/file_urls.h"
#include "ui/guided/choice_image.h"
#include "ui/progress_texts.h"
#include "ui/ui_text.h"

namespace nrv::ui {

namespace {

// The content area is the 370-pixel window less the shared dialog header height.
constexpr QSize kClientSize(600, 370 - kDialogHeaderHeight);
constexpr int kTitleSize = 60;
constexpr int kTitleWidth = 270;
constexpr double kDescriptionSize = 13.5;
constexpr int kDescriptionWidth = 400;

// The selection rules of the bulk selection that the keep-choices stand for.
constexpr int kKeepNewest = 8;
constexpr int kKeepOldest = 9;
constexpr int kKeepOriginal = 17;

// Surrounding blanks are trimmed and the text is turned back into path bytes; a blank field gives
// an empty string, which CheckOptions treats as no folder.
std::string FieldBytes(const QString& text) {
  return PathFromText(text.trimmed());
}

void Warn(const char* text) {
  TAppDialog::ShowMsgDialog(TMsgDlgType::mtWarning, text, {"OK"}, 1);
}

}  // namespace

TfmAssistant::TfmAssistant(QWidget* parent) : QDialog(parent) {
  PrepareActionDialog(this, "fmAssistant");
  auto* column = MakeDialogColumn(this);
  auto* body = new QWidget(this);
  body->setObjectName("ltAssistant");
  auto* rows = new QVBoxLayout(body);
  rows->setContentsMargins(18, 6, 18, 12);
  rows->setSpacing(6);

  auto* head = new QHBoxLayout;
  head->setSpacing(16);
  lbTitle = new QLabel(body);
  lbTitle->setObjectName("lbTitle");
  lbTitle->setProperty("guidedTitle", true);
  txtStep = new QLabel(body);
  txtStep->setObjectName("txtStep");
  txtStep->setProperty("guidedStep", true);
  txtStep->setWordWrap(true);
  head->addWidget(lbTitle);
  head->addWidget(txtStep, 1);
  rows->addLayout(head);

  const QString dir = QStringLiteral(":/images/guided/");
  imgNewest = new TChoiceImage(body, "imgNewest", dir + "keep_newest.svg", "Newest");
  imgOldest = new TChoiceImage(body, "imgOldest", dir + "keep_oldest.svg", "Oldest");
  imgOriginals = new TChoiceImage(body, "imgOriginals", dir + "keep_original.svg", "Original");
  imgRemove = new TChoiceImage(body, "imgRemove", dir + "action_remove.svg", "Remove Duplicates");
  imgMove = new TChoiceImage(body, "imgMove", dir + "action_move.svg", "Move Duplicates");
  imgRename = new TChoiceImage(body, "imgRename", dir + "action_rename.svg", "Rename Duplicates");
  // This order is the order of the row; ShowChoices hides every member of choices_ that is not in
  // the list it is given.
  choices_ = {imgNewest, imgOldest, imgOriginals, imgRemove, imgMove, imgRename};
  // The choices of steps 1 and 2, or the options of step 3, stand in the
  // middle of the room left.
  rows->addStretch(1);
  rows->addLayout(MakeChoiceRow(22, choices_));
  // Each keep-choice passes its own image along with the rule, so Back can replay step 2 with the
  // same choice.
  connect(imgNewest, &QAbstractButton::clicked, this,
          [this] { KeepChosen(imgNewest, kKeepNewest); });
  connect(imgOldest, &QAbstractButton::clicked, this,
          [this] { KeepChosen(imgOldest, kKeepOldest); });
  connect(imgOriginals, &QAbstractButton::clicked, this,
          [this] { KeepChosen(imgOriginals, kKeepOriginal); });
  connect(imgRemove, &QAbstractButton::clicked, this,
          [this] { ActionChosen(imgRemove, TResolveMethod::rmDeleteDuplicates); });
  connect(imgMove, &QAbstractButton::clicked, this,
          [this] { ActionChosen(imgMove, TResolveMethod::rmMoveDuplicates); });
  connect(imgRename, &QAbstractButton::clicked, this,
          [this] { ActionChosen(imgRename, TResolveMethod::rmRenameDuplicates); });

  // Step 3: what will happen, and the chosen action's options.
  lbDescription = new QLabel(body);
  lbDescription->setObjectName("lbDescription");
  lbDescription->setTextFormat(Qt::RichText);
  lbDescription->setAlignment(Qt::AlignHCenter);
  rows->addWidget(lbDescription);
  ltRemove = MakeRemovePanel();
  ltMove = MakeMovePanel();
  ltRename = MakeRenamePanel();
  // The panels are created with the dialog as parent and then moved onto body, so they join the
  // rows layout between the description and the buttons.
  for (QWidget* panel : {ltRemove, ltMove, ltRename}) {
    panel->setParent(body);
    rows->addWidget(panel);
  }
  rows->addStretch(1);

  TGuidedButtons buttons{};
  rows->addLayout(MakeGuidedButtons(body, buttons));
  lbBack = buttons.back;
  lbStartOver = buttons.start_over;
  btnGetStarted = buttons.get_started;
  column->addWidget(body, 1);
  connect(lbBack, &QPushButton::clicked, this, &TfmAssistant::Back);
  connect(lbStartOver, &QPushButton::clicked, this, &TfmAssistant::StartOver);
  // Get Started goes through accept to done(Accepted), so the options are checked before the
  // window closes.
  connect(btnGetStarted, &QPushButton::clicked, this, &QDialog::accept);

  // The options start from the settings; the assistant itself writes none.
  rbMoveToRecycleBin->setChecked(true);
  const TAppSettings& settings = AppSettings();
  std::string folder = settings.FolderToMoveDups();
  // With no folder in the settings, the default is the documents path followed by "NRV" and
  // today's date as yyyyMMdd.
  if (folder.empty()) {
    folder = platform::GetDocumentsPath() + "NRV" +
             QDate::currentDate().toString("yyyyMMdd").toStdString();
  }
  edFolder->setText(PathText(folder));
  chkKFS->setChecked(settings.KeepFolderStructure());
  // The rename defaults are the translated "_Duplicate_" added as a suffix.
  edPrefix->setText(Tx("_Duplicate_"));
  rbPostfix->setChecked(true);
  chkRenameAsOriginal->setChecked(false);
  RetranslateUi();
  // The first step's choices only: the size is fixed from what is shown.
  StartOver();
  FixClientSize(this, kClientSize);
}

QWidget* TfmAssistant::MakeRemovePanel() {
  auto* panel = new QWidget(this);
  panel->setObjectName("ltRemove");
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(40, 4, 40, 0);
  rbMoveToRecycleBin = new QRadioButton(panel);
  rbMoveToRecycleBin->setObjectName("rbMoveToRecycleBin");
  rbDeletePermanently = new QRadioButton(panel);
  rbDeletePermanently->setObjectName("rbDeletePermanently");
  column->addWidget(rbMoveToRecycleBin);
  column->addWidget(rbDeletePermanently);
  return panel;
}

QWidget* TfmAssistant::MakeMovePanel() {
  auto* panel = new QWidget(this);
  panel->setObjectName("ltMove");
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(40, 4, 40, 0);
  lbFolder = new QLabel(panel);
  lbFolder->setObjectName("lbFolder");
  auto* row = new QHBoxLayout;
  edFolder = new QLineEdit(panel);
  edFolder->setObjectName("edFolder");
  // The field is read-only, so the folder changes only through Browse or the value set above.
  edFolder->setReadOnly(true);
  btnBrowse = new QPushButton(panel);
  btnBrowse->setObjectName("btnBrowse");
  btnBrowse->setAutoDefault(false);
  row->addWidget(edFolder, 1);
  row->addWidget(btnBrowse);
  chkKFS = new QCheckBox(panel);
  chkKFS->setObjectName("chkKFS");
  lbFolder->setBuddy(edFolder);
  column->addWidget(lbFolder);
  column->addLayout(row);
  column->addWidget(chkKFS);
  connect(btnBrowse, &QPushButton::clicked, this, &TfmAssistant::Browse);
  return panel;
}

QWidget* TfmAssistant::MakeRenamePanel() {
  auto* panel = new QWidget(this);
  panel->setObjectName("ltRename");
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(40, 4, 40, 0);
  column->setSpacing(4);
  auto* row = new QHBoxLayout;
  lbPrefix = new QLabel(panel);
  lbPrefix->setObjectName("lbPrefix");
  edPrefix = new QLineEdit(panel);
  edPrefix->setObjectName("edPrefix");
  lbPrefix->setBuddy(edPrefix);
  lExample = new QLabel(panel);
  lExample->setObjectName("lExample");
  lExample->setTextFormat(Qt::PlainText);
  row->addWidget(lbPrefix);
  row->addWidget(edPrefix, 1);
  row->addWidget(lExample, 1);
  rbPrefix = new QRadioButton(panel);
  rbPrefix->setObjectName("rbPrefix");
  rbPostfix = new QRadioButton(panel);
  rbPostfix->setObjectName("rbPostfix");
  chkRenameAsOriginal = new QCheckBox(panel);
  chkRenameAsOriginal->setObjectName("chkRenameAsOriginal");
  column->addLayout(row);
  column->addWidget(rbPrefix);
  column->addWidget(rbPostfix);
  column->addWidget(chkRenameAsOriginal);
  // The example is refreshed on every edit of the text and on every toggle of either position
  // button.
  connect(edPrefix, &QLineEdit::textChanged, this, &TfmAssistant::UpdateExample);
  connect(rbPrefix, &QRadioButton::toggled, this, &TfmAssistant::UpdateExample);
  connect(rbPostfix, &QRadioButton::toggled, this, &TfmAssistant::UpdateExample);
  return panel;
}

void TfmAssistant::RetranslateUi() {
  setWindowTitle(QString::fromStdString(ProductName()));
  setAccessibleName(Tx("Assistant"));
  lbTitle->setText(Tx("Assistant"));
  FitTitleFont(lbTitle, kTitleSize, kTitleWidth);
  for (TChoiceImage* choice : choices_) choice->Retranslate();
  rbMoveToRecycleBin->setText(Tx("Move files to the trash"));
  rbDeletePermanently->setText(Tx("Delete files permanently"));
  lbFolder->setText(Tx("Move duplicates to folder:"));
  btnBrowse->setText(Tx("Browse"));
  chkKFS->setText(Tx("Keep folder structure"));
  lbPrefix->setText(Tx("Text to add:"));
  rbPrefix->setText(Tx("Add as prefix to file name"));
  rbPostfix->setText(Tx("Add as suffix to file name"));
  chkRenameAsOriginal->setText(Tx("Rename all as the original file"));
  btnGetStarted->setText(Tx("Get Started"));
  lbBack->setText(Tx("Back"));
  lbStartOver->setText(Tx("Start Over"));
  // The example and the step caption are built from translated texts, so they are rebuilt here; at
  // step 3 ShowStep also rebuilds the description.
  UpdateExample();
  ShowStep(step_);
}

void TfmAssistant::ShowChoices(const std::vector<TChoiceImage*>& shown, bool back) {
  ShowOnlyChoices(choices_, shown);
  lbBack->setVisible(back);
}

void TfmAssistant::ShowStep(int step) {
  step_ = step;
  // The captions are indexed by step - 1, so step must be 1, 2 or 3; each is translated when it is
  // shown.
  static const char* const kCaptions[] = {"Choose duplicate files you want to keep.",
                                          "Choose an action for your duplicates.", "Ready to go!"};
  txtStep->setText(FillCounts(Tx("Step %d:"), {step}) + " " + Tx(kCaptions[step - 1]));
  if (step == 3) UpdateDescription();
}

void TfmAssistant::StartOver() {
  // Starting over hides the step-3 panels and description even when coming from step 2, so any
  // path back lands in the same state.
  for (QWidget* panel : {ltRemove, ltMove, ltRename}) panel->hide();
  lbDescription->hide();
  ShowChoices({imgNewest, imgOldest, imgOriginals}, false);
  lbStartOver->hide();
  btnGetStarted->hide();
  ShowStep(1);
}

void TfmAssistant::KeepChosen(TChoiceImage* image, int rule) {
  FSelectMethod = rule;
  keep_image_ = image;
  for (QWidget* panel : {ltRemove, ltMove, ltRename}) panel->hide();
  lbDescription->hide();
  ShowChoices({imgRemove, imgMove, imgRename}, true);
  lbStartOver->hide();
  btnGetStarted->hide();
  ShowStep(2);
}

void TfmAssistant::ActionChosen(TChoiceImage* image, TResolveMethod method) {
  FResolveMethod = method;
  action_image_ = image;
  ltRemove->setVisible(method == TResolveMethod::rmDeleteDuplicates);
  ltMove->setVisible(method == TResolveMethod::rmMoveDuplicates);
  ltRename->setVisible(method == TResolveMethod::rmRenameDuplicates);
  // At step 3 all six images are hidden, leaving room for the summary and the one visible panel.
  ShowChoices({}, true);
  lbDescription->show();
  lbStartOver->show();
  btnGetStarted->show();
  ShowStep(3);
  // Focusing Get Started lets Enter confirm the summary.
  btnGetStarted->setFocus();
}

void TfmAssistant::Back() {
  // From step 3 back to the actions with the same keep-choice; from step 2
  // back to the keep-choices.
  if (step_ == 3 && keep_image_) {
    KeepChosen(keep_image_, FSelectMethod);
  } else {
    StartOver();
  }
}

void TfmAssistant::UpdateDescription() {
  if (!keep_image_ || !action_image_) return;
  // Line breaks in the keep caption are removed and those in the action caption become spaces;
  // both are HTML-escaped because the label shows rich text. For example, "Newest" and "Remove
  // Duplicates" give "Select all except <u>Newest</u> and then <u>Remove Duplicates</u>".
  const QString keep = keep_image_->text().remove('\n').toHtmlEscaped();
  const QString action = action_image_->text().replace('\n', ' ').toHtmlEscaped();
  const QString html = Tx("Select all except").toHtmlEscaped() + " <u>" + keep + "</u> " +
                       Tx("and then").toHtmlEscaped() + " <u>" + action + "</u>";
  lbDescription->setText(html);
  // The line stays on one line: it gets smaller until it fits its width.
  const QString plain = QTextDocumentFragment::fromHtml(html).toPlainText();
  QFont f = lbDescription->font();
  double size = kDescriptionSize;
  // The size starts at 13.5 points and drops by 0.1 until the plain text is at most 400 pixels
  // wide. If it never fits, the loop stops once the size is no longer above 8, and that size is
  // used.
  for (; size > 8; size -= 0.1) {
    f.setPointSizeF(size);
    if (QFontMetricsF(f).horizontalAdvance(plain) <= kDescriptionWidth) break;
  }
  f.setPointSizeF(size);
  lbDescription->setFont(f);
}

void TfmAssistant::UpdateExample() {
  lExample->setText(RenameExample());
}

QString TfmAssistant::RenameExample() const {
  const QString text = edPrefix->text();
  const QString name = Tx("Filename");
  // With "_Duplicate_", the prefix setting shows "Example: _Duplicate_Filename.ext" and the suffix
  // setting shows "Example: Filename_Duplicate_.ext".
  return Tx("Example: ") + (rbPrefix->isChecked() ? text + name : name + text) + ".ext";
}

void TfmAssistant::Browse() {
  std::vector<std::string> picked;
  // The picker starts at the folder already in the field; if it is cancelled, the field is left as
  // it was.
  if (!platform::SelectDirectories(Tx("Select Directory").toStdString(),
                                   FieldBytes(edFolder->text()), picked, false)) {
    return;
  }
  if (!picked.empty()) edFolder->setText(PathText(picked.front()));
}

bool TfmAssistant::CheckOptions() {
  if (FResolveMethod == TResolveMethod::rmMoveDuplicates) {
    const std::string folder = FieldBytes(edFolder->text());
    if (folder.empty()) {
      Warn("Folder must be specified");
      return false;
    }
    // The folder is made now, with its missing parents, so that the move does
    // not start towards a place that cannot exist. A relative name would be
    // taken from wherever the program was started: it is refused.
    try {
      // Throwing here sends a relative folder to the same warning as a folder that could not be
      // created.
      if (folder.front() != '/') throw std::runtime_error("relative folder");
      platform::ForceDirectories(folder);
    } catch (const std::exception&) {
      Warn("Folder must exist");
      return false;
    }
  }
  // The text must not be blank once trimmed, but Choice passes it on untrimmed.
  if (FResolveMethod == TResolveMethod::rmRenameDuplicates &&
      edPrefix->text().trimmed().isEmpty()) {
    Warn("Please specify text to add");
    return false;
  }
  return true;
}

void TfmAssistant::done(int result) {
  // Only acceptance is checked; closing or cancelling ends the dialog without any check.
  if (result == QDialog::Accepted && !CheckOptions()) return;
  QDialog::done(result);
}

TAssistantChoice TfmAssistant::Choice() const {
  TAssistantChoice choice;
  choice.SelectMethod = FSelectMethod;
  choice.ResolveMethod = FResolveMethod;
  choice.Permanently = rbDeletePermanently->isChecked();
  choice.Folder = FieldBytes(edFolder->text());
  choice.KeepFolderStructure = chkKFS->isChecked();
  // Unlike Folder, the added text is converted as UTF-8 rather than through the path codec.
  choice.AddText = edPrefix->text().toStdString();
  choice.NameAsOriginal = chkRenameAsOriginal->isChecked();
  choice.UseSuffix = rbPostfix->isChecked();
  return choice;
}

void TfmAssistant::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) RetranslateUi();
  QDialog::changeEvent(event);
}

void TfmAssistant::showEvent(QShowEvent* event) {
  CentreOnMainWindow(this);
  // The example is refreshed on each show, so it matches the current field and position setting.
  UpdateExample();
  QDialog::showEvent(event);
}

std::optional<TAssistantChoice> TfmAssistant::ShowAssistant(QWidget* parent) {
  // The dialog lives on the stack and is owned by the main window when no parent is given; Choice
  // is read before it is destroyed.
  TfmAssistant assistant(parent ? parent : MainWindow());
  if (assistant.exec() != QDialog::Accepted) return std::nullopt;
  return assistant.Choice();
}

}  // namespace nrv::ui
