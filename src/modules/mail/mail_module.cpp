// The mail module's one exported symbol.
#include "scanners/mail/mail_backend.h"

namespace nrv::maildir {
// Defined in mail_parser.cpp; declared here only so the table can take its address.
bool ParseWithGMime(const std::string& path, const TParseRequest& request, TParsedMail& mail,
                    std::string& why);
}

// Returns the table only for a matching version, and nullptr otherwise.
extern "C" __attribute__((visibility("default"))) const void* norvalis_module_table(int version) {
  static const nrv::maildir::TMailBackend table{&nrv::maildir::ParseWithGMime};
  return version == nrv::maildir::kMailBackendVersion ? &table : nullptr;
}
