// The scan run: the scan thread and its stages, the folder and file tests.
#include <algorithm>
#include <exception>
#include <system_error>

#include "engine/comparison_preparer.h"
#include "engine/file_mask.h"
#include "engine/folder_filters.h"
#include "engine/message_bus.h"
#include "engine/messages.h"
#include "engine/scan_engine.h"
#include "platform/free_memory.h"
#include "services/app_log.h"

namespace nrv {

namespace {

std::string WithSeparator(std::string p) {
  if (!p.empty() && p.back() != '/') p += '/';
  return p;
}

// Keeps the items for which keep(i) is true, preserving their order, in one pass.
template <class TList, class Keep>
void Compact(TList& files, Keep keep) {
  size_t out = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    if (keep(i)) {
      if (out != i) files[out] = std::move(files[i]);
      ++out;
    }
  }
  files.resize(out);
  // A list that lost most of its files (those of a size met once, at the end of
  // a large scan most of them) gives back the room they took.
  if (out < files.capacity() / 2) files.shrink_to_fit();
}

// Drops every item that has no equal neighbour; `equal` compares two items of
// a run (the first of the run with a later one).
template <class TList, class Equal>
void KeepRuns(TList& files, Equal equal) {
  std::vector<char> keep(files.size(), 0);
  size_t start = 0;
  for (size_t i = 1; i <= files.size(); ++i) {
    if (i < files.size() && equal(files[start], files[i])) continue;
    if (i - start >= 2) std::fill(keep.begin() + start, keep.begin() + i, 1);
    start = i;
  }
  Compact(files, [&](size_t i) { return keep[i] != 0; });
}

}  // namespace

void TScanEngine::SetStatus(TScanStatus status, bool announce) {
  status_ = status;
  UpdateProgress([&](TScanProgressInfo& p) { p.Status = status; });
  if (announce) MessageBus().Publish(TScanStatusMessage{status});
}

void TScanEngine::BeginEstimateStage(const TWorkPlan& plan) {
  const auto now = std::chrono::steady_clock::now();
  UpdateProgress([&](TScanProgressInfo&) { FEstimate.BeginStage(now, plan); });
}

void TScanEngine::RefreshElapsed() {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                  FStopWatch);
  UpdateProgress([&](TScanProgressInfo& p) { p.Elapsed = ms; });
}

TScanProgressInfo TScanEngine::GetProgress() const {
  std::lock_guard lock(progress_mutex_);
  TScanProgressInfo copy = FProgress;
  copy.Status = status_.load();
  // Worked out now rather than when work was last reported: while one large
  // file is read nothing is reported, and the figure must still grow with it.
  copy.Remaining = copy.Status == TScanStatus::ssProcessing
                       ? FEstimate.Remaining(std::chrono::steady_clock::now())
                       : std::chrono::milliseconds{0};
  return copy;
}

void TScanEngine::SetEstimateRules(const TEstimateRules& rules) {
  std::lock_guard lock(progress_mutex_);
  FEstimate.SetRules(rules);
}

bool TScanEngine::IsScanRunning() const {
  switch (GetStatus()) {
    case TScanStatus::ssStarted:
    case TScanStatus::ssScanFolders:
    case TScanStatus::ssProcessing:
    case TScanStatus::ssStopping:
    case TScanStatus::ssFinishing:
      return true;
    default:
      return false;
  }
}

void TScanEngine::UpdateScanSettings(const TScanConfig& scan_settings) {
  FScanSettings = scan_settings;
}

void TScanEngine::InitializeScan(const TScanConfig& scan_settings) {
  try {
    if (!FScanModes) return;
    auto st = GetStatus();
    if (st != TScanStatus::ssIdle && st != TScanStatus::ssFinished) return;
    if (scan_thread_.joinable()) scan_thread_.join();
    UpdateScanSettings(scan_settings);
    FFilesToScan.clear();
    FSkippedFolders.clear();
    if (auto scanner = GetScanner()) scanner->Initialize();
    ForgetResults();
    status_ = TScanStatus::ssIdle;
    UpdateProgress([&](TScanProgressInfo& p) {
      p.Reset();
      FEstimate.Reset();
    });
    MessageBus().Publish(TResultSetChanged{});
  } catch (const std::exception& e) {
    AppLog().WriteLogException("Failed to initialize scan", e);
  }
}

void TScanEngine::SetFilesToScan(const std::vector<std::string>& files) {
  FFilesToScan = std::unordered_set<std::string>(files.begin(), files.end());
}

std::string TScanEngine::ScanConfigProblem() {
  auto scanner = GetScanner();
  return scanner ? scanner->ScanConfigProblem(FScanSettings) : std::string();
}

void TScanEngine::StartScan() {
  if (!FScanModes || GetStatus() != TScanStatus::ssIdle) return;
  if (const std::string problem = ScanConfigProblem(); !problem.empty()) {
    AppLog().WriteLog("Scan not started: " + problem, 1);
    return;
  }
  if (scan_thread_.joinable()) scan_thread_.join();
  {
    std::lock_guard lock(finish_mutex_);
    finished_ = false;
  }
  // Everything a listener may read is set, and ssStarted announced, before the
  // thread exists: a short scan could otherwise announce its end first and a
  // window would switch to "scanning" after the scan was over.
  FStopWatch = std::chrono::steady_clock::now();
  SetStatus(TScanStatus::ssStarted, true);
  scan_thread_ = std::thread([this] { ScanProc(); });
}

void TScanEngine::StopScan() {
  SetStatus(TScanStatus::ssStopping, false);
  RefreshElapsed();
  MessageBus().Publish(TScanStatusMessage{TScanStatus::ssStopping});
}

void TScanEngine::WaitForScan() {
  {
    std::unique_lock lock(finish_mutex_);
    finish_cv_.wait(lock, [&] { return finished_; });
  }
  if (scan_thread_.joinable() && scan_thread_.get_id() != std::this_thread::get_id()) {
    scan_thread_.join();
  }
}

bool TScanEngine::WaitForScanFor(std::chrono::milliseconds timeout) {
  {
    std::unique_lock lock(finish_mutex_);
    if (!finish_cv_.wait_for(lock, timeout, [&] { return finished_; })) return false;
  }
  WaitForScan();
  return true;
}

void TScanEngine::EndWalk(const IScannerPtr& scanner) {
  if (scanner) scanner->FinishWalk();
  if (auto* preparer = dynamic_cast<IComparisonPreparer*>(scanner.get())) preparer->WalkEnded();
}

void TScanEngine::FinishScanThread() {
  // A walk that ended by an error ends what ran beside it too.
  EndWalk(GetScanner());
  auto finish = [this] {
    SetStatus(TScanStatus::ssFinished, false);
    RefreshElapsed();
    MessageBus().Publish(TScanStatusMessage{TScanStatus::ssFinished});
    std::lock_guard lock(finish_mutex_);
    finished_ = true;
    finish_cv_.notify_all();
  };
  if (main_thread_post_) {
    main_thread_post_(finish);
  } else {
    finish();
  }
}

bool TScanEngine::AddFile(const IFileInfoPtr& file) {
  if (GetStatus() != TScanStatus::ssScanFolders || !file) return false;
  // One lock a file: the walk's thread is the scan's narrowest.
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - FStopWatch);
  UpdateProgress([&](TScanProgressInfo& p) {
    ++p.TotalFiles;
    p.Elapsed = elapsed;
  });
  FScanList.Add(file);
  return false;
}

bool TScanEngine::CheckFolder(const IFolderPtr& folder) {
  auto skip = [&](const char* why, int level) {
    AppLog().WriteLog(std::string(why) + folder->GetDisplayName(), level);
    return false;
  };
  try {
    auto scanner = GetScanner();
    if (!FScanModes || !scanner) return skip("Folder skipped (unknown scan mode): ", 1);
    if (!scanner->FolderExists(folder)) return skip("Folder skipped (does not exist): ", 2);
    const std::string display = folder->GetDisplayName();
    if (!scanner->ScanExcludedFolders() && IsExcludedFolder(display, FScanSettings.ExcludePaths))
      return skip("Folder skipped (excluded from scan): ", 2);
    if (IsIgnoredFolder(display, FScanSettings.IgnoreList))
      return skip("Folder skipped (ignore list): ", 2);
    const auto& cfg = FScanSettings;
    if (cfg.SkipSysAppFolders && (scanner->IsAppFolder(folder) || scanner->IsSysFolder(folder)))
      return skip("Folder skipped (system/application): ", 2);
    if (cfg.SkipJunctionPoints && scanner->IsJunctionPoint(folder))
      return skip("Folder skipped (junction point): ", 2);
    if (cfg.SkipTemporary && scanner->IsTempFolder(folder))
      return skip("Folder skipped (temporary): ", 2);
    if (cfg.SkipTrash && scanner->IsTrashFolder(folder))
      return skip("Folder skipped (system trash): ", 2);
    if (cfg.SkipSymbolicLinks && scanner->IsSymbolicLink(folder))
      return skip("Folder skipped (symbolic link): ", 2);
    if (scanner->IsHidden(folder) && !cfg.IncludeHidden)
      return skip("Folder skipped (hidden): ", 2);
    AppLog().WriteLog("Scanning folder: " + display, 3);
    return true;
  } catch (const std::exception& e) {
    AppLog().WriteLogException("Failed to check folder", e);
    return false;
  }
}

bool TScanEngine::CheckFile(const IFileInfoPtr& file) {
  auto skip = [&](const char* why, int level) {
    AppLog().WriteLog(std::string(why) + file->GetDisplayName(), level);
    return false;
  };
  try {
    if (!file || !file->IsValid()) return false;
    const auto& cfg = FScanSettings;
    if (!FFilesToScan.empty()) {
      const auto full = file->GetFullName();
      const auto display = file->GetDisplayName();
      const bool listed = FFilesToScan.contains(full) || FFilesToScan.contains(display);
      if (!listed) return skip("File skipped (not in list): ", 3);
    }
    const int64_t size = file->GetSize();
    if (size < 1 && cfg.SkipZeroSize) return skip("File skipped (zero size): ", 3);
    if (!(size > cfg.MinFileSize)) return skip("File skipped (min size): ", 3);
    if (cfg.MaxFileSize != -1 && !(size < cfg.MaxFileSize))
      return skip("File skipped (max size): ", 3);
    auto scanner = LScanner ? LScanner : GetScanner();
    if (!scanner) return false;
    // A scanner's features are a set made afresh on each call: asked once.
    if (scanner.get() != FMaskScanner) {
      FMaskScanner = scanner.get();
      FScannerTakesMasks = scanner->SupportedFeatures().Contains(TScannerFeature::sfFileMask);
    }
    if (FScannerTakesMasks) {
      const std::string name = file->GetName();
      if (!MatchesAnyFileMask(cfg.IncludeMasks, name))
        return skip("File skipped (include masks): ", 3);
      if (MatchesAnyFileMask(cfg.ExcludeMasks, name))
        return skip("File skipped (exclude masks): ", 3);
    }
    if (cfg.SkipSysFiles && scanner->IsSysFile(file))
      return skip("File skipped (system file): ", 3);
    if (cfg.SkipTemporary && scanner->IsTempFile(file))
      return skip("File skipped (temporary): ", 3);
    if (scanner->IsHidden(file) && !cfg.IncludeHidden) return skip("File skipped (hidden): ", 2);
    if (cfg.SkipCompressed && scanner->IsCompressed(file))
      return skip("File skipped (compressed): ", 3);
    if (cfg.SkipSymbolicLinks && scanner->IsSymbolicLink(file))
      return skip("File skipped (symbolic link): ", 3);
    if (cfg.SkipHardLinks && scanner->IsHardLink(file))
      return skip("File skipped (hard link): ", 3);
    if (!file->CheckContent()) return skip("File skipped (content): ", 3);
    return true;
  } catch (const std::exception& e) {
    AppLog().WriteLogException("Failed to equeue file for processing", e);
    return false;
  }
}

void TScanEngine::SkipUnreadableFolder(const IFolderPtr& folder, const std::exception& e) {
  const auto* system = dynamic_cast<const std::system_error*>(&e);
  const std::string reason = system ? system->code().message() : std::string(e.what());
  const std::string shown = folder->GetDisplayName();
  AppLog().WriteLog("Folder skipped (cannot be read: " + reason + "): " + shown, 2);
  FSkippedFolders.push_back({shown, reason});
  UpdateProgress([](TScanProgressInfo& p) { ++p.SkippedFolders; });
}

// Depth first, each folder's own files after those of its subfolders. The walk
// keeps its own stack rather than recursing: a tree may be deeper than the
// thread's stack would allow.
void TScanEngine::ScanFolderTree(const IFolderPtr& top) {
  if (GetStatus() != TScanStatus::ssScanFolders || !top) return;
  struct TFrame {
    IFolderPtr folder;
    std::vector<IFolderPtr> subs;
    size_t next = 0;
  };
  std::vector<TFrame> stack;
  // Left from the bottom up, so that no folder is released inside another's release.
  struct TUnwind {
    std::vector<TFrame>& stack;
    ~TUnwind() {
      while (!stack.empty()) stack.pop_back();
    }
  } unwind{stack};
  auto scanner = GetScanner();
  auto enter = [&](const IFolderPtr& folder) {
    UpdateProgress([&](TScanProgressInfo& p) { p.CurrentPath = folder->GetDisplayName(); });
    RefreshElapsed();
    if (!CheckFolder(folder)) return;
    TFrame frame{folder, {}, 0};
    if (FScanSettings.ScanSubdirectories) {
      try {
        frame.subs = scanner->GetFolders(folder);
      } catch (const std::exception& e) {
        SkipUnreadableFolder(folder, e);
        return;
      }
    }
    stack.push_back(std::move(frame));
  };
  try {
    enter(top);
    while (!stack.empty() && GetStatus() == TScanStatus::ssScanFolders) {
      TFrame& frame = stack.back();
      if (frame.next < frame.subs.size()) {
        // Taken out of the list: a walked folder is released as soon as it is done.
        IFolderPtr sub = std::move(frame.subs[frame.next++]);
        enter(sub);
        continue;
      }
      if (!(stack.size() == 1 && FScanSettings.ExcludeContainer)) {
        try {
          scanner->ScanFolder(frame.folder);
        } catch (const std::exception& e) {
          SkipUnreadableFolder(frame.folder, e);
        }
      }
      stack.pop_back();
    }
  } catch (const std::exception& e) {
    AppLog().WriteLogException("Failed to scan folder", e);
  }
}

int TScanEngine::CompareForScan(IFileInfo& left, IFileInfo& right) {
  ++LCur;
  const int64_t left_before = left.GetAnalyzed(), right_before = right.GetAnalyzed();
  const bool by_size = LBySize;
  int result;
  if (StopRequested() && by_size) {
    result = 0;
  } else if (&left == &right) {
    // The walk lists every file once, so only the very same item is the same file
    // (and Linux names are case-sensitive).
    result = 0;
  } else {
    result = LScanner->CompareFiles(left, right);
  }
  int64_t grown = 0;
  if (left.GetAnalyzed() > left_before) grown += left.GetAnalyzed();
  if (right.GetAnalyzed() > right_before) grown += right.GetAnalyzed();
  // Comparisons of ready values are millions a second: the record is refreshed
  // when a file was read, and otherwise every few thousand comparisons.
  if (grown == 0 && (LCur & 4095) != 0) return result;
  auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - FStopWatch);
  UpdateProgress([&](TScanProgressInfo& p) {
    p.ProcessedSize += grown;
    p.CurrentPath = left.GetName();
    p.Elapsed = elapsed;
    if (by_size) {
      p.Progress = p.SizeToProcess > 0
                       ? static_cast<float>(std::min<double>(
                             100.0, p.ProcessedSize * 100.0 / static_cast<double>(p.SizeToProcess)))
                       : 100.0f;
    }
  });
  return result;
}

// Lets the scanner compute in parallel what the comparison will ask for; the
// progress it reports is the same the comparison would report.
void TScanEngine::PrepareComparison() {
  auto* preparer = dynamic_cast<IComparisonPreparer*>(LScanner.get());
  if (!preparer || FScanList.Size() < 2) return;
  class TProgress : public IPrepareProgress {
   public:
    explicit TProgress(TScanEngine& e) : e_(e) {}
    void AddProcessed(int64_t bytes, const std::string& current) override {
      auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::steady_clock::now() - e_.FStopWatch);
      e_.UpdateProgress([&](TScanProgressInfo& p) {
        p.ProcessedSize += bytes;
        p.CurrentPath = current;
        p.Elapsed = elapsed;
        if (p.SizeToProcess > 0) {
          p.Progress = static_cast<float>(
              std::min(100.0, p.ProcessedSize * 100.0 / static_cast<double>(p.SizeToProcess)));
        }
      });
    }
    bool StopRequested() const override { return e_.StopRequested(); }
    void BeginStage(const TWorkPlan& plan) override { e_.BeginEstimateStage(plan); }
    void AddWork(const TWorkAmount& done, bool possible) override {
      e_.UpdateProgress([&](TScanProgressInfo&) { e_.FEstimate.AddDone(done, possible); });
    }
    void DropPossible(const TWorkAmount& dropped) override {
      e_.UpdateProgress([&](TScanProgressInfo&) { e_.FEstimate.DropPossible(dropped); });
    }

   private:
    TScanEngine& e_;
  } progress(*this);
  preparer->PrepareComparison(FScanList.Items(), progress);
}

bool TScanEngine::SortByPreparedOrder() {
  auto* preparer = dynamic_cast<IComparisonPreparer*>(LScanner.get());
  auto& files = FScanList.Items();
  if (!preparer || StopRequested() || files.size() < 2) return false;
  const std::vector<uint32_t> order = preparer->PreparedOrder(files);
  if (order.size() != files.size()) return false;
  // Anything but a permutation would lose files: the sort then decides.
  std::vector<char> seen(order.size(), 0);
  for (uint32_t i : order) {
    if (i >= order.size() || seen[i]) return false;
    seen[i] = 1;
  }
  // Moved into place cycle by cycle, without a second list of the files; a
  // mark still set means the place is still to be filled.
  for (size_t start = 0; start < order.size(); ++start) {
    if (!seen[start]) continue;
    IFileInfo* first = files[start];
    size_t at = start;
    while (order[at] != start) {
      files[at] = files[order[at]];
      seen[at] = 0;
      at = order[at];
    }
    files[at] = first;
    seen[at] = 0;
  }
  return true;
}

void TScanEngine::BuildGroups() {
  TGroupPtr current;
  IFileInfoPtr reference;
  int32_t dups = 0;
  int64_t dup_size = 0;
  for (const auto& item : FFiles) {
    if (reference && LScanner->CompareFiles(*reference, *item) == 0) {
      ++dups;
    } else {
      reference = item;
      current = std::make_shared<TGroup>();
      FGroupList.push_back(current);
      current->SetGroupNo(static_cast<int32_t>(FGroupList.size()));
    }
    current->Add(item);
  }
  // The space duplicates use counts only what an action could still free: a
  // member that already holds its data together with another member frees
  // nothing.
  for (const auto& group : FGroupList) {
    LScanner->MarkDataLinks(*group);
    bool first = true;
    for (const auto& item : group->Files()) {
      if (!first && item->GetDataLink() == TDataLink::dlNone) dup_size += item->GetSize();
      first = false;
    }
  }
  UpdateProgress([&](TScanProgressInfo& p) {
    p.DuplicateFiles += dups;
    p.DuplicatesSize += dup_size;
  });
}

void TScanEngine::ScanProc() {
  try {
    AppLog().WriteLog("Scanning folders", 3);
    // A stop requested before the thread got going stays requested.
    TScanStatus expected = TScanStatus::ssStarted;
    if (status_.compare_exchange_strong(expected, TScanStatus::ssScanFolders)) {
      SetStatus(TScanStatus::ssScanFolders, true);
    }
    auto scanner = GetScanner();
    auto walk = [&](const std::vector<std::string>& paths) {
      for (const auto& path : paths) {
        if (StopRequested()) break;
        UpdateProgress([&](TScanProgressInfo& p) { p.CurrentPath = path; });
        ScanFolderTree(scanner->GetFolder(path));
      }
    };
    FScanningMaster = true;
    try {
      walk(FScanSettings.IncludePaths);
    } catch (...) {
      FScanningMaster = false;
      throw;
    }
    FScanningMaster = false;
    if (scanner->ScanExcludedFolders()) walk(FScanSettings.ExcludePaths);
    EndWalk(scanner);

    AppLog().WriteLog("Processing files", 3);
    LScanner = scanner;
    const bool by_count = LScanner->ProgressMethod() == TProgressMethod::spmScanCount;
    LBySize = LScanner->ProgressMethod() == TProgressMethod::spmDataSize;
    auto& files = FScanList.Items();
    if (StopRequested() || files.size() < 2) {
      FScanList.Clear();
    } else {
      // The file tests are the work of a scanner that counts files (its tests
      // read the files); for the others, the reading is still to come and of
      // a size not known yet, so no figure is given while they test.
      BeginEstimateStage({{static_cast<int64_t>(files.size()), 0}, {}, !by_count});
      SetStatus(TScanStatus::ssProcessing, true);
      RefreshElapsed();
      // File tests, from the last item to the first. The progress is told in
      // batches: taking its lock and the clock for every one of millions of
      // files cost more than the tests.
      const int32_t total = static_cast<int32_t>(files.size());
      std::vector<char> keep(files.size(), 1);
      FMaskScanner = nullptr;
      constexpr int32_t kProgressBatch = 4096;
      int64_t kept_size = 0;
      int32_t kept = 0, skipped = 0;
      auto tell_progress = [&](int32_t next, const IFileInfoPtr& last) {
        if (kept + skipped == 0) return;
        auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - FStopWatch);
        UpdateProgress([&](TScanProgressInfo& p) {
          p.TotalSize += kept_size;
          p.SkippedFiles += skipped;
          if (last) p.CurrentPath = last->GetName();
          p.Elapsed = elapsed;
          if (by_count) {
            const int32_t done = p.TotalFiles - next;
            p.Progress = p.TotalFiles > 0 ? done * 100.0f / p.TotalFiles : 100.0f;
          }
          FEstimate.AddDone({kept + skipped, 0});
        });
        kept_size = 0;
        kept = skipped = 0;
      };
      int32_t i = total - 1;
      for (; i >= 0; --i) {
        if (StopRequested()) break;
        // The file tests take a shared item, made for the moment.
        const IFileInfoPtr item = FScanList.Share(files[static_cast<size_t>(i)]);
        if (CheckFile(item)) {
          kept_size += item->GetSize();
          ++kept;
        } else {
          keep[static_cast<size_t>(i)] = 0;
          ++skipped;
        }
        if (kept + skipped == kProgressBatch || i == 0) tell_progress(i, item);
      }
      tell_progress(i + 1, nullptr);
      Compact(files, [&](size_t i) { return keep[i] != 0; });
      std::vector<char>().swap(keep);

      if (LScanner->ExactMatch() && !StopRequested()) {
        // Only files of equal size can be equal: drop every size that occurs once.
        SortBySizeLargestFirst(files);
        KeepRuns(files, [](const auto& a, const auto& b) { return a->GetSize() == b->GetSize(); });
      }
      if (files.size() == 1) files.clear();
      if (!StopRequested() && !by_count) {
        int64_t to_process = 0;
        for (const auto& f : files) to_process += f->GetSize();
        UpdateProgress([&](TScanProgressInfo& p) { p.SizeToProcess += to_process; });
      }
      if (StopRequested() && !by_count) {
        files.clear();
      } else {
        LCur = 0;
        // A scanner that prepares its comparison announces its own stages; the
        // sort alone gives no figure (its comparisons may read, in an order no
        // one can foretell).
        BeginEstimateStage({{}, {}, true});
        PrepareComparison();
        BeginEstimateStage({{}, {}, true});
        if (!SortByPreparedOrder()) {
          // A merge sort: it never reads outside the list, whatever a comparison answers.
          std::stable_sort(files.begin(), files.end(),
                           [&](IFileInfo* a, IFileInfo* b) { return CompareForScan(*a, *b) < 0; });
        }
      }
    }

    UpdateProgress([](TScanProgressInfo& p) { p.Progress = 100; });
    AppLog().WriteLog("Building results", 3);
    SetStatus(TScanStatus::ssFinishing, true);
    RefreshElapsed();
    {
      // Files the comparison could not read are skipped files too.
      int32_t unreadable = 0;
      for (const auto& f : files) unreadable += f->ContentUnreadable() ? 1 : 0;
      if (unreadable > 0)
        UpdateProgress([&](TScanProgressInfo& p) { p.SkippedFiles += unreadable; });
    }
    Compact(files, [&](size_t i) { return files[i]->IsReady(); });
    KeepRuns(files,
             [&](IFileInfo* a, IFileInfo* b) { return LScanner->CompareFiles(*a, *b) == 0; });
    // Only files with a duplicate are left: they become the results, each
    // holding its owner; the others go with the list.
    FFiles.clear();
    FFiles.reserve(files.size());
    for (IFileInfo* f : files) FFiles.push_back(FScanList.Share(f));
    FScanList.Clear();
    BuildGroups();
    {
      TScanProgressInfo progress = GetProgress();
      LScanner->ProcessGroups(FGroupList, FFiles, progress);
      UpdateProgress([&](TScanProgressInfo& p) {
        p.DuplicateFiles = progress.DuplicateFiles;
        p.DuplicatesSize = progress.DuplicatesSize;
      });
    }
    // The items of files without duplicates are gone; their memory goes back
    // to the system rather than staying with the results for as long as they
    // are shown.
    platform::ReturnFreeMemory();
    AppLog().WriteLog("Sort and auto-select results", 3);
    FFilterCategory = TFileCategory::fcAllFiles;
    ApplyFilter();
    FSortAttribute = TSupportedAttribute::atGroup;
    FSortOrder = TSortOrder::soAsc;
    UpdateSort();
    AutoSelect(17, {});
    MessageBus().Publish(TResultSetChanged{});
  } catch (const std::exception& e) {
    AppLog().WriteLogException("Scan failed", e);
  } catch (...) {
    AppLog().WriteLogException("Scan failed");
  }
  // A scan that failed half way leaves no list behind.
  FScanList.Clear();
  FinishScanThread();
}

void TScanEngine::OptimizeFolders(std::vector<IFolderPtr>& folders) {
  std::vector<IFolderPtr> result;
  try {
    auto scanner = GetScanner();
    if (!scanner) return;
    std::vector<IFolderPtr> converted;
    for (const auto& f : folders) {
      for (auto& c : scanner->ConvertFolder(f)) converted.push_back(std::move(c));
    }
    // Linux names are case-sensitive: /a/Foo/ and /a/foo/ are two folders, so the
    // names are compared exactly.
    std::stable_sort(converted.begin(), converted.end(),
                     [](const auto& a, const auto& b) { return a->GetName() < b->GetName(); });
    std::string last;
    for (const auto& f : converted) {
      const std::string name = WithSeparator(f->GetName());
      if (!result.empty()) {
        if (name == last) continue;
        if (FScanSettings.ScanSubdirectories && name.compare(0, last.size(), last) == 0) continue;
      }
      result.push_back(f);
      last = name;
    }
    folders = std::move(result);
  } catch (const std::exception& e) {
    AppLog().WriteLogException("Folder optimization failed", e);
    folders = std::move(result);
  }
}

}  // namespace nrv
