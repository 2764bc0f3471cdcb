// App: the local server's state, one per run, shared by every request
// handler. The fields are set at start-up; afterwards handlers reach shared
// data only through the store (its own lock), the job runner (its own lock)
// and the quit signal (thread-safe); `port` is atomic because start-up
// records it after serving may have begun.
#pragma once

#include <atomic>
#include <string>

#include "api/quit_signal.h"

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
};

}  // namespace pemberlox
