// Byte-by-byte comparison of more equal files than the process may open at once.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include "scan_test_support.h"
#include "scanners/scanner_bbb.h"

namespace nrv::testing {
namespace {

using G = std::vector<std::vector<std::string>>;

size_t OpenDescriptors() {
  size_t n = 0;
  DIR* d = opendir("/proc/self/fd");
  while (dirent* e = d ? readdir(d) : nullptr) n += e->d_name[0] != '.';
  if (d) closedir(d);
  return n;
}

// Scans with the descriptor limit lowered to `spare` above what is open now
// (after InitializeScan, which raises the limit to the maximum); 0: no change.
G ScanBytes(TScanEngine& engine, const std::string& folder, size_t spare) {
  engine.SetScanMode(1);
  engine.InitializeScan(ConfigFor({folder}));
  rlimit saved{};
  EXPECT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  if (spare > 0) {
    rlimit tight = saved;
    tight.rlim_cur = OpenDescriptors() + spare;
    EXPECT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  }
  engine.StartScan();
  engine.WaitForScan();
  setrlimit(RLIMIT_NOFILE, &saved);
  return GroupNames(engine);
}

TEST(BytesMode, MoreEqualFilesThanDescriptorsFormOneGroup) {
  TTempDir dir;
  // Several blocks long, so that files are reopened where they were left.
  const std::string body(200000, 'b');
  std::vector<std::string> equal, near;
  for (int i = 0; i < 300; ++i)
    equal.push_back(dir.WriteFile("e" + std::to_string(1000 + i), body));
  // Equal to the others up to the last byte: they part at the very end.
  near.push_back(dir.WriteFile("n1", body.substr(0, body.size() - 1) + "x"));
  near.push_back(dir.WriteFile("n2", body.substr(0, body.size() - 1) + "x"));
  dir.WriteFile("single", body.substr(0, body.size() - 1) + "y");
  dir.WriteFile("empty1", "");
  dir.WriteFile("empty2", "");
  std::sort(equal.begin(), equal.end());
  G expected = {{dir / "empty1", dir / "empty2"}, equal, near};
  std::sort(expected.begin(), expected.end());

  TScanEngine engine;
  RegisterScanModes(engine);
  const G unlimited = ScanBytes(engine, dir.Path(), 0);
  EXPECT_EQ(unlimited, expected);
  const G limited = ScanBytes(engine, dir.Path(), 40);
  EXPECT_EQ(limited, expected);
  EXPECT_EQ(engine.GetProgress().SkippedFiles, 0);
  // Every file the reading parted from the others carries its verdict, so the
  // sort that follows reads nothing a second time.
  for (const auto& f : engine.GetAllFiles()) {
    EXPECT_NE(static_cast<TFileBBB*>(f.get())->ContentClass(), 0u) << f->GetFullName();
  }
}

}  // namespace
}  // namespace nrv::testing
