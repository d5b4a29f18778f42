#include "ui/main/options_menu.h"

#include <QAction>

namespace nrv::ui {

namespace {

QAction* AddItem(QMenu* menu, const char* name, const char* english) {
  QAction* action = menu->addAction(english);
  action->setObjectName(name);
  return action;
}

}  // namespace

TOptionsMenu::TOptionsMenu(QWidget* parent) : QMenu(parent) {
  setObjectName("pmHelp");
  miHelpSettings = AddItem(this, "miHelpSettings", "Settings");
  // The last action of an earlier session (or of the command line), taken back
  // from the action journal; shown only while there is one.
  miUndoLastAction = AddItem(this, "miUndoLastAction", "Undo Last Action");
  addSeparator();
  miAppUpdate = AddItem(this, "miAppUpdate", "Update");
  addSeparator();
  miHelpAbout = AddItem(this, "miHelpAbout", "About");
  miHelpAssistant = AddItem(this, "miHelpAssistant", "Open Assistant");
  miHelpWizard = AddItem(this, "miHelpWizard", "Open Wizard");
  miHelpTips = AddItem(this, "miHelpTips", "Tips On");
  miHelpTips->setCheckable(true);
  miOnlineHelp = AddItem(this, "miOnlineHelp", "Online Help");
  miHelpGuide = AddItem(this, "miHelpGuide", "Quick Start Guide");
}

}  // namespace nrv::ui
