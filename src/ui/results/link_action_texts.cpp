/*
 * Holds the English source texts for the three link actions and for the space estimate's
 * sentences, and picks the right set for an action. LinkActionTexts maps an action to one of three
 * constant TLinkActionTexts. SpaceEstimateText builds the confirmation's paragraphs from an engine
 * TSpaceEstimate: the space freed or "nothing to free", what the action makes of the files, the
 * already-linked and impossible counts with the engine's reason, and the undo sentence. Each piece
 * is translated as it is used, through Tx or TxCount.
 */
#include "ui/results/link_action_texts.h"

#include "services/language_controller.h"
#include "ui/progress_texts.h"
#include "ui/ui_text.h"

namespace nrv::ui {

namespace {

// Each text is a constant of its own, so that the catalogue check finds it.
constexpr const char* kLinkNothing = "No items selected. Nothing to replace with symbolic link.";
constexpr const char* kLinkImpossible =
    "Otherwise, it will not be possible to create a symbolic link.";
constexpr const char* kLinkHeader = "Replace selected with symbolic links?";
constexpr const char* kHardLinkNothing = "No items selected. Nothing to replace with hard links.";
constexpr const char* kHardLinkImpossible =
    "Otherwise, it will not be possible to create a hard link.";
constexpr const char* kHardLinkHeader = "Replace selected with hard links?";
constexpr const char* kShareNothing = "No items selected. Nothing to share data with.";
constexpr const char* kShareImpossible = "Otherwise, it will not be possible to share its data.";
constexpr const char* kShareHeader = "Share the data of selected with their kept copies?";

// The last field, estimates_space, is true only for the hard link and shared data, so only those
// two confirmations ask the engine for an estimate.
constexpr TLinkActionTexts kSymbolicLink{TResolveAction::raReplaceWithLink, kLinkNothing,
                                         kLinkImpossible, kLinkHeader, false};
constexpr TLinkActionTexts kHardLink{TResolveAction::raReplaceWithHardLink, kHardLinkNothing,
                                     kHardLinkImpossible, kHardLinkHeader, true};
constexpr TLinkActionTexts kShareData{TResolveAction::raShareData, kShareNothing, kShareImpossible,
                                      kShareHeader, true};

// The estimate's sentences of one action; "%s" is a size or a reason.
struct TEstimateWording {
  // In these sentences, frees takes a size in %s, the already and impossible sentences take a
  // count in %d, and the impossible sentences also take the engine's reason in %s.
  const char* frees;
  const char* nothing_to_free;
  const char* what_it_does;
  const char* already_one;
  const char* already_many;
  const char* impossible_one;
  const char* impossible_many;
  const char* undo;
};

constexpr const char* kHardLinkFrees =
    "This frees %s once the replaced files are emptied from the trash.";
constexpr const char* kHardLinkNothingToFree =
    "Nothing is left to free: every checked file is already linked to its kept copy or cannot "
    "be linked.";
constexpr const char* kHardLinkWhat =
    "Each replaced file becomes another name of the kept copy: from then on they are one file, "
    "with one content, owner, permissions and dates, and a change made through one name shows "
    "through every name.";
constexpr const char* kHardLinkAlreadyOne =
    "%d file is already linked to its kept copy and stays as it is.";
constexpr const char* kHardLinkAlreadyMany =
    "%d files are already linked to their kept copies and stay as they are.";
constexpr const char* kHardLinkImpossibleOne = "%d file cannot be linked: %s.";
constexpr const char* kHardLinkImpossibleMany = "%d files cannot be linked: %s.";
// This is also the hard link's undo sentence; the symbolic link's confirmation uses the same
// wording directly.
constexpr const char* kUndoUntilNextScan =
    "You will be able to undo this action until you do the next scan.";

constexpr const char* kShareFrees = "This frees %s: only the blocks a file does not share yet.";
constexpr const char* kShareNothingToFree =
    "Nothing is left to free: every checked file already shares its data with its kept copy or "
    "cannot share it.";
constexpr const char* kShareWhat =
    "Each file stays a file of its own, with its own name, permissions and dates; the system "
    "compares the contents itself and leaves any file that differs as it is.";
constexpr const char* kShareAlreadyOne =
    "%d file already shares all its data with its kept copy and stays as it is.";
constexpr const char* kShareAlreadyMany =
    "%d files already share all their data with their kept copies and stay as they are.";
constexpr const char* kShareImpossibleOne = "%d file cannot share its data: %s.";
constexpr const char* kShareImpossibleMany = "%d files cannot share their data: %s.";
// Sharing changes no file's content, name or dates: its undo has nothing to
// put back, and saying "you can undo it" would promise what is not there.
constexpr const char* kShareUndo =
    "No file's content changes, so there will be nothing to restore afterwards.";

// These aggregates are filled by position, so their order must follow TEstimateWording's fields.
constexpr TEstimateWording kHardLinkWording{
    kHardLinkFrees,       kHardLinkNothingToFree, kHardLinkWhat,           kHardLinkAlreadyOne,
    kHardLinkAlreadyMany, kHardLinkImpossibleOne, kHardLinkImpossibleMany, kUndoUntilNextScan};
constexpr TEstimateWording kShareWording{
    kShareFrees,       kShareNothingToFree, kShareWhat,           kShareAlreadyOne,
    kShareAlreadyMany, kShareImpossibleOne, kShareImpossibleMany, kShareUndo};

}  // namespace

const TLinkActionTexts& LinkActionTexts(TResolveAction action) {
  switch (action) {
    case TResolveAction::raReplaceWithHardLink:
      return kHardLink;
    case TResolveAction::raShareData:
      return kShareData;
    // Any action other than the hard link or shared data, raReplaceWithLink included, gets the
    // symbolic link's texts.
    default:
      return kSymbolicLink;
  }
}

QString SpaceEstimateText(TResolveAction action, const TSpaceEstimate& estimate) {
  // Only raShareData gets the sharing sentences; every other action, including the symbolic link,
  // is worded as a hard link.
  const TEstimateWording& w =
      action == TResolveAction::raShareData ? kShareWording : kHardLinkWording;
  // "Nothing to free" is used only when both files and bytes are zero. An estimate of 0 files but
  // 4096 bytes still gets the "frees" sentence, with FormatBytes filling in the %s.
  QString text = estimate.files == 0 && estimate.bytes == 0
                     ? Tx(w.nothing_to_free)
                     : Tx(w.frees).replace("%s", FormatBytes(estimate.bytes));
  text += "\n\n" + Tx(w.what_it_does);
  QString counts;
  // The already-linked and impossible lines are gathered separately, so that only a non-empty
  // block adds a blank line before itself.
  if (estimate.already_linked > 0) {
    counts += TxCount(estimate.already_linked, w.already_one, w.already_many);
  }
  if (estimate.not_possible > 0) {
    if (!counts.isEmpty()) counts += "\n";
    // The engine's reason is English (the command line shows it too).
    QString line = TxCount(estimate.not_possible, w.impossible_one, w.impossible_many);
    // Without a reason, the sentence's ": %s" is cut out, so "3 files cannot be linked: %s."
    // becomes "3 files cannot be linked.". The replace on the next line then finds no %s and
    // changes nothing.
    if (estimate.reason.empty()) line.replace(": %s", QString());
    // TranslateReason turns the engine's English reason into the window's language before it takes
    // the %s place.
    counts += line.replace("%s", QString::fromStdString(TranslateReason(estimate.reason)));
  }
  if (!counts.isEmpty()) text += "\n\n" + counts;
  // The parts come in a fixed order, each after a blank line: freed space, what the action does,
  // the counts if any, and the undo sentence last.
  return text + "\n\n" + Tx(w.undo);
}

}  // namespace nrv::ui
