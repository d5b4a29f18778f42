// Sharing a duplicate's data blocks with its kept copy. Nothing is taken away
// and nothing needs a private name: the kernel compares the bytes itself,
// with both files locked, and shares only what is equal, so the file keeps its
// content whatever happened to it since the scan. Both files are opened once
// and checked as opened; every later call acts on those descriptors.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/data_sharing.h"
#include "platform/entry_at.h"
#include "platform/long_paths.h"
#include "platform/path_forms.h"
#include "platform/unique_fd.h"
#include "scanners/file_steps.h"
#include "scanners/file_steps_internal.h"
#include "services/app_log.h"

namespace nrv {

namespace {

using platform::TUniqueFd;

constexpr int kOpenFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

TStepResult Refused(int err, const std::string& reason, bool unchanged = false) {
  TStepResult r;
  r.err = err;
  r.reason = reason;
  r.done = unchanged;
  r.unchanged = unchanged;
  return r;
}

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

TStepResult RunShareStep(TActionJournal& journal, int64_t action_id, const TStepRequest& request) {
  TUniqueFd dir(platform::OpenFolderFd(request.folder));
  if (dir.get() < 0) {
    const int err = errno;
    return Refused(err, "its folder could not be opened: " + FileErrorText(err));
  }
  TUniqueFd file(openat(dir.get(), request.name.c_str(), kOpenFlags));
  struct stat st {};
  if (file.get() < 0) {
    const int err = errno;
    return Refused(err, err == ENOENT ? "it is gone" : FileErrorText(err));
  }
  if (fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
      !steps::SameFile(st, request.expected)) {
    return Refused(0, "it was changed or replaced since the scan");
  }
  TUniqueFd kept(platform::OpenPath(request.target, kOpenFlags));
  struct stat kept_st {};
  if (kept.get() < 0 || fstat(kept.get(), &kept_st) != 0 || !S_ISREG(kept_st.st_mode) ||
      !steps::SameFile(kept_st, request.kept)) {
    return Refused(0, "the kept copy was changed or replaced since the scan");
  }
  if (st.st_dev == kept_st.st_dev && st.st_ino == kept_st.st_ino) {
    return Refused(0, {}, true);  // another name of the kept copy's file
  }
  if (st.st_dev != kept_st.st_dev) {
    return Refused(EXDEV,
                   "the kept copy is on another file system; data is shared only within one");
  }
  if (platform::SharesAllData(kept.get(), file.get())) return Refused(0, {}, true);

  TJournalStep step;
  step.action_id = action_id;
  step.op = TJournalOp::joShare;
  step.folder = request.folder;
  step.name = request.name;
  step.identity = steps::IdentityOf(st);
  step.target = request.target;
  step.moved = steps::IdentityOf(kept_st);
  struct stat folder_st {};
  fstat(dir.get(), &folder_st);
  step.folder_id = steps::IdentityOf(folder_st);
  try {
    journal.AddStep(step);
  } catch (const std::exception& e) {
    return Refused(0, std::string("the action journal could not be written: ") + e.what());
  }
  steps::RunHook(TStepHookPoint::kAfterVerify, step.Path());

  const platform::TShareResult shared =
      platform::ShareData(kept.get(), file.get(), static_cast<uint64_t>(st.st_size));
  // The file's dates are its own: a file system that moved them on sharing
  // gets them back.
  struct stat after {};
  if (fstat(file.get(), &after) == 0 &&
      (!SameTime(after.st_mtim, st.st_mtim) || !SameTime(after.st_atim, st.st_atim))) {
    const timespec times[2] = {st.st_atim, st.st_mtim};
    if (futimens(file.get(), times) != 0) {
      AppLog().WriteLog("Failed to keep the dates of " + step.Path(), FileErrorText(errno), 1);
    }
  }
  TStepResult r;
  r.step_id = step.id;
  switch (shared.outcome) {
    case platform::TShareOutcome::kShared:
      r.done = true;
      r.where = step.Path();
      break;
    case platform::TShareOutcome::kDiffers:
      r.reason =
          "the kernel found its content different from the kept copy's (it was written "
          "since the scan); it was left as it is";
      break;
    case platform::TShareOutcome::kUnsupported:
      r.err = shared.err;
      r.reason = "this file system cannot share data between files";
      break;
    case platform::TShareOutcome::kFailed:
      r.err = shared.err;
      r.reason = FileErrorText(shared.err);
      break;
  }
  // Nothing was taken anywhere: the record only tells what happened. (Blocks
  // shared before a difference was found held equal bytes and stay shared.)
  step.state = r.done ? TStepState::ssDone : TStepState::ssRolledBack;
  try {
    journal.UpdateStep(step, false);
  } catch (const std::exception& e) {
    AppLog().WriteLogException("Action journal", e);
  }
  if (!r.done) AppLog().WriteLog("Left as it was: " + step.Path(), r.reason, 2);
  return r;
}

}  // namespace nrv
