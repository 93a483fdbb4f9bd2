// Loads the GDAL module (see gdal.h) from beside the importer: the same
// directory in the build tree, the library directory of the install
// (QUORVEL_IMPORT_MODULE_DIR, relative to the programs' directory).
#include <dlfcn.h>

#include <filesystem>
#include <future>
#include <mutex>
#include <system_error>

#include "gdal.h"

namespace importer {

namespace {

namespace fs = std::filesystem;

constexpr const char* module_name = "quorvel-import-gdal.so";

const gdal_functions* load_module() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) tool_fail("cannot find the importer's own directory, where its GDAL module lies: " + ec.message());
  const fs::path dir = self.parent_path();
  fs::path path = dir / module_name;
  if (!fs::exists(path, ec)) path = (dir / QUORVEL_IMPORT_MODULE_DIR / module_name).lexically_normal();
  // The module stays loaded until the process ends.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle)
    tool_fail(std::string("cannot load GDAL, which line sources and the links' FlatGeobuf need: ") +
              dlerror());
  using entry = const gdal_functions* (*)();
  auto functions = reinterpret_cast<entry>(dlsym(handle, "quorvel_import_gdal_functions"));
  if (!functions) tool_fail(path.string() + ": not the importer's GDAL module: " + dlerror());
  return functions();
}

std::once_flag started;
std::shared_future<const gdal_functions*> loaded;

}  // namespace

void start_loading_gdal() {
  std::call_once(started, [] { loaded = std::async(std::launch::async, load_module).share(); });
}

const gdal_functions& gdal() {
  start_loading_gdal();
  return *loaded.get();
}

}  // namespace importer
