// Mail messages of a Maildir store: headers, dates, addresses, MIME parts,
// bodies and attachments, as the mail mode asks for them.
#include "fuzz_input_file.h"
#include "scanners/mail/mail_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = nrv::fuzz::WriteInput(data, size, "1700000000.M1P1.host:2,S");
  nrv::maildir::TParsedMail mail;
  std::string why;
  if (!nrv::maildir::ParseMailFile(path, {true, true}, mail, why) && !why.empty() &&
      why.find("could not be loaded") != std::string::npos) {
    __builtin_trap();  // the module is missing: nothing would be tested
  }
  return 0;
}
