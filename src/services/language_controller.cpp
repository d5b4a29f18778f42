/*
 * Reads the ".lng" files of one folder and answers translation lookups from the table of the
 * current language. SetLanguagesPath calls ScanFolder, which maps each language code to its file
 * and display name, then LoadCurrentTable, both while holding mutex_ exclusively. It then installs
 * a lookup that calls TranslateText and records each miss through NoteMissing. mutex_ guards the
 * folder, the language and the tables, and missing_mutex_ guards the list of misses. Handlers are
 * copied out under handlers_mutex_ and run after every lock is released, so a handler may call
 * back into the controller.
 */
#include "services/language_controller.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>

#include "services/product_info.h"
#include "services/product_name.h"
#include "services/text.h"
#include "services/text_lines.h"
#include "services/translation.h"

namespace nrv {

namespace {

constexpr const char* kEnglishCode = "en";
constexpr const char* kPlaceholder = "$APP_NAME$";

// The controller whose lookup is installed behind Translate; the destructor clears the lookup only
// if it is still this one.
std::atomic<const TLanguageController*> g_installed{nullptr};

bool IsFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool EndsWithLng(const std::string& name) {
  // A name must have at least one character before ".lng": "a.lng" passes, ".lng" alone does not.
  if (name.size() <= 4) return false;
  std::string ext = name.substr(name.size() - 4);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".lng";
}

// Replaces every occurrence of an ASCII pattern, letter case ignored. The
// pattern being ASCII, this finds every spelling of it without touching the
// bytes around it (which need not be valid UTF-8).
std::string ReplaceAsciiNoCase(const std::string& s, const std::string& pattern,
                               const std::string& replacement) {
  std::string out;
  size_t i = 0;
  while (i < s.size()) {
    // Near the end of `s` the pattern cannot fit, so the remaining bytes are copied one at a time.
    bool match = i + pattern.size() <= s.size();
    for (size_t k = 0; match && k < pattern.size(); ++k) {
      match = std::tolower(static_cast<unsigned char>(s[i + k])) ==
              std::tolower(static_cast<unsigned char>(pattern[k]));
    }
    if (match) {
      out += replacement;
      i += pattern.size();
    } else {
      out += s[i++];
    }
  }
  return out;
}

std::string ReplaceAll(std::string s, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so a replacement that contains `from` is never
  // matched again: "a\r\nb" becomes "a\\nb" in one pass.
  for (size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size())) {
    s.replace(pos, from.size(), to);
  }
  return s;
}

}  // namespace

std::vector<std::string> ReadLanguageFileLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream buf;
  buf << in.rdbuf();
  std::string bytes = buf.str();
  std::string text;
  // A file shorter than the mark compares unequal, so it falls through to the plain UTF-8 branch.
  auto starts = [&](const char* bom, size_t n) { return bytes.compare(0, n, bom, n) == 0; };
  if (starts("\xEF\xBB\xBF", 3)) {
    text = bytes.substr(3);
  } else if (starts("\xFF\xFE", 2) || starts("\xFE\xFF", 2)) {
    // FF FE marks little-endian and FE FF big-endian; ICU converts the bytes after the two-byte
    // mark.
    const char* cp = bytes[0] == '\xFF' ? "UTF-16LE" : "UTF-16BE";
    icu::UnicodeString u(bytes.data() + 2, static_cast<int32_t>(bytes.size() - 2), cp);
    u.toUTF8String(text);
  } else {
    text = bytes;
  }
  return SplitLines(text);
}

TLanguageController::~TLanguageController() {
  // The exchange succeeds only for the installed controller, so destroying a test's own controller
  // leaves the process controller's lookup in place.
  const TLanguageController* self = this;
  if (g_installed.compare_exchange_strong(self, nullptr)) SetTranslationLookup({});
}

std::string TLanguageController::LanguagesPath() const {
  std::shared_lock lock(mutex_);
  return languages_path_;
}

void TLanguageController::SetLanguagesPath(const std::string& path) {
  // Translate has no lookup while the folder is rescanned; the new lookup is installed only after
  // the table is loaded and the lock is released.
  SetTranslationLookup({});
  {
    std::unique_lock lock(mutex_);
    languages_path_ = path;
    // "en" is the default only when no language was chosen yet, so a choice made before the path
    // was set survives the rescan.
    if (current_language_.empty()) current_language_ = kEnglishCode;
    ScanFolder();
    LoadCurrentTable();
  }
  g_installed = this;
  // The lookup keeps `this`; the destructor removes it before the controller goes away.
  SetTranslationLookup([this](const std::string& s) {
    std::string translated = TranslateText(s);
    // An empty translation counts as missing, the same as an absent key.
    if (translated.empty()) NoteMissing(s);
    return translated;
  });
  NotifyLanguageChanged();
}

void TLanguageController::ScanFolder() {
  languages_.clear();
  lang_names_.clear();
  // English needs no file and is always listed first; the files follow in name order.
  lang_names_.emplace_back(kEnglishCode, "English");
  DIR* dir = opendir(languages_path_.c_str());
  // A folder that cannot be opened leaves English as the only language.
  if (!dir) return;
  std::vector<std::string> names;
  while (dirent* e = readdir(dir)) {
    std::string name = e->d_name;
    if (EndsWithLng(name) && IsFile(languages_path_ + "/" + name)) names.push_back(name);
  }
  closedir(dir);
  // Sorted, so that the list does not depend on the order of the directory.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    std::string path = languages_path_ + "/" + name;
    // The code is the lower-cased file stem, so "DE.lng" and "de.lng" share the code "de". The
    // later name in sort order ("de.lng") wins the path, but both stay in lang_names_.
    std::string code = text::ToLower(name.substr(0, name.size() - 4));
    std::string display;
    for (const std::string& line : ReadLanguageFileLines(path)) {
      size_t eq = line.find('=');
      // The key is matched in any letter case. Without such a line the display name stays empty.
      if (eq != std::string::npos && text::EqualsNoCase(line.substr(0, eq), ";LangName")) {
        display = line.substr(eq + 1);
        break;
      }
    }
    languages_[code] = path;
    lang_names_.emplace_back(code, display);
  }
}

void TLanguageController::LoadCurrentTable() {
  // Misses are cleared under their own mutex because NoteMissing holds only missing_mutex_ when it
  // writes.
  lang_strings_.clear();
  {
    std::lock_guard lock(missing_mutex_);
    missing_.clear();
    missing_seen_.clear();
  }
  auto it = languages_.find(current_language_);
  // An unknown code, or a file removed since the scan, leaves the table empty.
  if (it == languages_.end() || !IsFile(it->second)) return;
  for (const std::string& raw : ReadLanguageFileLines(it->second)) {
    // The placeholder is replaced before the split, so it is substituted in keys as well as
    // values.
    std::string line = ReplaceAsciiNoCase(raw, kPlaceholder, kProductName);
    size_t eq = line.find('=');
    // Lines without "=" are skipped. ";LangName=..." has one, so it enters the table like any
    // other line.
    if (eq == std::string::npos) continue;
    // The split is at the first "=", so a key cannot contain "=" but a value can. emplace keeps
    // the first line of a repeated key.
    lang_strings_.emplace(line.substr(0, eq), line.substr(eq + 1));
  }
}

std::string TLanguageController::CurrentLanguage() const {
  std::shared_lock lock(mutex_);
  return current_language_;
}

void TLanguageController::SetCurrentLanguage(const std::string& code) {
  {
    std::unique_lock lock(mutex_);
    if (languages_.count(code)) {
      current_language_ = code;
    } else if (!code.empty()) {
      current_language_ = kEnglishCode;
    }
    LoadCurrentTable();
  }
  NotifyLanguageChanged();
}

std::vector<std::pair<std::string, std::string>> TLanguageController::SupportedLanguages() const {
  std::shared_lock lock(mutex_);
  return lang_names_;
}

std::string TLanguageController::TranslateText(const std::string& text) const {
  // The files write a line break as "\n"; both CR LF and a lone LF count as one.
  std::string key = ReplaceAll(ReplaceAll(text, "\r\n", "\\n"), "\n", "\\n");
  std::string value;
  {
    std::shared_lock lock(mutex_);
    auto it = lang_strings_.find(key);
    // A missing key and an empty value both give an empty result.
    if (it == lang_strings_.end()) return {};
    value = it->second;
  }
  // The escaped "\n" of the file becomes a single LF, whatever line break the caller's text had.
  return ReplaceAll(value, "\\n", "\n");
}

void TLanguageController::NoteMissing(const std::string& text) const {
  {
    std::shared_lock lock(mutex_);
    // An empty table means English or a file that could not be read, and in either case nothing is
    // noted.
    if (lang_strings_.empty()) return;  // English needs no file
  }
  std::lock_guard lock(missing_mutex_);
  // missing_seen_ drops repeats, so missing_ keeps each text once, in the order it was first asked
  // for.
  if (missing_seen_.insert(text).second) missing_.push_back(text);
}

std::string TranslateReason(const std::string& reason) {
  const TLanguageController& languages = LanguageController();
  std::string whole = languages.TranslateText(reason);
  if (!whole.empty()) return whole;
  // "its folder could not be opened: permission denied": the sentence with its
  // colon, then the detail on its own.
  if (const size_t colon = reason.find(": "); colon != std::string::npos) {
    // The head keeps its colon, e.g. "its folder could not be opened:". The detail goes through
    // TranslateReason again, so it may split further.
    const std::string head = languages.TranslateText(reason.substr(0, colon + 1));
    if (!head.empty()) return head + " " + TranslateReason(reason.substr(colon + 2));
  }
  // "its content differs from the kept copy /a/b.jpg": the longest sentence at
  // the start that has a translation, and what follows it (a path) as it is.
  constexpr size_t kShortestSentence = 12;
  // Candidate heads shrink from the last space backwards and stop once the space sits before index
  // 12. For "its content differs from the kept copy /a/b.jpg", the first head tried is everything
  // before " /a/b.jpg".
  for (size_t end = reason.rfind(' '); end != std::string::npos && end >= kShortestSentence;
       end = reason.rfind(' ', end - 1)) {
    const std::string head = languages.TranslateText(reason.substr(0, end));
    if (!head.empty()) return head + reason.substr(end);
  }
  // When no part has a translation, the reason stays English.
  return reason;
}

std::vector<std::string> TLanguageController::MissingTexts() const {
  std::lock_guard lock(missing_mutex_);
  return missing_;
}

std::string TLanguageController::TranslateFileTypeGroups(const std::string& masks) const {
  // The distribution tag is read from disk on every call.
  if (!IsPartnerEdition()) return masks;
  static const char* const kGroups[] = {
      "Adobe Acrobat Files", "Archive Files", "MS Office Files", "Music Files", "Open Office Files",
      "Photo Images",        "Text Files",    "Video Files",     "Web Files"};
  std::string out = masks;
  // Each group name is replaced in any letter case, using the translation from the installed
  // lookup.
  for (const char* group : kGroups) out = ReplaceAsciiNoCase(out, group, Translate(group));
  return out;
}

int TLanguageController::AddLanguageChangedHandler(TLanguageChangedHandler handler) {
  std::lock_guard lock(handlers_mutex_);
  // Ids start at 1 and are never reused, so removing an old id cannot remove a newer handler.
  int id = next_handler_id_++;
  handlers_.emplace_back(id, std::move(handler));
  return id;
}

void TLanguageController::RemoveLanguageChangedHandler(int id) {
  std::lock_guard lock(handlers_mutex_);
  std::erase_if(handlers_, [id](const auto& h) { return h.first == id; });
}

void TLanguageController::NotifyLanguageChanged() {
  std::vector<std::pair<int, TLanguageChangedHandler>> copy;
  {
    std::lock_guard lock(handlers_mutex_);
    // Handlers run on a copy, so a handler may add or remove handlers without blocking on
    // handlers_mutex_.
    copy = handlers_;
  }
  for (auto& [id, handler] : copy) handler();
}

TLanguageController& LanguageController() {
  // The controller is allocated once and never deleted, so its destructor never runs and its
  // lookup stays installed until exit.
  static TLanguageController* controller = new TLanguageController();
  return *controller;
}

}  // namespace nrv
