#pragma once
// Names shown to a person on a terminal, one per line.
//
// A file name may hold any byte but "/" and NUL: a line break would split one
// path over two lines of a list, an escape sequence would reach the terminal
// and act there, and bytes that are not UTF-8 show as nothing useful. Such a
// name is written in the shell's $'...' quoting, so that it stays on one line,
// the terminal obeys nothing in it, and it can be pasted back into a shell to
// name the very same file.
#include <string>

namespace nrv {

// `name` as it is when it holds only printable UTF-8; otherwise the whole text
// in $'...' with \n, \t, \r, \e and the like for the usual control characters,
// \ooo (three octal digits) for other odd bytes (C0 and C1 controls, DEL, bytes
// that are not UTF-8), and \\ and \' for a backslash and a single quote.
std::string ShellQuote(const std::string& name);

}  // namespace nrv
