// Every test process keeps its action journal in a state folder of its own, so
// that no test reads another's history and none writes to the user's.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/action_journal.h"

namespace {

class TJournalEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    std::string templ = (std::filesystem::temp_directory_path() / "nrv-state-XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr) return;
    folder_ = templ;
    setenv("XDG_STATE_HOME", folder_.c_str(), 1);
    std::string why;
    nrv::ActionJournal().Open(nrv::TActionJournal::DefaultPath(), why);
  }
  void TearDown() override {
    nrv::ActionJournal().Close();
    std::error_code ec;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
  }

 private:
  std::string folder_;
};

[[maybe_unused]] const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new TJournalEnvironment);

}  // namespace
