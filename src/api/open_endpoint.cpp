/*
 * Turns the decoded body of a request into at most one call on app.shell and writes the outcome.
 * handleOpen decodes first, then openTarget looks at the folder before the link, using cleanPath
 * or linkToOpen to bring the page's text into the form that is compared or opened. A user error
 * reaches the page in its own words, while other failures are wrapped first.
 */
#include "api/open_endpoint.h"

#include <array>
#include <filesystem>

#include "api/json_io.h"
#include "base/ascii.h"
#include "base/http_status.h"
#include "base/white_space.h"

namespace pemberlox {
namespace {

constexpr std::string_view kDataFolder = "data";
constexpr std::string_view kDownloadsFolder = "downloads";
constexpr std::array<std::string_view, 4> kOpenSchemes = {"http://", "https://", "mailto:", "tel:"};
// Characters that make a bare text something other than a host and path.
constexpr std::string_view kNotInBareLink = ": \\\"";
constexpr std::string_view kBarePrefix = "https://";

Status openTarget(App& app, const OpenRequest& r) {
  if (app.shell == nullptr) return fail("no desktop to open it with");
  if (r.folder == kDataFolder) return app.shell->openPath(app.dataDir, "");
  if (r.folder == kDownloadsFolder) return app.shell->openPath(app.shell->downloadsDir(), "");
  if (!r.folder.empty()) {
    // Both sides are cleaned because the parent is compared as text.
    // "/home/u//Downloads/./x/../leads.csv" becomes "/home/u/Downloads/leads.csv", whose parent
    // equals "/home/u/Downloads"; a trailing slash left on either side would break the match.
    const std::string downloads = cleanPath(app.shell->downloadsDir());
    const std::string file = cleanPath(r.folder);
    if (std::filesystem::path(file).parent_path().string() != downloads)
      return fail(Error::user(std::string(kBadLocationMessage)));
    return app.shell->openPath(downloads, file);
  }
  Result<std::string> link = linkToOpen(r.url);
  if (!link) return fail(link.error());
  return app.shell->shellOpen(*link);
}

}  // namespace

Status decodeJSON(const JsonValue& v, OpenRequest& out) {
  return JsonFields(v, "OpenRequest").str("url", out.url).str("folder", out.folder).status();
}

Result<std::string> linkToOpen(std::string_view url) {
  const std::string_view link = trimSpace(url);
  const std::string lower = lowerAscii(link);
  // Only the comparison uses the lowered copy; the link goes out as typed, since letter case can
  // matter in a path.
  for (std::string_view scheme : kOpenSchemes)
    if (lower.starts_with(scheme)) return std::string(link);
  if (link.find('.') != std::string_view::npos &&
      link.find_first_of(kNotInBareLink) == std::string_view::npos)
    return std::string(kBarePrefix) + std::string(link);
  return fail(Error::user(std::string(kBadLinkMessage)));
}

std::string cleanPath(std::string_view path) {
  // lexically_normal keeps a trailing separator, so the loop strips it but leaves a lone "/"
  // whole.
  std::string clean = std::filesystem::path(path).lexically_normal().string();
  while (clean.size() > 1 && clean.back() == '/') clean.pop_back();
  return clean;
}

void handleOpen(App& app, const httplib::Request& req, httplib::Response& res, const PathParams&) {
  OpenRequest r;
  if (Status s = readJSON(req, r); !s) {
    writeErr(res, s.error());
    return;
  }
  if (Status s = openTarget(app, r); !s) {
    if (s.error().isUser()) {
      writeErr(res, s.error());
      return;
    }
    const Error shown = Error::user("Couldn't open it: " + s.error().text(), Error::Kind::kOther);
    writeErr(res, shown);
    return;
  }
  writeOK(res);
}

}  // namespace pemberlox
