#pragma once
// The action journal: every change an action makes to the disk is written down
// (and forced to the disk) before it is made, so that a crash at any moment
// leaves a record from which the change is finished or rolled back at the next
// start, and so that the last action can still be undone after a restart.
//
// One SQLite database in the user's state folder, in WAL mode with full
// synchronisation: a step's record is on the disk before the rename it
// announces. Paths are stored as blobs, exactly as the file system gives them.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/scan_enums.h"

struct sqlite3;

namespace nrv {

// What one step does to one file.
enum class TJournalOp {
  joDelete = 1,  // removed for good (undo copies the content back from the kept copy)
  joTrash = 2,   // moved into the desktop trash
  joMove = 3,    // moved to another folder (renamed, or copied across file systems)
  joRename = 4,  // given another name in its folder
  joLink = 5,    // replaced by a symbolic link to the kept copy
  // Its name made another name of the kept copy's file; the file it was went
  // to the trash.
  joHardLink = 6,
  // Its data blocks made the kept copy's, where the kernel found them equal;
  // the file itself, its content and its metadata are unchanged.
  joShare = 7,
};

// Where a step stands. Each state is written before the disk change that
// follows it, so a record in a state names every name that change may have left.
enum class TStepState {
  ssPlanned = 0,     // about to be taken under its private name
  ssVerified = 1,    // taken and checked; the content digest is recorded
  ssStaged = 2,      // the new entry is prepared under `temp` (trash record, copy)
  ssDone = 3,        // finished
  ssRolledBack = 4,  // put back as it was (or refused before anything changed)
  ssUndone = 5,      // undone
  ssUndoFailed = 6,  // its undo failed; `error` says why, and it can be retried
};

// Which file a step acted on, as the file system told when it was checked.
struct TJournalIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t modified_ns = 0;
  uint32_t mode = 0;
};

struct TJournalStep {
  int64_t id = 0;
  int64_t action_id = 0;
  TJournalOp op = TJournalOp::joDelete;
  TStepState state = TStepState::ssPlanned;
  std::string folder;   // the file's folder, with a trailing "/"
  std::string name;     // its name there
  std::string claimed;  // its private name in the same folder while it is taken
  // Trash: the entry in the trash's files/; move: the destination path; rename:
  // the new name; link, hard link and share: the kept copy; delete: the kept
  // copy.
  std::string target;
  // A name in the target's folder that holds the new entry until it is complete
  // (the copy of a move across file systems); for a hard link, the new name of
  // the kept copy in the file's folder until it takes the file's name.
  std::string temp;
  // Hard link: the entry in the trash's files/ that holds the replaced file.
  std::string trashed;
  std::string digest;         // SHA-256 of the content, for an undo that copies it back
  std::string error;          // why its undo failed
  TJournalIdentity identity;  // the file that was checked
  // The file at the target (a copy has another inode); for a hard link, the
  // kept copy's file, which the name leads to afterwards.
  TJournalIdentity moved;
  TJournalIdentity folder_id;  // the folder it was taken from (device, inode)
  std::string Path() const { return folder + name; }
};

struct TJournalAction {
  int64_t id = 0;
  std::string kind;     // "delete", "trash", "move", "rename", "link", "hardlink", "share"
  std::string program;  // "norvalis", "norvalis-cli"
  int64_t started = 0;  // seconds since the epoch
  bool finished = false;
  bool undone = false;
  int done_steps = 0;         // files changed and not undone
  int failed_undo_steps = 0;  // files whose undo failed
  int changed_steps = 0;      // files the action changed, undone or not
};

class TActionJournal {
 public:
  TActionJournal() = default;
  ~TActionJournal();
  TActionJournal(const TActionJournal&) = delete;
  TActionJournal& operator=(const TActionJournal&) = delete;

  // $XDG_STATE_HOME/norvalis/actions.db
  static std::string DefaultPath();

  // Opens (creating) the journal at `path`; false with `why` set on failure.
  // Without an open journal no action that changes files may run.
  bool Open(const std::string& path, std::string& why);
  // Opens the journal at `path` only when it is needed: by the first action
  // (creating it), or by a query once its file exists (another process may
  // create it meanwhile). A process that changes no file, such as a scan from
  // the command line, neither creates nor loads it. Counts as open.
  void OpenWhenNeeded(const std::string& path);
  bool IsOpen() const;
  void Close();
  std::string Path() const;

  // A new action; its id. Throws std::runtime_error when it cannot be written.
  int64_t BeginAction(const std::string& kind, const std::string& program);
  void FinishAction(int64_t action_id);
  // Records a new step (its id is set) or the new state of one, durably.
  // Throws std::runtime_error when the record cannot be written: the caller must
  // then not touch the file.
  void AddStep(TJournalStep& step);
  // With `durable` false the record is written but not forced to the disk: for
  // a state that the disk itself shows after a crash (a finished step), so that
  // the next record's forced write carries it along.
  void UpdateStep(const TJournalStep& step, bool durable = true);
  void MarkUndone(int64_t action_id);

  // The action now running in this process (0: none): the one whose steps the
  // scanners record. Set by BeginAction, cleared by FinishAction.
  int64_t CurrentAction() const;

  std::optional<TJournalStep> Step(int64_t step_id);
  std::vector<TJournalStep> StepsOf(int64_t action_id);
  // Steps left in a state between planned and done by a process that ended
  // (steps of a process that still runs are not listed).
  std::vector<TJournalStep> UnfinishedSteps();
  // The newest actions, newest first.
  std::vector<TJournalAction> History(int limit);
  std::optional<TJournalAction> Action(int64_t action_id);
  // The newest action that changed a file and is not fully undone: the one an
  // undo takes back.
  std::optional<TJournalAction> LastUndoable();
  // Keeps the newest `keep` actions and those younger than `max_age_days`.
  void Prune(int keep, int max_age_days);

 private:
  bool OpenLocked(const std::string& path, std::string& why);
  // Under the lock: whether the journal is open, opening one whose opening was
  // put off when `create` or its file exists by now. With `create`, throws
  // std::runtime_error when it cannot be opened.
  bool Ready(bool create);
  void Exec(const char* sql);
  void AddMissingColumns();

  mutable std::mutex mutex_;
  sqlite3* db_ = nullptr;
  int64_t current_ = 0;
  std::string path_;
  bool deferred_ = false;  // OpenWhenNeeded: path_ is opened at the first need
};

// The process-wide journal, opened at start-up.
TActionJournal& ActionJournal();

const char* JournalOpName(TJournalOp op);
// The step an action on duplicates makes of each file (a trash for any action
// that changes no file, which never reaches the journal).
TJournalOp JournalOpOf(TResolveAction action);

}  // namespace nrv
