#pragma once
#include <string>

namespace nrv::ui {

// The windows the main window opens.
// The welcome window's result: 4 when the user asked to see the quick tips.
int ShowWelcome();
// The quick tips, one tip further than last time: 1 for "Get Started", 2 when
// closed otherwise or when there are no tips.
int ShowQuickTips();
void ShowSettings();
void ShowAbout();
// The update check (dialogs/update_form.h). `interactive` (the menu item): the
// window shows at once and tells what it found. Otherwise (at start-up) the
// list is fetched first, within 3 seconds, and a window shows only when a
// newer, correctly signed version is offered.
void CheckForUpdates(bool interactive);
// The file-mask selectors (file_mask_selector.cpp): the masks chosen, or
// `masks` as given when the selector is closed without OK; an empty text
// while a selector is already open.
std::string SelectIncludeMasks(const std::string& masks);
std::string SelectExcludeMasks(const std::string& masks);

}  // namespace nrv::ui
