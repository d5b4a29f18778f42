#pragma once
#include <string>
#include <vector>

namespace nrv {

// Where a page of the user guide is. The guide is HTML under
// share/doc/norvalis/guide/<language>/ of the installation, and at the same
// place in the build tree, whose programs lie one folder deeper (src/ui/,
// src/cli/) than an installed program in bin/.
struct TGuideLookup {
  // The page's full path when `found`; when a guide was found without the
  // page, where the page belongs in it; empty when no guide was found.
  std::string path;
  bool found = false;
  // The guide folders looked for, in order (each with a trailing "/").
  std::vector<std::string> searched;
};

// The guide folders for a program in `program_folder` (with a trailing "/"), in
// the order they are searched: ../share/doc/norvalis/guide/ (installed, bin/
// beside share/), ../../share/doc/norvalis/guide/ (the build tree), then the
// configured installation prefix's.
std::vector<std::string> GuideFolders(const std::string& program_folder);

// The page `file_name` ("index.html", "quick-start.html") of the guide in
// `language` ("de"), or in English when the guide has no such page in that
// language. The first guide folder that exists is used.
TGuideLookup FindGuidePage(const std::string& file_name, const std::string& language,
                           const std::string& program_folder);
// The same for the running program.
TGuideLookup FindGuidePage(const std::string& file_name, const std::string& language);

}  // namespace nrv
