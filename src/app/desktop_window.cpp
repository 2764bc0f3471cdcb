// runWindow: the interface in the program's own window, or, when no window
// can be made, in the user's browser until the interface's Quit button.
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "api/app.h"
#include "api/ui_files.h"
#include "app/desktop.h"
#include "app/desktop_modules.h"

namespace pemberlox {
namespace {

constexpr const char* kCaption = "Pemberlox";
constexpr const char* kNoWindowBox =
    "Pemberlox needs the WebKitGTK component to open in its own window, and it isn't installed "
    "on this computer.\n\nPemberlox will open in your web browser for now. To get its own "
    "window, install \"libwebkit2gtk-4.1-0\" from "
    "your system's software centre or package manager"
    " (free), then reopen Pemberlox.\n\nClose the browser tab and use the Quit button in "
    "Pemberlox's sidebar when you're done.";

std::string_view programIcon() {
  for (const EmbeddedFile& f : uiFiles())
    if (f.path == "icon.svg") return f.data;
  return {};
}

// Shows the window; false, with the reason in `why`, when none can be made.
bool showWindow(const std::string& address, App& app, const std::function<void()>& displayLost,
                std::string& why) {
  if (!hasDisplay()) {
    why = "no display";
    return false;
  }
  if (!displayModule(why)) return false;
  const window::WindowModule* win = windowModule(why);
  if (!win) return false;
  // The quit endpoint raises the signal on a thread of its own; only the main
  // thread may end the main loop, so the module hands the request over.
  std::thread([&app, win] {
    app.quit.wait();
    win->endLoop();
  }).detach();
  std::string_view icon = programIcon();
  window::WindowRequest request{
      address.c_str(),
      app.port.load(),
      app.dataDir.c_str(),
      icon.data(),
      icon.size(),
      [](void* context) { (*static_cast<const std::function<void()>*>(context))(); },
      const_cast<std::function<void()>*>(&displayLost)};
  char reason[512] = "";
  if (win->runWindow(&request, reason, sizeof reason)) return true;
  why = reason;
  return false;
}

}  // namespace

void runWindow(const std::string& address, App& app, const std::function<void()>& displayLost) {
  std::string why;
  if (showWindow(address, app, displayLost, why)) return;

  app.desktop = false;  // the interface then shows its own Quit button
  std::string noDisplay;
  if (hasDisplay() && displayModule(noDisplay)) {
    std::fprintf(stderr, "Pemberlox can't open its own window: %s\n", why.c_str());
    msgBox(kNoWindowBox, kCaption, MsgBoxKind::Information);
    (void)shellOpen(address);
  } else {
    // A browser started from here could take over the terminal: the user
    // opens the address themselves.
    std::fprintf(stderr,
                 "Pemberlox can't open its own window (%s). Open %s in your web browser, and use "
                 "the Quit button in Pemberlox's sidebar when you're done.\n",
                 why.c_str(), address.c_str());
    std::fflush(stderr);
  }
  app.quit.wait();
}

}  // namespace pemberlox
