#pragma once
// Reads one message file (RFC 5322, MIME) into the values the mail comparison
// and the results show. Text is UTF-8: encoded words are decoded and bodies
// converted from their charset; bytes that are no text in any charset become
// U+FFFD, never a failure.
#include <cstdint>
#include <string>

#include "engine/date_time.h"

namespace nrv::maildir {

struct TParsedMail {
  std::string subject;
  std::string sender;       // the From display name, else its address
  std::string recipients;   // the To line
  TDateTime time_sent;      // the Date header; 0 when it has none
  TDateTime time_received;  // the newest Received header's date; 0 when none
  std::string content;      // the text body (only when asked for)
  // "file name:position:decoded size;" per attachment (only when asked for);
  // empty when the message has none.
  std::string attachments;
};

struct TParseRequest {
  bool content = false;
  bool attachments = false;
};

// False (with the reason in `why`) when the file cannot be read or is no
// message: no header a message has (From, To, Subject, Date, Message-ID,
// Received) was found.
bool ParseMailFile(const std::string& path, const TParseRequest& request, TParsedMail& mail,
                   std::string& why);

// Why no mail can be read at all (the module that parses mails cannot be
// loaded); empty when mails can be read.
std::string MailModuleProblem();

}  // namespace nrv::maildir
