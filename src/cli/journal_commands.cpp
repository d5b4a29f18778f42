/*
 * Runs the `undo` and `history` subcommands against the action journal. The two Add functions
 * register the subcommands and bind their options to one shared TJournalArgs. RunUndo takes the
 * journal's newest undoable action, announces it, hands its id to UndoJournalAction and reports
 * each returned step. RunHistory lists the recent actions and marks the one that `undo` would take
 * back. Both return 1 when the journal is not open, and both turn any exception thrown while
 * reading the journal into status 1.
 */
#include "cli/journal_commands.h"

#include <ctime>
#include <iostream>

#include "engine/action_journal.h"
#include "scanners/file_steps.h"
#include "services/shell_quote.h"

namespace nrv::cli {

namespace {

// Local time to the minute, e.g. "2024-03-05 14:07"; the 32-byte buffer leaves room for those 16
// characters and the NUL.
std::string TimeText(int64_t seconds) {
  const time_t t = static_cast<time_t>(seconds);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &tm);
  return buf;
}

// The checks run in this order so that an action whose undo partly failed shows the retry hint
// rather than "undone". An unfinished action is reported before its step count is looked at, and a
// finished action with no done steps reads "nothing changed".
std::string StateText(const TJournalAction& a) {
  if (a.failed_undo_steps > 0) {
    return "undo failed for " + std::to_string(a.failed_undo_steps) + " (can be retried)";
  }
  if (a.undone) return "undone";
  if (!a.finished) return "running or interrupted";
  return a.done_steps > 0 ? "done" : "nothing changed";
}

}  // namespace

CLI::App* AddUndoCommand(CLI::App& app, TJournalArgs& args) {
  auto* cmd = app.add_subcommand(
      "undo",
      "Undo the last action on files (of this program or the window), even after a restart");
  cmd->add_flag("--dry-run", args.dry_run, "Say what would be undone and change nothing");
  return cmd;
}

CLI::App* AddHistoryCommand(CLI::App& app, TJournalArgs& args) {
  auto* cmd = app.add_subcommand("history", "List the recent actions on files");
  cmd->add_option("--limit", args.limit, "How many actions to list (default 20)")
      ->check(CLI::Range(1, 1000));
  return cmd;
}

// A function-try-block: an exception from any journal call below ends the command with status 1
// and the message in the handler.
int RunUndo(const TJournalArgs& args) try {
  TActionJournal& journal = ActionJournal();
  if (!journal.IsOpen()) return 1;  // the start said why
  const auto last = journal.LastUndoable();
  // Having nothing to undo is not an error, so the status is 0.
  if (!last) {
    std::cerr << "norvalis-cli: there is nothing to undo\n";
    return 0;
  }
  std::cerr << "norvalis-cli: " << (args.dry_run ? "would undo" : "undoing") << " the "
            << last->kind << " of " << TimeText(last->started) << " (" << last->program << ")\n";
  int failed = 0, done = 0;
  for (const TStepReport& r : UndoJournalAction(journal, last->id, args.dry_run)) {
    const std::string path = ShellQuote(r.step.Path());
    // In a dry run every report is printed as "would undo", whether or not its ok flag is set;
    // both counters stay at 0, so the summary is skipped and the status is 0.
    if (args.dry_run) {
      std::cout << "would undo " << JournalOpName(r.step.op) << ": " << path << "\n";
    } else if (r.ok) {
      std::cout << "restored: " << path << " (" << r.text << ")\n";
      ++done;
    } else {
      std::cerr << "not restored: " << path << " (" << r.text << ")\n";
      ++failed;
    }
  }
  if (!args.dry_run) {
    std::cerr << "norvalis-cli: " << done << " files restored, " << failed << " failed"
              << (failed ? "; run the undo again once the reasons are dealt with" : "") << "\n";
  }
  // One unrestored file is enough for status 1.
  return failed ? 1 : 0;
} catch (const std::exception& e) {
  std::cerr << "norvalis-cli: the action journal could not be read: " << e.what() << "\n";
  return 1;
}

int RunHistory(const TJournalArgs& args) try {
  TActionJournal& journal = ActionJournal();
  if (!journal.IsOpen()) return 1;  // the start said why
  // Fetched once, before the loop, so that each listed action is compared with it by id only.
  const auto last = journal.LastUndoable();
  for (const TJournalAction& a : journal.History(args.limit)) {
    std::cout << TimeText(a.started) << "  " << a.kind << "  " << a.changed_steps << " files  "
              << a.program << "  " << StateText(a)
              << (last && last->id == a.id ? "  (norvalis-cli undo takes it back)" : "") << "\n";
  }
  return 0;
} catch (const std::exception& e) {
  std::cerr << "norvalis-cli: the action journal could not be read: " << e.what() << "\n";
  return 1;
}

}  // namespace nrv::cli
