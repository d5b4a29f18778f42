#pragma once
#include <QMenu>
#include <QObject>
#include <string>

class QAction;

namespace nrv::ui {

class TnrvMainForm;

// The import menu (pmImport) of step 1's import icon and step 2's "Import
// List" button. Its items keep their English texts and are translated as it
// opens.
class TImportMenu : public QMenu {
  Q_OBJECT
 public:
  explicit TImportMenu(QWidget* parent = nullptr);

  QAction* miImportLastScan;
  QAction* miImportSavedScan;
  QAction* miImportFromExcel;
};

// The window's commands on saved scans, the last scan, scan profiles and
// imports. The files are written and read by the core (saved_scans.h); these
// commands add the file dialogs, the messages and the step-1 controls that
// must show what a loaded file brought.
class TSavedScanCommands : public QObject {
  Q_OBJECT
 public:
  explicit TSavedScanCommands(TnrvMainForm* form);

  TImportMenu* ImportMenu() const { return pmImport; }
  // Opens the import menu just below `anchor`.
  void PopupImportMenu(QWidget* anchor);
  // Translates the items and enables the Excel import (not in folder comparison).
  void PrepareImportMenu();

  // The commands as the menus and buttons run them, file dialogs included.
  void ImportLastScan();
  void ImportSavedScanCommand();
  void ImportFromExcelCommand();
  void SaveScanCommand();
  void SaveProfileCommand();
  void LoadProfileCommand();

  // The same after the file was chosen.
  void ImportSavedScanFile(const std::string& file);
  void ImportExcelFile(const std::string& file);
  // True when the file was written; says so, or why not.
  bool SaveScanTo(const std::string& file);
  bool SaveProfileTo(const std::string& file);
  bool LoadProfileFrom(const std::string& file);

  // After a finished scan: keeps it as the last scan while automatic saving
  // is on.
  void AutoSaveLastScan();

 private:
  // Starts no import while a scan is running: its results are the scan thread's.
  bool Busy() const;

  TnrvMainForm* form_;
  TImportMenu* pmImport;
};

}  // namespace nrv::ui
