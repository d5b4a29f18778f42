#pragma once
// What running, recovering and undoing file steps share.
#include <sys/stat.h>

#include <string>

#include "engine/action_journal.h"
#include "scanners/file_steps.h"

namespace nrv::steps {

int64_t ModifiedNs(const struct stat& st);
TJournalIdentity IdentityOf(const struct stat& st);
// The same file in the same state: device, inode, size, modification time and,
// when `id` records one, the type.
bool SameFile(const struct stat& st, const TJournalIdentity& id);
// Whether dir/name is the file `id` (not following a link).
bool IsFileAt(int dir, const std::string& name, const TJournalIdentity& id);

// Renames dir/from to dir/to without replacing anything; when a new file took
// `to`, to a free name beside it. The name it got in `given`; false with errno
// set when neither worked.
bool RenameOrBeside(int from_dir, const std::string& from, int to_dir, const std::string& to,
                    std::string& given);

// Puts a taken file back under its name (or beside it); says what happened in
// `note` when that is not simply its name.
bool GiveBack(int dir, const TJournalStep& step, std::string& note);

// Copies the regular file dir/name, which must be the file `id`, into the new
// file to_dir/temp (created exclusively, never following a link), with its mode
// and times, forced to the disk; `copy` gets the copy's fstat. Throws
// std::system_error (ESTALE when it is another file); a partial copy is removed.
void CopyEntry(int dir, const std::string& name, const TJournalIdentity& id, int to_dir,
               const std::string& temp, struct stat& copy);

// Forces a changed folder to the disk before the journal says the change is done.
void SyncFolder(int dir);

// Lets a test act at `point` of the step on `path` (SetStepTestHook).
void RunHook(TStepHookPoint point, const std::string& path);

// Removes dir/name when it is a name of the file `id` (device and inode) that
// has another name left: an extra name a hard link step made, never the last
// name of anything.
void DropExtraName(int dir, const std::string& name, const TJournalIdentity& id);

}  // namespace nrv::steps
