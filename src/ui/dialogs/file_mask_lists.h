#pragma once
#include <string>
#include <vector>

namespace nrv::ui {

// The named file-type groups the mask selector offers. An entry reads
// "description | masks" or just "masks"; masks are separated by ";" and may
// use "*" and "?".

// Which selector a list belongs to, and under which key of the settings
// section "FileMaskList" it is kept.
enum class TMaskListKind { mlInclude, mlExclude, mlMusic };

inline constexpr const char* kFileMaskListSection = "FileMaskList";
const char* FileMaskListKey(TMaskListKind kind);

// The lists used while nothing is stored: the general list (the exclude list
// lacks its "Any File" entry) and the music list.
std::vector<std::string> DefaultMaskList(TMaskListKind kind);

// The masks part of an entry: what follows "| " after the first bar, or the
// whole entry when it has no bar.
std::string MasksPart(const std::string& entry);
// An entry from a description and a mask ("description | mask", or the mask
// alone when there is no description).
std::string MakeMaskEntry(const std::string& description, const std::string& mask);
// The description and the mask an entry is edited as.
void SplitMaskEntry(const std::string& entry, std::string& description, std::string& mask);

// The stored form: every entry in double quotes (inner quotes doubled), the
// entries separated by commas. Reading also takes unquoted entries.
std::string ToCommaText(const std::vector<std::string>& entries);
std::vector<std::string> FromCommaText(const std::string& text);

// Whether the selector opens with the entry ticked: its whole masks part
// occurs in the current mask text, or (for a group whose list has since lost
// a repeated mask) each of its masks is one of the current text's masks. An
// entry without masks is never ticked.
bool IsTickedBy(const std::string& entry, const std::string& current);
// The entry with every mask that its masks part names a second time left out;
// an entry without repeats comes back unchanged.
std::string WithoutRepeatedMasks(const std::string& entry);
// The mask text of the ticked entries, in order, each followed by ";".
std::string JoinTickedMasks(const std::vector<std::string>& ticked_entries);

// What a mask may not hold: for file masks the characters a file name cannot
// hold on the systems the lists travel to, for folder masks those a path
// cannot hold; the wildcards are allowed in both. Control characters first.
enum class TMaskType { mtFileMask = 0, mtFolderMask = 1 };
std::string ForbiddenMaskCharacters(TMaskType type);
// The forbidden characters that `mask` holds, in the order of the list above.
std::string ForbiddenCharactersIn(const std::string& mask, TMaskType type);

}  // namespace nrv::ui
