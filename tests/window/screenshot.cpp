/*
 * Saves an X11 window as a PNG file and counts its distinct colours, so a window of one flat
 * colour gives 1 and a missing display, window or picture gives 0.
 */
#include "screenshot.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdint>
#include <filesystem>
#include <set>

namespace pemberlox::testing {

size_t saveWindowPicture(const std::string& display, unsigned long id, const std::string& path) {
  // Must come before the display is opened; the X11 window call below needs an X11 display.
  gdk_set_allowed_backends("x11");
  GdkDisplay* d = gdk_display_open(display.c_str());
  if (!d) return 0;
  GdkWindow* w = gdk_x11_window_foreign_new_for_display(d, id);
  GdkPixbuf* shot =
      w ? gdk_pixbuf_get_from_window(w, 0, 0, gdk_window_get_width(w), gdk_window_get_height(w))
        : nullptr;
  size_t colours = 0;
  if (shot) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    gdk_pixbuf_save(shot, path.c_str(), "png", nullptr, nullptr);
    std::set<uint32_t> seen;
    const guchar* px = gdk_pixbuf_read_pixels(shot);
    const int n = gdk_pixbuf_get_n_channels(shot), stride = gdk_pixbuf_get_rowstride(shot);
    for (int y = 0; y < gdk_pixbuf_get_height(shot); ++y)
      for (int x = 0; x < gdk_pixbuf_get_width(shot); ++x) {
        // Rows may be padded, so they are stride bytes apart, not width * n.
        const guchar* p = px + y * stride + x * n;
        // Packs red, green and blue into one key, so 1, 2, 3 becomes 0x010203; alpha is left out.
        seen.insert(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
      }
    colours = seen.size();
    g_object_unref(shot);
  }
  if (w) g_object_unref(w);
  gdk_display_close(d);
  return colours;
}

}  // namespace pemberlox::testing
