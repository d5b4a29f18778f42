#include "scanners/mail/mail_parser.h"

#include "platform/modules.h"
#include "scanners/mail/mail_backend.h"

namespace nrv::maildir {

bool ParseMailFile(const std::string& path, const TParseRequest& request, TParsedMail& mail,
                   std::string& why) {
  const auto* backend = static_cast<const TMailBackend*>(
      platform::ModuleTable(kMailModule, kMailBackendVersion, why));
  return backend && backend->parse(path, request, mail, why);
}

}  // namespace nrv::maildir
