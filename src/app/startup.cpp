#include "app/startup.h"

#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "api/app.h"
#include "api/server.h"
#include "app/desktop.h"
#include "app/migrate.h"
#include "app/open_shell.h"
#include "app/options.h"
#include "app/platform_paths.h"
#include "app/single_instance.h"
#include "base/files.h"
#include "base/ids.h"
#include "base/log.h"
#include "enrich/enrich_all.h"
#include "jobs/job_runner.h"
#include "search/endpoints.h"
#include "search/google_maps.h"
#include "search/osm_search.h"
#include "store/store.h"

namespace pemberlox {
namespace {

constexpr const char* kCaption = "Pemberlox";

// Ctrl+C, the session's TERM and a closed terminal's HUP end the program the same orderly way as
// the Quit button. The signals are blocked in every thread (the mask is inherited, so this runs
// before any thread starts) and taken by sigwait on one thread.
sigset_t quitSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

void watchSignals(App& app) {
  std::thread([&app] {
    sigset_t set = quitSignals();
    int sig;
    if (sigwait(&set, &sig) == 0) app.quit.raise();
  }).detach();
}

// Ends the process once the server runs. Connection threads and a search job
// may still be running; they are not waited for, and no destructor must race
// with them, so the process ends without unwinding.
[[noreturn]] void endProcess(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}

// Saves, closes the server and ends. A failed save loses what changed since
// the last one, so it is not a normal end: the store has logged the failure
// with its paths, and the status tells a caller.
[[noreturn]] void shutDown(App& app, Server& server) {
  const Status saved = app.store.Save();
  server.close();
  if (!saved) {
    logLine("Pemberlox couldn't save your lead list on quitting: " + saved.error().text());
    endProcess(1);
  }
  endProcess(0);
}

}  // namespace

int runProgram(int argc, char** argv) {
  sigset_t sigs = quitSignals();
  pthread_sigmask(SIG_BLOCK, &sigs, nullptr);
  // A peer that hangs up mid-answer must not end the program.
  signal(SIGPIPE, SIG_IGN);

  // 1. Options.
  const std::string defaultDir = defaultDataDir();
  ParsedOptions parsed = parseOptions(std::vector<std::string>(argv + 1, argv + argc), defaultDir);
  if (parsed.outcome == ParsedOptions::Help) {
    std::fputs(optionSummary(defaultDir).c_str(), stdout);
    return 0;
  }
  if (parsed.outcome == ParsedOptions::Bad) {
    std::fprintf(stderr, "%s\n%s", parsed.complaint.c_str(), optionSummary(defaultDir).c_str());
    return 2;
  }
  const Options& opt = parsed.options;
  if (opt.noWindow) keepOffDisplay();

  // 2. Service addresses from the environment.
  setEndpoints(endpointsFromEnvironment());

  // 3. Data folder and log.
  Files& files = realFiles();
  if (files.makeDirs(opt.dataDir, 0755))
    openLogFile((std::filesystem::path(opt.dataDir) / "pemberlox.log").string());

  // 4. The lead file of the product's earlier name.
  if (std::string from = copyOldLeads(opt.dataDir, files); !from.empty())
    logLine("copied leads from " + from);

  // 5. The store.
  StoreEnv env;
  env.secretKeyPath = secretKeyPath();
  auto store = OpenStore(opt.dataDir, env);
  if (!store) {
    // The log keeps the whole text: for a refused leads.json, what the parser
    // found wrong and where. The box shows the sentence meant for the user.
    logLine("couldn't open the lead list: " + store.error().text());
    msgBox("Pemberlox couldn't open your lead list.\n\n" +
               store.error().userMsg().value_or(store.error().text()) +
               "\n\nFolder: " + opt.dataDir,
           kCaption, MsgBoxKind::Error);
    return 1;
  }

  // 6 and 8. Token and the server's state.
  App app(**store, newToken(), opt.dataDir);
  DesktopShell shell;
  app.shell = &shell;

  // 7. The search jobs. Nothing waits for a running job at the end, so the
  // runner lives until the process ends.
  JobRunner jobs(**store, searchGoogleMaps, searchOSM,
                 [](const Context& ctx, Store& s, const std::vector<Lead>& leads,
                    const ProgressFn& progress) { return EnrichAll(ctx, s, leads, progress); });
  app.jobs = &jobs;
  watchSignals(app);

  // 9. The port: ours, a running copy's, or one the system chooses.
  auto server = Server::listen(opt.port);
  if (!server) {
    if (opt.port != 0 && alreadyRunning(opt.port)) {
      focusExisting();
      return 0;
    }
    server = Server::listen(0);
    if (!server) {
      msgBox("Pemberlox couldn't start: " + server.error().text(), kCaption, MsgBoxKind::Error);
      return 1;
    }
  }

  // 10 and 11. Serve in the background.
  app.port = (*server)->port();
  std::thread([&app, srv = server->get()] {
    if (Status s = srv->serve(app); !s) logLine("server: " + s.error().text());
  }).detach();

  // 12. The interface's address; the token stays out of the log.
  const std::string address = fmt::format("http://127.0.0.1:{}/?t={}", app.port.load(), app.token);
  logLine(fmt::format("Pemberlox {} running at http://127.0.0.1:{} (data: {})", PEMBERLOX_VERSION,
                      app.port.load(), opt.dataDir));

  // 13. Headless until quit, or the window until it closes or quit. A window
  // whose display goes away (the session ended) ends the same way, from there.
  if (opt.noWindow) {
    std::fputs((address + "\n").c_str(), stdout);
    std::fflush(stdout);
    app.quit.wait();
  } else {
    runWindow(address, app, [&app, &server] {
      logLine("Pemberlox lost its display; saving and quitting");
      shutDown(app, **server);
    });
  }

  // 14. Save, close, end.
  shutDown(app, **server);
}

}  // namespace pemberlox
