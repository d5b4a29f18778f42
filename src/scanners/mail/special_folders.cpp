/*
 * Works out which mail folder names mean trash and which mean drafts. It reads the Dovecot
 * configuration for mailbox sections flagged \Trash or \Drafts and splits their names by the
 * enclosing namespace's separator. It then appends a fixed list of common names. Every name is a
 * list of components normalized by ComparableComponent, so a folder name given to
 * MatchesSpecialName must be normalized the same way to match. SpecialFolderNames caches both
 * lists under a mutex and rebuilds them when the configuration file's path, presence, modification
 * time or size changes.
 */
#include "scanners/mail/special_folders.h"

#include <glob.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <mutex>

#include "services/text.h"

namespace nrv::maildir {

namespace {

// The names mail programs and providers give the folders when no server says
// otherwise: English first, then the usual translations, then Gmail's folders
// as an IMAP mirror writes them.
const char* const kTrashNames[] = {"Trash",
                                   "Deleted",
                                   "Deleted Items",
                                   "Deleted Messages",
                                   "Papierkorb",
                                   "Gelöschte Elemente",
                                   "Gelöschte Objekte",
                                   "Bin",
                                   "Corbeille",
                                   "Papelera",
                                   "Cestino",
                                   "Prullenbak",
                                   "[Gmail]/Trash",
                                   "[Gmail]/Bin",
                                   "[Google Mail]/Trash",
                                   "[Google Mail]/Bin",
                                   "[Gmail]/Papierkorb",
                                   "[Google Mail]/Papierkorb"};
const char* const kDraftsNames[] = {"Drafts",
                                    "Draft",
                                    "Entwürfe",
                                    "Brouillons",
                                    "Borradores",
                                    "Bozze",
                                    "Concepten",
                                    "[Gmail]/Drafts",
                                    "[Google Mail]/Drafts",
                                    "[Gmail]/Entwürfe",
                                    "[Google Mail]/Entwürfe"};

// A configuration file larger than this is no configuration.
constexpr std::streamsize kMaxConfigBytes = 1 << 20;
// Include nesting limit: the main file is depth 0, and files deeper than 8 are skipped without
// notice, which also ends include cycles.
constexpr int kMaxIncludeDepth = 8;

// Splits on any character of `separators` and drops empty parts, so Split("a..b.", ".") gives
// {"a", "b"} and an empty string gives no parts.
std::vector<std::string> Split(const std::string& s, const std::string& separators) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : s) {
    if (separators.find(c) != std::string::npos) {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

// --- Dovecot's configuration: sections `type [name] {` ... `}`, settings
// `key = value`, `#` comments, double-quoted strings, and `!include` lines.

struct TMailboxEntry {
  // The mailbox name as written after `mailbox`, still joined by its namespace's separator.
  std::string name;
  int ns = -1;  // the enclosing namespace, an index into TConfigState::separators
  // The value of its special_use setting: space-separated flags such as \Trash.
  std::string special_use;
};

// Parser state shared across included files: the stack of open sections, plus per-namespace
// separators and mailbox entries that sections point into by index.
struct TConfigState {
  struct TSection {
    std::string type;
    int entry = -1;  // a mailbox section: its entry
    int ns = -1;     // a namespace section: its index
  };
  std::vector<TSection> stack;
  std::vector<std::string> separators;  // per namespace; empty when not set
  std::vector<TMailboxEntry> mailboxes;
};

// Declared ahead because Include parses the included files, and ParseConfigFile reaches Include
// through Statement.
void ParseConfigFile(const std::string& path, TConfigState& state, int depth);

// The innermost open namespace section's index, or -1 outside any namespace; a mailbox records
// this when it opens.
int CurrentNamespace(const TConfigState& state) {
  for (auto it = state.stack.rbegin(); it != state.stack.rend(); ++it) {
    if (it->ns >= 0) return it->ns;
  }
  return -1;
}

// Relative patterns are resolved against the including file's directory. Each glob match is parsed
// in order one depth deeper, and a pattern matching nothing is skipped, so !include and
// !include_try behave the same here.
void Include(const std::string& pattern, const std::string& from_file, TConfigState& state,
             int depth) {
  std::string full = pattern;
  if (full.empty()) return;
  if (full[0] != '/') {
    const auto slash = from_file.rfind('/');
    full = (slash == std::string::npos ? std::string() : from_file.substr(0, slash + 1)) + full;
  }
  glob_t g{};
  if (glob(full.c_str(), 0, nullptr, &g) == 0) {
    for (size_t i = 0; i < g.gl_pathc; ++i) ParseConfigFile(g.gl_pathv[i], state, depth + 1);
  }
  globfree(&g);
}

// One statement, ended by a line end or a brace.
void Statement(const std::vector<std::string>& tokens, const std::string& file, TConfigState& state,
               int depth) {
  if (tokens.empty()) return;
  if (tokens[0] == "!include" || tokens[0] == "!include_try") {
    if (tokens.size() > 1) Include(tokens[1], file, state, depth);
    return;
  }
  // Settings outside any section are ignored, as are lines whose second token is not "=".
  if (tokens.size() < 2 || tokens[1] != "=" || state.stack.empty()) return;
  std::string value;
  // Joins the words after "=" with single spaces, so `special_use = \Junk  \Trash` gives "\Junk
  // \Trash".
  for (size_t i = 2; i < tokens.size(); ++i) value += (i > 2 ? " " : "") + tokens[i];
  const TConfigState::TSection& section = state.stack.back();
  // Only a setting directly in the innermost section counts: a special_use inside a section nested
  // in a mailbox changes nothing.
  if (section.entry >= 0 && tokens[0] == "special_use") {
    state.mailboxes[section.entry].special_use = value;
  } else if (section.ns >= 0 && tokens[0] == "separator") {
    state.separators[section.ns] = value;
  }
}

// Opened with the tokens before "{". A namespace gets a fresh empty separator slot, and a named
// mailbox gets a new entry tied to the enclosing namespace. Every other section, including a
// mailbox without a name, is pushed only so its "}" pops the right entry.
void OpenSection(const std::vector<std::string>& tokens, TConfigState& state) {
  TConfigState::TSection section;
  section.type = tokens.empty() ? std::string() : tokens[0];
  if (section.type == "namespace") {
    section.ns = static_cast<int>(state.separators.size());
    state.separators.emplace_back();
  } else if (section.type == "mailbox" && tokens.size() > 1) {
    section.entry = static_cast<int>(state.mailboxes.size());
    state.mailboxes.push_back({tokens[1], CurrentNamespace(state), {}});
  }
  state.stack.push_back(section);
}

void ParseConfigFile(const std::string& path, TConfigState& state, int depth) {
  if (depth > kMaxIncludeDepth) return;
  std::ifstream in(path, std::ios::binary);
  if (!in) return;
  // Reads one byte beyond the limit, so a file of exactly the limit is accepted while any longer
  // one is dropped whole rather than parsed in part.
  std::string text(static_cast<size_t>(kMaxConfigBytes) + 1, '\0');
  in.read(text.data(), kMaxConfigBytes + 1);
  if (in.gcount() > kMaxConfigBytes) return;
  text.resize(static_cast<size_t>(in.gcount()));

  std::vector<std::string> tokens;
  // A newline or "}" ends a statement, "{" opens a section with the tokens read so far, and "=" is
  // always its own token. "#" starts a comment only where a token would start, so "a#b" stays one
  // word.
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '\n') {
      Statement(tokens, path, state, depth);
      tokens.clear();
      ++i;
    } else if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {
      while (i < text.size() && text[i] != '\n') ++i;
    } else if (c == '{') {
      OpenSection(tokens, state);
      tokens.clear();
      ++i;
    } else if (c == '}') {
      Statement(tokens, path, state, depth);
      tokens.clear();
      if (!state.stack.empty()) state.stack.pop_back();
      ++i;
    } else if (c == '=') {
      tokens.emplace_back("=");
      ++i;
    } else if (c == '"') {
      std::string word;
      for (++i; i < text.size() && text[i] != '"' && text[i] != '\n'; ++i) {
        // A backslash takes the next character literally unless that is a line end; an unclosed
        // quote ends at the line end.
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] != '\n') ++i;
        word += text[i];
      }
      if (i < text.size() && text[i] == '"') ++i;
      tokens.push_back(word);
    } else {
      std::string word;
      while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\r' &&
             text[i] != '\n' && text[i] != '{' && text[i] != '}' && text[i] != '=') {
        word += text[i++];
      }
      tokens.push_back(word);
    }
  }
  // Flushes a last statement not ended by a newline.
  Statement(tokens, path, state, depth);
}

// Case-insensitive match of one flag among the space- or tab-separated words.
bool HasFlag(const std::string& special_use, const char* flag) {
  for (const auto& f : Split(special_use, " \t")) {
    if (text::EqualsNoCase(f, flag)) return true;
  }
  return false;
}

TFolderName Comparable(const TFolderName& name) {
  TFolderName out;
  for (const auto& c : name) out.push_back(ComparableComponent(c));
  return out;
}

// The configuration the stores' server reads: $NORVALIS_DOVECOT_CONFIG when
// set, else Dovecot's own.
std::string DovecotConfigFile() {
  if (const char* env = std::getenv("NORVALIS_DOVECOT_CONFIG"); env && *env) return env;
  return "/etc/dovecot/dovecot.conf";
}

}  // namespace

// For example, in a namespace with separator "/", `mailbox "Archive/Old Trash" { special_use =
// \Trash }` yields {"Archive", "Old Trash"} for suTrash. Names come back as written, not yet
// normalized. An unreadable or oversized file gives an empty list.
std::vector<TFolderName> DovecotSpecialUseNames(const std::string& config_file, TSpecialUse use) {
  TConfigState state;
  ParseConfigFile(config_file, state, 0);
  const char* flag = use == TSpecialUse::suTrash ? "\\Trash" : "\\Drafts";
  std::vector<TFolderName> names;
  for (const auto& m : state.mailboxes) {
    // Patterns name no one folder.
    if (!HasFlag(m.special_use, flag) || m.name.find_first_of("*%") != std::string::npos) continue;
    // A mailbox outside any namespace has ns -1 and so falls back to the default below.
    std::string separator = m.ns >= 0 ? state.separators[static_cast<size_t>(m.ns)] : "";
    // Without a separator of its own, Dovecot's Maildir stores use ".".
    if (separator.empty()) separator = ".";
    // Only the separator's first character splits the name.
    TFolderName name = Split(m.name, separator.substr(0, 1));
    if (!name.empty()) names.push_back(name);
  }
  return names;
}

std::vector<TFolderName> SpecialFolderNames(TSpecialUse use) {
  struct TCache {
    std::string file;
    bool present = false;
    struct timespec mtime {};
    off_t size = 0;
    std::vector<TFolderName> trash, drafts;
  };
  static std::mutex mutex;
  static TCache cache;
  static bool filled = false;

  // The environment variable is read on each call, so changing it switches files on the next call.
  const std::string file = DovecotConfigFile();
  struct stat st {};
  // stat runs before the lock is taken. The lists are rebuilt together whenever the path,
  // presence, mtime or size differ from the cached ones.
  const bool present = stat(file.c_str(), &st) == 0;
  std::lock_guard lock(mutex);
  const bool same =
      filled && cache.file == file && cache.present == present &&
      (!present || (cache.mtime.tv_sec == st.st_mtim.tv_sec &&
                    cache.mtime.tv_nsec == st.st_mtim.tv_nsec && cache.size == st.st_size));
  if (!same) {
    cache = TCache{};
    cache.file = file;
    cache.present = present;
    if (present) {
      cache.mtime = st.st_mtim;
      cache.size = st.st_size;
    }
    auto fill = [&](TSpecialUse use_of, std::vector<TFolderName>& list, auto first, auto last) {
      if (present) {
        for (const auto& n : DovecotSpecialUseNames(file, use_of)) list.push_back(Comparable(n));
      }
      // Configured names come first, then the built-in ones, split at "/" so "[Gmail]/Trash"
      // becomes two components.
      for (auto it = first; it != last; ++it) list.push_back(Comparable(Split(*it, "/")));
    };
    fill(TSpecialUse::suTrash, cache.trash, std::begin(kTrashNames), std::end(kTrashNames));
    fill(TSpecialUse::suDrafts, cache.drafts, std::begin(kDraftsNames), std::end(kDraftsNames));
    filled = true;
  }
  // Returns a copy, so callers never hold a reference into the cache once the lock is released.
  return use == TSpecialUse::suTrash ? cache.trash : cache.drafts;
}

// Names containing "&" are decoded as IMAP mailbox names before case folding; others are only
// folded.
std::string ComparableComponent(const std::string& component) {
  std::string decoded = component;
  if (component.find('&') != std::string::npos) text::DecodeImapMailboxName(component, decoded);
  return text::FoldCase(decoded);
}

// True when a candidate's components equal the start of `name`. The match is tried first from the
// first component and then, only when that is the folded INBOX, from the second. With `exact` the
// lengths must also agree. For example, {"inbox","trash","old"} matches {"trash"} unless exact. An
// empty name never matches.
bool MatchesSpecialName(const TFolderName& name, const std::vector<TFolderName>& names,
                        bool exact) {
  for (size_t skip = 0; skip <= 1 && skip < name.size(); ++skip) {
    if (skip == 1 && name[0] != text::FoldCase("INBOX")) break;
    for (const auto& n : names) {
      if (n.empty() || name.size() - skip < n.size()) continue;
      if (exact && name.size() - skip != n.size()) continue;
      if (std::equal(n.begin(), n.end(), name.begin() + static_cast<long>(skip))) return true;
    }
  }
  return false;
}

}  // namespace nrv::maildir
