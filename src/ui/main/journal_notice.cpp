/*
 * Shows one modal dialog at start-up. If error is non-empty, it is a warning carrying the error
 * text. Otherwise it is an information message that counts the settled files and lists the first
 * of them.
 */
#include "ui/main/journal_notice.h"

#include "ui/dialogs/app_dialog.h"
#include "ui/progress_texts.h"
#include "ui/ui_text.h"

namespace nrv::ui {

namespace {
// For example, 13 settled files show 10 bullet lines followed by "…and 3 more".
constexpr size_t kListedLines = 10;
}

void ShowJournalStartupNotice(const std::vector<std::string>& settled, const std::string& error) {
  // A non-empty error takes precedence, and settled is then ignored.
  if (!error.empty()) {
    const QString text = Tx("The action journal could not be opened, so no file can be "
                            "deleted, moved or restored now:") +
                         "\n" + QString::fromStdString(error);
    TAppDialog::ShowMsgDialog(TMsgDlgType::mtWarning, text.toStdString(), {"OK"}, 1);
    return;
  }
  QString text = FillCounts(Tx("The last action was interrupted. %d file(s) were put in "
                               "order, each as it was before or after the action:"),
                            {static_cast<int64_t>(settled.size())}) +
                 "\n";
  // Both bounds are checked, so a short list prints every path and a long one stops at
  // kListedLines.
  for (size_t i = 0; i < settled.size() && i < kListedLines; ++i) {
    text += QString::fromUtf8("\n• ") + QString::fromStdString(settled[i]);
  }
  if (settled.size() > kListedLines) {
    text += "\n" +
            FillCounts(Tx("…and %d more"), {static_cast<int64_t>(settled.size() - kListedLines)});
  }
  TAppDialog::ShowMsgDialog(TMsgDlgType::mtInformation, text.toStdString(), {"OK"}, 1);
}

}  // namespace nrv::ui
