// The walk's descriptors in a tree deeper than it keeps open: folders far above
// are closed, and the way back up finds the very folders it left, even when a
// part of the tree was moved meanwhile, and never another folder that took a
// name.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "platform_test_support.h"
#include "scanners/local_folder.h"

namespace nrv::testing {
namespace {

using platform::testing::TTempDir;

size_t OpenDescriptors() {
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                           std::filesystem::directory_iterator()));
}

class LocalFolderWalk : public ::testing::Test {
 protected:
  static constexpr int kDepth = 40;
  static constexpr int kSide = 6;  // the level that holds a second folder, "side"

  void SetUp() override {
    std::string path = dir.Path();
    for (int level = 1; level <= kDepth; ++level) {
      path += "/d";
      ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
      if (level == kSide) {
        ASSERT_EQ(mkdir((path + "/side").c_str(), 0755), 0);
        std::ofstream(path + "/side/f") << "x";
      }
    }
  }

  // The path of a level ("" for the top).
  std::string Level(int level) const {
    std::string path = dir.Path();
    for (int i = 0; i < level; ++i) path += "/d";
    return path;
  }

  // Opens every level, as the walk does on its way down.
  void GoDown() {
    chain.push_back(std::make_shared<TLocalFolder>(dir.Path()));
    ASSERT_TRUE(chain.back()->OpenForWalk());
    for (int level = 1; level <= kDepth; ++level) {
      chain.push_back(std::make_shared<TLocalFolder>(chain.back(), "d"));
      ASSERT_TRUE(chain.back()->OpenForWalk());
    }
  }

  // Ends the levels below `level`, as the walk does on its way back up.
  void GoUpTo(int level) {
    for (int i = kDepth; i > level; --i) chain[static_cast<size_t>(i)]->EndWalk();
  }

  TTempDir dir;
  std::vector<TLocalFolderPtr> chain;
};

TEST_F(LocalFolderWalk, FoldersFarAboveAreClosedAndOpenedAgainOnTheWayBackUp) {
  const size_t before = OpenDescriptors();
  GoDown();
  EXPECT_LE(OpenDescriptors() - before, TLocalFolder::kOpenLevels + 1);
  EXPECT_LT(chain[kSide]->Fd(), 0);
  EXPECT_EQ(chain[kDepth]->GetName(), Level(kDepth) + "/");

  // The part below the side folder's level moves away while the walk is in it.
  ASSERT_EQ(std::rename(Level(kSide + 1).c_str(), (dir / "moved").c_str()), 0);
  GoUpTo(kSide);
  auto side = std::make_shared<TLocalFolder>(chain[kSide], "side");
  ASSERT_TRUE(side->OpenForWalk());
  ASSERT_EQ(side->Entries().size(), 1u);
  EXPECT_EQ(side->Entries()[0].name, "f");
  EXPECT_EQ(side->GetName(), Level(kSide) + "/side/");
}

TEST_F(LocalFolderWalk, AFolderThatTookTheNameOfOneAboveIsNotWalkedInItsPlace) {
  GoDown();
  // The part below moves away, and another folder, with a side folder of its
  // own, takes the name of the level above it.
  ASSERT_EQ(std::rename(Level(kSide + 1).c_str(), (dir / "moved").c_str()), 0);
  ASSERT_EQ(std::rename(Level(kSide).c_str(), (dir / "old").c_str()), 0);
  ASSERT_EQ(mkdir(Level(kSide).c_str(), 0755), 0);
  ASSERT_EQ(mkdir((Level(kSide) + "/side").c_str(), 0755), 0);
  GoUpTo(kSide);
  auto side = std::make_shared<TLocalFolder>(chain[kSide], "side");
  try {
    side->OpenForWalk();
    ADD_FAILURE() << "walked the other folder";
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code().value(), ESTALE) << e.what();
  }
}

}  // namespace
}  // namespace nrv::testing
