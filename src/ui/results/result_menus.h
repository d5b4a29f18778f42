#pragma once
#include <QMenu>

class QAction;

namespace nrv::ui {

// The menus of step 3. Their items keep their English texts as sources and are
// translated each time a menu opens; the result commands decide then which
// items show and work.

// The bulk selection menu (pmSelectDuplicates) of btnSelect. Each item's data is
// its selection rule of the engine's AutoSelect.
class TSelectMenu : public QMenu {
  Q_OBJECT
 public:
  explicit TSelectMenu(QWidget* parent = nullptr);

  QAction* miBulkSelAllOnDrive;
  QAction* miBulkSelAllInFolder;
  QAction* miBulkSelAllInFolderAndSubfolders;
  QAction* miBulkSelAllInGroup;
  QAction* miBulkKeepNewestInGroup;
  QAction* miBulkKeepOldestInGroup;
  QAction* miBulkKeepFileTypeInGroup;
  QAction* miBulkKeepOriginalNamesInGroup;
  QAction* miBulkKeepThisFolder;
  QAction* miBulkKeepThisFolderAndSubfolders;
  QAction* miBulkKeepAllInCustomFolder;
  QAction* miBulkKeepNewestInFolder;
  QAction* miBulkKeepOldestInFolder;
  QAction* miBulkSelAllDuplicates;
  QAction* miBulkSelectAllOriginals;
  QAction* miBulkReverseSelection;
  QAction* miBulkUnselectAll;
};

// The process menu (pmProcessDuplicates) of btnProcess. The export items' data
// is their tag: format = tag mod 4, selected only = tag above 3.
class TProcessMenu : public QMenu {
  Q_OBJECT
 public:
  explicit TProcessMenu(QWidget* parent = nullptr);

  QAction* miProcessMoveToFolder;
  QAction* miProcessLink;
  QAction* miProcessHardLink;
  QAction* miProcessShareData;
  QAction* miProcessRename;
  QAction* miProcessDelete;
  QMenu* miProcessExport;
  QMenu* miProcessExportAll;
  QMenu* miProcessExportSelected;
  QAction* miProcessClear;
  QAction* miProcessClearResolved;
};

// The results grid's context menu (pmResultsList).
class TResultsMenu : public QMenu {
  Q_OBJECT
 public:
  explicit TResultsMenu(QWidget* parent = nullptr);

  QAction* miResultsFileProperties;
  QAction* miResultsOpen;
  QAction* miResultsOpenWith;
  QAction* miResultsOpenFolder;
  QAction* miResultsOpenRecycleBin;
  QAction* miResultsDivider;
  QAction* miResultsRemoveThisFolder;
  QAction* miResultsRemoveThisFolderAndSubfolders;
  QAction* miResultsRemoveThisFileType;
  QAction* miResultsRemoveResolved;
  QAction* miResultsClear;
};

}  // namespace nrv::ui
