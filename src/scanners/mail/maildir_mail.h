#pragma once
#include <sys/types.h>

#include <string>

#include "engine/base_file_info.h"
#include "engine/scan_records.h"

namespace nrv {

// One message file of a Maildir folder. Its identity is its unique name (the
// file name before ":2,"), which stays the same when a mail program renames the
// file for new flags or moves it from new/ to cur/, and when an action moves it
// to another folder; the item keeps where it was found (`FPath`) and where it is
// now, and finds itself again by that name.
class TMaildirMail : public TBaseFileInfo {
 public:
  // `folder` is the Maildir folder (absolute, ending with "/"), `subdir` "cur"
  // or "new", `file_name` the message file's name there.
  TMaildirMail(const std::string& folder, const std::string& subdir, const std::string& file_name,
               const TEmailScanInfo& compare);

  std::string GetName() const override { return FSubject; }
  std::string GetBaseName() const override { return FSubject; }
  std::string GetDisplayPath() const override { return FPath; }
  std::string GetDrive() const override { return {}; }
  std::string GetFileType() const override { return FSubject; }
  // The message file where the item last knew it to be.
  std::string GetFullName() const override { return folder_now_ + subdir_now_ + "/" + name_now_; }
  std::string GetDisplayName() const override { return FSubject; }
  int64_t GetSize() const override { return FSize; }
  TDateTime GetModified() const override { return FModified; }
  // The message file is still in the folder where the item last knew it.
  bool Exists() const override;
  TAttributeValue GetAttributeValue(TSupportedAttribute attr) const override;
  bool CheckContent() override { return true; }
  bool IsReady() const override { return FIsReady; }
  // Reads the message (once); false for a file that is no mail.
  bool IsValid() override;

  // --- for the mail scanner ---
  const std::string& EntryID() const { return FEntryID; }
  const std::string& FolderNow() const { return folder_now_; }
  const std::string& SubdirNow() const { return subdir_now_; }
  const std::string& NameNow() const { return name_now_; }
  // The subdirectory the scan found the message in ("cur" or "new").
  const std::string& FoundSubdir() const { return found_subdir_; }
  // Finds the message again in the folder it is now in (by unique name) and
  // remembers its current file name; false when it is not there, or twice.
  bool Relocate();
  void SetPlace(const std::string& folder, const std::string& subdir, const std::string& name);
  // Size and modification time as the scan read them.
  bool SameFileAsScanned(off_t size, const TDateTime& modified) const {
    return size == FSize && modified == FModified;
  }
  const std::string& ContentKey() const { return content_key_; }
  const std::string& AttachmentKey() const { return FAttachmentHash; }
  const std::string& SubjectKey() const { return subject_key_; }
  const std::string& SenderKey() const { return sender_key_; }
  const std::string& RecipientsKey() const { return recipients_key_; }
  TDateTime TimeSent() const { return FTimeSent; }
  TDateTime TimeReceived() const { return FTimeReceived; }

 private:
  std::string FSubject;
  std::string FPath;  // the folder in which the scan found the mail
  int64_t FSize = 0;
  TDateTime FModified;
  bool FIsReady = false;
  TDateTime FTimeReceived;
  TDateTime FTimeSent;
  std::string FRecipients;
  std::string FSender;
  // The attachment description compared when attachments are (the text
  // itself rather than a hash of it: it is short and never collides).
  std::string FAttachmentHash;
  std::string FEntryID;
  TEmailScanInfo compare_;
  // Case-folded forms, made once for the many comparisons of a sort.
  std::string content_key_, subject_key_, sender_key_, recipients_key_;
  std::string found_subdir_;
  std::string folder_now_, subdir_now_, name_now_;
  bool loaded_ = false;
};

// The mail item behind an item reference, or null for another kind.
TMaildirMail* AsMaildirMail(const IFileInfoPtr& file);

}  // namespace nrv
