#include "engine/action_safety.h"

namespace nrv {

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

}  // namespace nrv
