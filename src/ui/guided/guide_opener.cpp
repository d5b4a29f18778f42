#include "ui/guided/guide_opener.h"

#include <QString>
#include <string>

#include "app/guide_location.h"
#include "platform/desktop_services.h"
#include "services/app_log.h"
#include "services/language_controller.h"
#include "ui/dialogs/app_dialog.h"
#include "ui/file_urls.h"
#include "ui/ui_text.h"

namespace nrv::ui {

namespace {

const char* FileOf(TGuidePage page) {
  return page == TGuidePage::gpQuickStart ? "quick-start.html" : "index.html";
}

// Tells where the guide is (or was looked for), so that the user can open it
// by hand: silence would look as if the menu item did nothing.
void ShowWhereTheGuideIs(const TGuideLookup& where) {
  QString text;
  if (where.path.empty()) {
    text = Tx("The user guide was not found. It was looked for in these folders:");
    for (const std::string& folder : where.searched) text += "\n" + PathText(folder);
  } else if (!where.found) {
    text = Tx("This page of the user guide is missing:") + "\n" + PathText(where.path);
  } else {
    text = Tx("No program could open the user guide. You can open this file in a web browser:") +
           "\n" + PathText(where.path);
  }
  TAppDialog::ShowMsgDialog(TMsgDlgType::mtInformation, text.toStdString(), {"OK"}, 1);
}

}  // namespace

void OpenGuide(TGuidePage page) {
  const TGuideLookup where = FindGuidePage(FileOf(page), LanguageController().CurrentLanguage());
  // An absolute path goes to the desktop as a file URL, to the program that
  // shows HTML; never to the "Open with" choice a file of unknown type gets.
  if (where.found && platform::OpenDocument(where.path)) return;
  AppLog().WriteLog("The user guide could not be opened: " +
                        (where.path.empty() ? std::string(FileOf(page)) : where.path),
                    2);
  ShowWhereTheGuideIs(where);
}

}  // namespace nrv::ui
