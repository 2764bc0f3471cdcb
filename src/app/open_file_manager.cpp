/*
 * Turns a path into a file URI and sends it in one blocking D-Bus call. Each GLib step reports
 * through `raw`, which a GErrorPtr takes over at once so that early returns free it; `raw` must be
 * null again before the next step, as GLib expects an empty error slot.
 */
#include "app/open_file_manager.h"

#include <gio/gio.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/open_gio.h"

namespace pemberlox {
namespace {

constexpr const char* kFileManagerName = "org.freedesktop.FileManager1";
constexpr const char* kFileManagerPath = "/org/freedesktop/FileManager1";
constexpr const char* kFileManagerInterface = "org.freedesktop.FileManager1";
constexpr const char* kShowItems = "ShowItems";

// Whether a session bus is there to connect to. Without this check GLib would
// try to start one of its own (dbus-launch) when none is announced.
bool sessionBusAnnounced() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return false;
  std::error_code ec;
  // The usual socket is, for example, /run/user/1000/bus; with `ec` passed, a missing one gives
  // false instead of an exception.
  return std::filesystem::is_socket(std::filesystem::path(runtime) / "bus", ec);
}

}  // namespace

Status showInFileManager(const std::string& file) {
  if (!sessionBusAnnounced()) return fail("no session bus");
  GError* raw = nullptr;
  std::unique_ptr<GDBusConnection, GObjectUnref> bus(
      g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
  GErrorPtr busErr(raw);
  if (!bus) return fail(busErr ? busErr->message : "no session bus");

  raw = nullptr;
  // Fails on a relative path, so callers must pass an absolute one.
  gchar* uri = g_filename_to_uri(file.c_str(), nullptr, &raw);
  GErrorPtr uriErr(raw);
  if (uri == nullptr) return fail(uriErr ? uriErr->message : "not a file path");
  GVariantBuilder items;
  g_variant_builder_init(&items, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&items, "s", uri);
  // The builder holds its own copy of the string by now.
  g_free(uri);

  raw = nullptr;
  // "(ass)" is an array of strings followed by one string. g_variant_new uses up the builder and
  // the call takes over the floating value, so neither is freed here.
  std::unique_ptr<GVariant, GVariantUnref> reply(g_dbus_connection_call_sync(
      bus.get(), kFileManagerName, kFileManagerPath, kFileManagerInterface, kShowItems,
      g_variant_new("(ass)", &items, ""), nullptr, G_DBUS_CALL_FLAGS_NONE,
      static_cast<gint>(kShowItemsTimeout.count()), nullptr, &raw));
  GErrorPtr callErr(raw);
  if (!reply) return fail(callErr ? callErr->message : "the file manager did not answer");
  return {};
}

}  // namespace pemberlox
