#include "loop_mount.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

extern char** environ;

namespace nrv::testing {
namespace {

struct TToolRun {
  bool started = false;
  int exit_code = -1;  // -1 when it did not end normally
  std::string err;     // what it wrote to its standard error
};

// The tool's full path: from PATH, then the system folders that hold mkfs
// and mount even where PATH leaves them out.
std::string FindTool(const std::string& name) {
  std::string dirs = getenv("PATH") ? getenv("PATH") : "";
  dirs += ":/usr/sbin:/sbin:/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    const size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string dir = dirs.substr(start, end - start);
    if (!dir.empty()) {
      const std::string candidate = dir + "/" + name;
      if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    start = end + 1;
  }
  return "";
}

// Runs a program with these arguments (no shell, so no quoting to get wrong),
// its output dropped and its standard error kept for the reason of a failure.
TToolRun RunTool(const std::vector<std::string>& args) {
  TToolRun run;
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDERR_FILENO);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_fds[1]);
  if (rc != 0) {
    close(pipe_fds[0]);
    run.err = std::string("cannot start ") + argv[0];
    return run;
  }
  run.started = true;
  char chunk[4096];
  for (;;) {
    const ssize_t n = read(pipe_fds[0], chunk, sizeof chunk);
    if (n > 0) {
      run.err.append(chunk, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(pipe_fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  while (!run.err.empty() && (run.err.back() == '\n' || run.err.back() == ' ')) run.err.pop_back();
  return run;
}

struct TKindRecipe {
  const char* kind;
  uint64_t image_bytes;  // 0: no image (mounted in memory)
  const char* mkfs;
  std::vector<std::string> mkfs_options;  // before the image's path
};

// Sizes near each file system's smallest: mkfs.xfs refuses less than 300 MiB,
// btrfs wants about 110 MiB for separate data and metadata. The images are
// sparse, so only what is written takes space.
const std::vector<TKindRecipe>& Recipes() {
  static const std::vector<TKindRecipe> recipes = {
      {"btrfs", 128ull << 20, "mkfs.btrfs", {"-q", "-f"}},
      {"xfs", 320ull << 20, "mkfs.xfs", {"-q", "-f", "-m", "reflink=1"}},
      {"ext4", 64ull << 20, "mkfs.ext4", {"-q", "-F"}},
      {"tmpfs", 0, nullptr, {}},
  };
  return recipes;
}

bool IsMountPoint(const std::string& path) {
  struct stat here {
  }, parent{};
  return stat(path.c_str(), &here) == 0 && stat((path + "/..").c_str(), &parent) == 0 &&
         here.st_dev != parent.st_dev;
}

// Takes down what a test process left behind when it was killed before its
// mounts went (a timeout, a broken pipe): each folder carries the number of the
// process that made it, and one whose process is gone is nobody's any more.
// Without this, every such death would keep a loop device until the next boot.
void ClearAbandonedMounts(const std::string& temp, const std::string& umount) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(temp, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("nrv-mount-", 0) != 0) continue;
    // nrv-mount-<kind>-<pid>-<unique>
    const size_t last = name.rfind('-');
    const size_t before = last == std::string::npos ? last : name.rfind('-', last - 1);
    if (before == std::string::npos) continue;
    const std::string digits = name.substr(before + 1, last - before - 1);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    const auto pid = static_cast<pid_t>(std::stol(digits));
    if (kill(pid, 0) == 0 || errno != ESRCH) continue;
    const std::string folder = entry.path().string();
    const std::string mount_point = folder + "/mnt";
    if (IsMountPoint(mount_point)) {
      if (umount.empty() || RunTool({umount, "-l", mount_point}).exit_code != 0) continue;
    }
    unlink((folder + "/image").c_str());
    rmdir(mount_point.c_str());
    rmdir(folder.c_str());
  }
}

}  // namespace

TLoopMount::TLoopMount(const std::string& kind) : kind_(kind) {
  const TKindRecipe* recipe = nullptr;
  for (const TKindRecipe& r : Recipes()) {
    if (kind == r.kind) recipe = &r;
  }
  if (recipe == nullptr) {
    reason_ = "no recipe for a file system of kind " + kind;
    return;
  }
  if (geteuid() != 0) {
    reason_ = "not root: loop mounts need root";
    return;
  }
  std::string mkfs;
  if (recipe->mkfs != nullptr) {
    mkfs = FindTool(recipe->mkfs);
    if (mkfs.empty()) {
      reason_ = std::string(recipe->mkfs) + " is not installed";
      return;
    }
  }
  const std::string mount_tool = FindTool("mount");
  if (mount_tool.empty()) {
    reason_ = "mount is not installed";
    return;
  }

  const std::string temp = std::filesystem::temp_directory_path().string();
  ClearAbandonedMounts(temp, FindTool("umount"));
  // A folder of its own, so tests running side by side in other processes
  // never meet each other's image or mount point.
  std::string templ = temp + "/nrv-mount-" + kind + "-" + std::to_string(getpid()) + "-XXXXXX";
  if (mkdtemp(templ.data()) == nullptr) {
    reason_ = "cannot make a temporary folder";
    return;
  }
  folder_ = templ;
  mount_point_ = folder_ + "/mnt";
  if (mkdir(mount_point_.c_str(), 0755) != 0) {
    reason_ = "cannot make the mount point";
    return;
  }

  std::vector<std::string> mount_args;
  if (recipe->image_bytes == 0) {
    mount_args = {mount_tool, "-t", kind, "-o", "size=64m", "nrv-test", mount_point_};
  } else {
    image_ = folder_ + "/image";
    const int fd = open(image_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    const bool sized = fd >= 0 && ftruncate(fd, static_cast<off_t>(recipe->image_bytes)) == 0;
    if (fd >= 0) close(fd);
    if (!sized) {
      reason_ = "cannot make the image file";
      return;
    }
    std::vector<std::string> mkfs_args = {mkfs};
    mkfs_args.insert(mkfs_args.end(), recipe->mkfs_options.begin(), recipe->mkfs_options.end());
    mkfs_args.push_back(image_);
    const TToolRun made = RunTool(mkfs_args);
    if (made.exit_code != 0) {
      reason_ = std::string(recipe->mkfs) + " failed: " + made.err;
      return;
    }
    mount_args = {mount_tool, "-o", "loop", image_, mount_point_};
  }

  TToolRun mounted = RunTool(mount_args);
  if (mounted.exit_code != 0 && recipe->image_bytes != 0) {
    // Two processes setting up loop devices at the same moment may both pick
    // the same free one; the loser may simply try again.
    mounted = RunTool(mount_args);
  }
  if (mounted.exit_code != 0) {
    reason_ = "the kernel refused the mount: " + mounted.err;
    return;
  }
  mounted_ = true;
  // Tests may make files as any user.
  if (chmod(mount_point_.c_str(), 0777) != 0) ADD_FAILURE() << "cannot open up " << mount_point_;
}

TLoopMount::~TLoopMount() {
  if (mounted_) {
    const std::string umount = FindTool("umount");
    bool gone = !umount.empty() && RunTool({umount, mount_point_}).exit_code == 0;
    // A file a test left open keeps the mount busy: detach it now, and the
    // kernel lets the device go when the last file closes.
    if (!gone && !umount.empty()) gone = RunTool({umount, "-l", mount_point_}).exit_code == 0;
    if (!gone) {
      // Nothing below a mount point that is still there is removed.
      ADD_FAILURE() << "cannot unmount " << mount_point_;
      return;
    }
  }
  if (!image_.empty()) unlink(image_.c_str());
  if (!mount_point_.empty()) rmdir(mount_point_.c_str());
  if (!folder_.empty()) rmdir(folder_.c_str());
}

uint64_t TLoopMount::SyncedFreeBytes() const {
  if (!mounted_) return 0;
  const int fd = open(mount_point_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;
  struct statvfs vfs {};
  const bool read = syncfs(fd) == 0 && fstatvfs(fd, &vfs) == 0;
  close(fd);
  return read ? static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize : 0;
}

}  // namespace nrv::testing
