/*
 * Asks for a destination folder through TfmMoveTo and hands it back as an IFolderPtr from the scan
 * engine. The engine's features shape the dialog: whether the path can be typed, whether Browse
 * opens the desktop's folder dialog or the engine's own picker, and whether the keep-structure box
 * shows. done() holds the dialog open on Continue until CheckedFolder finds an existing folder.
 * GetDestinationFolder then resolves the field once more and, when typing is allowed, saves the
 * folder in the settings; the destructor saves the check box on every close.
 */
#include "ui/dialogs/move_to_dialog.h"

#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "engine/scan_engine.h"
#include "services/app_settings.h"
#include "ui/dialogs/app_dialog.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui/ui_text.h"

namespace nrv::ui {

namespace {

constexpr QSize kClientSize(581, 142);

std::string FieldBytes(const QString& text) {
  // Trims the text, then converts it to bytes with the local file-name encoding.
  return QFile::encodeName(text.trimmed()).toStdString();
}

}  // namespace

TfmMoveTo::TfmMoveTo(QWidget* parent) : QDialog(parent) {
  PrepareActionDialog(this, "fmMoveTo");
  auto* column = MakeDialogColumn(this);
  auto* body = new QWidget(this);
  auto* grid = new QGridLayout(body);
  grid->setContentsMargins(14, 10, 14, 8);
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(6);
  lbPrompt = new QLabel(body);
  lbPrompt->setObjectName("lbPrompt");
  edMoveDups = new QLineEdit(body);
  edMoveDups->setObjectName("edMoveDups");
  btnBrowse = new QPushButton(body);
  btnBrowse->setObjectName("btnBrowse");
  // Enter keeps pressing Continue, the default button, even while Browse has focus.
  btnBrowse->setAutoDefault(false);
  chkKeepFolderStruct = new QCheckBox(body);
  chkKeepFolderStruct->setObjectName("chkKeepFolderStruct");
  lbNote = new QLabel(body);
  lbNote->setObjectName("lbNote");
  lbNote->setWordWrap(true);
  grid->addWidget(lbPrompt, 0, 0, 1, 2);
  grid->addWidget(edMoveDups, 1, 0);
  grid->addWidget(btnBrowse, 1, 1);
  auto* lower = new QHBoxLayout;
  lower->setSpacing(16);
  lower->addWidget(chkKeepFolderStruct);
  lower->addWidget(lbNote, 1);
  grid->addLayout(lower, 2, 0, 1, 2);
  column->addWidget(body, 1);

  QHBoxLayout* row = nullptr;
  bar_ = MakeButtonBar(this, row);
  btnContinue = AddBarButton(bar_, row, "btnContinue");
  btnCancel = AddBarButton(bar_, row, "btnCancel");
  btnContinue->setDefault(true);
  column->addWidget(bar_);
  connect(btnContinue, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnBrowse, &QPushButton::clicked, this, &TfmMoveTo::Browse);

  const TScannerFeatures f = ScanEngine().GetSupportedFeatures();
  direct_input_ = f.Contains(TScannerFeature::sfDirectPathInput);
  local_ = f.Contains(TScannerFeature::sfLocalFileSystem);
  TAppSettings& settings = AppSettings();
  // Without direct path input, the field only shows what Browse picked; no saved folder is loaded
  // into it.
  edMoveDups->setReadOnly(!direct_input_);
  edMoveDups->setEnabled(direct_input_);
  if (direct_input_) {
    edMoveDups->setText(QFile::decodeName(QByteArray::fromStdString(settings.FolderToMoveDups())));
  }
  chkKeepFolderStruct->setChecked(settings.KeepFolderStructure());
  chkKeepFolderStruct->setVisible(f.Contains(TScannerFeature::sfKeepFolderStructure));
  // Texts are set before the design size is applied, so the dialog can grow for longer
  // translations.
  RetranslateUi();
  FixClientSize(this, kClientSize);
}

TfmMoveTo::~TfmMoveTo() {
  // Runs on every close, Cancel included, so the box's state is kept either way.
  AppSettings().SetKeepFolderStructure(chkKeepFolderStruct->isChecked());
}

void TfmMoveTo::RetranslateUi() {
  setWindowTitle(Tx("Move To"));
  lbPrompt->setText(Tx("Please select destination folder:"));
  btnBrowse->setText(Tx("Browse"));
  chkKeepFolderStruct->setText(Tx("Keep folder structure"));
  lbNote->setText(Tx("Your files will be saved to the folder you've selected above."));
  btnContinue->setText(Tx("Continue"));
  btnCancel->setText(Tx("Cancel"));
  FitBarButtons(bar_);
}

void TfmMoveTo::Browse() {
  IFolderPtr folder;
  if (local_) {
    // The local scanner has no picker of its own; the desktop's folder dialog is it.
    const QString start = edMoveDups->text().trimmed();
    const QString chosen = QFileDialog::getExistingDirectory(this, Tx("Move To"), start);
    // A cancelled folder dialog returns an empty string and leaves the field as it was.
    if (!chosen.isEmpty()) folder = ScanEngine().GetFolderByName(FieldBytes(chosen));
  } else {
    folder = ScanEngine().SelectFolder();
  }
  if (folder) {
    edMoveDups->setText(QFile::decodeName(QByteArray::fromStdString(folder->GetDisplayName())));
  }
}

IFolderPtr TfmMoveTo::CheckedFolder() {
  const std::string name = FieldBytes(edMoveDups->text());
  IFolderPtr folder;
  // A relative name would be taken from wherever the program was started.
  if (!name.empty() && (!local_ || name.front() == '/')) {
    folder = ScanEngine().GetFolderByName(name);
  }
  if (folder && folder->Exists()) return folder;
  // An empty field and a missing or unresolved folder get different warnings; a relative local
  // name counts as not existing.
  TAppDialog::ShowMsgDialog(
      TMsgDlgType::mtWarning,
      name.empty() ? "Please select destination folder" : "The specified folder does not exist",
      {"Ok"}, 1);
  return nullptr;
}

void TfmMoveTo::done(int result) {
  // Continue, Enter and any other accept all arrive here, so the check covers every way of
  // accepting; a reject always closes.
  if (result == QDialog::Accepted && !CheckedFolder()) return;
  QDialog::done(result);
}

void TfmMoveTo::showEvent(QShowEvent* event) {
  CentreOnMainWindow(this);
  QDialog::showEvent(event);
}

IFolderPtr TfmMoveTo::GetDestinationFolder(QWidget* parent) {
  TfmMoveTo dialog(parent ? parent : MainWindow());
  if (dialog.exec() != QDialog::Accepted) return nullptr;
  // The field is resolved again after exec because CheckedFolder's result was not kept; the
  // dialog's destructor then saves the check box.
  IFolderPtr folder = ScanEngine().GetFolderByName(FieldBytes(dialog.edMoveDups->text()));
  // The folder is remembered only when typing is allowed, since only then does the constructor
  // load it back into the field.
  if (folder && dialog.direct_input_) AppSettings().SetFolderToMoveDups(folder->GetDisplayName());
  return folder;
}

}  // namespace nrv::ui
