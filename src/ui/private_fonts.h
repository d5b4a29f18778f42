#pragma once
#include <QStringList>
#include <string>

namespace nrv::ui {

// Makes the font files ("*.ttf", "*.otf", any letter case) directly in `folder`
// available to the window's text under their own family names, for this run
// only and without installing them. Files that are no font are skipped (the log
// says which); a missing folder means no private fonts. Returns the families
// added, in the order of the files' names.
QStringList LoadPrivateFonts(const std::string& folder);

// The name to ask for `family` by. When the program's own fonts hold a family
// that the system has as well, Qt would take whichever it registered first
// (the system's); the name then names the foundry of the program's own font
// ("Bebas Neue [PfEd]"), so that it wins. Otherwise the family as given.
QString PreferredFamily(const QString& family);

}  // namespace nrv::ui
