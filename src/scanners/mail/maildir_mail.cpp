/*
 * Implements the Maildir message item. The constructor records where the scan found the file.
 * Exists and Relocate follow where it is now through FindMessage. IsValid reads the file once
 * through the mail parser into the fields and case-folded keys that the scanner's comparisons use.
 * SetPlace is how a move tells the item its new place, so GetFullName follows the file after each
 * action. GetAttributeValue serves the mail fields and passes every other attribute to the base
 * item.
 */
#include "scanners/mail/maildir_mail.h"

#include <sys/stat.h>

#include "platform/long_paths.h"
#include "scanners/mail/mail_parser.h"
#include "scanners/mail/maildir_layout.h"
#include "services/app_log.h"
#include "services/text.h"

namespace nrv {

// Null when the reference is empty or holds another kind of item.
TMaildirMail* AsMaildirMail(const IFileInfoPtr& file) {
  return dynamic_cast<TMaildirMail*>(file.get());
}

// FPath and folder_now_ start out equal, but only folder_now_ changes later (through SetPlace), so
// FPath keeps the folder of the scan. The entry ID drops the info part, so a later rename for new
// flags keeps the same ID.
TMaildirMail::TMaildirMail(const std::string& folder, const std::string& subdir,
                           const std::string& file_name, const TEmailScanInfo& compare)
    : FPath(folder),
      FEntryID(maildir::UniqueNameOf(file_name)),
      compare_(compare),
      found_subdir_(subdir),
      folder_now_(folder),
      subdir_now_(subdir),
      name_now_(file_name) {}

bool TMaildirMail::Exists() const {
  struct stat st {};
  // An empty unique name counts as absent, and only a regular file at the remembered path counts
  // as present.
  return !FEntryID.empty() && platform::StatPath(GetFullName(), st, false) && S_ISREG(st.st_mode);
}

bool TMaildirMail::Relocate() {
  // The remembered place is passed as the hint, so a file that has not moved is found without
  // listing cur/ and new/. On failure the remembered place stays as it was.
  const auto place = maildir::FindMessage(folder_now_, FEntryID, subdir_now_, name_now_);
  if (!place.found) return false;
  subdir_now_ = place.subdir;
  name_now_ = place.file_name;
  return true;
}

void TMaildirMail::SetPlace(const std::string& folder, const std::string& subdir,
                            const std::string& name) {
  folder_now_ = folder;
  subdir_now_ = subdir;
  name_now_ = name;
}

bool TMaildirMail::IsValid() {
  // loaded_ is set before any reading, so only the first call touches the disk and a mail that
  // failed once stays invalid.
  if (loaded_) return FIsReady;
  loaded_ = true;
  // Another program may have moved or marked the message since the listing.
  if (!Exists() && !Relocate()) {
    AppLog().WriteLog("Mail skipped (no longer in its folder): " + GetFullName(), 2);
    return false;
  }
  struct stat st {};
  // Stated again after a possible relocation, so the size and time kept here are those of the file
  // as it is now, which SameFileAsScanned later checks.
  if (!platform::StatPath(GetFullName(), st, false) || !S_ISREG(st.st_mode)) return false;
  FSize = st.st_size;
  FModified = TDateTime::FromTimespec(st.st_mtim);
  maildir::TParsedMail mail;
  std::string why;
  maildir::TParseRequest request{compare_.FContent, compare_.FAttachments};
  if (!maildir::ParseMailFile(GetFullName(), request, mail, why)) {
    AppLog().WriteLog("Mail skipped (" + why + "): " + GetFullName(), 2);
    return false;
  }
  FSubject = std::move(mail.subject);
  FSender = std::move(mail.sender);
  FRecipients = std::move(mail.recipients);
  FTimeSent = mail.time_sent;
  FTimeReceived = mail.time_received;
  // With no received time in the headers, the delivery seconds that begin the unique name are used
  // (a name starting "1700000000." gives 1700000000), else the file's modification time.
  if (FTimeReceived == TDateTime{}) {
    const long long delivered = maildir::DeliverySecondsOf(FEntryID);
    FTimeReceived = delivered > 0 ? TDateTime::FromSeconds(delivered) : FModified;
  }
  // The content key is kept only when content is compared.
  if (compare_.FContent) content_key_ = text::FoldCase(mail.content);
  if (compare_.FAttachments) {
    // Without attachments the description names the folder and the subject,
    // so such mails match only within one folder.
    FAttachmentHash = mail.attachments.empty() ? FPath + FSubject : mail.attachments;
    FAttachmentHash = text::FoldCase(FAttachmentHash);
  }
  subject_key_ = text::FoldCase(FSubject);
  sender_key_ = text::FoldCase(FSender);
  recipients_key_ = text::FoldCase(FRecipients);
  FIsReady = true;
  return true;
}

TAttributeValue TMaildirMail::GetAttributeValue(TSupportedAttribute attr) const {
  switch (attr) {
    case TSupportedAttribute::atSubject:
      return FSubject;
    case TSupportedAttribute::atSender:
      return FSender;
    case TSupportedAttribute::atRecipients:
      return FRecipients;
    case TSupportedAttribute::atTimeSent:
      return FTimeSent;
    case TSupportedAttribute::atTimeReceived:
      return FTimeReceived;
    default:
      return TBaseFileInfo::GetAttributeValue(attr);
  }
}

}  // namespace nrv
