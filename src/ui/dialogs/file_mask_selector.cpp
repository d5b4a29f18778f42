/*
 * Runs the check list of mask groups behind SelectIncludeMasks and SelectExcludeMasks. RunSelector
 * builds a TfmFileMask, and Load fills it from the settings or the defaults and ticks the groups
 * the current mask text covers. exec lets the user tick, add, edit and delete entries; on OK,
 * Store writes the list back and Result joins the ticked groups' masks. Every method that changes
 * items itself raises in_rules_, so OnItemChanged reacts only to other changes. UpdateOk keeps OK
 * of the include selector disabled while nothing is ticked.
 */
#include "ui/dialogs/file_mask_selector.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

#include "services/app_settings.h"
#include "services/language_controller.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui/dialogs/file_mask_editor.h"
#include "ui/dialogs/modal_notify.h"
#include "ui/dialogs/secondary_windows.h"
#include "ui/ui_text.h"

namespace nrv::ui {

namespace {

// The ScanMode() value for which RunSelector opens the selector in music mode.
constexpr int kMusicMode = 3;
constexpr int kButtonWidth = 170;

std::string Text(const QListWidgetItem* item) {
  return item->text().toStdString();
}

// The groups' names in the current language (a partner edition names them
// its own way); the stored list keeps what the user sees.
std::vector<std::string> Translated(const std::vector<std::string>& entries) {
  // Goes through the comma text and back because the language controller's call takes and returns
  // that stored form.
  return FromCommaText(LanguageController().TranslateFileTypeGroups(ToCommaText(entries)));
}

}  // namespace

TfmFileMask::TfmFileMask(QWidget* parent, bool include, bool music)
    : QDialog(parent), include_(include), music_(music) {
  PrepareActionDialog(this, "fmFileMask");
  setWindowTitle(Tx(include ? "Include file masks" : "Exclude file masks"));
  resize(830, 380);
  auto* column = MakeDialogColumn(this);

  auto* body = new QWidget(this);
  body->setObjectName("rectBody");
  body->setAttribute(Qt::WA_StyledBackground);
  auto* row = new QHBoxLayout(body);
  row->setContentsMargins(14, 14, 14, 12);
  row->setSpacing(12);
  lbFileMask = new QListWidget(body);
  lbFileMask->setObjectName("lbFileMask");
  row->addWidget(lbFileMask, 1);
  auto* side = new QVBoxLayout;
  side->setSpacing(6);
  auto make = [&](const char* name, const char* text) {
    auto* b = new QPushButton(Tx(text), body);
    b->setObjectName(name);
    b->setFixedWidth(kButtonWidth);
    b->setMinimumHeight(24);
    side->addWidget(b);
    return b;
  };
  btnAddMask = make("btnAddMask", "Add mask");
  btnEdit = make("btnEdit", "Edit");
  btnDelete = make("btnDelete", "Delete");
  side->addSpacing(10);
  btnSelectAll = make("btnSelectAll", " Select all ");
  btnReverse = make("btnReverse", " Reverse selection ");
  btnUnselectAll = make("btnUnselectAll", " Unselect all ");
  side->addStretch();
  btnRestoreDefaults = make("btnRestoreDefaults", "Restore Defaults");
  row->addLayout(side);
  FitRestoreButton();

  QHBoxLayout* bottom = nullptr;
  QWidget* buttons = MakeButtonBar(this, bottom);
  AddOkCancel(this, buttons, bottom, btnOK, btnCancel);
  bottom->setContentsMargins(12, 0, 4, 0);
  AddSizeGrip(buttons, bottom);
  column->addWidget(body, 1);
  column->addWidget(buttons);

  // Bulk ticking is offered only in music mode. Add, edit and delete are disabled there, and Store
  // never writes a music list.
  for (QPushButton* b : {btnSelectAll, btnReverse, btnUnselectAll}) b->setVisible(music_);
  for (QPushButton* b : {btnAddMask, btnEdit, btnDelete}) b->setEnabled(!music_);

  connect(lbFileMask, &QListWidget::itemChanged, this, &TfmFileMask::OnItemChanged);
  // A double click edits in every mode; the check box of the row toggles as usual.
  connect(lbFileMask, &QListWidget::itemDoubleClicked, this, [this] { EditMask(); });
  connect(btnAddMask, &QPushButton::clicked, this, &TfmFileMask::AddMask);
  connect(btnEdit, &QPushButton::clicked, this, &TfmFileMask::EditMask);
  connect(btnDelete, &QPushButton::clicked, this, &TfmFileMask::DeleteMask);
  connect(btnSelectAll, &QPushButton::clicked, this, [this] { SetAllTicks(1); });
  connect(btnReverse, &QPushButton::clicked, this, [this] { SetAllTicks(2); });
  connect(btnUnselectAll, &QPushButton::clicked, this, [this] { SetAllTicks(0); });
  connect(btnRestoreDefaults, &QPushButton::clicked, this, &TfmFileMask::RestoreDefaults);
}

void TfmFileMask::FitRestoreButton() {
  // A caption wider than the button breaks into two lines on a taller button.
  const QString caption = Tx("Restore Defaults");
  const QFontMetrics fm(btnRestoreDefaults->font());
  // 170 less 22 leaves 148 pixels for the caption.
  const int room = kButtonWidth - 6 - 16;  // less the style's padding
  if (fm.horizontalAdvance(caption) > room && caption.contains(' ')) {
    // The split is the first space at or after the middle, else the last space. "Restore Defaults"
    // has 16 characters and no space from index 8 on, so it splits at 7 into "Restore" and
    // "Defaults".
    int split = static_cast<int>(caption.size() / 2);
    while (split < caption.size() && caption[split] != ' ') ++split;
    if (split >= caption.size()) split = static_cast<int>(caption.lastIndexOf(' '));
    btnRestoreDefaults->setText(caption.left(split) + "\n" + caption.mid(split + 1));
    btnRestoreDefaults->setFixedHeight(std::max(34, 2 * fm.height() + 8));
  } else {
    btnRestoreDefaults->setText(caption);
    btnRestoreDefaults->setFixedHeight(std::max(24, fm.height() + 10));
  }
}

TMaskListKind TfmFileMask::ListKind() const {
  // Music takes precedence, so in music mode both selectors read the one "Music" key.
  if (music_) return TMaskListKind::mlMusic;
  return include_ ? TMaskListKind::mlInclude : TMaskListKind::mlExclude;
}

void TfmFileMask::Load(const std::string& current) {
  const TMaskListKind kind = ListKind();
  std::vector<std::string> entries =
      FromCommaText(AppSettings().GetMasks(kFileMaskListSection, FileMaskListKey(kind)));
  // Nothing stored, or stored text that parses to no entries, brings back the defaults.
  if (entries.empty()) entries = DefaultMaskList(kind);
  // Lists stored by earlier versions name some masks twice in one group.
  for (std::string& e : entries) e = WithoutRepeatedMasks(e);
  SetEntries(Translated(entries));
  // Ticks set here are guarded, so the "Any File" rule is not applied while loading, and it may
  // start ticked together with other groups.
  in_rules_ = true;
  for (int i = 0; i < lbFileMask->count(); ++i) {
    QListWidgetItem* item = lbFileMask->item(i);
    item->setCheckState(IsTickedBy(Text(item), current) ? Qt::Checked : Qt::Unchecked);
  }
  in_rules_ = false;
  // The include selector cannot be confirmed with nothing ticked, from the start.
  UpdateOk();
}

void TfmFileMask::SetEntries(const std::vector<std::string>& entries) {
  lbFileMask->clear();
  for (const std::string& e : entries) AddEntry(e, false);
}

QListWidgetItem* TfmFileMask::AddEntry(const std::string& entry, bool ticked) {
  // The old flag is restored rather than cleared, so AddEntry can run inside an already guarded
  // block without ending that guard early.
  const bool was = in_rules_;
  in_rules_ = true;
  auto* item = new QListWidgetItem(QString::fromStdString(entry), lbFileMask);
  item->setToolTip(item->text());  // long lists of masks run past the list's edge
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
  in_rules_ = was;
  return item;
}

std::vector<std::string> TfmFileMask::Entries() const {
  std::vector<std::string> entries;
  for (int i = 0; i < lbFileMask->count(); ++i) entries.push_back(Text(lbFileMask->item(i)));
  return entries;
}

std::string TfmFileMask::Result() const {
  std::vector<std::string> ticked;
  for (int i = 0; i < lbFileMask->count(); ++i) {
    if (lbFileMask->item(i)->checkState() == Qt::Checked)
      ticked.push_back(Text(lbFileMask->item(i)));
  }
  // Ticked entries keep their list order; two ticked groups that share a mask give it twice.
  return JoinTickedMasks(ticked);
}

void TfmFileMask::Store() const {
  if (music_) return;
  // The list is written as the user sees it, translated names included; RunSelector calls this
  // only after OK.
  AppSettings().SaveMasks(ToCommaText(Entries()), kFileMaskListSection,
                          FileMaskListKey(ListKind()));
}

void TfmFileMask::OnItemChanged(QListWidgetItem* item) {
  if (in_rules_) return;
  in_rules_ = true;
  // Makes the clicked row current so Edit and Delete act on it.
  lbFileMask->setCurrentItem(item);
  // "Any File" never stays ticked together with another group.
  if (!music_ && item->checkState() == Qt::Checked) {
    // Any masks part containing "*.*" counts as the catch-all. Ticking it unticks every other row;
    // ticking anything else unticks only catch-all rows, so ticking "Text Files" clears a ticked
    // "Any File | *.*".
    const bool any = MasksPart(Text(item)).find("*.*") != std::string::npos;
    for (int i = 0; i < lbFileMask->count(); ++i) {
      QListWidgetItem* other = lbFileMask->item(i);
      if (other == item) continue;
      if (any || MasksPart(Text(other)).find("*.*") != std::string::npos) {
        other->setCheckState(Qt::Unchecked);
      }
    }
  }
  in_rules_ = false;
  UpdateOk();
}

void TfmFileMask::UpdateOk() {
  // Only the include selector gates OK; the exclude selector may be confirmed with nothing ticked,
  // which gives an empty mask text.
  if (!include_) return;
  bool any = false;
  for (int i = 0; i < lbFileMask->count() && !any; ++i) {
    any = lbFileMask->item(i)->checkState() == Qt::Checked;
  }
  btnOK->setEnabled(any);
}

void TfmFileMask::AddMask() {
  TfmFileMaskEditor editor(this);
  editor.SetTexts("Add File Mask", "Add");
  if (editor.exec() != QDialog::Accepted) return;
  const std::string mask = editor.edMask->text().trimmed().toStdString();
  // A blank mask drops the addition. The new entry goes to the end unticked, so OK's state does
  // not change.
  if (mask.empty()) return;
  AddEntry(MakeMaskEntry(editor.edDescription->text().trimmed().toStdString(), mask), false);
}

void TfmFileMask::EditMask() {
  QListWidgetItem* item = lbFileMask->currentItem();
  if (!item) return;
  TfmFileMaskEditor editor(this);
  editor.SetTexts("Edit File Mask", "Save");
  std::string description, mask;
  SplitMaskEntry(Text(item), description, mask);
  editor.edDescription->setText(QString::fromStdString(description));
  editor.edMask->setText(QString::fromStdString(mask));
  if (editor.exec() != QDialog::Accepted) return;
  const std::string new_mask = editor.edMask->text().trimmed().toStdString();
  if (new_mask.empty()) return;
  // Renaming an item emits itemChanged too; the guard keeps it away from the tick rules, and the
  // row keeps its tick.
  in_rules_ = true;
  item->setText(QString::fromStdString(
      MakeMaskEntry(editor.edDescription->text().trimmed().toStdString(), new_mask)));
  item->setToolTip(item->text());
  in_rules_ = false;
}

void TfmFileMask::DeleteMask() {
  if (QListWidgetItem* item = lbFileMask->currentItem()) {
    delete item;
    // The removed row may have been the only ticked one.
    UpdateOk();
  }
}

void TfmFileMask::SetAllTicks(int how) {
  in_rules_ = true;
  for (int i = 0; i < lbFileMask->count(); ++i) {
    QListWidgetItem* item = lbFileMask->item(i);
    // how 2 inverts each row, 1 ticks all and 0 unticks all. The catch-all rule is not applied,
    // but these buttons show only in music mode, where OnItemChanged skips it anyway.
    const bool on = how == 2 ? item->checkState() != Qt::Checked : how == 1;
    item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
  }
  in_rules_ = false;
  UpdateOk();
}

void TfmFileMask::RestoreDefaults() {
  const TMaskListKind kind = ListKind();
  // The defaults replace the list on screen only; the settings change when Store runs after OK.
  SetEntries(Translated(DefaultMaskList(kind)));
  in_rules_ = true;
  for (int i = 0; i < lbFileMask->count(); ++i) {
    // Include: every music type, or only "Any File"; exclude: nothing.
    const bool on = include_ && (music_ || i == 0);
    lbFileMask->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
  }
  in_rules_ = false;
  // Every default list is non-empty and the include case ticks at least one row, so OK can be
  // enabled outright.
  btnOK->setEnabled(true);
}

namespace {

// One selector at a time: a second request while one is open gets nothing.
bool g_selector_open = false;

std::string RunSelector(const std::string& current, bool include) {
  // A nested request returns an empty string rather than `current`.
  if (g_selector_open) return {};
  g_selector_open = true;
  const auto reset = qScopeGuard([] { g_selector_open = false; });
  TfmFileMask selector(ModalParent(), include, AppSettings().ScanMode() == kMusicMode);
  selector.Load(current);
  // Cancel hands the caller's text back unchanged.
  if (selector.exec() != QDialog::Accepted) return current;
  selector.Store();
  return selector.Result();
}

}  // namespace

std::string SelectIncludeMasks(const std::string& masks) {
  return RunSelector(masks, true);
}

std::string SelectExcludeMasks(const std::string& masks) {
  return RunSelector(masks, false);
}

}  // namespace nrv::ui
