#pragma once
// What the window says about the three ways of linking a checked duplicate to
// its group's kept copy (a symbolic link, a hard link, shared data blocks):
// the texts of each, and the confirmation's account of the space the action
// frees, worked out by the engine before anything changes.
#include <QString>

#include "engine/scan_enums.h"
#include "engine/space_estimate.h"

namespace nrv::ui {

struct TLinkActionTexts {
  TResolveAction action;
  // Said when nothing is checked.
  const char* nothing_selected;
  // The last sentence of the warning about a group without a kept copy.
  const char* impossible_without_kept_copy;
  // The confirmation's header.
  const char* confirm_header;
  // Whether the confirmation tells what the action frees (the engine can
  // estimate it for hard links and shared data only).
  bool estimates_space;
};

// The texts of raReplaceWithLink, raReplaceWithHardLink or raShareData.
const TLinkActionTexts& LinkActionTexts(TResolveAction action);

// The confirmation's account of `estimate` for raReplaceWithHardLink or
// raShareData, translated: what it frees, what the action makes of the files,
// the files already linked and those it cannot take, with the engine's reason.
QString SpaceEstimateText(TResolveAction action, const TSpaceEstimate& estimate);

}  // namespace nrv::ui
