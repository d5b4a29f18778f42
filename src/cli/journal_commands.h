#pragma once
// `norvalis-cli undo` and `norvalis-cli history`: the action journal from the
// command line.
#include <CLI/CLI.hpp>

namespace nrv::cli {

struct TJournalArgs {
  bool dry_run = false;
  int limit = 20;
};

CLI::App* AddUndoCommand(CLI::App& app, TJournalArgs& args);
CLI::App* AddHistoryCommand(CLI::App& app, TJournalArgs& args);

// Undoes the newest action of the journal (of either program); 0 when every
// file came back (or there was nothing to undo), 1 otherwise.
int RunUndo(const TJournalArgs& args);
// Lists the newest actions, newest first.
int RunHistory(const TJournalArgs& args);

}  // namespace nrv::cli
