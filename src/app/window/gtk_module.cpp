// The GTK module: the display, message boxes and the hand-over to a running
// window. It needs GTK 3 only, so that a machine without WebKitGTK still
// shows its message boxes, the one that says WebKitGTK is missing included.
#include <gtk/gtk.h>

#include <cstdio>

#include "app/window/module_abi.h"

namespace {

using namespace pemberlox::window;

// How long the hand-over waits for the running copy to answer.
constexpr int kActivateTimeoutMs = 2000;

bool openDisplay(char* why, size_t whyLen) {
  static bool tried = false;
  static bool opened = false;
  static char reason[256] = "";
  if (!tried) {
    tried = true;
    // The program name becomes the windows' WM_CLASS, which is how docks and
    // task bars match a window to the .desktop entry and its icon.
    g_set_prgname(kAppId);
    opened = gtk_init_check(nullptr, nullptr);
    // After init, which would put the class in capitals.
    if (opened) gdk_set_program_class(kAppId);
    if (!opened) {
      const char* name = g_getenv("DISPLAY");
      if (!name || !*name) name = g_getenv("WAYLAND_DISPLAY");
      std::snprintf(reason, sizeof reason, "can't open the display %s", name ? name : "");
    }
  }
  if (!opened) std::snprintf(why, whyLen, "%s", reason);
  return opened;
}

void msgBox(const char* text, const char* caption, int kind) {
  GtkWidget* dialog = gtk_message_dialog_new(
      nullptr, GTK_DIALOG_MODAL, kind == kBoxError ? GTK_MESSAGE_ERROR : GTK_MESSAGE_INFO,
      GTK_BUTTONS_OK, "%s", text);
  gtk_window_set_title(GTK_WINDOW(dialog), caption);
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  // Let the display see the box go before the caller carries on (it may be
  // about to end the process).
  while (gtk_events_pending()) gtk_main_iteration();
}

bool activateRunning() {
  GError* err = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &err);
  if (!bus) {
    g_clear_error(&err);
    return false;
  }
  // org.freedesktop.Application.Activate is what GApplication answers; with
  // no auto-start, a name nobody holds is an error instead of a new start.
  GVariantBuilder platform;
  g_variant_builder_init(&platform, G_VARIANT_TYPE_VARDICT);
  GVariant* reply = g_dbus_connection_call_sync(
      bus, kAppId, kAppObjectPath, "org.freedesktop.Application", "Activate",
      g_variant_new("(a{sv})", &platform), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
      kActivateTimeoutMs, nullptr, &err);
  g_object_unref(bus);
  if (!reply) {
    g_clear_error(&err);
    return false;
  }
  g_variant_unref(reply);
  return true;
}

const GtkModule kModule = {kModuleAbi, openDisplay, msgBox, activateRunning};

}  // namespace

extern "C" __attribute__((visibility("default"))) const GtkModule* pemberlox_gtk_module() {
  return &kModule;
}
