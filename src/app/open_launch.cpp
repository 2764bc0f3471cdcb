#include "app/open_launch.h"

#include <gio/gio.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "app/open_gio.h"

namespace pemberlox {
namespace {

// A URI has a scheme: letters, digits, "+", "-", "." and then ":" (a Windows
// drive or a path never reaches here as a link: the open endpoint gives only
// schemes it knows, and local paths start with "/").
bool isUri(const std::string& target) {
  char* scheme = g_uri_parse_scheme(target.c_str());
  const bool uri = scheme != nullptr;
  g_free(scheme);
  return uri;
}

}  // namespace

bool hasControlCharacter(const std::string& target) {
  return std::any_of(target.begin(), target.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F;
  });
}

Status launchDefault(const std::string& target) {
  if (target.empty()) return fail("nothing to open");
  if (hasControlCharacter(target)) return fail("the address holds a control character");
  std::string uri = target;
  if (!isUri(target)) {
    std::error_code ec;
    const std::string path = std::filesystem::absolute(target, ec).string();
    if (ec) return fail(Error::fromErrno("find " + target, ec.value()));
    GError* raw = nullptr;
    gchar* fileUri = g_filename_to_uri(path.c_str(), nullptr, &raw);
    GErrorPtr err(raw);
    if (fileUri == nullptr) return fail(err ? err->message : "not a file path");
    uri = fileUri;
    g_free(fileUri);
  }
  GError* raw = nullptr;
  const gboolean ok = g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &raw);
  GErrorPtr err(raw);
  if (!ok) return fail(err ? err->message : "the desktop gave no reason");
  return {};
}

}  // namespace pemberlox
