/*
 * Reports what the program knows about itself: name, version, operating system, root rights,
 * release date, folders, distribution tag and the vendor's addresses. The functions keep no state,
 * so every call reads its files again (os-release, the tag file). The tag-less URL overloads read
 * the tag and pass it to their tagged forms, which build each address from HostUrl. The release
 * date comes from a build-time day count, checked against today.
 */
#include "services/product_info.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <vector>

#include "platform/xdg_paths.h"
#include "services/app_log.h"
#include "services/product_name.h"
#include "services/text.h"
#include "services/translation.h"

// The vendor's web host; a build may set another with -DNORVALIS_VENDOR_HOST=\"host\".
#ifndef NORVALIS_VENDOR_HOST
#define NORVALIS_VENDOR_HOST "norvalis.example"
#endif

namespace nrv {

namespace {

constexpr const char* kTagFile = "/etc/norvalis/tag";
// Compared exactly with the tag after it is trimmed and lower-cased.
constexpr const char* kPartnerTags[] = {"partner-retail", "partner-oem", "partner-edu"};
// Day count of 1970-01-01 since 1899-12-30.
constexpr int64_t kUnixEpochDays = 25569;

std::string Trim(const std::string& s) {
  const char* ws = " \t\r\n\v\f";
  size_t b = s.find_first_not_of(ws);
  if (b == std::string::npos) return {};
  // Text made only of whitespace gives an empty string.
  return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

std::string WithTag(const std::string& url, const std::string& tag) {
  return tag.empty() ? url : url + "?tag=" + tag;
}

// Every address of ours is https: a plain http answer could be changed by
// anyone on the way.
std::string HostUrl() {
  return std::string("https://") + NORVALIS_VENDOR_HOST;
}

// The local midnight of a day given as days since 1970-01-01.
TDateTime LocalMidnight(int64_t days_since_epoch) {
  using namespace std::chrono;
  // The civil date of a day count: 0 gives 1970-01-01.
  year_month_day ymd{sys_days{days{days_since_epoch}}};
  TDateTime out;
  TDateTime::FromLocal(static_cast<int>(ymd.year()), static_cast<int>(unsigned(ymd.month())),
                       static_cast<int>(unsigned(ymd.day())), 0, 0, 0, out);
  return out;
}

}  // namespace

std::string ProductName() {
  return kProductName;
}

std::string AppVersion() {
  std::string v = kProductVersion;
  return v.empty() ? "0.0.0.0" : v;
}

std::string ReadOsPrettyName(const std::string& os_release_path) {
  std::ifstream in(os_release_path);
  std::string line;
  while (std::getline(in, line)) {
    // A comparison at position 0 is a prefix test, so the key must start the line; the first
    // PRETTY_NAME line wins.
    if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
    std::string v = Trim(line.substr(12));
    // Quotes are removed only when both ends carry the same one: "\"Example Linux\"" becomes
    // Example Linux.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
      const char quote = v.front();
      v = v.substr(1, v.size() - 2);
      if (quote == '"') {
        std::string unescaped;
        for (size_t i = 0; i < v.size(); ++i) {
          // Inside double quotes a backslash takes the next character literally. A trailing lone
          // backslash is kept, and single-quoted values are not unescaped.
          if (v[i] == '\\' && i + 1 < v.size()) ++i;
          unescaped += v[i];
        }
        v = unescaped;
      }
    }
    // Returns even when the value is empty, which makes the caller try the next file.
    return v;
  }
  return {};
}

std::string OperatingSystemDescription() {
  std::string name = ReadOsPrettyName("/etc/os-release");
  if (name.empty()) name = ReadOsPrettyName("/usr/lib/os-release");
  if (name.empty()) name = "Linux";
  utsname u{};
  // If uname fails, the kernel part is left out.
  if (uname(&u) == 0) name += std::string(", kernel ") + u.release + " " + u.machine;
  return name;
}

bool IsAdministratorId(unsigned effective_user_id) {
  return effective_user_id == 0;
}

bool IsAdministrator() {
  return IsAdministratorId(geteuid());
}

std::string TitleLine() {
  std::string line = ProductName() + " v" + AppVersion() + " - " + OperatingSystemDescription();
  if (IsAdministrator()) line += " - " + Translate("Administrator");
  return line;
}

TDateTime Today() {
  // Today's local calendar date, rebuilt at 00:00:00.
  std::tm tm = TDateTime::Now().ToLocalTm();
  TDateTime out;
  TDateTime::FromLocal(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, 0, 0, 0, out);
  return out;
}

TDateTime ReleaseDateFromText(const std::string& day_count) {
  const TDateTime today = Today();
  try {
    // Nine digits at most keep stoll far from overflow; signs and spaces are refused.
    if (day_count.empty() || day_count.size() > 9 ||
        day_count.find_first_not_of("0123456789") != std::string::npos) {
      throw std::invalid_argument("'" + day_count + "' is no day count");
    }
    // Subtracting 25569 gives days since 1970: 45000 becomes 19431, which is 2023-03-15.
    const TDateTime date = LocalMidnight(std::stoll(day_count) - kUnixEpochDays);
    // Out-of-range dates, including "0" (1899), give today without a log line.
    if (date > today || date.ToLocalTm().tm_year + 1900 < 2012) return today;
    return date;
  } catch (const std::exception& e) {
    AppLog().WriteLogException("Failed to get release date", e);
    return today;
  }
}

TDateTime ReleaseDate() {
  // The day count is fixed by the build through NORVALIS_RELEASE_DAYS.
  return ReleaseDateFromText(std::to_string(NORVALIS_RELEASE_DAYS));
}

std::string ProgramFolder() {
  std::vector<char> buf(4096);
  // readlink adds no terminator, so the result is built from its length; failure gives "./".
  ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
  if (n <= 0) return "./";
  std::string exe(buf.data(), static_cast<size_t>(n));
  return exe.substr(0, exe.rfind('/') + 1);
}

std::string UserFolder() {
  return platform::XdgDataHome() + kProductName + "/";
}

std::string LogFolder() {
  return DefaultLogDirectory();
}

std::string UpdaterPath() {
  return UserFolder() + "Update.exe";
}

std::string ReadDistributionTag(const std::string& path) {
  std::ifstream in(path);
  // A missing tag file gives an empty tag, which is no partner tag.
  if (!in) return {};
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Input " Partner-OEM\n" becomes "partner-oem".
  return text::ToLower(Trim(content));
}

std::string DistributionTag() {
  return ReadDistributionTag(kTagFile);
}

bool IsPartnerTag(const std::string& tag) {
  for (const char* t : kPartnerTags) {
    if (tag == t) return true;
  }
  return false;
}

bool IsPartnerEdition() {
  return IsPartnerTag(DistributionTag());
}

std::string SiteText() {
  return NORVALIS_VENDOR_HOST;
}
std::string SiteUrl() {
  return SiteUrl(DistributionTag());
}
std::string SiteUrl(const std::string& tag) {
  return WithTag(HostUrl(), tag);
}
std::string EulaUrl() {
  return EulaUrl(DistributionTag());
}
std::string EulaUrl(const std::string& tag) {
  return WithTag(HostUrl() + "/eula.html", tag);
}
std::string UpdateListUrl() {
  return UpdateListUrl(DistributionTag());
}
std::string UpdateListUrl(const std::string& tag) {
  // Only a partner tag adds a folder: "partner-oem" gives
  // "/files/partner-oem/autoupdate_nrv7.txt". Any other tag gets the shared list and no query.
  return HostUrl() + "/files/" + (IsPartnerTag(tag) ? tag + "/" : "") + "autoupdate_nrv7.txt";
}
std::string ConfiguredUpdateListUrl() {
  const std::string configured = NORVALIS_UPDATE_LIST_URL;
  // An empty build value falls back to the address chosen by the tag.
  return configured.empty() ? UpdateListUrl() : configured;
}
std::string UpdatePublicKey() {
  return NORVALIS_UPDATE_PUBLIC_KEY;
}

}  // namespace nrv
