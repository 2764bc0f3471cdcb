// The window module: the program's own window around the interface, its main
// loop, its orderly close and the single-instance name it holds while it is
// open. Everything here runs on the main thread except endLoop, which only
// hands its request to the main loop.
#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#endif

#include <cstdio>
#include <cstdlib>

#include "app/window/interface_view.h"
#include "app/window/module_abi.h"

namespace {

using namespace pemberlox::window;

constexpr const char* kTitle = "Pemberlox";
constexpr int kWidth = 1320, kHeight = 860;
constexpr int kMinWidth = 1000, kMinHeight = 660;
constexpr int kIconSize = 256;
// How long a close waits for the page to save what the user typed.
constexpr guint kFlushLimitMs = 2000;
// Saves the page's pending edits (notes, template text) through the hook the
// interface puts on its global object; its promise is waited for. The
// interface keeps everything else off the global object.
constexpr const char* kFlushScript =
    "return typeof window.pemberloxFlush === 'function' ? window.pemberloxFlush() : null;";
// Once the interface is drawn, two animation frames after it has loaded.
constexpr const char* kDrawnScript =
    "return new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)));";
// Names a file to which the window appends what it does ("drawn <address>"):
// how tests and benchmarks see from outside when the interface is there.
constexpr const char* kEventsVariable = "PEMBERLOX_WINDOW_EVENTS";

// The one window of the process. Main thread only.
struct Window {
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  GApplication* app = nullptr;
  bool closing = false;
  guint flushTimer = 0;
  const WindowRequest* request = nullptr;  // while runWindow runs
};
Window current;

void recordEvent(const char* what, const char* detail) {
  const char* path = std::getenv(kEventsVariable);
  if (!path || !*path) return;
  if (FILE* f = std::fopen(path, "a")) {
    std::fprintf(f, "%s %s\n", what, detail);
    std::fclose(f);
  }
}

void destroyWindow() {
  if (current.flushTimer) g_source_remove(current.flushTimer);
  current.flushTimer = 0;
  if (current.window) gtk_widget_destroy(current.window);  // "destroy" ends the loop
}

gboolean flushTimedOut(gpointer) {
  current.flushTimer = 0;
  destroyWindow();
  return G_SOURCE_REMOVE;
}

void flushed(GObject* view, GAsyncResult* result, gpointer) {
  // Whatever the page answered, its saves are done or failed by now.
  GError* err = nullptr;
  if (JSCValue* v = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view),
                                                                          result, &err))
    g_object_unref(v);
  g_clear_error(&err);
  destroyWindow();
}

#ifdef GDK_WINDOWING_X11
// Xlib calls this when the connection to the X server is lost: the server
// ended with the session, or a tool such as xkill dropped the program. GDK's
// own handler ends the process on the spot, which would skip the program's
// last save; the program saves and ends instead. Xlib ends the process if
// this returns.
int connectionLost(Display*) {
  recordEvent("display-lost", "");
  if (current.request && current.request->displayLost)
    current.request->displayLost(current.request->context);
  return 0;
}
#endif

// Closing lets the page save what the user typed last, for a short while.
void beginClose() {
  if (!current.window || current.closing) return;
  current.closing = true;
  gtk_widget_hide(current.window);
  webkit_web_view_call_async_javascript_function(current.view, kFlushScript, -1, nullptr, nullptr,
                                                 nullptr, nullptr, flushed, nullptr);
  current.flushTimer = g_timeout_add(kFlushLimitMs, flushTimedOut, nullptr);
}

gboolean closeRequested(GtkWidget*, GdkEvent*, gpointer) {
  beginClose();
  return TRUE;  // the window goes once the page has saved
}

void destroyed(GtkWidget*, gpointer) {
  current.window = nullptr;
  current.view = nullptr;
  if (current.app) {
    // Giving up the name now lets a copy started from here on tell that no
    // window is open.
    g_application_quit(current.app);
    g_clear_object(&current.app);
  }
  gtk_main_quit();
}

gboolean endLoopOnMainThread(gpointer) {
  beginClose();
  return G_SOURCE_REMOVE;
}

void focusContent(GObject* window, GParamSpec*, gpointer) {
  if (current.view && gtk_window_is_active(GTK_WINDOW(window)))
    gtk_widget_grab_focus(GTK_WIDGET(current.view));
}

// A second start asks over the session bus; the window comes forward,
// un-minimised.
void present(GApplication*, gpointer) {
  if (!current.window || current.closing) return;
  GtkWindow* w = GTK_WINDOW(current.window);
  gtk_window_deiconify(w);
  guint32 time = GDK_CURRENT_TIME;
#ifdef GDK_WINDOWING_X11
  // A window manager that prevents focus stealing believes a real time stamp.
  GdkWindow* gw = gtk_widget_get_window(current.window);
  if (gw && GDK_IS_X11_WINDOW(gw)) time = gdk_x11_get_server_time(gw);
#endif
  gtk_window_present_with_time(w, time);
}

// Held only while the window is open, so that a copy in the browser is not
// taken for one with a window.
void holdAppName() {
  GApplication* app = g_application_new(kAppId, G_APPLICATION_DEFAULT_FLAGS);
  g_signal_connect(app, "activate", G_CALLBACK(present), nullptr);
  GError* err = nullptr;
  if (!g_application_register(app, nullptr, &err) || g_application_get_is_remote(app)) {
    // No session bus, or another copy's window holds the name: this window
    // works all the same, it just cannot be brought forward.
    g_clear_error(&err);
    g_object_unref(app);
    return;
  }
  current.app = app;
}

void setIcon(GtkWindow* window, const WindowRequest& request) {
  if (!request.icon || !request.iconLen) return;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  gdk_pixbuf_loader_set_size(loader, kIconSize, kIconSize);
  bool ok = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(request.icon),
                                    request.iconLen, nullptr);
  ok = gdk_pixbuf_loader_close(loader, nullptr) && ok;
  if (GdkPixbuf* icon = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr)
    gtk_window_set_icon(window, icon);
  g_object_unref(loader);
}

void drawn(GObject* view, GAsyncResult* result, gpointer) {
  GError* err = nullptr;
  if (JSCValue* v = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view),
                                                                          result, &err))
    g_object_unref(v);
  if (!err) recordEvent("drawn", webkit_web_view_get_uri(WEBKIT_WEB_VIEW(view)));
  g_clear_error(&err);
}

void loadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_FINISHED && std::getenv(kEventsVariable))
    webkit_web_view_call_async_javascript_function(view, kDrawnScript, -1, nullptr, nullptr,
                                                   nullptr, nullptr, drawn, nullptr);
}

bool runWindow(const WindowRequest* request, char* why, size_t whyLen) {
  if (current.window) {
    std::snprintf(why, whyLen, "a window is open already");
    return false;
  }
  current = Window{};
  current.request = request;
#ifdef GDK_WINDOWING_X11
  // Set once GDK has opened the display, which sets its own.
  if (GDK_IS_X11_DISPLAY(gdk_display_get_default())) XSetIOErrorHandler(connectionLost);
#endif
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (!window) {
    std::snprintf(why, whyLen, "GTK made no window");
    return false;
  }
  current.window = window;
  GtkWindow* w = GTK_WINDOW(window);
  gtk_window_set_title(w, kTitle);
  gtk_window_set_default_size(w, kWidth, kHeight);
  gtk_window_set_position(w, GTK_WIN_POS_CENTER);
  gtk_window_set_resizable(w, TRUE);
  GdkGeometry hints{};
  hints.min_width = kMinWidth;
  hints.min_height = kMinHeight;
  gtk_window_set_geometry_hints(w, nullptr, &hints, GDK_HINT_MIN_SIZE);
  setIcon(w, *request);

  current.view = makeInterfaceView(*request);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(current.view));
  g_signal_connect(window, "delete-event", G_CALLBACK(closeRequested), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(destroyed), nullptr);
  g_signal_connect(window, "notify::is-active", G_CALLBACK(focusContent), nullptr);
  g_signal_connect(current.view, "load-changed", G_CALLBACK(loadChanged), nullptr);

  webkit_web_view_load_uri(current.view, request->address);
  gtk_widget_show_all(window);
  gtk_widget_grab_focus(GTK_WIDGET(current.view));
  holdAppName();
  gtk_main();
  current.request = nullptr;
  return true;
}

void endLoop() {
  g_idle_add(endLoopOnMainThread, nullptr);
}

const WindowModule kModule = {kModuleAbi, runWindow, endLoop};

}  // namespace

extern "C" __attribute__((visibility("default"))) const WindowModule* pemberlox_window_module() {
  return &kModule;
}
