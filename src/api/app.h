// App: the local server's state, one per run, shared by every request
// handler. The fields are set at start-up; afterwards handlers reach shared
// data only through the store (its own lock), the job runner (its own lock),
// the usage cache (usageMu) and the quit signal (thread-safe); `port` is
// atomic because start-up records it after serving may have begun. Lock
// order: usageMu before the store lock, never the other way round.
#pragma once

#include <atomic>
#include <chrono>
#include <optional>
#include <string>

#include "api/quit_signal.h"
#include "api/shell.h"
#include "base/mutex.h"
#include "search/serp_usage.h"

namespace pemberlox {

class JobRunner;
class Store;

struct App {
  App(Store& store, std::string token, std::string dataDir)
      : store(store), token(std::move(token)), dataDir(std::move(dataDir)) {}
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  Store& store;
  // The per-run access token: 32 lower-case hexadecimal digits.
  const std::string token;
  const std::string dataDir;
  // The search jobs; set by start-up before serving begins. Null in an App
  // made for endpoints that need no jobs.
  JobRunner* jobs = nullptr;
  // The TCP port actually bound.
  std::atomic<int> port{0};
  // True while the interface is shown in the program's own window (the
  // interface then needs no Quit button of its own); cleared once when the
  // window cannot be made and the interface opens in the browser instead.
  std::atomic<bool> desktop{true};
  QuitSignal quit;
  // The desktop (Downloads folder, opening links and files); set by start-up
  // before serving begins. Null in an App made for endpoints that need none.
  Shell* shell = nullptr;

  // The SerpApi usage cache. usageMu is held for the whole of a usage request,
  // SerpApi's answer included, and taken only while the store lock is not held.
  Mutex usageMu;
  std::optional<Usage> usage GUARDED_BY(usageMu);  // the last usage read
  // When `usage` was read, on a clock that the user's changes to the system
  // time do not move.
  std::chrono::steady_clock::time_point usageTime GUARDED_BY(usageMu);
};

}  // namespace pemberlox
