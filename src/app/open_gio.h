// Owners for the GLib objects the opening code gets back, so that every path
// out of a function gives them up. Header-only; no state.
#pragma once

#include <gio/gio.h>

#include <memory>

namespace pemberlox {

struct GErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};
struct GObjectUnref {
  void operator()(void* o) const { g_object_unref(o); }
};
struct GVariantUnref {
  void operator()(GVariant* v) const { g_variant_unref(v); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

}  // namespace pemberlox
