#pragma once
#include <span>
#include <vector>

#include "engine/file_info.h"
#include "engine/scan_records.h"

namespace nrv {

class TLocalFile;

// The sets of items that the content comparison will compare with each other:
// equal size and, when the options ask for it, equal base name and extension
// (letter case ignored). Only sets of two or more; each set in list order.
std::vector<std::vector<TLocalFile*>> CandidateGroups(const std::vector<IFileInfo*>& files,
                                                      const TScanConfig& cfg);

// The number of reader threads for a set of items (by the device of the first).
unsigned ReaderThreadsForItems(const std::vector<TLocalFile*>& items);

// Puts the items in the order their device serves best: by inode, which on most
// Linux file systems roughly follows the order of the data on the disk. With
// `physical`, files on a rotating disk are ordered by where their data starts
// (one FIEMAP request each, worth it before reading whole files, not before
// reading a first block); files whose file system does not tell follow by inode.
void SortForReading(std::vector<TLocalFile*>& items, bool physical = false);

// Puts the items of each folder together (folders in no particular order),
// for files whose data is in memory, where the order costs no seeks: a reader
// then opens each file relative to its folder's kept descriptor instead of
// looking up its whole path (platform/folder_fds.h).
void SortByFolder(std::span<TLocalFile*> items);

}  // namespace nrv
