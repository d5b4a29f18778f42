#pragma once
// The scan data file: one zlib stream holding an 8-byte length L (signed,
// little-endian), L bytes of settings (the settings file's text) and the file
// list, one full name per line, each line ended by CR LF.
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

// Reads the whole file. Content of 8 bytes or less, or a settings length of 0,
// gives nothing. Throws std::runtime_error for a file that is not a zlib
// stream, a stream that ends early, and a settings length that is negative or
// larger than what follows it.
TScanDataContent ReadScanDataFile(const std::string& path);

}  // namespace nrv
