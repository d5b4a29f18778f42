/*
 * Turns a failed removal check into a reason for the user, and before an action decides whether
 * each group still keeps a member the scan vouched for. CheckKeptCopy reads only file state, never
 * content.
 */
#include "engine/action_safety.h"

#include "engine/group.h"

namespace nrv {

// A safe check gives an empty text. The kept copy's name is added only for the three verdicts that
// compare against it, and only when one is set. Any system detail follows in parentheses.
std::string RemovalRefusalText(const TRemovalCheck& check) {
  std::string text;
  switch (check.verdict) {
    case TRemovalVerdict::rvSafe:
      return {};
    case TRemovalVerdict::rvNotChecked:
      text = "this scan mode cannot check the file before removing it";
      break;
    case TRemovalVerdict::rvGone:
      text = "the file is no longer there";
      break;
    case TRemovalVerdict::rvChangedSinceScan:
      text = "the file changed after the scan";
      break;
    case TRemovalVerdict::rvNoKeptCopy:
      text = "its group has no unchecked, unchanged regular file left to keep";
      break;
    case TRemovalVerdict::rvSameFileAsKeptCopy:
      text = "it is the same file as the kept copy, reached under another path";
      break;
    case TRemovalVerdict::rvContentDiffers:
      text = "its content differs from the kept copy";
      break;
    case TRemovalVerdict::rvContentUnreadable:
      text = "its content could not be compared with the kept copy";
      break;
  }
  if (check.kept && (check.verdict == TRemovalVerdict::rvSameFileAsKeptCopy ||
                     check.verdict == TRemovalVerdict::rvContentDiffers ||
                     check.verdict == TRemovalVerdict::rvContentUnreadable)) {
    text += " " + check.kept->GetDisplayName();
  }
  if (!check.detail.empty()) text += " (" + check.detail + ")";
  return text;
}

TKeptCopyCheck CheckKeptCopy(const TGroup& group) {
  bool acted_on = false;
  std::vector<IFileInfoPtr> staying;
  for (const auto& f : group.Files()) {
    // Resolved members no longer take part. Unchecked ones are to stay, and only checked, shown
    // ones are acted on.
    if (f->IsResolved()) continue;
    if (!f->IsChecked()) {
      staying.push_back(f);
    } else if (f->IsVisible()) {
      acted_on = true;
    }
  }
  // Nothing would be taken, so the group counts as keeping its copy.
  if (!acted_on) return {};
  if (staying.empty()) return {TKeptCopyState::kcAllChecked, nullptr};
  for (const auto& f : staying) {
    // One staying member that is still as scanned is enough.
    if (f->IsAsScanned()) return {};
  }
  const IFileInfoPtr& first = staying.front();
  // Reports the first staying member in group order: gone when it no longer exists, changed
  // otherwise.
  return {first->Exists() ? TKeptCopyState::kcChanged : TKeptCopyState::kcGone, first};
}

}  // namespace nrv
