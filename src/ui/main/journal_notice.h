#pragma once
// What the window says at start-up about the action journal: the files of an
// interrupted action that were put in order, or that no action can run.
#include <string>
#include <vector>

namespace nrv::ui {

void ShowJournalStartupNotice(const std::vector<std::string>& settled, const std::string& error);

}  // namespace nrv::ui
