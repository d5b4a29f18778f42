#pragma once
#include <QString>

#include "engine/scan_records.h"

namespace nrv::ui {

// The sentence the window shows after an action or an undo: how many files it
// changed and how much data they hold, and how many it had to leave ("14 files
// (328 KB) moved to the trash", "12 files (2.40 MB) moved, 2 failed", "14 files
// restored"). `messages` words it for the mail mode, whose items are messages.
// Empty when the action had nothing to do.
QString ActionOutcomeText(const TActionOutcome& outcome, bool messages = false);

}  // namespace nrv::ui
