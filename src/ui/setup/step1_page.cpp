/*
 * Builds the step-1 page: the include and exclude folder areas with their lists and list tools, a
 * block of file-type masks and a block of minimum and maximum size limits. Each list entry shows a
 * folder's display name and keeps its full path under kPathRole; GetListFolders turns those paths
 * back into engine folders, and every full rebuild of a list goes through SetListFolders, which
 * also updates the area's empty look. LoadModeSettings fills the widgets from the current mode's
 * stored settings and then passes ScanSettings() to the engine, SaveModeSettings writes the
 * widgets back, and ScanSettings builds the scan's configuration from the widgets and the stored
 * settings. ApplyScanMode and RetranslateUi set the mode-dependent and translated texts.
 */
#include "ui/setup/step1_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "engine/scan_engine.h"
#include "services/app_log.h"
#include "services/app_settings.h"
#include "services/scan_config_from_settings.h"
#include "ui/desktop_services_qt.h"
#include "ui/dialogs/app_dialog.h"
#include "ui/dialogs/secondary_windows.h"
#include "ui/file_urls.h"
#include "ui/setup/scan_mode_button.h"
#include "ui/ui_text.h"
#include "ui/widgets/folder_area.h"
#include "ui/widgets/folder_list_box.h"
#include "ui/widgets/svg_pixmap.h"

namespace nrv::ui {

namespace {

// Number boxes hold up to 10^15, as a single-precision value would.
constexpr double kMaxSizeValue = 999999986991104.0;
// Unit names; an index into this table is also the index of the unit combo boxes.
constexpr const char* kUnits[] = {"B", "KB", "MB", "GB"};

// The texts of the two areas that depend on the scan mode.
struct TAreaTexts {
  // Prompts shown while an area's list is empty.
  const char* include_prompt;
  const char* exclude_prompt;
  // The texts of the areas' "add" links.
  const char* include_label;
  const char* exclude_label;
  // The pickers' titles name the list they fill.
  const char* include_picker;
  const char* exclude_picker;
};

// Mode 5 gets the master-folder texts; modes 4 and 6 to 11 get "Click here" prompts; every other
// mode, including unknown numbers, gets the "Drop" prompts. The labels and picker titles are
// shared by all modes except 5.
TAreaTexts AreaTexts(int mode) {
  if (mode == 5) {
    return {"Drop MASTER folders here to scan",
            "Drop folders here to compare with the Master Folder",
            "Add Master folder",
            "Add target folder to compare with the Master folder",
            "Add master folders",
            "Add folders to compare with the master folders"};
  }
  const char* include_label = "Add a Folder to Include in the Scan";
  const char* exclude_label = "Add a Folder to Exclude from the Scan";
  const char* include_picker = "Add folders to scan";
  const char* exclude_picker = "Add folders to leave out";
  if (mode == 4 || (mode >= 6 && mode <= 11)) {
    return {"Click here to INCLUDE folder in the scan",
            "Click here to EXCLUDE folder from the scan",
            include_label,
            exclude_label,
            include_picker,
            exclude_picker};
  }
  return {"Drop folders here to INCLUDE in the scan",
          "Drop folders here to EXCLUDE from the scan",
          include_label,
          exclude_label,
          include_picker,
          exclude_picker};
}

// The bytes are copied as they are, with an explicit length, so no text conversion takes place and
// a path with any byte content keeps it.
QByteArray PathBytes(const std::string& path) {
  return QByteArray(path.data(), static_cast<qsizetype>(path.size()));
}

// Unpolishing and polishing again makes the style re-read the widget's dynamic properties, such as
// limitOn set by UpdateSizeControls.
void Repolish(QWidget* w) {
  w->style()->unpolish(w);
  w->style()->polish(w);
  w->update();
}

}  // namespace

TStep1Page::TStep1Page(QWidget* parent) : QWidget(parent) {
  setObjectName("rectStep1");
  setAttribute(Qt::WA_StyledBackground);
  btnScanMode = new TScanModeButton(this);

  rectInclude = new TFolderArea({"rectInclude", "lbInclude", "lbPromptInclude", "ltArrowIncL",
                                 "ltArrowIncR", "imgAddInc", "lbAddInc"},
                                this);
  rectExclude = new TFolderArea({"rectExclude", "lbExclude", "lbPromptExclude", "ltArrowExcL",
                                 "ltArrowExcR", "imgAddExc", "lbAddExc"},
                                this);
  // The page keeps direct pointers to the areas' lists, which the rest of the code compares
  // against to tell the two areas apart.
  lbInclude = rectInclude->List();
  lbExclude = rectExclude->List();
  imgImportList = MakeToolIcon("imgImportList", ":/images/import_list.svg");
  imgClearList = MakeToolIcon("imgClearList", ":/images/clear_list.svg");
  imgLoadProfile = MakeToolIcon("imgLoadProfile", ":/images/load_profile.svg");
  imgSaveProfile = MakeToolIcon("imgSaveProfile", ":/images/save_profile.svg");
  // The list's tools sit close together at the right end of the include area's top edge.
  auto* tools = new QWidget;
  tools->setObjectName("ltListTools");
  auto* tool_row = new QHBoxLayout(tools);
  tool_row->setContentsMargins(0, 0, 0, 0);
  tool_row->setSpacing(2);
  for (QToolButton* b : {imgImportList, imgClearList, imgLoadProfile, imgSaveProfile}) {
    tool_row->addWidget(b);
  }
  rectInclude->AddHeaderWidget(tools);
  // The filter lets eventFilter record the modifier keys of the clear icon's mouse presses and
  // releases.
  imgClearList->installEventFilter(this);

  for (TFolderArea* area : {rectInclude, rectExclude}) {
    TFolderListBox* list = area->List();
    // The same engine check that DropFolders makes, here asked while a drag is still over the
    // area.
    area->SetDropCheck([](const std::vector<std::string>& paths) {
      TScanEngine& engine = ScanEngine();
      return engine.SupportsDragDrop() && engine.CheckValidDragDropData(paths);
    });
    connect(area, &TFolderArea::AddRequested, this, [this, list] { AddFoldersWithPicker(list); });
    connect(area, &TFolderArea::FoldersDropped, this,
            [this, list](const std::vector<std::string>& paths) { DropFolders(list, paths); });
    connect(list, &TFolderListBox::RemoveRequested, this, [this, list] { RemoveSelected(list); });
  }
  connect(imgClearList, &QToolButton::clicked, this, [this] {
    // Shift counts if it was held at the recorded mouse event or is held now; the recorded keys
    // are reset at once, so a later click without a mouse event does not inherit them.
    const bool shift =
        (clear_modifiers_ | QGuiApplication::keyboardModifiers()) & Qt::ShiftModifier;
    clear_modifiers_ = Qt::NoModifier;
    // Shift clears the exclude list, a plain click clears the include list.
    ClearList(shift);
  });

  auto* areas = new QHBoxLayout;
  areas->setSpacing(5);
  areas->addWidget(rectInclude, 1);
  areas->addWidget(rectExclude, 1);
  auto* blocks = new QHBoxLayout;
  blocks->setSpacing(12);
  blocks->addWidget(MakeFileTypesBlock(), 1);
  blocks->addWidget(MakeSizeBlock(), 1);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(14, 12, 14, 12);
  column->setSpacing(12);
  column->addLayout(areas, 1);
  column->addLayout(blocks);

  // The prompts, size controls and texts are set only after every widget exists, since
  // RetranslateUi reaches the file-type and size blocks.
  UpdateListPrompt(lbInclude);
  UpdateListPrompt(lbExclude);
  UpdateSizeControls();
  RetranslateUi();
}

// The icon is drawn from the SVG at the screen's scale; the disabled version is the same picture
// at 30% opacity.
QToolButton* TStep1Page::MakeToolIcon(const char* name, const char* picture) {
  auto* b = new QToolButton(this);
  b->setObjectName(name);
  // Drawn for the screen's scale; greyed out while the icon cannot be used.
  QIcon icon;
  const qreal dpr = devicePixelRatioF();
  const QPixmap normal = SvgPixmap(picture, {20, 20}, dpr);
  icon.addPixmap(normal, QIcon::Normal);
  // The faded pixmap has the same device pixel ratio and is filled transparent before painting, so
  // it lines up with the normal one and has no stray pixels.
  QPixmap faded(normal.size());
  faded.setDevicePixelRatio(dpr);
  faded.fill(Qt::transparent);
  QPainter painter(&faded);
  painter.setOpacity(0.3);
  painter.drawPixmap(0, 0, normal);
  painter.end();
  icon.addPixmap(faded, QIcon::Disabled);
  b->setIcon(icon);
  b->setIconSize(QSize(20, 20));
  b->setFixedSize(26, 26);
  b->setAutoRaise(true);
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

QWidget* TStep1Page::MakeFileTypesBlock() {
  ltFileTypes = new QWidget(this);
  ltFileTypes->setObjectName("ltFileTypes");
  ltFileTypes->setProperty("setupBlock", true);
  ltFileTypes->setAttribute(Qt::WA_StyledBackground);
  lbSelectFTypes = new QLabel(ltFileTypes);
  lbSelectFTypes->setObjectName("lbSelectFTypes");
  lbSelectFTypes->setProperty("blockTitle", true);
  txtInclude = new QLabel(ltFileTypes);
  txtInclude->setObjectName("txtInclude");
  txtExclude = new QLabel(ltFileTypes);
  txtExclude->setObjectName("txtExclude");
  // The include field starts with "*.*" until a mode's settings are loaded.
  edIncFileTypes = new QLineEdit("*.*", ltFileTypes);
  edIncFileTypes->setObjectName("edIncFileTypes");
  edExcFileTypes = new QLineEdit(ltFileTypes);
  edExcFileTypes->setObjectName("edExcFileTypes");
  bIncFileTypes = new QPushButton(ltFileTypes);
  bIncFileTypes->setObjectName("bIncFileTypes");
  bExcFileTypes = new QPushButton(ltFileTypes);
  bExcFileTypes->setObjectName("bExcFileTypes");
  for (QPushButton* b : {bIncFileTypes, bExcFileTypes}) {
    b->setProperty("selectButton", true);
    b->setCursor(Qt::PointingHandCursor);
  }
  connect(bIncFileTypes, &QPushButton::clicked, this, &TStep1Page::SelectIncludeMasks);
  connect(bExcFileTypes, &QPushButton::clicked, this, &TStep1Page::SelectExcludeMasks);

  auto* grid = new QGridLayout(ltFileTypes);
  grid->setContentsMargins(14, 10, 14, 12);
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(8);
  grid->addWidget(lbSelectFTypes, 0, 0, 1, 3);
  grid->addWidget(txtInclude, 1, 0);
  grid->addWidget(edIncFileTypes, 1, 1);
  grid->addWidget(bIncFileTypes, 1, 2);
  grid->addWidget(txtExclude, 2, 0);
  grid->addWidget(edExcFileTypes, 2, 1);
  grid->addWidget(bExcFileTypes, 2, 2);
  grid->setColumnStretch(1, 1);
  return ltFileTypes;
}

// Each limit row has a checkbox, a number box (0 up to kMaxSizeValue, one decimal, no arrows) and
// a unit box that starts at index 1 ("KB").
QWidget* TStep1Page::MakeSizeBlock() {
  layMinMaxFSize = new QWidget(this);
  layMinMaxFSize->setObjectName("layMinMaxFSize");
  layMinMaxFSize->setProperty("setupBlock", true);
  layMinMaxFSize->setAttribute(Qt::WA_StyledBackground);
  lbSelectFSize = new QLabel(layMinMaxFSize);
  lbSelectFSize->setObjectName("lbSelectFSize");
  lbSelectFSize->setProperty("blockTitle", true);
  auto* grid = new QGridLayout(layMinMaxFSize);
  grid->setContentsMargins(14, 10, 14, 12);
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(8);
  grid->addWidget(lbSelectFSize, 0, 0, 1, 3);
  auto make_row = [&](int row, const char* check_name, const char* number_name,
                      const char* unit_name, QCheckBox*& check, QDoubleSpinBox*& number,
                      QComboBox*& unit) {
    check = new QCheckBox(layMinMaxFSize);
    check->setObjectName(check_name);
    number = new QDoubleSpinBox(layMinMaxFSize);
    number->setObjectName(number_name);
    number->setRange(0, kMaxSizeValue);
    number->setDecimals(1);
    number->setButtonSymbols(QAbstractSpinBox::NoButtons);
    number->setFixedWidth(130);
    number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    number->setGroupSeparatorShown(false);
    unit = new QComboBox(layMinMaxFSize);
    unit->setObjectName(unit_name);
    for (const char* u : kUnits) unit->addItem(u);
    unit->setCurrentIndex(1);
    grid->addWidget(check, row, 0);
    grid->addWidget(number, row, 1);
    grid->addWidget(unit, row, 2);
    // Toggling either checkbox enables or disables its row through UpdateSizeControls.
    connect(check, &QCheckBox::toggled, this, &TStep1Page::UpdateSizeControls);
  };
  make_row(1, "chkMinSize", "nbMinSize", "cbMinSize", chkMinSize, nbMinSize, cbMinSize);
  make_row(2, "chkMaxSize", "nbMaxSize", "cbMaxSize", chkMaxSize, nbMaxSize, cbMaxSize);
  grid->setColumnStretch(0, 1);
  return layMinMaxFSize;
}

// The mode's area texts, the scan-mode button and the file-type block are all set from the
// engine's current mode. The file-type block is enabled only when the scanner has the sfFileMask
// feature.
void TStep1Page::ApplyScanMode() {
  TScanEngine& engine = ScanEngine();
  const TAreaTexts texts = AreaTexts(engine.CurrentScanMode());
  rectInclude->Prompt()->setText(Tx(texts.include_prompt));
  rectExclude->Prompt()->setText(Tx(texts.exclude_prompt));
  rectInclude->SetAddText(Tx(texts.include_label));
  rectExclude->SetAddText(Tx(texts.exclude_label));
  rectInclude->SetPickerTitle(texts.include_picker);
  rectExclude->SetPickerTitle(texts.exclude_picker);
  rectExclude->show();
  btnScanMode->Refresh();
  ltFileTypes->setEnabled(engine.GetSupportedFeatures().Contains(TScannerFeature::sfFileMask));
}

// Paths the engine cannot resolve are dropped; the remaining folders pass through OptimizeFolders
// before they are returned.
std::vector<IFolderPtr> TStep1Page::FoldersOf(const std::vector<std::string>& paths) const {
  TScanEngine& engine = ScanEngine();
  std::vector<IFolderPtr> folders;
  for (const std::string& p : paths) {
    IFolderPtr f = engine.GetFolderByName(p);
    if (!f) continue;
    // A folder that is gone (an unplugged drive) stays listed, so that it is
    // there again when the drive comes back; the log says which, and the scan
    // finds nothing in it.
    if (!engine.GetScanner() || !engine.GetScanner()->FolderExists(f)) {
      AppLog().WriteLog("Folder not found, kept in the list: " + p, 2);
    }
    folders.push_back(f);
  }
  engine.OptimizeFolders(folders);
  return folders;
}

void TStep1Page::LoadModeSettings() {
  TAppSettings& settings = AppSettings();
  TScanEngine& engine = ScanEngine();
  const TSettingsInfo info = engine.GetSettingsInfo();
  // External paths leave the exclude list empty and ignore the stored folders of both lists.
  if (settings.HasExternalPaths()) {
    // The folders given on the command line are this scan's, whatever is stored.
    SetListFolders(lbInclude, FoldersOf(settings.ExternalPaths()));
    SetListFolders(lbExclude, {});
  } else {
    SetListFolders(lbInclude,
                   FoldersOf(settings.GetFolders(info.SectionName, info.IncludeFoldersName)));
    SetListFolders(lbExclude,
                   FoldersOf(settings.GetFolders(info.SectionName, info.ExcludeFoldersName)));
  }
  edExcFileTypes->setText(
      QString::fromStdString(settings.GetMasks(info.SectionName, info.ExcludeMasksName)));
  std::string masks = settings.GetMasks(info.SectionName, info.IncludeMasksName);
  // Empty stored include masks fall back to the mode's default masks.
  if (masks.empty()) masks = info.DefaultIncludeMasks;
  edIncFileTypes->setText(QString::fromStdString(masks));

  const TScanSettings& limits = settings.ScanSettings();
  chkMaxSize->setChecked(limits.FCheckMaxFileSize);
  chkMinSize->setChecked(limits.FCheckMinFileSize);
  nbMaxSize->setValue(limits.FMaxFileSizeValue);
  nbMinSize->setValue(limits.FMinFileSizeValue);
  // The clamp guards against stored indexes outside the four units; a stored 7, for example,
  // selects index 3.
  cbMaxSize->setCurrentIndex(std::clamp(limits.FMaxFileSizeIndex, 0, 3));
  cbMinSize->setCurrentIndex(std::clamp(limits.FMinFileSizeIndex, 0, 3));
  // setChecked emits toggled only when the state changes, so this call makes the enabled state
  // right even when a checkbox kept its value.
  UpdateSizeControls();

  // Must come after the widgets are filled, since ScanSettings reads them.
  engine.UpdateScanSettings(ScanSettings());
}

void TStep1Page::SaveModeSettings() {
  TAppSettings& settings = AppSettings();
  TScanEngine& engine = ScanEngine();
  const TSettingsInfo info = engine.GetSettingsInfo();
  settings.SaveScanData(engine.ScanSettings().ScanData, info.DataSectionName);
  // Folder names go through GetListFolders, so a listed path the engine no longer resolves is left
  // out of the stored list.
  auto names = [this](const TFolderListBox* list) {
    std::vector<std::string> result;
    for (const IFolderPtr& f : GetListFolders(list)) result.push_back(f->GetName());
    return result;
  };
  settings.SaveFolders(names(lbInclude), info.SectionName, info.IncludeFoldersName);
  settings.SaveFolders(names(lbExclude), info.SectionName, info.ExcludeFoldersName);
  settings.SaveMasks(edIncFileTypes->text().toStdString(), info.SectionName, info.IncludeMasksName);
  settings.SaveMasks(edExcFileTypes->text().toStdString(), info.SectionName, info.ExcludeMasksName);
  // Starts from the stored settings, so only the six limit fields change and the rest are written
  // back unchanged.
  TScanSettings limits = settings.ScanSettings();
  limits.FCheckMaxFileSize = chkMaxSize->isChecked();
  limits.FCheckMinFileSize = chkMinSize->isChecked();
  limits.FMaxFileSizeValue = static_cast<float>(nbMaxSize->value());
  limits.FMinFileSizeValue = static_cast<float>(nbMinSize->value());
  limits.FMaxFileSizeIndex = cbMaxSize->currentIndex();
  limits.FMinFileSizeIndex = cbMinSize->currentIndex();
  settings.SetScanSettings(limits);
}

TScanConfig TStep1Page::ScanSettings() const {
  TAppSettings& settings = AppSettings();
  const TSettingsInfo info = ScanEngine().GetSettingsInfo();
  TScanConfig config = ScanConfigFromSettings(settings);
  // An unchecked limit gives -1 through MinFileSize and MaxFileSize.
  config.MaxFileSize = MaxFileSize();
  config.MinFileSize = MinFileSize();
  config.IncludeMasks = edIncFileTypes->text().toStdString();
  // No include mask would match no file at all: an empty field means the
  // mode's own masks, as the mask selector fills it.
  if (edIncFileTypes->text().trimmed().isEmpty()) config.IncludeMasks = info.DefaultIncludeMasks;
  config.ExcludeMasks = edExcFileTypes->text().toStdString();
  config.IncludePaths.clear();
  // The paths are read straight from the list entries, without the engine lookup that
  // GetListFolders does.
  for (int i = 0; i < lbInclude->count(); ++i) config.IncludePaths.push_back(lbInclude->PathAt(i));
  config.ExcludePaths.clear();
  for (int i = 0; i < lbExclude->count(); ++i) config.ExcludePaths.push_back(lbExclude->PathAt(i));
  config.SetScanData(settings.GetScanData(info.DataSectionName));
  return config;
}

int64_t TStep1Page::MinFileSize() const {
  return chkMinSize->isChecked() ? SizeLimitBytes(nbMinSize->value(), cbMinSize->currentIndex())
                                 : -1;
}

int64_t TStep1Page::MaxFileSize() const {
  return chkMaxSize->isChecked() ? SizeLimitBytes(nbMaxSize->value(), cbMaxSize->currentIndex())
                                 : -1;
}

QString TStep1Page::ScanModeName() const {
  return btnScanMode->ModeName();
}

bool TStep1Page::ValidateSizeFilter() {
  // Checked only when both limits are on; equal limits pass. Both sides are compared as
  // MaxFileSize and MinFileSize return them, not as the raw numbers in the boxes.
  if (chkMinSize->isChecked() && chkMaxSize->isChecked() && MaxFileSize() < MinFileSize()) {
    TAppDialog::ShowMsgDialog(TMsgDlgType::mtInformation,
                              "Maximum file size must be greater than or equal to the minimum "
                              "file size. Please correct values in search filter.",
                              {"OK"}, 1);
    return false;
  }
  return true;
}

bool TStep1Page::ValidateFolderLists() {
  // Only the include list must have entries; an empty exclude list is fine.
  if (lbInclude->count() > 0) return true;
  TAppDialog::ShowMsgDialog(TMsgDlgType::mtInformation,
                            "No folders added! Please add the folders you want to scan to the "
                            "Include to Scan area and try again.\nYou can also use the Wizard to "
                            "walk you through the process.",
                            {"OK"}, 1);
  return false;
}

std::vector<IFolderPtr> TStep1Page::GetListFolders(const TFolderListBox* list) const {
  TScanEngine& engine = ScanEngine();
  std::vector<IFolderPtr> folders;
  for (int i = 0; i < list->count(); ++i) {
    if (IFolderPtr f = engine.GetFolderByName(list->PathAt(i))) folders.push_back(f);
  }
  return folders;
}

// The wizard's choice replaces everything: masks, both lists and both size limits, which it turns
// off.
void TStep1Page::ApplyWizard(const std::string& masks, const std::vector<std::string>& folders) {
  edIncFileTypes->setText(QString::fromStdString(masks));
  edExcFileTypes->clear();
  SetListFolders(lbExclude, {});
  SetListFolders(lbInclude, FoldersOf(folders));
  chkMinSize->setChecked(false);
  chkMaxSize->setChecked(false);
  UpdateSizeControls();
}

// If adding an entry throws, the error is logged and the list keeps the entries added so far, with
// its prompt still updated.
void TStep1Page::SetListFolders(TFolderListBox* list, const std::vector<IFolderPtr>& folders) {
  try {
    list->clear();
    for (const IFolderPtr& f : folders) AddFolderItem(list, f);
    UpdateListPrompt(list);
  } catch (const std::exception& e) {
    AppLog().WriteLogException("Failed to set folders", e);
    UpdateListPrompt(list);
  }
}

// Each new entry becomes the current item; the first entry in an empty list is also selected.
// Returns the entry's row.
int TStep1Page::AddFolderItem(TFolderListBox* list, const IFolderPtr& folder) {
  list->clearSelection();
  const QString shown = PathText(folder->GetDisplayName());
  auto* entry = new QListWidgetItem(shown, list);
  entry->setData(TFolderListBox::kPathRole, PathBytes(folder->GetName()));
  entry->setToolTip(shown);
  list->setCurrentItem(entry);
  if (list->count() == 1) list->selectAll();
  return list->row(entry);
}

void TStep1Page::UpdateListPrompt(TFolderListBox* list) {
  // Any list other than lbInclude is taken as the exclude list.
  TFolderArea* area = list == lbInclude ? rectInclude : rectExclude;
  area->SetEmptyLook(list->count() == 0);
}

void TStep1Page::AddFoldersWithPicker(TFolderListBox* list) {
  TScanEngine& engine = ScanEngine();
  std::vector<IFolderPtr> folders = GetListFolders(list);
  const size_t before = folders.size();
  {
    // The title object exists only for the duration of the SelectFolders call; the picker edits
    // the folders vector in place.
    const TPickerTitle title((list == lbInclude ? rectInclude : rectExclude)->PickerTitle());
    engine.SelectFolders(folders);
  }
  // An unchanged count is taken to mean the picker added nothing, and the list is left as it was.
  if (folders.size() == before) return;  // nothing picked
  engine.OptimizeFolders(folders);
  SetListFolders(list, folders);
}

void TStep1Page::DropFolders(TFolderListBox* list, const std::vector<std::string>& paths) {
  TScanEngine& engine = ScanEngine();
  // Checked again here, since the drop event comes separately from the drag check.
  if (!engine.SupportsDragDrop() || !engine.CheckValidDragDropData(paths)) return;
  std::vector<IFolderPtr> folders = GetListFolders(list);
  for (const std::string& p : paths) {
    // Dropped folders are appended to the listed ones, and OptimizeFolders runs on the combined
    // list.
    if (IFolderPtr f = engine.GetFolderByName(p)) folders.push_back(f);
  }
  engine.OptimizeFolders(folders);
  SetListFolders(list, folders);
}

void TStep1Page::RemoveSelected(TFolderListBox* list) {
  std::vector<int> rows;
  for (QListWidgetItem* entry : list->selectedItems()) rows.push_back(list->row(entry));
  // Rows are removed from the highest down so each index is still right: for rows 1 and 3, row 3
  // goes first, then row 1.
  std::sort(rows.rbegin(), rows.rend());
  for (int row : rows) delete list->takeItem(row);
  // The last remaining row becomes current, with nothing selected.
  if (list->count() > 0) {
    list->clearSelection();
    list->setCurrentRow(list->count() - 1);
  }
  UpdateListPrompt(list);
}

void TStep1Page::ClearList(bool exclude) {
  TFolderListBox* list = exclude ? lbExclude : lbInclude;
  // An empty list is left as it is, without asking.
  if (list->count() == 0) return;
  const char* question = exclude
                             ? "Are you sure you want to clear the \"exclude from the scan\" list?"
                             : "Are you sure you want to clear the \"include in the scan\" list?";
  // The list is cleared only when the dialog returns 1.
  if (TAppDialog::ShowMsgDialog(TMsgDlgType::mtConfirmation, question, {"Yes", "No"}, 2) != 1) {
    return;
  }
  list->selectAll();
  RemoveSelected(list);
}

void TStep1Page::UpdateSizeControls() {
  const struct {
    QCheckBox* check;
    QDoubleSpinBox* number;
    QComboBox* unit;
  } rows[] = {{chkMinSize, nbMinSize, cbMinSize}, {chkMaxSize, nbMaxSize, cbMaxSize}};
  for (const auto& r : rows) {
    const bool on = r.check->isChecked();
    r.number->setEnabled(on);
    r.unit->setEnabled(on);
    // The limitOn property is set on the number box and the style is applied again, so it is drawn
    // to match its row's state.
    r.number->setProperty("limitOn", on);
    Repolish(r.number);
  }
}

void TStep1Page::SelectIncludeMasks() {
  const TSettingsInfo info = ScanEngine().GetSettingsInfo();
  const std::string chosen = ui::SelectIncludeMasks(edIncFileTypes->text().toStdString());
  // A non-empty choice replaces the field; an empty choice keeps the field, unless the field is
  // also empty, in which case the mode's default masks fill it.
  if (!chosen.empty()) {
    edIncFileTypes->setText(QString::fromStdString(chosen));
  } else if (edIncFileTypes->text().isEmpty()) {
    edIncFileTypes->setText(QString::fromStdString(info.DefaultIncludeMasks));
  }
  // A long list shows from its start, not scrolled to its end.
  edIncFileTypes->setCursorPosition(0);
}

void TStep1Page::SelectExcludeMasks() {
  // The selector's result replaces the field as it is, even when empty.
  edExcFileTypes->setText(
      QString::fromStdString(ui::SelectExcludeMasks(edExcFileTypes->text().toStdString())));
  edExcFileTypes->setCursorPosition(0);
}

void TStep1Page::RetranslateUi() {
  // The mode's area texts are translated here as well, so a language change also updates the
  // prompts, labels and scan-mode button.
  ApplyScanMode();
  lbSelectFTypes->setText(Tx("Select File Types"));
  txtInclude->setText(Tx("Include:"));
  txtExclude->setText(Tx("Exclude:"));
  bIncFileTypes->setText(Tx("Select..."));
  bExcFileTypes->setText(Tx("Select..."));
  lbSelectFSize->setText(Tx("Select File Size Limits"));
  chkMinSize->setText(Tx("Minimum File Size"));
  chkMaxSize->setText(Tx("Maximum File Size"));
  for (QComboBox* unit : {cbMinSize, cbMaxSize}) {
    for (int i = 0; i < unit->count(); ++i) unit->setItemText(i, Tx(kUnits[i]));
  }
  imgImportList->setToolTip(Tx("Import..."));
  imgClearList->setToolTip(
      Tx("Click to clear the \"Include in the scan\" list, Shift+Click to clear the \"Exclude "
         "from scan\" list"));
  imgLoadProfile->setToolTip(Tx("Load scan profile"));
  imgSaveProfile->setToolTip(Tx("Save scan profile"));
  // Accessible names copy the tooltips, so they are set after the tooltips.
  for (QToolButton* b : {imgImportList, imgClearList, imgLoadProfile, imgSaveProfile}) {
    b->setAccessibleName(b->toolTip());
  }
}

bool TStep1Page::eventFilter(QObject* watched, QEvent* event) {
  // The clear icon's click needs the Shift key as it was at the click.
  if (watched == imgClearList &&
      (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)) {
    clear_modifiers_ = static_cast<QMouseEvent*>(event)->modifiers();
  }
  // The event is never consumed here; it goes on to the button as usual.
  return QWidget::eventFilter(watched, event);
}

void TStep1Page::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) RetranslateUi();
  QWidget::changeEvent(event);
}

}  // namespace nrv::ui
