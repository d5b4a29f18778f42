#pragma once
// Reading files to prove what an action may take away and what an undo puts
// back: never through a symbolic link, never trusting a file that changed while
// it was read, with buffers of a fixed size whatever the file's size.
#include <string>

#include "scanners/local_file.h"

namespace nrv {

struct TContentComparison {
  enum TOutcome {
    kEqual,      // read to the end, byte for byte the same
    kDiffer,     // some byte differs
    kChanged,    // a file is not (or no longer) the one expected
    kUnreadable  // a file could not be opened or read; `error` says why
  };
  TOutcome outcome = kUnreadable;
  // SHA-256 (hexadecimal) of the first file's bytes, when asked for and kEqual.
  std::string digest;
  std::string error;
};

// Opens both files without following links and makes sure each is the file
// `*_id` names, reads the two once, in step, and compares them. With
// `want_digest` the first file's bytes are hashed on the way. With an empty
// `second` only the first file is read (for its digest; the outcome is kEqual).
TContentComparison CompareContents(const std::string& first, const TFileIdentity& first_id,
                                   const std::string& second, const TFileIdentity& second_id,
                                   bool want_digest);

// Copies the regular file `source` (not through a link) into the new file
// `target` (created exclusively, never replacing anything), with the source's
// mode and times, hashing the bytes as they are written. The copy stays only
// when their SHA-256 digest is `expected_digest`; otherwise, and on any failure,
// `target` is removed again and `why` tells the reason.
bool CopyWithDigest(const std::string& source, const std::string& target,
                    const std::string& expected_digest, std::string& why);

}  // namespace nrv
