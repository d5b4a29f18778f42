/*
 * Provides the scan-mode button and its menu, built from the one table of modes. The button shows
 * a caption, the current mode's name and a menu mark, with the name cut to whatever room the
 * button gets. Refresh measures the caption, the mark and the longest available name to set the
 * button's width range, and ShowName cuts the name again on each resize. A click runs PrepareMenu,
 * so the items shown and the tick match the engine's modes and the stored setting at that moment.
 * Choosing an item writes the mode to the settings store, but only when it differs from the stored
 * mode.
 */
#include "ui/setup/scan_mode_button.h"

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <algorithm>

#include "engine/scan_engine.h"
#include "services/app_settings.h"
#include "ui/main/popup_position.h"
#include "ui/ui_text.h"

namespace nrv::ui {

namespace {

// One menu entry: the mode number stored in the action's data, its object name and its English
// text.
struct TModeItem {
  int mode;
  const char* name;  // objectName of the menu item
  const char* text;
};

// The table that builds the menu, gives ScanModeSourceName its names and supplies the names
// Refresh measures; each mode number appears once.
constexpr TModeItem kModeItems[] = {
    {0, "miScanSHA256", "SHA256 Checksum + FileSize"},
    {1, "miScanBBB", "Byte-by-Byte Comparison"},
    {2, "miScanFileName", "Filename Only (fast scan)"},
    {3, "miScanMusic", "Music scan"},
    // Linux desktops keep mail in Maildir folders, not in Outlook.
    {4, "miScanEmail", "Mail (Maildir)"},
    {5, "miScanFolderComparison", "Folder Comparison"},
    {6, "miScanGoogleDrive", "Google Drive"},
    {7, "miScanContacts", "Contacts Scan"},
    {8, "miScanITunes", "iTunes Scan"},
    {9, "miScanPhotos", "Photos Scan"},
    {10, "miScanDropbox", "Dropbox Scan"},
    {11, "miScanOutlookContacts", "Outlook Contacts"},
    {12, "miScanEmtpyFolders", "Empty Folders"},
};

// Pixels added to the caption's and the mark's measured widths to give the button's frame.
constexpr int kExtraWidth = 36;
// The least of the mode's name that stays readable when the header is short.
constexpr int kLeastNameWidth = 70;

}  // namespace

// A linear search of the table; a mode that is not listed gives the empty string.
const char* ScanModeSourceName(int mode) {
  for (const TModeItem& item : kModeItems) {
    if (item.mode == mode) return item.text;
  }
  return "";
}

// The fixed height of 30 matches the height sizeHint returns.
TScanModeButton::TScanModeButton(QWidget* parent) : QPushButton(parent) {
  setObjectName("btnScanMode");
  setCursor(Qt::PointingHandCursor);
  setFixedHeight(30);
  // Narrower than its longest name when the header is short of room: the
  // name is then cut, the button stays whole.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  caption_ = new QLabel(this);
  caption_->setObjectName("txtScanModeCaption");
  name_ = new QLabel(this);
  name_->setObjectName("txtScanModeName");
  // With an Ignored horizontal policy, the name never makes the button wider; ShowName fits the
  // text to whatever width the row gives it.
  name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  mark_ = new QLabel(QString::fromUtf8("\u25BE"), this);
  mark_->setObjectName("txtScanModeMark");
  // The labels let mouse events through, so a click anywhere on the button reaches the button.
  for (QLabel* l : {caption_, name_, mark_}) l->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 0, 10, 0);
  row->setSpacing(6);
  row->addWidget(caption_);
  row->addWidget(name_, 1);
  row->addWidget(mark_);

  pmScanMode = new QMenu(this);
  pmScanMode->setObjectName("pmScanMode");
  // The action group holds the checkable items, so at most one item is ticked.
  auto* group = new QActionGroup(pmScanMode);
  for (const TModeItem& item : kModeItems) {
    QAction* action = pmScanMode->addAction(item.text);
    action->setObjectName(item.name);
    action->setData(item.mode);
    action->setCheckable(true);
    group->addAction(action);
    connect(action, &QAction::triggered, this, [mode = item.mode] {
      // Picking the mode that is already stored writes nothing, so no settings-change messages are
      // sent for it.
      if (AppSettings().ScanMode() != mode) AppSettings().SetScanMode(mode);
    });
  }
  connect(this, &QPushButton::clicked, this, &TScanModeButton::OpenMenu);
  Refresh();
}

QString TScanModeButton::ModeName() const {
  return Tx(ScanModeSourceName(ScanEngine().CurrentScanMode()));
}

// The tick follows the stored ScanMode setting, while ModeName follows the engine's current mode.
void TScanModeButton::PrepareMenu() {
  TranslateMenuItems(pmScanMode);
  TScanEngine& engine = ScanEngine();
  for (QAction* action : pmScanMode->actions()) {
    const int mode = action->data().toInt();
    action->setVisible(engine.IsAvaibableScanMode(mode));
    action->setChecked(mode == AppSettings().ScanMode());
  }
}

// Every widget is polished before it is measured, so the font metrics include the styled fonts.
// For example, a caption of 80 pixels and a mark of 10 give a frame of 126; with a longest name of
// 200, the button may vary from 196 to 326 pixels wide.
void TScanModeButton::Refresh() {
  caption_->setText(Tx("Scan Mode") + ":");
  full_name_ = ModeName();
  ensurePolished();
  caption_->ensurePolished();
  name_->ensurePolished();
  int longest = 0;
  for (const TModeItem& item : kModeItems) {
    if (!ScanEngine().IsAvaibableScanMode(item.mode)) continue;
    // Only the available modes are measured, so a long name from a mode the engine lacks does not
    // widen the button.
    longest = std::max(longest, name_->fontMetrics().horizontalAdvance(Tx(item.text)));
  }
  mark_->ensurePolished();
  const int frame = caption_->fontMetrics().horizontalAdvance(caption_->text()) +
                    mark_->fontMetrics().horizontalAdvance(mark_->text()) + kExtraWidth;
  preferred_width_ = frame + longest;
  setMinimumWidth(frame + kLeastNameWidth);
  setMaximumWidth(preferred_width_);
  updateGeometry();
  ShowName();
  setAccessibleName(caption_->text() + " " + full_name_);
  setToolTip(full_name_);
}

QSize TScanModeButton::sizeHint() const {
  return {preferred_width_, 30};
}

void TScanModeButton::ShowName() {
  // The width is kept at least 1 for the time before the layout has given the label a size.
  name_->setText(
      name_->fontMetrics().elidedText(full_name_, Qt::ElideRight, std::max(1, name_->width())));
}

void TScanModeButton::resizeEvent(QResizeEvent* event) {
  QPushButton::resizeEvent(event);
  ShowName();
}

void TScanModeButton::OpenMenu() {
  PrepareMenu();
  PopupAtButton(pmScanMode, this);
}

void TScanModeButton::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) Refresh();
  QPushButton::changeEvent(event);
}

}  // namespace nrv::ui
