/*
 * Keeps a list of background loads so that all can be waited for, and opens modules by name with
 * dlopen. Each background_work object adds itself to the list when constructed, and
 * wait_for_background_work calls wait on each entry. open_module looks beside the program first,
 * then in the module directory.
 */
#include "modules.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "import.h"

namespace importer {

namespace fs = std::filesystem;

namespace {
std::vector<const background_work*>& all_work() {
  // Built on first use, so objects made during static initialisation can register whatever the
  // order of the files. Entries are never removed.
  static std::vector<const background_work*> work;
  return work;
}
}  // namespace

background_work::background_work() { all_work().push_back(this); }

void wait_for_background_work() {
  for (const background_work* w : all_work()) w->wait();
}

const void* open_module(const char* file_name, const char* entry, const std::string& needed_for) {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) tool_fail("cannot find the importer's own directory, where its modules lie: " + ec.message());
  const fs::path dir = self.parent_path();
  fs::path path = dir / file_name;
  if (!fs::exists(path, ec)) path = (dir / QUORVEL_IMPORT_MODULE_DIR / file_name).lexically_normal();
  // A module stays loaded until the process ends.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) tool_fail("cannot load " + needed_for + ": " + dlerror());
  using entry_function = const void* (*)();
  auto functions = reinterpret_cast<entry_function>(dlsym(handle, entry));
  if (!functions) tool_fail(path.string() + ": not the importer's module: " + dlerror());
  return functions();
}

}  // namespace importer
