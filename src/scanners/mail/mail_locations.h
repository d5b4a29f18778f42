#pragma once
// Where desktops keep Maildir stores, for the folder pickers of the mail mode.
#include <string>
#include <vector>

namespace nrv::maildir {

// The usual places that exist and hold mail, in this order: $MAILDIR,
// ~/Maildir, ~/.mail, ~/.local/share/evolution/mail/local,
// ~/.local/share/local-mail. Each is a Maildir folder or a directory with
// Maildir folders up to two levels below it (one per account); each appears once.
std::vector<std::string> KnownMailStores();

// Why a directory the user picked cannot be added as a mail folder, in words
// for the user (a fixed English text, to be translated); empty when it is a
// Maildir folder or, unless `folder_only`, holds Maildir folders.
std::string MailFolderProblem(const std::string& directory, bool folder_only = false);

}  // namespace nrv::maildir
