#include "scanners/walk_ahead.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace nrv {

namespace {

// As the walk opens its folders (local_folder.cpp).
constexpr int kWalkFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;

// Lists the folder `name` below `parent_fd` and reads its non-folder entries'
// status; null when any of it fails (the walk then meets the failure itself).
std::unique_ptr<TFolderLook> ReadFolder(int parent_fd, const std::string& name,
                                        const std::shared_ptr<std::atomic<size_t>>& held) {
  const int fd = openat(parent_fd, name.c_str(), kWalkFlags);
  if (fd < 0) return nullptr;
  auto look = std::make_unique<TFolderLook>();
  struct stat st {};
  if (fstat(fd, &st) != 0 || TLocalFolder::ListEntries(fd, look->entries) != 0) {
    close(fd);
    return nullptr;
  }
  look->device = st.st_dev;
  look->inode = st.st_ino;
  // A folder of very many files is listed but not looked into: the status of
  // all of them at once would cost more memory than the walk's own listing.
  if (look->entries.size() <= TWalkAhead::kMaxFolderEntries) {
    for (const auto& e : look->entries) {
      if (e.type == DT_DIR) continue;
      TFolderLook::TStatus s{};
      s.error = fstatat(fd, e.name.c_str(), &s.st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
      look->status.push_back(s);
    }
  }
  close(fd);
  look->counted = look->entries.size();
  look->held = held;
  *held += look->counted;
  return look;
}

}  // namespace

struct TWalkAhead::TJob {
  explicit TJob(int fd) : parent_fd(fd) {}
  ~TJob() { close(parent_fd); }
  const int parent_fd;
  // Not owned: a folder the walk has let go of is not read.
  std::vector<std::weak_ptr<TLocalFolder>> subfolders;
  size_t next = 0;
};

TWalkAhead::~TWalkAhead() {
  Stop();
}

void TWalkAhead::Submit(const TLocalFolder& parent, const std::vector<IFolderPtr>& subfolders) {
  if (subfolders.empty() || parent.Fd() < 0) return;
  const int fd = fcntl(parent.Fd(), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return;
  auto job = std::make_shared<TJob>(fd);
  job->subfolders.reserve(subfolders.size());
  for (const auto& f : subfolders) {
    if (auto local = std::dynamic_pointer_cast<TLocalFolder>(f)) job->subfolders.push_back(local);
  }
  {
    std::lock_guard lock(mutex_);
    // The oldest parents are the ones the walk comes back to last.
    if (jobs_.size() >= kMaxJobs) jobs_.pop_front();
    jobs_.push_back(std::move(job));
    if (!helper_.joinable()) {
      stopping_ = false;
      helper_ = std::thread([this] { Work(); });
    }
  }
  wake_.notify_one();
}

std::unique_ptr<TFolderLook> TWalkAhead::Take(TLocalFolder& folder) {
  uint8_t state = TLocalFolder::kLookNone;
  if (folder.look_state.compare_exchange_strong(state, TLocalFolder::kLookTaken)) return nullptr;
  if (state == TLocalFolder::kLookTaken) return nullptr;
  std::unique_lock lock(mutex_);
  wake_.wait(lock, [&] { return folder.look_state.load() == TLocalFolder::kLookReady; });
  folder.look_state.store(TLocalFolder::kLookTaken);
  return std::move(folder.look);
}

void TWalkAhead::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
    if (stopping_) return;
    if (*held_ >= kMaxEntries) {
      // What is held goes as the walk uses it, or lets its folders go,
      // without a word to the helper: it looks again a little later.
      wake_.wait_for(lock, std::chrono::milliseconds(2));
      continue;
    }
    std::shared_ptr<TJob> job = jobs_.back();
    if (job->next == job->subfolders.size()) {
      jobs_.pop_back();
      continue;
    }
    std::shared_ptr<TLocalFolder> folder = job->subfolders[job->next++].lock();
    if (!folder) continue;
    uint8_t state = TLocalFolder::kLookNone;
    const bool mine = folder->look_state.compare_exchange_strong(state, TLocalFolder::kLookBusy);
    lock.unlock();
    if (!mine) {
      // The walk has it; a folder it let go of meanwhile goes outside the lock.
      folder.reset();
      job.reset();
      lock.lock();
      continue;
    }
    // The name is the walk's to change only once it has taken the folder.
    std::unique_ptr<TFolderLook> look = ReadFolder(job->parent_fd, folder->EntryName(), held_);
    job.reset();
    lock.lock();
    folder->look = std::move(look);
    folder->look_state.store(TLocalFolder::kLookReady);
    // The walk may be waiting for this very folder.
    wake_.notify_all();
    // A folder the walk no longer holds goes here, outside the lock.
    lock.unlock();
    folder.reset();
    lock.lock();
  }
}

void TWalkAhead::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    jobs_.clear();
  }
  wake_.notify_all();
  if (helper_.joinable()) helper_.join();
}

}  // namespace nrv
