#pragma once
// A file the program wrote (a saved scan, an exported workbook) that is there
// and readable but whose content cannot be what was written: cut off, altered
// or made to harm the reader. Distinguished from a file that is missing or no
// file of that kind, so that the user is told the file is damaged.
#include <stdexcept>
#include <string>

namespace nrv {

class TDamagedFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace nrv
