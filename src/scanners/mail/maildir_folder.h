#pragma once
#include <string>

#include "engine/folder.h"

namespace nrv {

// A Maildir folder, or a plain directory above Maildir folders, named by its
// absolute path ending with "/".
class TMaildirFolder : public IFolder {
 public:
  explicit TMaildirFolder(const std::string& path);

  std::string GetDisplayName() const override { return FFolderPath; }
  std::string GetName() const override { return FFolderPath; }
  bool Exists() const override;
  bool IsEmpty() const override;
  // One folder up; none for "/".
  IFolderPtr GetParent() const override;
  // Removes an empty Maildir folder (its cur/, new/, tmp/ and itself); a store's
  // root and its trash folder stay.
  bool Delete() override;
  void SetName(const std::string& path) override;

 private:
  std::string FFolderPath;
};

}  // namespace nrv
