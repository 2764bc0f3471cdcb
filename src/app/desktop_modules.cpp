/*
 * Finds, opens and checks the run-time modules, then hands out the tables their entry functions
 * return. A path from findModule goes to load, whose result, a module or a reason, stays in a
 * function-local static, so a failed load is not tried again in this process. Opening the display
 * is separate: displayModule asks for it at each call, busModule leaves it out.
 */
#include "app/desktop_modules.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace pemberlox {
namespace {

namespace fs = std::filesystem;

constexpr const char* kWindowModuleVariable = "PEMBERLOX_WINDOW_MODULE";
constexpr const char* kInstalledModuleDir = "../lib/pemberlox";

template <typename Module>
struct Loaded {
  const Module* module = nullptr;
  std::string why;
};

std::string findModule(const char* file) {
  std::error_code ec;
  fs::path exeDir = fs::read_symlink("/proc/self/exe", ec).parent_path();
  if (ec) return file;  // let the loader's own search path decide
  // With the executable in /usr/bin, the second candidate is /usr/bin/../lib/pemberlox, which
  // lexically_normal turns into /usr/lib/pemberlox.
  for (const fs::path& dir : {exeDir, exeDir / kInstalledModuleDir}) {
    fs::path candidate = dir / file;
    if (fs::exists(candidate, ec)) return candidate.lexically_normal().string();
  }
  return (exeDir / file).string();  // not there: the loader says so
}

// Loads `path` and calls its entry.
template <typename Module>
Loaded<Module> load(const std::string& path, const char* entry) {
  Loaded<Module> out;
  // RTLD_NOW resolves functions here, so an undefined one fails the load with a reason instead of
  // ending the process at a later call.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* err = dlerror();
    out.why = err ? err : "can't load " + path;
    return out;
  }
  using Entry = const Module* (*)();
  auto fn = reinterpret_cast<Entry>(dlsym(handle, entry));
  const Module* module = fn ? fn() : nullptr;
  // The abi number is compared before the module is handed out, since a mismatch means its other
  // fields may be laid out differently.
  if (!module || module->abi != window::kModuleAbi) {
    out.why = path + " is not a module of this version of Pemberlox";
    return out;  // kept loaded: unloading GTK is not safe
  }
  out.module = module;
  return out;
}

const Loaded<window::GtkModule>& gtk() {
  static const auto loaded =
      load<window::GtkModule>(findModule(window::kGtkModuleFile), window::kGtkModuleEntry);
  return loaded;
}

}  // namespace

const window::GtkModule* busModule() {
  return gtk().module;
}

const window::GtkModule* displayModule(std::string& why) {
  const window::GtkModule* m = busModule();
  if (!m) {
    why = gtk().why;
    return nullptr;
  }
  char reason[256] = "";
  if (!m->openDisplay(reason, sizeof reason)) {
    why = reason;
    return nullptr;
  }
  return m;
}

const window::WindowModule* windowModule(std::string& why) {
  // The variable is read at the first call only; changing it later has no effect.
  static const Loaded loaded = [] {
    const char* chosen = std::getenv(kWindowModuleVariable);
    return load<window::WindowModule>(
        chosen && *chosen ? chosen : findModule(window::kWindowModuleFile),
        window::kWindowModuleEntry);
  }();
  why = loaded.why;
  return loaded.module;
}

}  // namespace pemberlox
