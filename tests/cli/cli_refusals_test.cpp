// What the command line says when it will not act, or cannot keep a record:
// a kept copy that is gone or changed since the scan, and a log that cannot be
// written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "cli/cli_run_support.h"
#include "cli/select_and_act.h"
#include "core/scan_test_support.h"

namespace nrv::testing {
namespace {

// Between the scan and the action, the copy the scan left unchecked goes or
// changes. The command names the group and the copy with what happened, acts on
// nothing, and does not suggest --allow-unsafe, which would not make the
// checked copy safe to take away.
TEST(CliKeptCopy, AKeptCopyGoneOrChangedSinceTheScanIsNamedAndNothingIsActedOn) {
  struct TCase {
    const char* what;
    void (*change)(const std::string& kept);
    const char* says;
  };
  const TCase cases[] = {
      {"deleted", [](const std::string& kept) { ASSERT_EQ(unlink(kept.c_str()), 0); },
       "is no longer there"},
      {"a folder in its place",
       [](const std::string& kept) {
         ASSERT_EQ(unlink(kept.c_str()), 0);
         ASSERT_EQ(mkdir(kept.c_str(), 0755), 0);
       },
       "is no longer there"},
      {"another file renamed over it",
       [](const std::string& kept) {
         std::ofstream(kept + ".new") << "other";
         ASSERT_EQ(std::rename((kept + ".new").c_str(), kept.c_str()), 0);
       },
       "changed after the scan"},
      {"written in place, same size",
       [](const std::string& kept) { std::ofstream(kept, std::ios::in | std::ios::out) << "S"; },
       "changed after the scan"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TTempDir dir;
    dir.MakeDir("a");
    dir.MakeDir("b");
    dir.WriteFile("a/x", "same");
    dir.WriteFile("b/x", "same");
    TScanEngine engine;
    RegisterScanModes(engine);
    RunScan(engine, 0, ConfigFor({dir.Path()}));
    ASSERT_EQ(engine.GetGroups().size(), 1u);
    std::string kept, doomed;
    for (const auto& f : engine.GetGroups()[0]->Files()) {
      (f->IsChecked() ? doomed : kept) = f->GetFullName();
    }
    ASSERT_FALSE(kept.empty() || doomed.empty());
    c.change(kept);

    cli::TSelectActPlan plan;
    plan.kind = cli::TActKind::akDelete;
    ::testing::internal::CaptureStderr();
    const int rc = cli::SelectAndAct(engine, plan, true);
    const std::string err = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(rc, 1);
    EXPECT_NE(err.find("group 1 keeps " + kept + ", which " + c.says), std::string::npos) << err;
    EXPECT_NE(err.find("nothing was changed"), std::string::npos) << err;
    EXPECT_EQ(err.find("--allow-unsafe"), std::string::npos) << err;
    EXPECT_EQ(err.find("no unchecked file"), std::string::npos) << err;
    EXPECT_EQ(platform::testing::ReadAll(doomed), "same");
  }
}

class CliLog : public ::testing::Test, protected TCliHome {
 protected:
  platform::testing::TTempDir tree;
};

// The log's folder cannot be made (a file stands where it would be): the
// summary of an action that left files says the log could not be written,
// rather than sending the user to a log that holds nothing.
TEST_F(CliLog, AnActionThatLeftFilesSaysWhenTheLogCouldNotBeWritten) {
  std::ofstream(home / "state") << "not a folder";
  const std::string a = tree.WriteFile((tree.MakeDir("a"), "a/x"), "one");
  const std::string b = tree.WriteFile((tree.MakeDir("b"), "b/x"), "two");
  const TCliRun r =
      RunCli("scan --no-cache --mode name --select keep-folder:" + ShellArg(tree / "b") +
             " --action delete " + ShellArg(tree.Path()));
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("0 files acted on, 1 failed (the log could not be written)"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("has the details"), std::string::npos) << r.err;
  EXPECT_EQ(platform::testing::ReadAll(a), "one");
}

}  // namespace
}  // namespace nrv::testing
