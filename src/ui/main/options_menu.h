#pragma once
#include <QMenu>

class QAction;

namespace nrv::ui {

// The options menu (pmHelp) of the round button at the top right. Its items
// keep their English texts as sources and are translated each time it opens;
// the window decides, just before it opens, which items show and work.
class TOptionsMenu : public QMenu {
  Q_OBJECT
 public:
  explicit TOptionsMenu(QWidget* parent = nullptr);

  QAction* miHelpSettings;
  QAction* miUndoLastAction;
  QAction* miAppUpdate;
  QAction* miHelpAbout;
  QAction* miHelpAssistant;
  QAction* miHelpWizard;
  QAction* miHelpTips;
  QAction* miOnlineHelp;
  QAction* miHelpGuide;
};

}  // namespace nrv::ui
