#pragma once
#include <string>

#include "engine/date_time.h"

namespace nrv {

// What the program knows about itself and its installation. Plain functions
// without state; only ReleaseDate may write a log line.

std::string ProductName();
// The project's version as set in the build ("0.0.0.0" if the build set none).
std::string AppVersion();
// "Norvalis v1.2.3 - <operating system>", plus " - " and the translated
// "Administrator" when the program runs as root.
std::string TitleLine();
// PRETTY_NAME of os-release with the kernel release and machine of uname.
std::string OperatingSystemDescription();
// Whether the program runs with root's rights: the effective user id is 0.
// Membership of "sudo" or "wheel" does not count, since on most desktops the
// everyday user is in one of them and runs without any extra rights.
bool IsAdministrator();
bool IsAdministratorId(unsigned effective_user_id);
// PRETTY_NAME of an os-release file; empty when the file or the key is missing.
std::string ReadOsPrettyName(const std::string& os_release_path);

// The day of the release (local midnight), fixed by the build.
TDateTime ReleaseDate();
// The release date from the decimal day count since 1899-12-30. A date later
// than today or before 2012 gives today; text that is no day count gives today
// and writes "Failed to get release date" to the log.
TDateTime ReleaseDateFromText(const std::string& day_count);
// Local midnight of today.
TDateTime Today();

// Folder of the running executable, with a trailing "/".
std::string ProgramFolder();
// $XDG_DATA_HOME/Norvalis/ — the per-user data folder.
std::string UserFolder();
// The default folder of the log files.
std::string LogFolder();
std::string UpdaterPath();

// The tag of this installation from /etc/norvalis/tag, trimmed and lower-cased;
// empty when it cannot be read.
std::string DistributionTag();
std::string ReadDistributionTag(const std::string& path);
bool IsPartnerEdition();
bool IsPartnerTag(const std::string& tag);

// The vendor's web addresses. The overloads without a tag use DistributionTag().
std::string SiteText();
std::string SiteUrl();
std::string SiteUrl(const std::string& tag);
std::string EulaUrl();
std::string EulaUrl(const std::string& tag);
std::string UpdateListUrl();
std::string UpdateListUrl(const std::string& tag);
// The address the update check fetches: the build's NORVALIS_UPDATE_LIST_URL,
// else UpdateListUrl().
std::string ConfiguredUpdateListUrl();
// Base64 of the raw Ed25519 public key the update list must be signed with,
// fixed by the build (NORVALIS_UPDATE_PUBLIC_KEY); empty when the build set none.
std::string UpdatePublicKey();

}  // namespace nrv
