/*
 * Records each file-changing action and its steps in one SQLite database, and reads them back for
 * recovery, history and undo. TActionJournal owns a single connection behind mutex_. The
 * connection is either opened at once by Open, or put off by OpenWhenNeeded until Ready opens it
 * on first use: creating the file for a write, and only when the file already exists for a query.
 * BeginAction inserts the action row and sets current_, AddStep and UpdateStep write its steps,
 * and FinishAction closes it off. Reads decode rows through ReadStep and ReadAction, whose column
 * indexes must match kStepColumns and kActionSelect.
 */
#include "engine/action_journal.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <stdexcept>

#include "platform/file_copy.h"
#include "platform/path_forms.h"
#include "platform/process_info.h"
#include "platform/xdg_paths.h"
#include "services/app_log.h"

namespace nrv {

namespace {

// SQLite waits up to 10 s for another connection's lock before it gives up with an error, which
// TStmt then throws.
constexpr int kBusyTimeoutMs = 10000;

// Every statement is "if not exists", so running this on an existing journal changes nothing. The
// cascade lets Prune drop an action's steps with it, but only while foreign_keys is on for the
// connection. The state values 0 to 6 are the TStepState numbers used literally in the queries
// below.
constexpr const char* kSchema = R"sql(
create table if not exists actions(
  id integer primary key,
  kind text not null,
  program text not null,
  started integer not null,
  finished integer not null default 0,
  undone integer not null default 0,
  pid integer not null default 0,
  pid_start integer not null default 0);
create table if not exists steps(
  id integer primary key,
  action integer not null references actions(id) on delete cascade,
  op integer not null,
  state integer not null,
  folder blob not null,
  name blob not null,
  claimed blob not null default x'',
  target blob not null default x'',
  temp blob not null default x'',
  digest text not null default '',
  error text not null default '',
  dev integer, ino integer, size integer, mtime integer, mode integer,
  moved_dev integer, moved_ino integer, moved_size integer, moved_mtime integer,
  folder_dev integer, folder_ino integer,
  trashed blob not null default x'');
create index if not exists steps_by_action on steps(action);
create index if not exists steps_by_state on steps(state);
)sql";

// The order fixes ReadStep's indexes 0 to 22. UnfinishedSteps appends two more columns at 23 and
// 24.
constexpr const char* kStepColumns =
    "id, action, op, state, folder, name, claimed, target, temp, digest, error, dev, ino, size, "
    "mtime, mode, moved_dev, moved_ino, moved_size, moved_mtime, folder_dev, folder_ino, "
    "trashed";

// Owns one prepared statement and finalizes it on destruction. Any SQLite error in prepare, bind
// or step becomes a std::runtime_error carrying the connection's message.
class TStmt {
 public:
  TStmt(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) Fail();
  }
  ~TStmt() { sqlite3_finalize(stmt_); }
  TStmt(const TStmt&) = delete;
  TStmt& operator=(const TStmt&) = delete;

  TStmt& Bind(int i, int64_t v) {
    if (sqlite3_bind_int64(stmt_, i, v) != SQLITE_OK) Fail();
    return *this;
  }
  TStmt& BindBlob(int i, const std::string& v) {
    // A zero-length blob must still be a blob, not NULL.
    if (sqlite3_bind_blob64(stmt_, i, v.empty() ? "" : v.data(), v.size(), SQLITE_TRANSIENT) !=
        SQLITE_OK) {
      Fail();
    }
    return *this;
  }
  TStmt& BindText(int i, const std::string& v) {
    if (sqlite3_bind_text64(stmt_, i, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8) !=
        SQLITE_OK) {
      Fail();
    }
    return *this;
  }
  // One call both runs an insert or update and fetches the next query row. Returns true per row,
  // false at the end, and throws on anything else, such as SQLITE_BUSY after the timeout.
  bool Row() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) Fail();
    return false;
  }
  int64_t Int(int col) const { return sqlite3_column_int64(stmt_, col); }
  // Also used for TEXT columns (kind, digest, error). A NULL or zero-length value comes back as an
  // empty string.
  std::string Blob(int col) const {
    const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt_, col));
    return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, col))) : "";
  }
  sqlite3_stmt* get() const { return stmt_; }

 private:
  [[noreturn]] void Fail() { throw std::runtime_error(sqlite3_errmsg(db_)); }
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

// Indexes follow kStepColumns. moved carries no mode, and folder_id only device and inode, so
// their other fields read as 0. Unsigned numbers stored through Signed come back bit for bit: a
// device of 2^64-1 is stored as -1 and read back as 2^64-1.
TJournalStep ReadStep(const TStmt& s) {
  TJournalStep st;
  st.id = s.Int(0);
  st.action_id = s.Int(1);
  st.op = static_cast<TJournalOp>(s.Int(2));
  st.state = static_cast<TStepState>(s.Int(3));
  st.folder = s.Blob(4);
  st.name = s.Blob(5);
  st.claimed = s.Blob(6);
  st.target = s.Blob(7);
  st.temp = s.Blob(8);
  st.digest = s.Blob(9);
  st.error = s.Blob(10);
  st.identity = {static_cast<uint64_t>(s.Int(11)), static_cast<uint64_t>(s.Int(12)), s.Int(13),
                 s.Int(14), static_cast<uint32_t>(s.Int(15))};
  st.moved = {static_cast<uint64_t>(s.Int(16)), static_cast<uint64_t>(s.Int(17)), s.Int(18),
              s.Int(19), 0};
  st.folder_id = {static_cast<uint64_t>(s.Int(20)), static_cast<uint64_t>(s.Int(21)), 0, 0, 0};
  st.trashed = s.Blob(22);
  return st;
}

// Indexes follow kActionSelect. Columns 6 to 8 are the subquery counts, not stored fields.
TJournalAction ReadAction(const TStmt& s) {
  TJournalAction a;
  a.id = s.Int(0);
  a.kind = s.Blob(1);
  a.program = s.Blob(2);
  a.started = s.Int(3);
  a.finished = s.Int(4) != 0;
  a.undone = s.Int(5) != 0;
  a.done_steps = static_cast<int>(s.Int(6));
  a.failed_undo_steps = static_cast<int>(s.Int(7));
  a.changed_steps = static_cast<int>(s.Int(8));
  return a;
}

// SQLite integers are signed 64-bit. This keeps the bits of device and inode numbers above
// INT64_MAX.
int64_t Signed(uint64_t v) {
  return static_cast<int64_t>(v);
}

}  // namespace

TActionJournal::~TActionJournal() {
  Close();
}

std::string TActionJournal::DefaultPath() {
  return platform::XdgStateHome() + "norvalis/actions.db";
}

bool TActionJournal::Open(const std::string& path, std::string& why) {
  std::lock_guard lock(mutex_);
  return OpenLocked(path, why);
}

// Nothing touches the disk here. An already open connection is kept, together with its path.
void TActionJournal::OpenWhenNeeded(const std::string& path) {
  std::lock_guard lock(mutex_);
  if (db_) return;
  path_ = path;
  deferred_ = true;
}

// The caller must hold mutex_. deferred_ is cleared before the attempt, so a failed open is tried
// only once, and later calls return false. A query that finds no file returns early and leaves
// deferred_ set, so a later call can still open the file once another process has created it.
bool TActionJournal::Ready(bool create) {
  if (db_) return true;
  if (!deferred_) return false;
  struct stat st {};
  if (!create && stat(path_.c_str(), &st) != 0) return false;
  deferred_ = false;
  std::string why;
  if (OpenLocked(path_, why)) return true;
  // As for a journal that could not be opened at the start: no action runs
  // until one opens it.
  AppLog().WriteLog("The action journal could not be opened", why, 1);
  // Writers get the reason in the exception, not just in the log.
  if (create) throw std::runtime_error(why);
  return false;
}

// Any previous connection is closed first, so this also switches files. path_ is set even when
// opening fails, so Path() names the file that was tried.
bool TActionJournal::OpenLocked(const std::string& path, std::string& why) {
  deferred_ = false;
  if (db_) {
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }
  path_ = path;
  try {
    if (path.empty()) throw std::runtime_error("no journal file");
    platform::ForceDirectories(platform::ExtractFilePath(path));
    // The "./" prefix makes a relative name such as ":memory:" a file in the current folder rather
    // than a special SQLite name.
    const std::string name = path.front() == '/' ? path : "./" + path;
    if (sqlite3_open_v2(name.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
      // sqlite3_open_v2 can return a handle even when it fails. The catch below closes it, and a
      // null handle means no memory for one.
      throw std::runtime_error(db_ ? sqlite3_errmsg(db_) : "out of memory");
    }
    // The journal is the user's record of what happened to their files: only
    // they may read it.
    chmod(path.c_str(), 0600);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    // WAL mode lets other connections read while a writer commits.
    Exec("pragma journal_mode=WAL");
    // FULL: a commit is on the disk before it returns, so a step's record is
    // never younger than the change it announces.
    Exec("pragma synchronous=FULL");
    Exec("pragma foreign_keys=ON");
    Exec(kSchema);
    AddMissingColumns();
    return true;
  } catch (const std::exception& e) {
    why = e.what();
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
    return false;
  }
}

// A deferred journal counts as open, so RunAction does not call Open with the default path over
// it.
bool TActionJournal::IsOpen() const {
  std::lock_guard lock(mutex_);
  return db_ != nullptr || deferred_;
}

// Also cancels a deferred open. path_ is kept.
void TActionJournal::Close() {
  std::lock_guard lock(mutex_);
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
  deferred_ = false;
}

std::string TActionJournal::Path() const {
  std::lock_guard lock(mutex_);
  return path_;
}

void TActionJournal::AddMissingColumns() {
  auto has_column = [&](const char* table, const char* column) {
    TStmt info(db_, (std::string("pragma table_info(") + table + ")").c_str());
    while (info.Row()) {
      if (info.Blob(1) == column) return true;
    }
    return false;
  };
  // A journal written before the process columns existed gains them; its
  // actions then count as of an ended process.
  if (!has_column("actions", "pid")) {
    Exec("alter table actions add column pid integer not null default 0");
    Exec("alter table actions add column pid_start integer not null default 0");
  }
  // Older journals hold no step that trashes a replaced file.
  if (!has_column("steps", "trashed")) {
    Exec("alter table steps add column trashed blob not null default x''");
  }
}

// sqlite3_exec runs every statement in sql, which kSchema needs. Its malloc'd message is freed
// before the throw.
void TActionJournal::Exec(const char* sql) {
  if (!db_) throw std::runtime_error("the action journal is not open");
  char* message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    const std::string text = message ? message : sqlite3_errmsg(db_);
    sqlite3_free(message);
    throw std::runtime_error(text);
  }
}

// The pid and its process start time identify the writing process even after the pid is reused;
// UnfinishedSteps compares them. Ready(true) creates a deferred journal here.
int64_t TActionJournal::BeginAction(const std::string& kind, const std::string& program) {
  std::lock_guard lock(mutex_);
  if (!Ready(/*create=*/true)) throw std::runtime_error("the action journal is not open");
  TStmt s(db_, "insert into actions(kind, program, started, pid, pid_start) values(?, ?, ?, ?, ?)");
  s.BindText(1, kind).BindText(2, program).Bind(3, static_cast<int64_t>(time(nullptr)));
  s.Bind(4, getpid()).Bind(5, static_cast<int64_t>(platform::ProcessStartTime(getpid())));
  s.Row();
  // The last rowid is per connection, and holding mutex_ keeps another thread's insert out between
  // the step and this read.
  current_ = sqlite3_last_insert_rowid(db_);
  return current_;
}

int64_t TActionJournal::CurrentAction() const {
  std::lock_guard lock(mutex_);
  return current_;
}

void TActionJournal::FinishAction(int64_t action_id) {
  std::lock_guard lock(mutex_);
  // current_ is cleared before the journal check, so it resets even when the journal is not open.
  if (current_ == action_id) current_ = 0;
  if (!Ready(/*create=*/false)) return;
  TStmt s(db_, "update actions set finished = 1 where id = ?");
  s.Bind(1, action_id).Row();
  // Between actions the write-ahead file goes back to nothing, so that the
  // journal takes little room on the disk when it is not in use.
  sqlite3_exec(db_, "pragma wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
}

void TActionJournal::MarkUndone(int64_t action_id) {
  std::lock_guard lock(mutex_);
  if (!Ready(/*create=*/false)) return;
  TStmt s(db_, "update actions set undone = 1 where id = ?");
  s.Bind(1, action_id).Row();
}

// Placeholders 1 to 22 follow the column list in order. With synchronous=FULL the row is on disk
// before this returns, and step.id gets the new rowid.
void TActionJournal::AddStep(TJournalStep& step) {
  std::lock_guard lock(mutex_);
  if (!Ready(/*create=*/true)) throw std::runtime_error("the action journal is not open");
  TStmt s(db_,
          "insert into steps(action, op, state, folder, name, claimed, target, temp, digest, "
          "error, dev, ino, size, mtime, mode, moved_dev, moved_ino, moved_size, moved_mtime, "
          "folder_dev, folder_ino, trashed) values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
          "?, ?, ?, ?, ?, ?)");
  s.Bind(1, step.action_id)
      .Bind(2, static_cast<int>(step.op))
      .Bind(3, static_cast<int>(step.state));
  s.BindBlob(4, step.folder).BindBlob(5, step.name).BindBlob(6, step.claimed);
  s.BindBlob(7, step.target).BindBlob(8, step.temp).BindText(9, step.digest);
  s.BindText(10, step.error);
  s.Bind(11, Signed(step.identity.device)).Bind(12, Signed(step.identity.inode));
  s.Bind(13, step.identity.size).Bind(14, step.identity.modified_ns).Bind(15, step.identity.mode);
  s.Bind(16, Signed(step.moved.device)).Bind(17, Signed(step.moved.inode));
  s.Bind(18, step.moved.size).Bind(19, step.moved.modified_ns);
  s.Bind(20, Signed(step.folder_id.device)).Bind(21, Signed(step.folder_id.inode));
  s.BindBlob(22, step.trashed);
  s.Row();
  step.id = sqlite3_last_insert_rowid(db_);
}

// Only the fields that change after the insert are rewritten. op, folder, name, identity and
// folder_id stay as first recorded.
void TActionJournal::UpdateStep(const TJournalStep& step, bool durable) {
  std::lock_guard lock(mutex_);
  if (!Ready(/*create=*/true)) throw std::runtime_error("the action journal is not open");
  if (!durable) Exec("pragma synchronous=NORMAL");
  // Restores synchronous=FULL when the scope ends, even when a bind or the step throws, so only
  // this one update runs at NORMAL.
  struct TBack {
    TActionJournal* j;
    bool on;
    ~TBack() {
      if (on) sqlite3_exec(j->db_, "pragma synchronous=FULL", nullptr, nullptr, nullptr);
    }
  } back{this, !durable};
  TStmt s(
      db_,
      "update steps set state = ?, claimed = ?, target = ?, temp = ?, digest = ?, error = ?, "
      "moved_dev = ?, moved_ino = ?, moved_size = ?, moved_mtime = ?, trashed = ? where id = ?");
  s.Bind(1, static_cast<int>(step.state)).BindBlob(2, step.claimed).BindBlob(3, step.target);
  s.BindBlob(4, step.temp).BindText(5, step.digest).BindText(6, step.error);
  s.Bind(7, Signed(step.moved.device)).Bind(8, Signed(step.moved.inode));
  s.Bind(9, step.moved.size).Bind(10, step.moved.modified_ns).BindBlob(11, step.trashed);
  s.Bind(12, step.id);
  s.Row();
}

// Ordering by id returns the steps in the order they were added.
std::vector<TJournalStep> TActionJournal::StepsOf(int64_t action_id) {
  std::lock_guard lock(mutex_);
  std::vector<TJournalStep> out;
  if (!Ready(/*create=*/false)) return out;
  TStmt s(
      db_,
      (std::string("select ") + kStepColumns + " from steps where action = ? order by id").c_str());
  s.Bind(1, action_id);
  while (s.Row()) out.push_back(ReadStep(s));
  return out;
}

std::optional<TJournalStep> TActionJournal::Step(int64_t step_id) {
  std::lock_guard lock(mutex_);
  if (!Ready(/*create=*/false)) return std::nullopt;
  TStmt s(db_, (std::string("select ") + kStepColumns + " from steps where id = ?").c_str());
  s.Bind(1, step_id);
  if (!s.Row()) return std::nullopt;
  return ReadStep(s);
}

// States 0 to 2 are planned, verified and staged. The two subqueries add the owning action's pid
// and pid_start as columns 23 and 24.
std::vector<TJournalStep> TActionJournal::UnfinishedSteps() {
  std::lock_guard lock(mutex_);
  std::vector<TJournalStep> out;
  if (!Ready(/*create=*/false)) return out;
  TStmt s(db_, (std::string("select ") + kStepColumns +
                ", (select pid from actions where actions.id = steps.action), "
                "(select pid_start from actions where actions.id = steps.action) "
                "from steps where state in (0, 1, 2) order by id")
                   .c_str());
  while (s.Row()) {
    // A step of a process that still runs (the window while the command line
    // starts, or the other way round) is that process's to finish.
    const auto pid = static_cast<pid_t>(s.Int(23));
    const auto start = static_cast<uint64_t>(s.Int(24));
    // A step is skipped only when a pid and start time were recorded and that pid still has that
    // start time. For example, a step written by pid 4200 started at 987 is listed when pid 4200
    // now started at 1500. Rows with pid 0 are always listed.
    if (pid > 0 && start != 0 && platform::ProcessStartTime(pid) == start) continue;
    out.push_back(ReadStep(s));
  }
  return out;
}

namespace {
// The trailing space lets callers append "where" or "order by". The counts use state 3 (done), 6
// (undo failed), and 3, 5 or 6 (changed at some point).
constexpr const char* kActionSelect =
    "select a.id, a.kind, a.program, a.started, a.finished, a.undone, "
    "(select count(*) from steps s where s.action = a.id and s.state = 3), "
    "(select count(*) from steps s where s.action = a.id and s.state = 6), "
    "(select count(*) from steps s where s.action = a.id and s.state in (3, 5, 6)) "
    "from actions a ";
}

// Ordering by id descending puts the newest action first, since ids grow with each insert.
std::vector<TJournalAction> TActionJournal::History(int limit) {
  std::lock_guard lock(mutex_);
  std::vector<TJournalAction> out;
  if (!Ready(/*create=*/false)) return out;
  TStmt s(db_, (std::string(kActionSelect) + "order by a.id desc limit ?").c_str());
  s.Bind(1, limit);
  while (s.Row()) out.push_back(ReadAction(s));
  return out;
}

std::optional<TJournalAction> TActionJournal::Action(int64_t action_id) {
  std::lock_guard lock(mutex_);
  if (!Ready(/*create=*/false)) return std::nullopt;
  TStmt s(db_, (std::string(kActionSelect) + "where a.id = ?").c_str());
  s.Bind(1, action_id);
  if (!s.Row()) return std::nullopt;
  return ReadAction(s);
}

// Takes no lock itself: History takes mutex_, and std::mutex is not recursive. Only the 20 newest
// actions are examined.
std::optional<TJournalAction> TActionJournal::LastUndoable() {
  // One level of undo: only the newest action that changed anything counts; an
  // older one is not offered once a newer one exists, even when that was undone.
  for (const TJournalAction& a : History(20)) {
    // Steps whose undo failed keep the action offered, so the undo can be retried.
    if (a.done_steps > 0 || a.failed_undo_steps > 0) return a;
    // The newest action that changed something has been fully undone, so nothing older is offered.
    if (a.undone) return std::nullopt;
    // An action that changed nothing (every file refused) is passed over.
  }
  return std::nullopt;
}

// An action goes only when it is outside the newest keep, older than the age limit, and has no
// step in states 0 to 2. The cascade deletes its steps.
void TActionJournal::Prune(int keep, int max_age_days) {
  std::lock_guard lock(mutex_);
  if (!Ready(/*create=*/false)) return;
  // Unfinished steps are never pruned: the next start still has to repair them.
  TStmt s(db_,
          "delete from actions where id not in (select id from actions order by id desc limit ?) "
          "and started < ? and not exists (select 1 from steps where steps.action = actions.id "
          "and steps.state in (0, 1, 2))");
  // The multiplication is done in 64 bits. For 30 days the cutoff is now minus 2,592,000 seconds.
  s.Bind(1, keep).Bind(2, static_cast<int64_t>(time(nullptr)) - int64_t{max_age_days} * 86400);
  s.Row();
}

// A function-local static: initialized once, thread-safely, on the first call, and its destructor
// closes the connection at exit.
TActionJournal& ActionJournal() {
  static TActionJournal journal;
  return journal;
}

// These names are what BeginAction stores as the action's kind. A value outside the enum gives
// "?".
const char* JournalOpName(TJournalOp op) {
  switch (op) {
    case TJournalOp::joDelete:
      return "delete";
    case TJournalOp::joTrash:
      return "trash";
    case TJournalOp::joMove:
      return "move";
    case TJournalOp::joRename:
      return "rename";
    case TJournalOp::joLink:
      return "link";
    case TJournalOp::joHardLink:
      return "hardlink";
    case TJournalOp::joShare:
      return "share";
  }
  return "?";
}

// Every action not listed, raMoveToTrash among them, maps to a trash step.
TJournalOp JournalOpOf(TResolveAction action) {
  switch (action) {
    case TResolveAction::raDeletePermanently:
      return TJournalOp::joDelete;
    case TResolveAction::raMoveToFolder:
      return TJournalOp::joMove;
    case TResolveAction::raRename:
      return TJournalOp::joRename;
    case TResolveAction::raReplaceWithLink:
      return TJournalOp::joLink;
    case TResolveAction::raReplaceWithHardLink:
      return TJournalOp::joHardLink;
    case TResolveAction::raShareData:
      return TJournalOp::joShare;
    default:
      return TJournalOp::joTrash;
  }
}

}  // namespace nrv
