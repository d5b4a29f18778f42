#pragma once
// Which folders of a mail store are its trash and its drafts, found the way
// mail programs find them: the special-use flags (\Trash, \Drafts) the mail
// server's configuration gives, then the names programs and providers
// commonly use, in any letter case. A folder name is a list of components
// ("[Gmail]", "Trash"): Maildir++ writes it as ".[Gmail].Trash", nested
// stores as "[Gmail]/Trash", and IMAP servers write non-ASCII names in
// modified UTF-7 ("Entw&APw-rfe" for "Entwürfe").
#include <string>
#include <vector>

namespace nrv::maildir {

enum class TSpecialUse { suTrash, suDrafts };

using TFolderName = std::vector<std::string>;

// The names of the folders that Dovecot's configuration flags with the use, in
// the order it lists them: `mailbox NAME { special_use = \Trash }` sections,
// with their namespace's hierarchy separator, in `config_file` and the files
// it includes (`!include`, `!include_try`). Nothing when the file cannot be
// read. Only plain text is read; nothing is written.
std::vector<TFolderName> DovecotSpecialUseNames(const std::string& config_file, TSpecialUse use);

// Every name the use goes by, case-folded, in the order of preference: those
// of the server's configuration ($NORVALIS_DOVECOT_CONFIG when set, else
// /etc/dovecot/dovecot.conf) first, then the common names. Read again when
// the configuration file changes.
std::vector<TFolderName> SpecialFolderNames(TSpecialUse use);

// A folder name's components as a person reads them: modified UTF-7 decoded
// (a name that is not valid modified UTF-7 stays as it is) and case-folded.
std::string ComparableComponent(const std::string& component);

// `name` (comparable components) is one of `names` or lies inside one; a
// leading "INBOX" is passed over (Courier and some mirrors keep every folder
// below it). With `exact`, only the folder itself counts.
bool MatchesSpecialName(const TFolderName& name, const std::vector<TFolderName>& names, bool exact);

}  // namespace nrv::maildir
