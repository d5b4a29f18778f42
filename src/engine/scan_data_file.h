#pragma once
// The scan data file: one zlib stream holding an 8-byte length L (signed,
// little-endian), L bytes of settings (the settings file's text) and the file
// list, one full name per line, each line ended by CR LF.
//
// The settings end with a section [ScanDataList] of two counts, Files (the
// names in the list) and Bytes (the list's length), so that a reader knows
// before the list how much to expect. Files written without it are read too.
//
// Names are written as the bytes the file system gave. A name holding a line
// break (or starting with "%") cannot stand on a line as it is: such a line
// starts with "%" and carries the name with "%", CR and LF written as "%25",
// "%0D" and "%0A". A full name always starts with "/", so a line that starts
// with "%" is never a plain name.
#include <string>
#include <vector>

#include "engine/file_info.h"

namespace nrv {

std::string EscapeListedName(const std::string& name);
// The name a line stands for; a line that does not start with "%" is the name.
std::string UnescapeListedName(const std::string& line);

// Writes the file in one pass through the compressor (level 9). Replaces an
// older file only once the new one is complete. Throws std::exception.
void WriteScanDataFile(const std::string& path, const std::string& settings_block,
                       const std::vector<IFileInfoPtr>& files);

struct TScanDataContent {
  bool has_settings = false;  // a settings block of length above 0 was read
  std::string settings_block;
  std::vector<std::string> files;
};

// Reads the whole file, inflating it piece by piece: never more than the
// counts (or, for a file without them, 256 times its size) allow. Content of
// 8 bytes or less, or a settings length of 0, gives nothing. The settings
// block comes back without the [ScanDataList] section. Throws
// TDamagedFileError (engine/damaged_file.h) for a file that is not a zlib
// stream or ends early, a settings length that is negative, too large or does
// not end at a line end, a list line that is empty or no full name, a last
// line without its line end, and counts that disagree with the list; other
// std::exceptions when the file cannot be read.
TScanDataContent ReadScanDataFile(const std::string& path);

}  // namespace nrv
