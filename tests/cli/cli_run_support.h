#pragma once
// Runs the built norvalis-cli in a shell, with the settings, log, trash and
// cache of a home folder of the test's own.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "core/platform_test_support.h"

namespace nrv::testing {

// `s` in single quotes for the shell.
inline std::string ShellArg(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

struct TCliRun {
  int status = -1;
  std::string out, err;
};

class TCliHome {
 public:
  // `norvalis-cli ARGS` as the shell reads them; `shell` runs before it in the
  // same shell (a ulimit, say) and `wrapper` is put in front of the program.
  TCliRun RunCli(const std::string& args, const std::string& shell = "",
                 const std::string& wrapper = "") const {
    const std::string out = home / "stdout", err = home / "stderr";
    const std::string cmd = shell + wrapper + std::string(NORVALIS_CLI_PATH) + " " + args + " >" +
                            ShellArg(out) + " 2>" + ShellArg(err);
    TCliRun r;
    const int rc = std::system(cmd.c_str());
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.out = platform::testing::ReadAll(out);
    r.err = platform::testing::ReadAll(err);
    return r;
  }

  platform::testing::TTempDir home;

 private:
  platform::testing::TScopedEnv config_{"XDG_CONFIG_HOME", home / "config"};
  platform::testing::TScopedEnv data_{"XDG_DATA_HOME", home / "data"};
  platform::testing::TScopedEnv state_{"XDG_STATE_HOME", home / "state"};
  platform::testing::TScopedEnv cache_{"XDG_CACHE_HOME", home / "cache"};
};

}  // namespace nrv::testing
