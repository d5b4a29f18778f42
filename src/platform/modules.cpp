/*
 * Finds and loads shared-library modules by name and hands out the table that each module's entry
 * function returns for a requested version. Folders lists where to look, Load tries those folders
 * in order, and ModuleTable caches the outcome per name under a mutex.
 */
#include "platform/modules.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

#include "build_config.h"

namespace nrv::platform {
namespace {

using TEntry = const void* (*)(int version);

struct TLoaded {
  const void* table = nullptr;
  std::string why;
};

std::string ProgramFolder() {
  std::vector<char> buf(4096);
  const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return {};
  std::string exe(buf.data(), static_cast<size_t>(n));
  const auto slash = exe.rfind('/');
  return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

std::vector<std::string> Folders() {
  std::vector<std::string> out;
  // A folder named by the user is the only place: a test or a second build must
  // not quietly get the modules of another.
  if (const char* env = std::getenv("NORVALIS_MODULE_DIR"); env && *env) return {env};
  // Otherwise the lib folder beside the program's folder is tried, then the build folder.
  if (const auto program = ProgramFolder(); !program.empty()) {
    out.push_back(program + "/../lib/norvalis");
  }
  out.push_back(NORVALIS_MODULE_BUILD_DIR);
  return out;
}

TLoaded Load(const std::string& name, int version) {
  TLoaded result;
  std::string reasons;
  for (const auto& folder : Folders()) {
    const std::string file = folder + "/lib" + name + ".so";
    // A missing file only moves on. A file that fails to load or to give a table adds its reason,
    // joined by "; ", to the final message.
    if (::access(file.c_str(), F_OK) != 0) continue;
    // RTLD_LOCAL: the module's libraries stay out of the global namespace.
    void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* e = ::dlerror();
      reasons += std::string(reasons.empty() ? "" : "; ") + (e ? e : file);
      continue;
    }
    auto entry = reinterpret_cast<TEntry>(::dlsym(handle, "norvalis_module_table"));
    const void* table = entry ? entry(version) : nullptr;
    if (!table) {
      reasons += std::string(reasons.empty() ? "" : "; ") + file + " is of another version";
      ::dlclose(handle);
      continue;
    }
    // The handle stays open, so the table stays valid for the rest of the run.
    result.table = table;
    return result;
  }
  result.why = "module " + name + " could not be loaded: " +
               (reasons.empty() ? "lib" + name + ".so not found" : reasons);
  return result;
}

}  // namespace

const void* ModuleTable(const std::string& name, int version, std::string& why) {
  static std::mutex mutex;
  static std::map<std::string, TLoaded> loaded;
  std::lock_guard lock(mutex);
  // Keyed by name alone: the first call's outcome, table or failure, is returned to every later
  // call for that name.
  auto it = loaded.find(name);
  if (it == loaded.end()) it = loaded.emplace(name, Load(name, version)).first;
  if (!it->second.table) why = it->second.why;
  return it->second.table;
}

}  // namespace nrv::platform
