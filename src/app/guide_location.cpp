#include "app/guide_location.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "build_config.h"
#include "services/product_info.h"

namespace nrv {

namespace {

constexpr const char* kGuideBelowPrefix = "share/doc/norvalis/guide/";
constexpr const char* kFallbackLanguage = "en";

bool IsFolder(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// "a/bin/../share/" as "a/share/", so that a message shows the place plainly.
// The program's folder comes from /proc/self/exe with its links resolved, so
// taking ".." by the text leads where the file system would.
std::string Plain(const std::string& path) {
  std::string out = std::filesystem::path(path).lexically_normal().string();
  if (out.empty() || out.back() != '/') out += '/';
  return out;
}

// A language code names a folder of the guide: letters, digits, "-" and "_"
// only, so that no setting can lead the lookup elsewhere.
bool IsLanguageCode(const std::string& code) {
  return !code.empty() && std::all_of(code.begin(), code.end(), [](unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
  });
}

}  // namespace

std::vector<std::string> GuideFolders(const std::string& program_folder) {
  std::vector<std::string> out;
  auto add = [&out](const std::string& folder) {
    const std::string plain = Plain(folder);
    if (std::find(out.begin(), out.end(), plain) == out.end()) out.push_back(plain);
  };
  if (!program_folder.empty()) {
    add(program_folder + "../" + kGuideBelowPrefix);
    add(program_folder + "../../" + kGuideBelowPrefix);
  }
  add(std::string(NORVALIS_INSTALL_PREFIX) + "/" + kGuideBelowPrefix);
  return out;
}

TGuideLookup FindGuidePage(const std::string& file_name, const std::string& language,
                           const std::string& program_folder) {
  TGuideLookup result;
  result.searched = GuideFolders(program_folder);
  for (const std::string& guide : result.searched) {
    if (!IsFolder(guide)) continue;
    const std::string english = guide + kFallbackLanguage + "/" + file_name;
    const bool has_language = IsLanguageCode(language) && IsFolder(guide + language);
    const std::string own = has_language ? guide + language + "/" + file_name : english;
    // A language that lacks the page shows the English one rather than none.
    for (const std::string& page : {own, english}) {
      if (IsFile(page)) {
        result.path = page;
        result.found = true;
        return result;
      }
    }
    result.path = own;
    return result;
  }
  return result;
}

TGuideLookup FindGuidePage(const std::string& file_name, const std::string& language) {
  return FindGuidePage(file_name, language, ProgramFolder());
}

}  // namespace nrv
