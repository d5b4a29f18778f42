#pragma once
#include <string>
#include <string_view>

namespace nrv {

// UTF-8 to UTF-16 for files that must be UTF-16 (reports, workbooks). A byte
// that is not part of valid UTF-8 (a Linux name need not be) becomes U+FFFD:
// such files show names, they are never the only record of one.
std::u16string ToUtf16(std::string_view utf8);
// Appends the UTF-16LE bytes of `utf8` to `out`.
void AppendUtf16Le(std::string& out, std::string_view utf8);
// The number of UTF-16 units ToUtf16 makes of `utf8` (what a UTF-16 report
// counts as its characters when it pads columns).
size_t Utf16Length(std::string_view utf8);

}  // namespace nrv
