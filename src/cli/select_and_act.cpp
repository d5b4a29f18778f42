/*
 * Turns --select and --action into a checked plan before the scan. After the scan it applies the
 * selection rules, refuses groups that would lose their last copy, and then either lists what the
 * action would do or runs it through the engine. ParseSelectAct maps rule names to the engine's
 * rule numbers and checks the action's argument, and UnsupportedAction tells whether the scan mode
 * can carry the action out. SelectAndAct then uses Targets, RefuseUnsafe, ReportSpace and Act in
 * that order, and names every file left unchanged on standard error.
 */
#include "cli/select_and_act.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>

#include "engine/action_safety.h"
#include "services/app_log.h"
#include "services/code_utils.h"
#include "services/shell_quote.h"

namespace nrv::cli {

namespace {

// Display paths of folders end with "/"; a folder given on the command line is
// made to match them.
std::string FolderPath(const std::string& dir) {
  // For example, "photos/../x" run in /home/u gives "/home/u/x/"; "/" stays as it is.
  std::string path = std::filesystem::absolute(dir).lexically_normal().string();
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  // stat follows symbolic links, so a link to a folder counts as a folder, and a missing path
  // gives false.
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// "name:VALUE" → VALUE when `text` starts with "name:".
bool Argument(const std::string& text, const std::string& name, std::string& value) {
  // Only "name:" as a whole prefix matches, so "move-tree:x" is not a "move:" argument. "move:"
  // alone gives true with an empty value, which the callers refuse.
  if (text.compare(0, name.size() + 1, name + ":") != 0) return false;
  value = text.substr(name.size() + 1);
  return true;
}

bool DestroysData(TActKind kind) {
  // Together with FreesByLinking, this picks the actions whose targets the dry run checks with
  // CheckRemoval; move and rename are listed without that check.
  return kind == TActKind::akTrash || kind == TActKind::akDelete || kind == TActKind::akLink ||
         kind == TActKind::akHardLink;
}

// The actions that give space back while every name stays a file.
bool FreesByLinking(TActKind kind) {
  return kind == TActKind::akHardLink || kind == TActKind::akShare;
}

TResolveAction ResolveActionOf(TActKind kind) {
  switch (kind) {
    case TActKind::akTrash:
      return TResolveAction::raMoveToTrash;
    case TActKind::akDelete:
      return TResolveAction::raDeletePermanently;
    case TActKind::akMove:
      return TResolveAction::raMoveToFolder;
    case TActKind::akRename:
      return TResolveAction::raRename;
    case TActKind::akHardLink:
      return TResolveAction::raReplaceWithHardLink;
    case TActKind::akShare:
      return TResolveAction::raShareData;
    default:
      // akLink ends here. akNone never reaches this switch, because both callers use it only for
      // actions that destroy data or free space by linking.
      return TResolveAction::raReplaceWithLink;
  }
}

const char* Verb(TActKind kind) {
  switch (kind) {
    case TActKind::akTrash:
      return "trash";
    case TActKind::akDelete:
      return "delete";
    case TActKind::akMove:
      return "move";
    case TActKind::akRename:
      return "rename";
    case TActKind::akHardLink:
      return "replace with a hard link";
    case TActKind::akShare:
      return "share data with the kept copy";
    default:
      return "replace with a link";
  }
}

std::string SizeText(int64_t bytes) {
  // kUnits is indexed by unit after FormatSize, so unit has to lie between 0 and 3 there.
  int unit = 3;
  static const char* const kUnits[] = {"B", "KB", "MB", "GB"};
  const std::string number = FormatSize(bytes, unit);
  return number + " " + kUnits[unit];
}

// What a hard link or sharing action would give back, by the file system's
// own block usage, told before it runs.
void ReportSpace(TScanEngine& engine, TActKind kind) {
  const TSpaceEstimate e = engine.EstimateSpaceFreed(ResolveActionOf(kind));
  std::cerr << Verb(kind) << ": " << e.files << (e.files == 1 ? " file" : " files")
            << " would change, freeing " << SizeText(e.bytes) << " (" << e.bytes << " bytes)";
  // The old files replaced by hard links go to the trash, so their space comes back only when the
  // trash is emptied.
  if (kind == TActKind::akHardLink && e.bytes > 0) {
    std::cerr << " once the replaced files are emptied from the trash";
  }
  if (kind == TActKind::akShare) std::cerr << "; only blocks not shared yet are counted";
  std::cerr << "\n";
  if (e.already_linked > 0) {
    std::cerr << Verb(kind) << ": " << e.already_linked
              << (e.already_linked == 1 ? " file is" : " files are")
              << " already linked to the kept copy and stay as they are\n";
  }
  // e.reason names one cause; with more than one file, the text allows for other causes too.
  if (e.not_possible > 0) {
    std::cerr << Verb(kind) << ": " << e.not_possible << (e.not_possible == 1 ? " file" : " files")
              << " cannot be changed (" << e.reason
              << (e.not_possible > 1 ? ", or another reason" : "") << ")\n";
  }
}

}  // namespace

std::string UnsupportedAction(TScanEngine& engine, const TSelectActPlan& plan) {
  bool supported = true;
  // akNone has no action, so it stays supported and gives an empty string.
  switch (plan.kind) {
    case TActKind::akTrash:
      supported = engine.SupportsTrash();
      break;
    case TActKind::akDelete:
      supported = engine.SupportsDelete();
      break;
    case TActKind::akMove:
      supported = engine.SupportsMove();
      break;
    case TActKind::akRename:
      supported = engine.SupportsRename();
      break;
    case TActKind::akLink:
      supported = engine.SupportsLink();
      break;
    case TActKind::akHardLink:
      supported = engine.SupportsHardLink();
      break;
    case TActKind::akShare:
      supported = engine.SupportsShareData();
      break;
    case TActKind::akNone:
      break;
  }
  return supported ? std::string() : std::string("this scan mode cannot ") + Verb(plan.kind);
}

namespace {

// The members an action would work on: shown, checked and not yet resolved.
std::vector<IFileInfoPtr> Targets(TScanEngine& engine) {
  // The targets are collected before the action, so that afterwards IsResolved on them tells how
  // many were acted on. Hidden and already resolved files are left out.
  std::vector<IFileInfoPtr> out;
  for (const auto& f : engine.GetFiles()) {
    if (f->IsChecked() && f->IsVisible() && !f->IsResolved()) out.push_back(f);
  }
  return out;
}

// Names every group that would lose its last copy and stops the action: a
// group whose every file is checked (the selection's doing: --allow-unsafe acts
// anyway), and a group whose unchecked copy was deleted, replaced or written
// since the scan (no option makes that safe: the scan is out of date).
bool RefuseUnsafe(TScanEngine& engine) {
  int32_t all_checked = 0, lost = 0;
  std::string numbers;
  for (const auto& g : engine.GetGroups()) {
    const TKeptCopyCheck check = CheckKeptCopy(*g);
    switch (check.state) {
      case TKeptCopyState::kcKept:
        break;
      case TKeptCopyState::kcAllChecked:
        ++all_checked;
        // For example, groups 3 and 7 with every file checked give "2 groups keep no unchecked
        // file (groups 3, 7)".
        numbers += (numbers.empty() ? "" : ", ") + std::to_string(g->GroupNo());
        break;
      case TKeptCopyState::kcGone:
      case TKeptCopyState::kcChanged:
        ++lost;
        // Each group that lost its kept copy gets its own line naming that copy.
        std::cerr << "norvalis-cli: group " << g->GroupNo() << " keeps "
                  << ShellQuote(check.copy->GetFullName()) << ", which "
                  << (check.state == TKeptCopyState::kcGone ? "is no longer there"
                                                            : "changed after the scan")
                  << "\n";
        break;
    }
  }
  if (all_checked > 0) {
    std::cerr << "norvalis-cli: " << all_checked
              << (all_checked == 1 ? " group keeps" : " groups keep") << " no unchecked file ("
              << (all_checked == 1 ? "group " : "groups ") << numbers << ")";
    // The --allow-unsafe hint is left out when a kept copy is gone or has changed, because the
    // scan then has to be run again.
    if (lost == 0) std::cerr << "; nothing was changed. Use --allow-unsafe to act anyway";
    std::cerr << "\n";
  }
  if (lost > 0) {
    std::cerr << "norvalis-cli: nothing was changed: scan again to act on the files as they are "
                 "now\n";
  }
  // True stops the action before any file has been touched.
  return all_checked > 0 || lost > 0;
}

void Act(TScanEngine& engine, const TSelectActPlan& plan, const TProgressCallback& progress) {
  switch (plan.kind) {
    case TActKind::akTrash:
    case TActKind::akDelete:
      // Trash and delete share one engine call, and the flag chooses permanent removal.
      engine.DeleteSelected(plan.kind == TActKind::akDelete, progress);
      break;
    case TActKind::akMove:
      // plan.folder carries the trailing "/" added by FolderPath, which matches the folder display
      // paths.
      engine.MoveSelected(engine.GetFolderByName(plan.folder), plan.keep_structure, progress);
      break;
    case TActKind::akRename:
      engine.RenameSelected(plan.add_text, false, plan.use_suffix, progress);
      break;
    case TActKind::akLink:
      engine.ReplaceSelected(progress);
      break;
    case TActKind::akHardLink:
      engine.HardLinkSelected(progress);
      break;
    case TActKind::akShare:
      engine.ShareSelected(progress);
      break;
    case TActKind::akNone:
      break;
  }
}

}  // namespace

void AddSelectActOptions(CLI::App& scan, TSelectActOptions& opts) {
  // Several rules may be given, and ParseSelectAct keeps them in the order given.
  scan.add_option("--select", opts.select,
                  "Check files after the scan, in order: none | all | invert | duplicates | "
                  "originals | newest | oldest | folder-newest | folder-oldest | original-names "
                  "| keep-folder:DIR | keep-tree:DIR (these two check every file outside DIR, or "
                  "outside DIR and its subfolders, so the copies in DIR are kept)");
  scan.add_option("--action", opts.action,
                  "Act on the checked files: trash | delete | move:DIR | move-tree:DIR | "
                  "rename-prefix:TEXT | rename-suffix:TEXT | link | hardlink (each checked file "
                  "becomes another name of its group's kept copy; the file it was goes to the "
                  "trash) | share (each checked file shares its data blocks with the kept copy "
                  "where the file system can, and stays a file of its own)");
  scan.add_flag("--allow-unsafe", opts.allow_unsafe,
                "Act even when a group has every file checked (its last copy is still kept)");
  scan.add_flag("--dry-run", opts.dry_run,
                "Print on standard error what --action would do, and change nothing");
}

bool ParseSelectAct(const TSelectActOptions& opts, TSelectActPlan& plan, std::string& error) {
  static const std::map<std::string, int> kRules = {
      {"none", 1},           {"all", 2},
      {"invert", 3},         {"duplicates", 17},
      {"originals", 18},     {"newest", 8},
      {"oldest", 9},         {"folder-newest", 15},
      {"folder-oldest", 16}, {"original-names", 11},
  };
  // The plan is reset first, so nothing from an earlier call survives, even on an error.
  plan = TSelectActPlan{};
  plan.allow_unsafe = opts.allow_unsafe;
  plan.dry_run = opts.dry_run;
  for (const auto& s : opts.select) {
    std::string dir;
    if (auto it = kRules.find(s); it != kRules.end()) {
      // For example, "--select newest --select invert" gives the steps 8 and 3, in that order.
      plan.steps.push_back({it->second, {}});
    } else if (Argument(s, "keep-folder", dir) && !dir.empty()) {
      // The custom-folder rule checks the files inside the folder; a selection
      // named "keep" must leave them unchecked, so the marks are then reversed
      // (the rule sets every mark, so reversing leaves exactly those outside).
      plan.steps.push_back({14, {FolderPath(dir), "False"}});
      plan.steps.push_back({3, {}});
    } else if (Argument(s, "keep-tree", dir) && !dir.empty()) {
      // This works as keep-folder does, but with "True", so that the rule also takes DIR's
      // subfolders, as the help for keep-tree describes.
      plan.steps.push_back({14, {FolderPath(dir), "True"}});
      plan.steps.push_back({3, {}});
    } else {
      error = "unknown selection rule: " + s;
      return false;
    }
  }
  const std::string& a = opts.action;
  std::string value;
  if (a.empty()) {
    plan.kind = TActKind::akNone;
  } else if (a == "trash") {
    plan.kind = TActKind::akTrash;
  } else if (a == "delete") {
    plan.kind = TActKind::akDelete;
  } else if (a == "link") {
    plan.kind = TActKind::akLink;
  } else if (a == "hardlink") {
    plan.kind = TActKind::akHardLink;
  } else if (a == "share") {
    plan.kind = TActKind::akShare;
  } else if (Argument(a, "move", value) || Argument(a, "move-tree", value)) {
    plan.kind = TActKind::akMove;
    // "move-tree:" is 10 characters long, so keep_structure is set only for that spelling.
    plan.keep_structure = a.compare(0, 10, "move-tree:") == 0;
    // The destination must already be a folder when the options are parsed, so a missing path or a
    // file is refused before the scan starts.
    if (value.empty() || !IsFolder(value)) {
      error = "not a folder: " + ShellQuote(value);
      return false;
    }
    plan.folder = FolderPath(value);
  } else if (Argument(a, "rename-prefix", value) || Argument(a, "rename-suffix", value)) {
    plan.kind = TActKind::akRename;
    // "rename-suffix:" is 14 characters long; any other match here is the prefix form.
    plan.use_suffix = a.compare(0, 14, "rename-suffix:") == 0;
    // The text becomes part of each file's name, so a "/" that would turn it into a path is
    // refused.
    if (value.empty() || value.find('/') != std::string::npos) {
      error = "the text added by a rename must be a non-empty part of a file name: " + value;
      return false;
    }
    plan.add_text = value;
  } else {
    error = "unknown action: " + a;
    return false;
  }
  // Selection rules with no action are allowed; only --dry-run needs an action.
  if (plan.dry_run && plan.kind == TActKind::akNone) {
    error = "--dry-run needs an --action";
    return false;
  }
  return true;
}

// One line about one file on standard error. The path is shown as the result
// list shows it (ShellQuote) and a line break or a terminal's escape sequence
// in the reason (which may name the kept copy) as an escape, so that the report
// stays one line per file and the terminal obeys nothing a file name says.
void ReportLine(const std::string& what, const std::string& path, const std::string& reason = {}) {
  std::cerr << what << ShellQuote(path);
  if (!reason.empty()) std::cerr << " (" << EscapeControlChars(reason) << ")";
  std::cerr << "\n";
}

int SelectAndAct(TScanEngine& engine, const TSelectActPlan& plan, bool quiet) {
  // The rules run even with no action, so --select on its own changes only the check marks.
  for (const auto& step : plan.steps) engine.AutoSelect(step.rule, step.param);
  if (plan.kind == TActKind::akNone) return 0;
  // With --allow-unsafe, the group check is skipped altogether.
  if (!plan.allow_unsafe && RefuseUnsafe(engine)) return 1;

  const std::vector<IFileInfoPtr> targets = Targets(engine);
  // This is only a warning: the delete still runs.
  if (plan.kind == TActKind::akDelete && !engine.CanUndoPermanentDelete()) {
    std::cerr << "norvalis-cli: the files deleted now cannot be restored by an undo: this scan "
                 "mode keeps no record of their content while file contents are not verified "
                 "before removing\n";
  }
  // The space estimate is shown in a dry run even with --quiet.
  if (FreesByLinking(plan.kind) && (plan.dry_run || !quiet)) ReportSpace(engine, plan.kind);
  if (plan.dry_run) {
    for (const auto& f : targets) {
      TRemovalCheck check;
      // Move and rename count as safe without asking the engine.
      check.verdict = TRemovalVerdict::rvSafe;
      if (DestroysData(plan.kind) || FreesByLinking(plan.kind)) {
        check = engine.CheckRemoval(f, ResolveActionOf(plan.kind));
      }
      // For hard link and share, a safe file that already names the kept copy is listed as staying
      // as it is, not as a change.
      if (check.Safe() && check.names_kept_file && FreesByLinking(plan.kind)) {
        ReportLine("already linked to the kept copy: ", f->GetFullName());
      } else if (check.Safe()) {
        ReportLine(std::string("would ") + Verb(plan.kind) + ": ", f->GetFullName());
      } else {
        ReportLine("would leave: ", f->GetFullName(), RemovalRefusalText(check));
      }
    }
    // --quiet hides only this count line; the per-file lines are always printed.
    if (!quiet) std::cerr << targets.size() << " files checked; nothing was changed (dry run)\n";
    return 0;
  }

  // The progress line is drawn only on a terminal, so a redirected standard error gets no carriage
  // returns or escape codes.
  const bool show = !quiet && isatty(STDERR_FILENO);
  TProgressCallback progress;
  if (show) {
    progress = [&plan](const TProgressInfo& p) {
      // "\r\033[K" goes back to the start of the line and clears it, so each update overwrites the
      // last one. The lambda holds plan by reference, and plan lives until SelectAndAct returns.
      std::fprintf(stderr, "\r\033[K%s: %d of %d files", Verb(plan.kind), p.Current, p.TotalItems);
      std::fflush(stderr);
    };
  }
  Act(engine, plan, progress);
  // This clears the last progress line, so the reports below start on an empty line.
  if (show) std::fputs("\r\033[K", stderr);

  // Every file left as it was is named with the reason, whatever --quiet says.
  const auto& failures = engine.GetLastActionFailures();
  for (const auto& f : failures) {
    ReportLine("left as it is: ", f.item->GetFullName(), f.reason);
  }
  int acted = 0;
  // A target counts as acted on once it is resolved after the action.
  for (const auto& f : targets) acted += f->IsResolved() ? 1 : 0;
  const size_t failed = failures.size();
  // With --quiet, the summary still appears when a file failed.
  if (!quiet || failed > 0) {
    std::cerr << Verb(plan.kind) << ": " << acted << " files acted on, " << failed << " failed";
    if (failed > 0) {
      // Only a log that was written has the details.
      AppLog().Flush();
      if (AppLog().WriteFailing()) {
        std::cerr << " (the log could not be written)";
      } else {
        std::cerr << " (the log in " << ShellQuote(AppLog().LogDirectory()) << " has the details)";
      }
    }
    std::cerr << "\n";
  }
  // Any file left as it is makes the exit status 1, even when other files were acted on.
  return failed > 0 ? 1 : 0;
}

}  // namespace nrv::cli
