/*
 * Hands message parsing to the mail module's table, looked up by name and version on every call.
 */
#include "scanners/mail/mail_parser.h"

#include "platform/modules.h"
#include "scanners/mail/mail_backend.h"

namespace nrv::maildir {

namespace {

const TMailBackend* MailBackend(std::string& why) {
  return static_cast<const TMailBackend*>(
      platform::ModuleTable(kMailModule, kMailBackendVersion, why));
}

}  // namespace

std::string MailModuleProblem() {
  std::string why;
  return MailBackend(why) ? std::string() : why;
}

bool ParseMailFile(const std::string& path, const TParseRequest& request, TParsedMail& mail,
                   std::string& why) {
  const TMailBackend* backend = MailBackend(why);
  // Without a module, false comes back with why as the lookup left it.
  return backend && backend->parse(path, request, mail, why);
}

}  // namespace nrv::maildir
