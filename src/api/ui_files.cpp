#include "api/ui_files.h"

#include "base/http_status.h"

#include <array>
#include <string>
#include <utility>

namespace pemberlox {
namespace {

constexpr std::string_view kIndexFile = "index.html";
constexpr std::string_view kIndexPath = "/index.html";
constexpr std::string_view kRootPath = "/";
constexpr const char* kNotFoundBody = "404 page not found\n";
constexpr const char* kPlainText = "text/plain; charset=utf-8";
constexpr std::string_view kUnknownType = "application/octet-stream";

// The page's own files and its API only: no inline script or style in
// markup, no outside address, no plug-ins, no framing, no form posts.
constexpr const char* kContentPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
    "font-src 'self'; connect-src 'self'; base-uri 'none'; form-action 'none'; "
    "frame-ancestors 'none'";

constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kTypes = {{
    {".html", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".svg", "image/svg+xml"},
    {".woff2", "font/woff2"},
    {".txt", "text/plain; charset=utf-8"},  // the fonts' licences
}};

// The query part of the raw request target, "?" included; empty without one.
std::string_view querySuffix(const httplib::Request& req) {
  std::string_view target = req.target;
  const size_t q = target.find('?');
  return q == std::string_view::npos ? std::string_view() : target.substr(q);
}

}  // namespace

std::string_view uiContentType(std::string_view path) {
  for (const auto& [ext, type] : kTypes) {
    if (path.ends_with(ext)) return type;
  }
  return kUnknownType;
}

void writeNotFound(httplib::Response& res) {
  res.status = kStatusNotFound;
  res.set_content(kNotFoundBody, kPlainText);
}

void serveUIFile(std::span<const EmbeddedFile> files, const httplib::Request& req,
                 httplib::Response& res) {
  res.set_header("Content-Security-Policy", kContentPolicy);
  res.set_header("Referrer-Policy", "no-referrer");
  const std::string_view path = req.path;
  if (path == kIndexPath) {
    // The query goes along so that an address carrying the token keeps it.
    res.set_redirect(std::string(kRootPath) + std::string(querySuffix(req)),
                     kStatusMovedPermanently);
    return;
  }
  std::string_view name = path == kRootPath ? kIndexFile : path;
  if (name.starts_with('/')) name.remove_prefix(1);
  for (const EmbeddedFile& f : files) {
    if (f.path == name) {
      // The status stays unset: the library then answers 200, or 206 with
      // the requested byte range.
      res.set_content(f.data.data(), f.data.size(), std::string(uiContentType(f.path)));
      return;
    }
  }
  writeNotFound(res);
}

void serveUIFile(const httplib::Request& req, httplib::Response& res) {
  serveUIFile(uiFiles(), req, res);
}

}  // namespace pemberlox
