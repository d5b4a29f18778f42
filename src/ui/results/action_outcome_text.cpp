/*
 * Builds the one-line message shown after a resolve action or its undo. A wording pair is chosen
 * by action, by undo and by whether the items are messages, and TxCount picks and translates the
 * form for the count. The size and any failures are added afterwards.
 */
#include "ui/results/action_outcome_text.h"

#include "ui/progress_texts.h"
#include "ui/ui_text.h"

namespace nrv::ui {

namespace {

// One way of saying what happened, for one file and for several; "%d" is the
// count, "%s" the size.
struct TOutcomeWording {
  const char* one;
  const char* many;
};

TOutcomeWording DoneWording(const TActionOutcome& o, bool messages) {
  using A = TResolveAction;
  // Undo wordings carry no "%s", so the size replacement in ActionOutcomeText leaves them as they
  // are.
  if (o.Undo) {
    switch (o.Action) {
      // Undoing these puts entries back in the results, so the wording counts items rather than
      // files or messages.
      case A::raRemoveResolved:
      case A::raClearResults:
      case A::raRemoveByFileType:
      case A::raRemoveByFolder:
        return {"%d item is back in the results", "%d items are back in the results"};
      case A::raShareData:
        // Sharing changed no file's content, name or dates: its undo succeeds
        // without putting anything back, and "restored" would say otherwise.
        return {"%d file needed nothing restored: it kept its content throughout",
                "%d files needed nothing restored: they kept their content throughout"};
      default:
        return messages ? TOutcomeWording{"%d message restored", "%d messages restored"}
                        : TOutcomeWording{"%d file restored", "%d files restored"};
    }
  }
  switch (o.Action) {
    case A::raMoveToTrash:
      return messages ? TOutcomeWording{"%d message (%s) moved to the trash",
                                        "%d messages (%s) moved to the trash"}
                      : TOutcomeWording{"%d file (%s) moved to the trash",
                                        "%d files (%s) moved to the trash"};
    case A::raDeletePermanently:
      return messages ? TOutcomeWording{"%d message (%s) deleted permanently",
                                        "%d messages (%s) deleted permanently"}
                      : TOutcomeWording{"%d file (%s) deleted permanently",
                                        "%d files (%s) deleted permanently"};
    case A::raMoveToFolder:
      return messages ? TOutcomeWording{"%d message (%s) moved", "%d messages (%s) moved"}
                      : TOutcomeWording{"%d file (%s) moved", "%d files (%s) moved"};
    // The link and data-sharing wordings speak of files, whatever `messages` says.
    case A::raReplaceWithLink:
      return {"%d file (%s) replaced with a symbolic link",
              "%d files (%s) replaced with symbolic links"};
    case A::raReplaceWithHardLink:
      return {"%d file (%s) replaced with a hard link", "%d files (%s) replaced with hard links"};
    case A::raShareData:
      return {"%d file (%s) shares its data with its kept copy",
              "%d files (%s) share their data with their kept copies"};
    case A::raRename:
      return {"%d file renamed", "%d files renamed"};
    default:
      return {"%d item changed", "%d items changed"};
  }
}

TOutcomeWording NothingDoneWording(const TActionOutcome& o, bool messages) {
  if (o.Undo) {
    return messages
               ? TOutcomeWording{"%d message could not be restored",
                                 "%d messages could not be restored"}
               : TOutcomeWording{"%d file could not be restored", "%d files could not be restored"};
  }
  return messages
             ? TOutcomeWording{"%d message could not be changed",
                               "%d messages could not be changed"}
             : TOutcomeWording{"%d file could not be changed", "%d files could not be changed"};
}

// With no numbers given, TxCount fills the count itself into the "%d".
QString Counted(const TOutcomeWording& wording, int64_t count) {
  return TxCount(count, wording.one, wording.many);
}

}  // namespace

QString ActionOutcomeText(const TActionOutcome& outcome, bool messages) {
  // With no count at all the result is an empty string; when there are only failures, the failure
  // wording is used with Failed as its count, and no size is shown.
  if (outcome.Done == 0 && outcome.Failed == 0) return {};
  if (outcome.Done == 0) return Counted(NothingDoneWording(outcome, messages), outcome.Failed);
  QString text = Counted(DoneWording(outcome, messages), outcome.Done);
  // The count is filled before the size, so a translation must keep its "%s". For example, Done 3
  // and Failed 1 for raMoveToTrash give "3 files (<size>) moved to the trash, 1 failed".
  text.replace("%s", FormatBytes(outcome.Bytes));
  // The failure suffix has one form for any count; it is translated separately and filled by
  // FillCounts.
  if (outcome.Failed > 0) text += FillCounts(Tx(", %d failed"), {outcome.Failed});
  return text;
}

}  // namespace nrv::ui
