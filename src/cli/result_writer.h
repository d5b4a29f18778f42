#pragma once
#include <ostream>
#include <string>

#include "engine/scan_engine.h"

namespace nrv::cli {

// Text: one group after another, a blank line between groups, one full path per
// line; a name with a line break, another control character or bytes that are
// not UTF-8 is shown in $'...' quoting (ShellQuote), so one path is one line.
void WriteTextResults(std::ostream& out, TScanEngine& engine);
// For scripts (--print0): every full path exactly as stored, ended by a NUL, and
// one more NUL (an empty entry) between two groups; nothing else.
void WriteNulResults(std::ostream& out, TScanEngine& engine);
// JSON: the statistics and the groups with their members.
void WriteJsonResults(std::ostream& out, TScanEngine& engine, const std::string& mode);
// A JSON string literal of UTF-8 text (invalid bytes become U+FFFD).
std::string JsonString(const std::string& s);

}  // namespace nrv::cli
