#pragma once

namespace nrv::ui {

// The pages of the user guide the program ships.
enum class TGuidePage {
  gpQuickStart,  // the first page: a scan and its results in a few steps
  gpFull,        // the whole guide
};

// Opens the page, in the program's language where the guide has it, in the
// desktop's browser. When nothing can open it, a message says where the file
// is, so that the user can open it by hand.
void OpenGuide(TGuidePage page);

}  // namespace nrv::ui
