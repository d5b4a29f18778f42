/*
 * Builds the three menus of the results view as QMenu subclasses whose constructors fill in every
 * item and keep a pointer to each in a public field. Every item is made through AddItem or
 * AddSubmenu, so each action carries both an object name and its English text, and the bulk
 * selection and export items also carry an integer tag in their data. The process menu nests two
 * export submenus filled by AddExportItems with tags 0–3 for all results and 4–7 for the selected
 * ones. The results context menu hides its first five items when it is built.
 */
#include "ui/results/result_menus.h"

#include <QAction>

namespace nrv::ui {

namespace {

// A negative tag leaves the action's data unset, which is the case for the process and results
// items; any tag from 0 up, including the export tag 0, is stored.
QAction* AddItem(QMenu* menu, const char* name, const char* english, int tag = -1) {
  QAction* action = menu->addAction(english);
  action->setObjectName(name);
  if (tag >= 0) action->setData(tag);
  return action;
}

// The submenu and the action that shows it in the parent get the same object name, so a search by
// that name can reach either one.
QMenu* AddSubmenu(QMenu* menu, const char* name, const char* english) {
  QMenu* sub = menu->addMenu(english);
  sub->setObjectName(name);
  sub->menuAction()->setObjectName(name);
  return sub;
}

// The texts follow tag mod 4: 0 TXT, 1 CSV, 2 HTML, 3 Excel. For example, first_tag 4 and i = 2
// give the name miExport6, tag 6 and "to HTML".
void AddExportItems(QMenu* menu, int first_tag) {
  const char* const texts[] = {"to TXT", "to CSV", "to HTML", "to Excel"};
  for (int i = 0; i < 4; ++i) {
    const QString name = QString("miExport%1").arg(first_tag + i);
    // The temporary UTF-8 buffer lasts until the end of this statement, which covers AddItem's
    // call to setObjectName.
    AddItem(menu, name.toUtf8().constData(), texts[i], first_tag + i);
  }
}

}  // namespace

// The tags run from 4 to 18 down the menu, and the last two items take 3 and 1, so a handler must
// go by an item's tag, not its position.
TSelectMenu::TSelectMenu(QWidget* parent) : QMenu(parent) {
  setObjectName("pmSelectDuplicates");
  miBulkSelAllOnDrive = AddItem(this, "miBulkSelAllOnDrive", "All on this drive", 4);
  miBulkSelAllInFolder = AddItem(this, "miBulkSelAllInFolder", "All in this folder", 5);
  miBulkSelAllInFolderAndSubfolders =
      AddItem(this, "miBulkSelAllInFolderAndSubfolders", "All in this folder and subfolders", 6);
  miBulkSelAllInGroup = AddItem(this, "miBulkSelAllInGroup", "All in group except this one", 7);
  // Groups the items that select files relative to the clicked one apart from the "keep" rules
  // below.
  addSeparator();
  miBulkKeepNewestInGroup =
      AddItem(this, "miBulkKeepNewestInGroup", "Keep the newest in each duplicate group", 8);
  miBulkKeepOldestInGroup =
      AddItem(this, "miBulkKeepOldestInGroup", "Keep the oldest in each duplicate group", 9);
  miBulkKeepFileTypeInGroup = AddItem(this, "miBulkKeepFileTypeInGroup",
                                      "Keep files of this file type in each duplicate group", 10);
  miBulkKeepOriginalNamesInGroup =
      AddItem(this, "miBulkKeepOriginalNamesInGroup",
              "Keep files with original names in each duplicate group", 11);
  miBulkKeepThisFolder = AddItem(this, "miBulkKeepThisFolder", "Keep files from this folder", 12);
  miBulkKeepThisFolderAndSubfolders = AddItem(this, "miBulkKeepThisFolderAndSubfolders",
                                              "Keep files from this folder and subfolders", 13);
  miBulkKeepAllInCustomFolder =
      AddItem(this, "miBulkKeepAllInCustomFolder", "Keep all files in custom folder", 14);
  miBulkKeepNewestInFolder =
      AddItem(this, "miBulkKeepNewestInFolder", "Keep the newest in each folder", 15);
  miBulkKeepOldestInFolder =
      AddItem(this, "miBulkKeepOldestInFolder", "Keep the oldest in each folder", 16);
  // The last group works on the whole result set, whatever row was clicked.
  addSeparator();
  miBulkSelAllDuplicates = AddItem(this, "miBulkSelAllDuplicates", "Select all duplicates", 17);
  miBulkSelectAllOriginals = AddItem(this, "miBulkSelectAllOriginals", "Select all originals", 18);
  miBulkReverseSelection = AddItem(this, "miBulkReverseSelection", "Reverse selection", 3);
  miBulkUnselectAll = AddItem(this, "miBulkUnselectAll", "Unselect all", 1);
}

// None of these items carries data, so they are told apart only by their fields or their object
// names.
TProcessMenu::TProcessMenu(QWidget* parent) : QMenu(parent) {
  setObjectName("pmProcessDuplicates");
  miProcessMoveToFolder = AddItem(this, "miProcessMoveToFolder", "Move to folder ...");
  miProcessLink = AddItem(this, "miProcessLink", "Replace with symbolic link");
  miProcessHardLink = AddItem(this, "miProcessHardLink", "Replace with hard link");
  miProcessShareData = AddItem(this, "miProcessShareData", "Share data with the kept copy");
  miProcessRename = AddItem(this, "miProcessRename", "Rename ...");
  miProcessDelete = AddItem(this, "miProcessDelete", "Delete ...");
  addSeparator();
  miProcessExport = AddSubmenu(this, "miProcessExport", "Export ...");
  miProcessExportAll = AddSubmenu(miProcessExport, "miProcessExportAll", "All");
  miProcessExportSelected = AddSubmenu(miProcessExport, "miProcessExportSelected", "Selected");
  // The same four formats appear under both submenus; only the tag range tells "All" from
  // "Selected".
  AddExportItems(miProcessExportAll, 0);
  AddExportItems(miProcessExportSelected, 4);
  addSeparator();
  miProcessClear = AddItem(this, "miProcessClear", "Clear results");
  miProcessClearResolved = AddItem(this, "miProcessClearResolved", "Remove resolved from results");
}

TResultsMenu::TResultsMenu(QWidget* parent) : QMenu(parent) {
  setObjectName("pmResultsList");
  miResultsFileProperties = AddItem(this, "miResultsFileProperties", "File properties");
  miResultsOpen = AddItem(this, "miResultsOpen", "Open file with associated program");
  miResultsOpenWith = AddItem(this, "miResultsOpenWith", "Open with ...");
  miResultsOpenFolder = AddItem(this, "miResultsOpenFolder", "Open file location");
  miResultsOpenRecycleBin = AddItem(this, "miResultsOpenRecycleBin", "Open Trash");
  // The separator is kept in a field and named like the items so that it can be found and handled
  // alongside them.
  miResultsDivider = addSeparator();
  miResultsDivider->setObjectName("miResultsDivider");
  miResultsRemoveThisFolder =
      AddItem(this, "miResultsRemoveThisFolder", "Remove this folder from results");
  miResultsRemoveThisFolderAndSubfolders =
      AddItem(this, "miResultsRemoveThisFolderAndSubfolders",
              "Remove this folder and subfolders from results");
  miResultsRemoveThisFileType = AddItem(this, "miResultsRemoveThisFileType",
                                        "Remove this file type (extension) from results");
  miResultsRemoveResolved =
      AddItem(this, "miResultsRemoveResolved", "Remove resolved from results");
  miResultsClear = AddItem(this, "miResultsClear", "Clear results");
  // The show items start hidden; the menu decides each time it opens.
  for (QAction* a : {miResultsFileProperties, miResultsOpen, miResultsOpenWith, miResultsOpenFolder,
                     miResultsOpenRecycleBin}) {
    a->setVisible(false);
  }
}

}  // namespace nrv::ui
