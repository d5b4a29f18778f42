#pragma once
// Opening many files of the same folders without walking each whole path again.
//
// Opening a file by its full path makes the kernel look up every component of
// the path, for every file; over a tree of small files that lookup is a good part
// of the cost of reading them. While a TFolderFdScope lives on a thread, the
// files that thread opens with OpenReading are opened relative to a descriptor
// of their folder, kept from the previous file of the same folder (a handful of
// folders are kept per thread). The scope is for the readers of a comparison,
// which check each opened file against the identity the walk recorded; actions
// never use it, and nothing is kept once the scope ends.
#include <sys/types.h>

#include <string>

namespace nrv::platform {

class TFolderFdScope {
 public:
  TFolderFdScope();
  ~TFolderFdScope();
  TFolderFdScope(const TFolderFdScope&) = delete;
  TFolderFdScope& operator=(const TFolderFdScope&) = delete;
};

// open(2) of `path` for reading (`flags` as there, no O_CREAT); relative to a
// kept folder descriptor inside a scope, by the whole path elsewhere (paths of
// any length, see long_paths.h). -1 with errno set on failure.
int OpenReading(const std::string& path, int flags);

}  // namespace nrv::platform
