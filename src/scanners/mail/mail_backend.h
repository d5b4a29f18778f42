#pragma once
// The entry points of the mail module (GMime), loaded when the mail mode first
// reads a message; see platform/modules.h.
#include <string>

#include "scanners/mail/mail_parser.h"

namespace nrv::maildir {

struct TMailBackend {
  bool (*parse)(const std::string& path, const TParseRequest& request, TParsedMail& mail,
                std::string& why);
};

inline constexpr char kMailModule[] = "norvalis_mail";
inline constexpr int kMailBackendVersion = 1;

}  // namespace nrv::maildir
