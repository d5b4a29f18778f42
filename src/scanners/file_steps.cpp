/*
 * Carries out one journaled file step (delete, trash, link, hard link, move or rename) on a single
 * entry, so that a crash at any point leaves a record from which the next start can settle it.
 * RunFileStep writes the step to the journal before anything changes. It then takes the entry by
 * renaming it to a private name in its folder and checks that it is still the file the scan saw,
 * by device, inode, size, modification time and type. The caller's verifier must approve it, and
 * the state is recorded before each change that destroys or moves content. TStepRun ties the
 * record to the open folder and ends each failure after the claim through RollBack, which renames
 * the entry back, and each success through Done, which syncs the folder first. Renames never
 * replace an existing name, so a file saved meanwhile keeps its name, and a mutex-guarded hook is
 * called at fixed points.
 */
#include "scanners/file_steps.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <system_error>

#include "platform/entry_at.h"
#include "platform/file_copy.h"
#include "platform/path_forms.h"
#include "platform/real_paths.h"
#include "platform/symlink.h"
#include "platform/trash.h"
#include "platform/unique_fd.h"
#include "scanners/file_steps_internal.h"
#include "services/app_log.h"

namespace nrv {

namespace steps {

// Nanoseconds since the epoch: 5 s and 250 ns give 5000000250.
int64_t ModifiedNs(const struct stat& st) {
  return int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec;
}

// Keeps only the file-type bits of the mode, so a permission change does not count as a different
// file.
TJournalIdentity IdentityOf(const struct stat& st) {
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), st.st_size,
          ModifiedNs(st), static_cast<uint32_t>(st.st_mode & S_IFMT)};
}

// A recorded mode of 0 skips the type check; device, inode, size and modification time must always
// match.
bool SameFile(const struct stat& st, const TJournalIdentity& id) {
  const TJournalIdentity now = IdentityOf(st);
  return now.device == id.device && now.inode == id.inode && now.size == id.size &&
         now.modified_ns == id.modified_ns && (id.mode == 0 || now.mode == (id.mode & S_IFMT));
}

// Looks at the entry itself, not at a link's target, and an empty name never matches.
bool IsFileAt(int dir, const std::string& name, const TJournalIdentity& id) {
  struct stat st {};
  return !name.empty() && fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
         SameFile(st, id);
}

// Tries the name itself first; when it is taken, renames to a free name beside it and reports that
// name through given. On failure, errno holds the cause for the caller.
bool RenameOrBeside(int from_dir, const std::string& from, int to_dir, const std::string& to,
                    std::string& given) {
  given = to;
  if (platform::RenameAtNoReplace(from_dir, from, to_dir, to)) return true;
  if (errno != EEXIST) return false;
  given = platform::FreeNameBeside(to_dir, to);
  if (given.empty()) {
    errno = EEXIST;
    return false;
  }
  return platform::RenameAtNoReplace(from_dir, from, to_dir, given);
}

// Renames the private name back to the original, or to a name beside it when a new file took it.
// note tells where the file went, or why it waits under the private name.
bool GiveBack(int dir, const TJournalStep& step, std::string& note) {
  std::string given;
  if (!RenameOrBeside(dir, step.claimed, dir, step.name, given)) {
    note = "it could not get its name back (" + FileErrorText(errno) + ") and waits as " +
           step.folder + step.claimed;
    return false;
  }
  if (given != step.name) {
    note = "a new file took its name meanwhile, so it was kept as " + step.folder + given;
  }
  return true;
}

void SyncFolder(int dir) {
  platform::SyncFolder(dir);
}

namespace {
// Shared by SetStepTestHook and RunHook. RunHook holds the lock only while copying, so the hook
// runs unlocked.
std::mutex hook_mutex;
std::function<void(TStepHookPoint, const std::string&)> step_hook;
}  // namespace

void RunHook(TStepHookPoint point, const std::string& path) {
  std::function<void(TStepHookPoint, const std::string&)> hook;
  {
    std::lock_guard lock(hook_mutex);
    hook = step_hook;
  }
  if (hook) hook(point, path);
}

// Removes the name only when it is a regular file with the given device and inode and at least one
// other name, so the file keeps another name.
void DropExtraName(int dir, const std::string& name, const TJournalIdentity& id) {
  struct stat st {};
  if (!name.empty() && fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_dev) == id.device &&
      static_cast<uint64_t>(st.st_ino) == id.inode && st.st_nlink > 1) {
    unlinkat(dir, name.c_str(), 0);
  }
}

// Creates temp exclusively, with owner-only permissions, and fills copy with the copy's stat.
// Errors are thrown as std::system_error, and a failure after the copy was created removes it.
void CopyEntry(int dir, const std::string& name, const TJournalIdentity& id, int to_dir,
               const std::string& temp, struct stat& copy) {
  auto fail = [](int err, const char* what) {
    throw std::system_error(err, std::generic_category(), what);
  };
  platform::TUniqueFd in(openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  struct stat in_st {};
  if (in.get() < 0 || fstat(in.get(), &in_st) != 0) fail(errno, "open");
  // Compared on the open descriptor, so the file copied is the file that was checked; ESTALE is
  // the error reported.
  if (!SameFile(in_st, id)) fail(ESTALE, "changed");
  platform::TUniqueFd out(
      openat(to_dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (out.get() < 0) fail(errno, "create");
  try {
    platform::CopyOpenFile(in.get(), out.get(), in_st, name);
    if (fstat(out.get(), &copy) != 0) fail(errno, "stat");
  } catch (...) {
    unlinkat(to_dir, temp.c_str(), 0);
    throw;
  }
}

}  // namespace steps

namespace {

using platform::TUniqueFd;
using steps::IdentityOf;
using steps::RunHook;
using steps::SameFile;

// The result has done false; err 0 makes FileErrorText report a plain refusal.
TStepResult Failed(int err, const std::string& reason) {
  TStepResult r;
  r.err = err;
  r.reason = reason;
  return r;
}

// One step in progress: its folder, its record, and how it ends.
class TStepRun {
 public:
  TStepRun(TActionJournal& journal, int dir) : journal_(journal), dir_(dir) {}

  TJournalStep step;

  void Record(TStepState state, bool durable = true) {
    step.state = state;
    journal_.UpdateStep(step, durable);
  }

  // Gives the taken file back, records that, and fails with `reason` (and where
  // the file went, when not to its name).
  TStepResult RollBack(int err, std::string reason) {
    std::string note;
    const bool back = steps::GiveBack(dir_, step, note);
    if (!note.empty()) reason += "; " + note;
    AppLog().WriteLog("Left as it was: " + step.Path(), reason, 2);
    // The record becomes rolled back only when the file got a name back; otherwise it keeps its
    // earlier state.
    if (back) {
      try {
        Record(TStepState::ssRolledBack);
      } catch (const std::exception& e) {
        // Recovery finds the file under its name and settles the record then.
        AppLog().WriteLogException("Action journal", e);
      }
    }
    TStepResult r = Failed(err, reason);
    r.step_id = step.id;
    return r;
  }

  TStepResult Done(const std::string& where) {
    // The folder is synced before the record, so the finished change is on the disk first.
    steps::SyncFolder(dir_);
    try {
      // Recovery would find the step finished on the disk: the record need not
      // be forced there now.
      Record(TStepState::ssDone, false);
    } catch (const std::exception& e) {
      // The change is made; the next start finds it so and records it.
      AppLog().WriteLogException("Action journal", e);
    }
    TStepResult r;
    r.done = true;
    r.where = where;
    r.digest = step.digest;
    r.step_id = step.id;
    return r;
  }

 private:
  TActionJournal& journal_;
  int dir_;
};

std::string ReasonOf(int err) {
  if (err == ENOENT) return "it is gone";
  return FileErrorText(err);
}

// A rename needs no private name: the entry goes straight to its new name, and the identity check
// runs on the result.
TStepResult RunRename(TStepRun& run, int dir, const TStepRequest& request) {
  TJournalStep& step = run.step;
  const std::string& new_name = request.target;
  RunHook(TStepHookPoint::kBeforeClaim, step.Path());
  // Nothing changed, so the record goes straight to rolled back, with no GiveBack.
  if (!platform::RenameAtNoReplace(dir, step.name, dir, new_name)) {
    const int err = errno;
    run.Record(TStepState::ssRolledBack);
    return Failed(err, ReasonOf(err));
  }
  // The check follows the rename because the entry could be replaced until that moment; on a
  // mismatch, RenameOrBeside returns the entry to its old name or one beside it.
  if (!steps::IsFileAt(dir, new_name, step.identity)) {
    // Another file was saved under the name since the scan: it keeps its name.
    std::string given;
    steps::RenameOrBeside(dir, new_name, dir, step.name, given);
    run.Record(TStepState::ssRolledBack);
    return Failed(0, "it was changed or replaced since the scan");
  }
  return run.Done(step.folder + new_name);
}

// Moves the taken file to the destination: a rename on one file system; across
// file systems a copy under a private name, forced to the disk, renamed to its
// final name, and only then the removal of the original.
TStepResult RunMove(TStepRun& run, int dir, const struct stat& st) {
  TJournalStep& step = run.step;
  const std::string dest = step.target;
  const std::string dest_name = platform::ExtractFileName(dest);
  try {
    // Missing destination folders are created; a failure gives the claimed entry back its name.
    platform::ForceDirectories(platform::ExtractFilePath(dest));
  } catch (const std::system_error& e) {
    return run.RollBack(e.code().value(), "its destination folder could not be made: " +
                                              FileErrorText(e.code().value()));
  }
  TUniqueFd ddir(platform::OpenFolderFd(platform::ExtractFilePath(dest)));
  if (ddir.get() < 0) {
    const int err = errno;
    return run.RollBack(err, "its destination folder could not be opened: " + FileErrorText(err));
  }
  // On one file system a single rename finishes the move, and the moved identity equals the
  // scanned one.
  if (platform::RenameAtNoReplace(dir, step.claimed, ddir.get(), dest_name)) {
    step.moved = IdentityOf(st);
    steps::SyncFolder(ddir.get());
    return run.Done(dest);
  }
  // Any error but EXDEV ends the step. EEXIST means the destination name is taken, since this
  // rename never replaces.
  if (errno != EXDEV) {
    const int err = errno;
    return run.RollBack(
        err, err == EEXIST ? "a file of that name is at the destination" : FileErrorText(err));
  }

  // The copy's private name is recorded before the copy exists, so recovery can find it.
  step.temp = platform::PrivateName();
  run.Record(TStepState::ssVerified);
  struct stat copy_st {};
  try {
    // A symbolic link is recreated from its text, because CopyEntry opens with O_NOFOLLOW and
    // would refuse a link.
    if (S_ISLNK(st.st_mode)) {
      char text[PATH_MAX];
      const ssize_t n = readlinkat(dir, step.claimed.c_str(), text, sizeof text);
      // A result that fills the whole buffer may be truncated, so it fails as too long.
      if (n < 0 || n >= static_cast<ssize_t>(sizeof text)) {
        throw std::system_error(n < 0 ? errno : ENAMETOOLONG, std::generic_category(), "readlink");
      }
      if (symlinkat(std::string(text, static_cast<size_t>(n)).c_str(), ddir.get(),
                    step.temp.c_str()) != 0) {
        throw std::system_error(errno, std::generic_category(), "symlink");
      }
      fstatat(ddir.get(), step.temp.c_str(), &copy_st, AT_SYMLINK_NOFOLLOW);
    } else {
      steps::CopyEntry(dir, step.claimed, step.identity, ddir.get(), step.temp, copy_st);
    }
  } catch (const std::system_error& e) {
    // Removes any partial copy before the entry gets its own name back.
    unlinkat(ddir.get(), step.temp.c_str(), 0);
    const int err = e.code().value();
    return run.RollBack(err, "it could not be copied to the destination: " + FileErrorText(err));
  }
  steps::SyncFolder(ddir.get());
  // The moved identity comes from the copy, which has its own inode.
  step.moved = IdentityOf(copy_st);
  // Staged: the copy is on the disk under its private name, and the original is still under its
  // claimed name.
  run.Record(TStepState::ssStaged);
  RunHook(TStepHookPoint::kStaged, step.Path());
  if (!platform::RenameAtNoReplace(ddir.get(), step.temp, ddir.get(), dest_name)) {
    const int err = errno;
    unlinkat(ddir.get(), step.temp.c_str(), 0);
    return run.RollBack(
        err, err == EEXIST ? "a file of that name is at the destination" : FileErrorText(err));
  }
  steps::SyncFolder(ddir.get());
  // The original goes only after the copy has its final name and the folder is synced.
  if (unlinkat(dir, step.claimed.c_str(), 0) != 0) {
    // The copy is complete under its name; the original stays too, under its
    // private name, and the next start removes it.
    AppLog().WriteLog("Failed to remove the moved original " + step.folder + step.claimed,
                      FileErrorText(errno), 1);
  }
  return run.Done(dest);
}

std::string HardLinkErrorText(int err) {
  switch (err) {
    case EXDEV:
      return "the kept copy is on another file system, which a hard link cannot reach";
    case EMLINK:
      return "the kept copy has as many names as its file system allows";
    case EPERM:
      return "the system does not allow a hard link to the kept copy here (it may belong to "
             "another user, or the file system may have no hard links)";
    case ENOENT:
      return "the kept copy is gone";
    default:
      return FileErrorText(err);
  }
}

// Replaces the taken file by another name of the kept copy's file: the name is
// made under a private name first and checked to lead to the kept copy's file,
// then it takes the file's name, and only then does the file go to the trash.
TStepResult RunHardLink(TStepRun& run, int dir, const struct stat& st) {
  TJournalStep& step = run.step;
  TUniqueFd kdir(platform::OpenFolderFd(platform::ExtractFilePath(step.target)));
  if (kdir.get() < 0) {
    const int err = errno;
    return run.RollBack(err, "the kept copy's folder could not be opened: " + FileErrorText(err));
  }
  const std::string kept_name = platform::ExtractFileName(step.target);
  // The new name is made under the private temp name, not yet under the file's own name.
  if (linkat(kdir.get(), kept_name.c_str(), dir, step.temp.c_str(), 0) != 0) {
    const int err = errno;
    return run.RollBack(err, HardLinkErrorText(err));
  }
  struct stat link_st {};
  // step.moved holds the kept copy's identity from the request, so the new name must lead to
  // exactly that file.
  if (fstatat(dir, step.temp.c_str(), &link_st, AT_SYMLINK_NOFOLLOW) != 0 ||
      !SameFile(link_st, step.moved)) {
    // Another file took the kept copy's name: the new name is an extra name of
    // it, and goes again.
    steps::DropExtraName(dir, step.temp, IdentityOf(link_st));
    return run.RollBack(0, "the kept copy was changed or replaced since the scan");
  }
  RunHook(TStepHookPoint::kStaged, step.Path());
  // The name is free since the file was taken; a file saved there meanwhile
  // keeps it, and this file stays.
  if (!platform::RenameAtNoReplace(dir, step.temp, dir, step.name)) {
    const int err = errno;
    steps::DropExtraName(dir, step.temp, step.moved);
    return run.RollBack(err,
                        err == EEXIST ? "a new file was saved under its name" : FileErrorText(err));
  }
  std::string where;
  // The callback records the trash entry as staged once the file is there, so recovery knows where
  // the replaced file went.
  try {
    where = platform::MoveEntryToTrash(dir, step.claimed, step.Path(), st.st_dev,
                                       [&](const std::string& entry) {
                                         step.trashed = entry;
                                         run.Record(TStepState::ssStaged);
                                       });
  } catch (const std::system_error& e) {
    const int err = e.code().value();
    step.trashed.clear();
    // Removes the new name from the file's name, so the claimed file can take its name back.
    steps::DropExtraName(dir, step.name, step.moved);
    return run.RollBack(err, "the trash could not take the replaced file: " + FileErrorText(err));
  }
  RunHook(TStepHookPoint::kReplaced, step.Path());
  return run.Done(step.Path());
}

}  // namespace

// An empty function turns the hook off.
void SetStepTestHook(std::function<void(TStepHookPoint, const std::string& path)> hook) {
  std::lock_guard lock(steps::hook_mutex);
  steps::step_hook = std::move(hook);
}

TStepResult RunFileStep(TActionJournal& journal, int64_t action_id, const TStepRequest& request,
                        const TClaimVerifier& verify) {
  // Share steps go elsewhere, before any folder is opened or journal entry written.
  if (request.op == TJournalOp::joShare) return RunShareStep(journal, action_id, request);
  TUniqueFd dir(platform::OpenFolderFd(request.folder));
  if (dir.get() < 0) {
    const int err = errno;
    return Failed(err, "its folder could not be opened: " + FileErrorText(err));
  }
  struct stat folder_st {};
  fstat(dir.get(), &folder_st);

  TStepRun run(journal, dir.get());
  TJournalStep& step = run.step;
  step.action_id = action_id;
  step.op = request.op;
  step.folder = request.folder;
  step.name = request.name;
  step.identity = request.expected;
  step.target = request.target;
  step.folder_id = IdentityOf(folder_st);
  // A hard link records its temp name and the kept copy's identity before the journal entry is
  // written.
  if (request.op == TJournalOp::joHardLink) {
    step.temp = platform::PrivateName();
    step.moved = request.kept;
  }
  if (request.op == TJournalOp::joLink) {
    // For a link, temp holds the link's text, made from the target's absolute path and the file's
    // path, not a file name.
    step.temp = platform::LinkText(platform::AbsolutePath(request.target), step.Path());
  }
  // Every step but a rename takes its file by moving it to a private name first.
  if (request.op != TJournalOp::joRename) {
    step.claimed = platform::PrivateName();
  } else if (request.target.size() > NAME_MAX) {
    return Failed(ENAMETOOLONG, "the new name would be " + std::to_string(request.target.size()) +
                                    " bytes long; a name may have at most " +
                                    std::to_string(NAME_MAX));
  }
  try {
    // The step is on record before any file changes, so this failure leaves everything as it was.
    journal.AddStep(step);
  } catch (const std::exception& e) {
    return Failed(0, std::string("the action journal could not be written: ") + e.what());
  }
  try {
    if (request.op == TJournalOp::joRename) return RunRename(run, dir.get(), request);

    RunHook(TStepHookPoint::kBeforeClaim, step.Path());
    // A failed claim changed nothing, so there is nothing to roll back.
    if (!platform::RenameAtNoReplace(dir.get(), step.name, dir.get(), step.claimed)) {
      const int err = errno;
      run.Record(TStepState::ssRolledBack);
      return Failed(err, ReasonOf(err));
    }
    RunHook(TStepHookPoint::kClaimed, step.Path());
    struct stat st {};
    // Checked after the claim, so the check sees the entry the step will act on, not whatever
    // later takes the original name.
    if (fstatat(dir.get(), step.claimed.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !SameFile(st, step.identity)) {
      return run.RollBack(0, "it was changed or replaced since the scan");
    }
    TClaimCheck check;
    check.safe = true;
    // Without a verifier, the step counts as approved and carries no digest.
    if (verify) check = verify(step.folder + step.claimed, st);
    if (!check.safe) return run.RollBack(0, check.reason);
    step.digest = check.digest;
    // The digest an undo needs is on the disk before the content goes; a step
    // that keeps the content somewhere (trash, move) is settled by what the
    // disk shows.
    // A hard link's record names the extra name it is about to make.
    const bool destroys = request.op == TJournalOp::joDelete || request.op == TJournalOp::joLink ||
                          request.op == TJournalOp::joHardLink;
    run.Record(TStepState::ssVerified, destroys);
    RunHook(TStepHookPoint::kAfterVerify, step.Path());

    switch (request.op) {
      case TJournalOp::joDelete:
        // Delete removes the claimed name; RollBack tries to give that name back if it cannot.
        if (unlinkat(dir.get(), step.claimed.c_str(), 0) != 0) {
          const int err = errno;
          return run.RollBack(err, FileErrorText(err));
        }
        return run.Done({});
      case TJournalOp::joTrash: {
        std::string where;
        try {
          where = platform::MoveEntryToTrash(dir.get(), step.claimed, step.Path(), st.st_dev,
                                             [&](const std::string& entry) {
                                               // For trash, target is rewritten to the trash entry,
                                               // so the record tells where the file is.
                                               step.target = entry;
                                               run.Record(TStepState::ssStaged);
                                               RunHook(TStepHookPoint::kStaged, step.Path());
                                             });
        } catch (const std::system_error& e) {
          const int err = e.code().value();
          return run.RollBack(err, "the trash could not take it: " + FileErrorText(err));
        }
        // Set only after the trash call returns; Done writes it to the record.
        step.moved = IdentityOf(st);
        return run.Done(where);
      }
      case TJournalOp::joLink:
        // The name is free since the file was taken; a file saved there
        // meanwhile makes this fail, and keeps its name.
        if (symlinkat(step.temp.c_str(), dir.get(), step.name.c_str()) != 0) {
          const int err = errno;
          return run.RollBack(
              err, err == EEXIST ? "a new file was saved under its name" : FileErrorText(err));
        }
        // The link already holds the name; a failed removal leaves the old file under its private
        // name and is only logged.
        if (unlinkat(dir.get(), step.claimed.c_str(), 0) != 0) {
          AppLog().WriteLog("Failed to remove the replaced file " + step.folder + step.claimed,
                            FileErrorText(errno), 1);
        }
        return run.Done(step.Path());
      case TJournalOp::joMove:
        return RunMove(run, dir.get(), st);
      case TJournalOp::joHardLink:
        return RunHardLink(run, dir.get(), st);
      case TJournalOp::joRename:
      case TJournalOp::joShare:
        break;
    }
    // Reached only for a rename or share op, both of which returned earlier.
    return Failed(EINVAL, "unknown step");
  } catch (const std::exception& e) {
    // The journal could not be written after the file was taken: the next start
    // rolls the step back from the record written before.
    AppLog().WriteLogException("Action journal", e);
    TStepResult r = Failed(0, std::string("the action journal could not be written: ") + e.what());
    r.step_id = step.id;
    return r;
  }
}

// Plain texts for common errno values, with strerror for the rest; 0 means a refusal that set no
// errno.
std::string FileErrorText(int err) {
  switch (err) {
    case 0:
      return "the file system refused the change";
    case ENOSPC:
    case EDQUOT:
      return "no space left on the device";
    case EROFS:
      return "the file system is read-only";
    case EACCES:
      return "permission denied";
    case EPERM:
      return "the operation is not permitted; the file may be immutable or append-only";
    case EEXIST:
    case ENOTEMPTY:
      return "the target exists";
    case ENAMETOOLONG:
      return "the name is too long";
    case ENOENT:
      return "no such file or folder";
    case EXDEV:
      return "it is on another file system";
    case EBUSY:
      return "it is in use";
    case EIO:
      return "an input/output error occurred";
    case ESTALE:
      return "it was changed or replaced since the scan";
    default:
      return std::strerror(err);
  }
}

}  // namespace nrv
