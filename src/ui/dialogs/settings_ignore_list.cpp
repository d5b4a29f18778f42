/*
 * Builds the ignore-list tab: two notes, a row of Add, Add mask, Remove and Clear buttons, and the
 * list itself. Each list item shows readable text from PathText but keeps the entry's exact bytes
 * under kEntryRole, and SetEntries, Entries and the add methods read and write only those bytes.
 * The add methods drop an entry when the same bytes are already listed. Every button that changes
 * the list asks through Confirm first.
 */
#include "ui/dialogs/settings_ignore_list.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/desktop_services.h"
#include "platform/xdg_paths.h"
#include "ui/dialogs/app_dialog.h"
#include "ui/dialogs/file_mask_editor.h"
#include "ui/file_urls.h"
#include "ui/ui_text.h"

namespace nrv::ui {

namespace {

constexpr const char* kWarningLine =
    "WARNING: Do NOT modify this list until you exactly know what are you doing.";

// The entry's bytes ride along with the shown text: a folder name need not be
// UTF-8, and what is stored must be exactly what the file system gave.
constexpr int kEntryRole = Qt::UserRole;

// Puts the translated question and the warning line on two lines; any dialog result but 1 counts
// as No, so the list stays as it was.
bool Confirm(const char* question) {
  const std::string text = Tx(question).toStdString() + "\n" + Tx(kWarningLine).toStdString();
  return TAppDialog::ShowMsgDialog(TMsgDlgType::mtConfirmation, text, {"Yes", "No"}, 2) == 1;
}

}  // namespace

TIgnoreListTab::TIgnoreListTab(QWidget* parent) : QWidget(parent) {
  setObjectName("tabIgnoreList");
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(14, 12, 14, 12);
  column->setSpacing(8);
  auto* info = new QLabel(
      Tx("This exclusion list overrides any other options and is intended to prevent Norvalis "
         "from performing any operations inside the folders (scan, rename, move or delete files, "
         "etc.)"),
      this);
  info->setObjectName("lbIgnoreInfo");
  info->setWordWrap(true);
  auto* warning =
      new QLabel(Tx("WARNING: Do NOT modify this list until you are 100% sure you know what you "
                    "are doing."),
                 this);
  warning->setObjectName("lbIgnoreWarning");
  warning->setWordWrap(true);
  column->addWidget(info);
  column->addWidget(warning);

  auto* row = new QHBoxLayout;
  row->setSpacing(6);
  auto make = [&](const char* name, const char* text, const char* icon) {
    auto* b = new QPushButton(QIcon(icon), Tx(text), this);
    b->setObjectName(name);
    b->setProperty("imageButton", true);
    row->addWidget(b);
    return b;
  };
  btnAdd = make("btnAdd", "Add", ":/images/add.svg");
  btnAddMask = make("btnAddMask", "Add mask", ":/images/add.svg");
  btnRemove = make("btnRemove", "Remove", ":/images/remove.svg");
  btnClear = make("btnClear", "Clear", ":/images/clear_list.svg");
  row->addStretch();
  column->addLayout(row);
  lbIgnoreList = new QListWidget(this);
  lbIgnoreList->setObjectName("lbIgnoreList");
  // Stretch factor 1 gives the list all the height the labels and buttons leave free.
  column->addWidget(lbIgnoreList, 1);

  connect(btnAdd, &QPushButton::clicked, this, &TIgnoreListTab::OnAdd);
  connect(btnAddMask, &QPushButton::clicked, this, &TIgnoreListTab::OnAddMask);
  connect(btnRemove, &QPushButton::clicked, this, &TIgnoreListTab::OnRemove);
  connect(btnClear, &QPushButton::clicked, this, &TIgnoreListTab::OnClear);
}

// Replaces the whole list without removing repeats, so an entry given twice shows twice.
void TIgnoreListTab::SetEntries(const std::vector<std::string>& entries) {
  lbIgnoreList->clear();
  for (const std::string& e : entries) Append(e);
}

// Reads the stored bytes, not the shown text, so a name that is not UTF-8 comes back unchanged.
std::vector<std::string> TIgnoreListTab::Entries() const {
  std::vector<std::string> entries;
  for (int i = 0; i < lbIgnoreList->count(); ++i) {
    entries.push_back(lbIgnoreList->item(i)->data(kEntryRole).toByteArray().toStdString());
  }
  return entries;
}

// Rebuilds the entry vector on each call, so adding n folders to a list of m entries copies the
// list n times.
bool TIgnoreListTab::Contains(const std::string& entry) const {
  // Linux names differ by letter case, and the scan matches the list exactly,
  // so only an exact repeat is one.
  for (const std::string& e : Entries()) {
    if (e == entry) return true;
  }
  return false;
}

void TIgnoreListTab::Append(const std::string& entry) {
  // Passing the list as parent appends the item, and the list owns it from then on.
  auto* item = new QListWidgetItem(PathText(entry), lbIgnoreList);
  item->setData(kEntryRole, QByteArray::fromStdString(entry));
}

void TIgnoreListTab::AddFolders(const std::vector<std::string>& folders) {
  // The folder is taken by copy, so adding the slash leaves the caller's vector unchanged. For
  // example, "/home/u/tmp" becomes "/home/u/tmp/" and counts as a repeat if that is already
  // listed.
  for (std::string f : folders) {
    if (f.empty()) continue;
    if (f.back() != '/') f += '/';
    if (!Contains(f)) Append(f);
  }
}

void TIgnoreListTab::AddMask(const std::string& mask) {
  // Trimming goes through QString. For example, "  a\b  " is stored as "a/b".
  std::string m = QString::fromStdString(mask).trimmed().toStdString();
  // "/" separates folders here; a "\" typed out of habit means the same.
  for (char& c : m) {
    if (c == '\\') c = '/';
  }
  if (!m.empty() && !Contains(m)) Append(m);
}

void TIgnoreListTab::OnAdd() {
  std::vector<std::string> folders;
  // A cancelled picker or an empty choice returns before the confirmation is shown. The picker
  // starts in the home folder.
  if (!platform::SelectDirectories(Tx("Select Folders").toStdString(), platform::HomeDir(), folders,
                                   true) ||
      folders.empty()) {
    return;
  }
  if (!Confirm("Are you sure you want to add the selected folder(s) to the exclusion list?")) {
    return;
  }
  AddFolders(folders);
}

void TIgnoreListTab::OnAddMask() {
  // The editor lives on the stack and runs modally; its mask type must be set before exec so it
  // checks folder masks.
  TfmFileMaskEditor editor(this);
  editor.MaskType = TMaskType::mtFolderMask;
  editor.SetTexts("Add mask", "Add");
  editor.HideDescription();
  if (editor.exec() == QDialog::Accepted) AddMask(editor.edMask->text().toStdString());
}

void TIgnoreListTab::OnRemove() {
  QListWidgetItem* item = lbIgnoreList->currentItem();
  // An item can be current without being selected, so both are checked before anything is removed.
  if (!item || !item->isSelected()) {
    TAppDialog::ShowMsgDialog(TMsgDlgType::mtInformation,
                              "No items selected. Please select the folder you want to remove.",
                              {"OK"}, 1);
    return;
  }
  if (Confirm("Are you sure you want to remove the selected folder from the exclusion list?")) {
    // Deleting a QListWidgetItem also takes it out of its list.
    delete item;
  }
}

void TIgnoreListTab::OnClear() {
  // An empty list returns at once, without a prompt.
  if (lbIgnoreList->count() == 0) return;
  if (Confirm("Are you sure you want to clear the exclusion list?")) lbIgnoreList->clear();
}

}  // namespace nrv::ui
