/*
 * Implements the Maildir scanner. ScanFolder lists each folder's new/ and cur/ into mail items,
 * and CompareFiles orders them by the chosen properties so that equal mails sort together. Removal
 * means moving: DeleteFile and MoveFile first find the mail again, then move it with MoveMessage
 * inside a journal step. UnDeleteFile and PutBack move it back to the folder of the scan and mark
 * that step undone. Folder objects are cached in FScanFolders, and folders already listed are
 * remembered by device and inode in listed_; Initialize resets both. TopFolderOf ties a folder to
 * the included path it lies in, which the trash and drafts lookups need.
 */
#include "scanners/mail/scanner_maildir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>

#include "engine/action_journal.h"
#include "engine/group.h"
#include "engine/scan_engine.h"
#include "platform/long_paths.h"
#include "scanners/file_steps_internal.h"
#include "scanners/mail/mail_parser.h"
#include "scanners/mail/maildir_layout.h"
#include "scanners/mail/message_move.h"
#include "services/app_log.h"
#include "services/text.h"
#include "services/translation.h"

namespace nrv {

namespace {

// Why a move failed, in words for the user (translated where shown).
constexpr const char* kMailGoneText = "the mail is no longer in its folder";
constexpr const char* kInTrashAlreadyText = "the mail is in a trash folder already";
constexpr const char* kNoTrashFolderText =
    "its mailbox has no trash folder: create one in your mail program (for example \"Trash\") "
    "and try again";

// Reduces a string comparison's result, of which only the sign counts, to -1, 0 or 1.
int Sign(int v) {
  return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

// Three-way comparison built from == and > alone.
int CompareTimes(const TDateTime& a, const TDateTime& b) {
  return a == b ? 0 : (a > b ? 1 : -1);
}

}  // namespace

TSettingsInfo TScannerMaildir::GetSettingsInfo() {
  // The section names mode 4 has always had, so settings carry over.
  return TSettingsInfo{"Outlook.Settings",
                       "Outlook.Settings.Data",
                       "IncludeFolders",
                       "ExcludeFolders",
                       "IncludeMasks",
                       "ExcludeMasks",
                       "*.*"};
}

// Any directory counts, including a plain directory that only holds folders.
bool TScannerMaildir::FolderExists(const IFolderPtr& folder) {
  return folder && maildir::IsDirectory(folder->GetName());
}

// A folder lying in a drafts folder is what this scanner reports as temporary.
bool TScannerMaildir::IsTempFolder(const IFolderPtr& folder) {
  return folder && maildir::IsInDraftsFolder(folder->GetName(), TopFolderOf(folder->GetName()));
}

// A folder lying in a trash folder is what this scanner reports as the recycle folder.
bool TScannerMaildir::IsTrashFolder(const IFolderPtr& folder) {
  return folder && maildir::IsInTrashFolder(folder->GetName(), TopFolderOf(folder->GetName()));
}

// Takes the longest included path that begins the folder: of /m/ and /m/a/, the folder /m/a/b/
// gets /m/a/. It is empty when none contains the folder. Both paths end with "/", so /m/ab/ is not
// taken as lying in /m/a/.
std::string TScannerMaildir::TopFolderOf(const std::string& folder) const {
  const std::string f = maildir::FolderPath(folder);
  std::string top;
  for (const auto& p : engine_.ScanSettings().IncludePaths) {
    const std::string candidate = maildir::FolderPath(p);
    if (candidate.size() > top.size() && f.compare(0, candidate.size(), candidate) == 0) {
      top = candidate;
    }
  }
  return top;
}

// Each path, with one trailing "/", maps to one shared folder object per scan, so repeated lookups
// give the same object.
IFolderPtr TScannerMaildir::GetFolder(const std::string& folder_name) {
  const std::string key = maildir::FolderPath(folder_name);
  auto it = FScanFolders.find(key);
  if (it != FScanFolders.end()) return it->second;
  auto folder = std::make_shared<TMaildirFolder>(key);
  FScanFolders.emplace(key, folder);
  return folder;
}

std::vector<IFolderPtr> TScannerMaildir::GetFolders(const IFolderPtr& folder) {
  std::vector<IFolderPtr> result;
  if (!folder) return result;
  for (const auto& path : maildir::SubfoldersOf(folder->GetName()))
    result.push_back(GetFolder(path));
  return result;
}

// Unlike GetFolder this makes a new object each time and does not cache it; the folder pickers use
// it.
IFolderPtr TScannerMaildir::GetFolderByName(const std::string& name) {
  return std::make_shared<TMaildirFolder>(name);
}

// Without this reset, folders of the previous scan would be skipped as already scanned.
void TScannerMaildir::Initialize() {
  FScanFolders.clear();
  listed_.clear();
}

void TScannerMaildir::ScanFolder(const IFolderPtr& folder) {
  if (!folder) return;
  const std::string path = maildir::FolderPath(folder->GetName());
  // A directory without cur/, new/ and tmp/ gives no mails of its own.
  if (!maildir::IsMaildirFolder(path)) return;
  struct stat folder_st {};
  // Device and inode identify the folder, so one folder reached by two paths, for example through
  // a symbolic link, is listed once.
  if (!platform::StatPath(path, folder_st, false) ||
      !listed_.emplace(folder_st.st_dev, folder_st.st_ino).second) {
    AppLog().WriteLog("Folder skipped (already scanned): " + path, 2);
    return;
  }
  // The settings are copied once per folder, and each mail keeps its own copy of them.
  const TEmailScanInfo compare = engine_.ScanSettings().EmailScanSettings;
  // new/ before cur/: a message a mail program moves from one to the other
  // meanwhile is met twice rather than never, and the second meeting is dropped.
  std::set<std::string> seen;
  for (const char* sub : {"new", "cur"}) {
    const std::string dir = path + sub;
    std::unique_ptr<DIR, int (*)(DIR*)> d(opendir(dir.c_str()), closedir);
    if (!d) {
      AppLog().WriteLog(
          "Mail folder cannot be read (" + std::string(std::strerror(errno)) + "): " + dir, 2);
      continue;
    }
    while (dirent* e = readdir(d.get())) {
      // Stops as soon as the engine leaves the folder-scanning state, for example when the scan is
      // cancelled.
      if (engine_.GetStatus() != TScanStatus::ssScanFolders) return;
      const std::string name = e->d_name;
      // Dot files are no messages (".", "..", a program's own notes).
      if (name.empty() || name[0] == '.') continue;
      struct stat st {};
      // Checked relative to the open directory without following links: a symbolic link is not a
      // regular file and is skipped, and an entry that vanished since the listing is skipped
      // silently.
      if (fstatat(dirfd(d.get()), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (!S_ISREG(st.st_mode)) {
        AppLog().WriteLog("File skipped (not a message file): " + dir + "/" + name, 3);
        continue;
      }
      // Keyed by unique name, not file name: "x:2,S" in cur/ after "x" in new/ is the same
      // message, and only the first one met is kept.
      if (!seen.insert(maildir::UniqueNameOf(name)).second) continue;
      engine_.AddFile(std::make_shared<TMaildirMail>(path, sub, name, compare));
    }
  }
}

// An empty result lets the scan start; otherwise the text tells the user why it cannot.
std::string TScannerMaildir::ScanConfigProblem(const TScanConfig& config) {
  const TEmailScanInfo& o = config.EmailScanSettings;
  const bool any = o.FTo || o.FBodySize || o.FAttachments || o.FTimeReceived || o.FFrom ||
                   o.FSubject || o.FTimeSent || o.FContent;
  // With nothing compared every mail would equal every other.
  if (!any) return Translate("Select at least one mail property to compare in the settings.");
  // Without its parser every mail would be skipped and the scan would end
  // "successfully" with nothing found.
  if (const std::string why = maildir::MailModuleProblem(); !why.empty()) {
    return Translate("Mails cannot be read: the module that parses them could not be loaded.") +
           "\n" + why;
  }
  return {};
}

// Compares property by property in a fixed order, attachments first, and returns at the first
// difference. The result is 0 only when every compared property is equal, and properties that are
// not selected never decide.
int TScannerMaildir::CompareFiles(IFileInfo& left, IFileInfo& right) {
  const auto* a = dynamic_cast<const TMaildirMail*>(&left);
  const auto* b = dynamic_cast<const TMaildirMail*>(&right);
  // Mail items sort after any other kind of item; two items that are not mails compare equal.
  if (!a || !b) return a ? 1 : (b ? -1 : 0);
  const TEmailScanInfo& o = engine_.ScanSettings().EmailScanSettings;
  if (o.FAttachments) {
    if (int r = Sign(a->AttachmentKey().compare(b->AttachmentKey()))) return r;
  }
  // The body size compared is the size of the whole message file.
  if (o.FBodySize && a->GetSize() != b->GetSize()) return a->GetSize() < b->GetSize() ? -1 : 1;
  if (o.FContent) {
    if (int r = Sign(a->ContentKey().compare(b->ContentKey()))) return r;
  }
  if (o.FFrom) {
    if (int r = Sign(a->SenderKey().compare(b->SenderKey()))) return r;
  }
  if (o.FTimeReceived) {
    if (int r = CompareTimes(a->TimeReceived(), b->TimeReceived())) return r;
  }
  if (o.FTimeSent) {
    if (int r = CompareTimes(a->TimeSent(), b->TimeSent())) return r;
  }
  if (o.FSubject) {
    if (int r = Sign(a->SubjectKey().compare(b->SubjectKey()))) return r;
  }
  if (o.FTo) {
    if (int r = Sign(a->RecipientsKey().compare(b->RecipientsKey()))) return r;
  }
  return 0;
}

int TScannerMaildir::CompareAttributes(const IFileInfoPtr& left, const IFileInfoPtr& right,
                                       TSupportedAttribute attribute) {
  using A = TSupportedAttribute;
  switch (attribute) {
    case A::atGroup:
      return left->GetGroupNo() - right->GetGroupNo();
    case A::atSize: {
      auto a = left->GetSize(), b = right->GetSize();
      return a < b ? -1 : (a > b ? 1 : 0);
    }
    case A::atModified:
      return CompareTimes(left->GetModified(), right->GetModified());
    case A::atTimeSent:
    case A::atTimeReceived: {
      // A value that holds no time compares as an empty TDateTime.
      auto a = left->GetAttributeValue(attribute), b = right->GetAttributeValue(attribute);
      const auto* ta = std::get_if<TDateTime>(&a);
      const auto* tb = std::get_if<TDateTime>(&b);
      return CompareTimes(ta ? *ta : TDateTime{}, tb ? *tb : TDateTime{});
    }
    default:
      break;
  }
  auto text_of = [&](const IFileInfoPtr& f) {
    auto v = f->GetAttributeValue(attribute);
    const auto* s = std::get_if<std::string>(&v);
    return s ? *s : std::string();
  };
  // Text attributes compare case-folded by the locale; a value that is no string compares as empty
  // text.
  return text::CompareLocale(text::FoldCase(text_of(left)), text::FoldCase(text_of(right)));
}

TScannerFeatures TScannerMaildir::SupportedFeatures() {
  using F = TScannerFeature;
  return TScannerFeatures{F::sfSkipSysAppFolders,  F::sfSkipTemporary,   F::sfSkipZero,
                          F::sfSkipRecycler,       F::sfIncludeFileSize, F::sfIncludeSubdirs,
                          F::sfRemoveEmptyFolders, F::sfViewFile,        F::sfViewTrash};
}

std::vector<TSupportedAttribute> TScannerMaildir::SupportedAttributes() {
  using A = TSupportedAttribute;
  return {A::atSubject, A::atPath,       A::atSize,     A::atGroup,
          A::atSender,  A::atRecipients, A::atTimeSent, A::atTimeReceived};
}

void TScannerMaildir::ClearPreview(IPreviewTarget* target) {
  if (target) target->ClearFilePreview();
}

// Finds another mail of the same group that stays: not the item itself, neither checked nor
// resolved, still found by its unique name, and not in a trash folder. Relocate here also updates
// that mail's remembered place.
IFileInfoPtr TScannerMaildir::KeptCopyOf(const IFileInfoPtr& item) {
  TGroup* group = item ? item->GetGroup() : nullptr;
  if (!group) return nullptr;
  for (const auto& f : group->Files()) {
    if (f == item || f->IsChecked() || f->IsResolved()) continue;
    TMaildirMail* mail = AsMaildirMail(f);
    // A copy in a trash folder is no kept copy: the mail program may empty it.
    if (mail && mail->Relocate() &&
        !maildir::IsInTrashFolder(mail->FolderNow(), TopFolderOf(mail->FolderNow()))) {
      return f;
    }
  }
  return nullptr;
}

// Checks in turn that the mail can be found, that it is unchanged since the scan, that another
// copy stays, and that this copy is a different file; the first check that fails gives the
// verdict. The options are not consulted.
TRemovalCheck TScannerMaildir::CheckRemoval(const IFileInfoPtr& item,
                                            const TRemovalOptions& /*options*/) {
  TRemovalCheck check;
  TMaildirMail* mail = AsMaildirMail(item);
  if (!mail) return check;
  if (!mail->Relocate()) {
    check.verdict = TRemovalVerdict::rvGone;
    return check;
  }
  struct stat st {};
  // Any change of size or modification time, for example a mail program rewriting the file, counts
  // as changed.
  if (!platform::StatPath(mail->GetFullName(), st, false) || !S_ISREG(st.st_mode) ||
      !mail->SameFileAsScanned(st.st_size, TDateTime::FromTimespec(st.st_mtim))) {
    check.verdict = TRemovalVerdict::rvChangedSinceScan;
    return check;
  }
  check.kept = KeptCopyOf(item);
  if (!check.kept) {
    check.verdict = TRemovalVerdict::rvNoKeptCopy;
    return check;
  }
  struct stat kept_st {};
  // Two items that are hard links to one file share device and inode, so the kept copy would be no
  // separate copy. When the kept copy cannot be stated, this check does not apply.
  if (platform::StatPath(check.kept->GetFullName(), kept_st, false) &&
      kept_st.st_dev == st.st_dev && kept_st.st_ino == st.st_ino) {
    check.verdict = TRemovalVerdict::rvSameFileAsKeptCopy;
    return check;
  }
  check.verdict = TRemovalVerdict::rvSafe;
  return check;
}

namespace {

// Runs `move`, the message's move to `target`, as a step of the running action
// in the action journal: recorded before the message moves, with where it went
// afterwards, so that a restart can settle it and undo it. Outside an action
// (no journal action runs) the move is made as it is.
bool JournalledMove(TMaildirMail& mail, const std::string& target,
                    const std::function<bool()>& move) {
  TActionJournal& journal = ActionJournal();
  struct stat st {
  }, folder_st{};
  TJournalStep step;
  step.action_id = journal.CurrentAction();
  step.op = TJournalOp::joMove;
  step.folder = mail.FolderNow() + mail.SubdirNow() + "/";
  step.name = mail.NameNow();
  step.target = target;
  // With no running action (id 0), or a file or folder that cannot be stated, no step is written
  // and the move runs unrecorded.
  if (step.action_id == 0 || !platform::StatPath(mail.GetFullName(), st, false) ||
      !platform::StatPath(step.folder, folder_st, true)) {
    return move();
  }
  step.identity = steps::IdentityOf(st);
  step.folder_id = steps::IdentityOf(folder_st);
  try {
    journal.AddStep(step);
  } catch (const std::exception& e) {
    AppLog().WriteLogException("Mail not moved (the action journal could not be written)", e);
    // When the step cannot be recorded the mail is not moved at all, so during an action no move
    // happens outside the journal.
    return false;
  }
  const bool ok = move();
  struct stat moved {};
  // The identity at the target is recorded only when the target can be stated after a successful
  // move.
  if (ok && platform::StatPath(target, moved, false)) step.moved = steps::IdentityOf(moved);
  step.state = ok ? TStepState::ssDone : TStepState::ssRolledBack;
  try {
    // A failed update is only logged: the move has happened and is still reported as done.
    journal.UpdateStep(step, false);
  } catch (const std::exception& e) {
    AppLog().WriteLogException("Action journal", e);
  }
  // The step ID kept on the mail lets MarkStepUndone find the step later.
  if (ok) mail.SetJournalStep(step.id);
  return ok;
}

// After the mail went back by its own undo: its step in the journal is undone.
void MarkStepUndone(TMaildirMail& mail) {
  // With no step ID above zero there is nothing to mark.
  if (mail.GetJournalStep() <= 0) return;
  try {
    TActionJournal& journal = ActionJournal();
    if (auto step = journal.Step(mail.GetJournalStep())) {
      step->state = TStepState::ssUndone;
      journal.UpdateStep(*step, false);
    }
  } catch (const std::exception& e) {
    AppLog().WriteLogException("Action journal", e);
  }
}

}  // namespace

// Moves the mail into the destination's cur/ under its current name, so its flags stay.
// keep_folder_structure is not used.
bool TScannerMaildir::MoveFile(const IFileInfoPtr& file, const IFolderPtr& dest_folder,
                               bool /*keep_folder_structure*/) {
  last_failure_.clear();
  TMaildirMail* mail = AsMaildirMail(file);
  if (!mail || !dest_folder) return false;
  const std::string dest = maildir::FolderPath(dest_folder->GetName());
  if (!maildir::IsMaildirFolder(dest)) {
    AppLog().WriteLog("Mail not moved (the destination is no mail folder): " + dest, 1);
    return false;
  }
  if (!mail->Relocate()) {
    AppLog().WriteLog("Mail not moved (no longer in its folder): " + mail->GetFullName(), 1);
    return false;
  }
  // Both paths end with one "/", so the same folder compares equal.
  if (dest == mail->FolderNow()) {
    AppLog().WriteLog("Mail not moved (it is in that folder already): " + mail->GetFullName(), 2);
    return false;
  }
  std::string why;
  const std::string from = mail->GetFullName();
  // The target given to the journal is the same path that MoveMessage builds from dest, "cur" and
  // the name.
  if (!JournalledMove(*mail, dest + "cur/" + mail->NameNow(), [&] {
        return maildir::MoveMessage(from, dest, "cur", mail->NameNow(), why);
      })) {
    AppLog().WriteLog("Mail not moved (" + why + "): " + from, 1);
    return false;
  }
  // The place is updated only after success, so GetFullName then names the moved file, and that
  // path is kept as the destination.
  mail->SetPlace(dest, "cur", mail->NameNow());
  mail->SetDestLocation(mail->GetFullName());
  return true;
}

// Deleting moves the mail into its store's trash folder, into the same subdirectory (new or cur)
// it is in now. permanently is not used.
bool TScannerMaildir::DeleteFile(const IFileInfoPtr& file, bool /*permanently*/) {
  last_failure_.clear();
  TMaildirMail* mail = AsMaildirMail(file);
  if (!mail) return false;
  if (!mail->Relocate()) {
    AppLog().WriteLog(
        "Mail not moved to the trash folder (no longer in its folder): " + mail->GetFullName(), 1);
    last_failure_ = kMailGoneText;
    return false;
  }
  const std::string folder = mail->FolderNow();
  const std::string top = TopFolderOf(folder);
  if (maildir::IsInTrashFolder(folder, top)) {
    AppLog().WriteLog("Mail left in the trash folder it is in: " + mail->GetFullName(), 2);
    last_failure_ = kInTrashAlreadyText;
    return false;
  }
  // Only a trash folder the mail program knows will do: one made here under a
  // name it does not use would hide the mail from the user, and a second one
  // beside the real one would split the trash.
  const std::string store = maildir::StoreRootOf(folder, top);
  const std::string trash = maildir::FindTrashFolder(store);
  if (trash.empty()) {
    AppLog().WriteLog(
        "Mail not moved (the mailbox " + store + " has no trash folder): " + mail->GetFullName(),
        1);
    last_failure_ = kNoTrashFolderText;
    return false;
  }
  std::string why;
  const std::string from = mail->GetFullName();
  if (!JournalledMove(*mail, trash + mail->SubdirNow() + "/" + mail->NameNow(), [&] {
        return maildir::MoveMessage(from, trash, mail->SubdirNow(), mail->NameNow(), why);
      })) {
    AppLog().WriteLog("Mail not moved to the trash folder (" + why + "): " + from, 1);
    last_failure_ = why;
    return false;
  }
  // The mail now lies in the trash folder under the same subdirectory and name.
  mail->SetPlace(trash, mail->SubdirNow(), mail->NameNow());
  mail->SetDestLocation(mail->GetFullName());
  AppLog().WriteLog("Mail moved to the trash folder: " + from + " -> " + mail->GetFullName(), 3);
  return true;
}

// The folder to return to is FPath, the folder of the scan. A mail already there counts as put
// back without touching the disk. This move is not journalled.
bool TScannerMaildir::MoveBack(TMaildirMail& mail, const char* from_what) {
  last_failure_.clear();
  const std::string home = mail.GetDisplayPath();
  if (mail.FolderNow() == home) return true;
  if (!mail.Relocate()) {
    AppLog().WriteLog(std::string("Mail not found in ") + from_what + " (unique name " +
                          mail.EntryID() + "): " + mail.FolderNow(),
                      1);
    return false;
  }
  if (!maildir::IsMaildirFolder(home)) {
    AppLog().WriteLog("Mail not put back (its folder is gone): " + home, 1);
    return false;
  }
  // A name with flags belongs in cur/; otherwise where the scan found it.
  const std::string subdir =
      mail.NameNow().find(':') != std::string::npos ? "cur" : mail.FoundSubdir();
  std::string why;
  const std::string from = mail.GetFullName();
  if (!maildir::MoveMessage(from, home, subdir, mail.NameNow(), why)) {
    AppLog().WriteLog("Mail not put back (" + why + "): " + from, 1);
    return false;
  }
  mail.SetPlace(home, subdir, mail.NameNow());
  // The mail is home again, so it no longer has a destination.
  mail.SetDestLocation({});
  return true;
}

bool TScannerMaildir::UnDeleteFile(const IFileInfoPtr& file, bool /*permanently*/) {
  TMaildirMail* mail = AsMaildirMail(file);
  // The step is marked undone only after the mail is back.
  if (!mail || !MoveBack(*mail, "the trash folder")) return false;
  MarkStepUndone(*mail);
  return true;
}

bool TScannerMaildir::PutBack(const IFileInfoPtr& file) {
  TMaildirMail* mail = AsMaildirMail(file);
  // Same as UnDeleteFile; only the wording of the log differs.
  if (!mail || !MoveBack(*mail, "the folder it was moved to")) return false;
  MarkStepUndone(*mail);
  return true;
}

}  // namespace nrv
