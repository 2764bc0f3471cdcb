// POST /api/open: the page's one road to the desktop. It opens web, e-mail and
// telephone links with the default programs, the data and Downloads folders
// in the file manager, and shows a file lying directly in the Downloads folder
// selected in its folder; everything else is refused. The desktop itself is
// app.shell. Runs on any connection thread; keeps no state.
#pragma once

#include <httplib.h>

#include <string>
#include <string_view>

#include "api/app.h"
#include "api/routes.h"
#include "base/error.h"
#include "base/json_reader.h"

namespace pemberlox {

inline constexpr std::string_view kBadLocationMessage = "Can't open that location.";
inline constexpr std::string_view kBadLinkMessage = "That link can't be opened.";

// The body of POST /api/open. A non-empty `folder` ("data", "downloads" or
// the full path of a file in the Downloads folder) wins over `url`.
struct OpenRequest {
  std::string url;
  std::string folder;
};

Status decodeJSON(const JsonValue& v, OpenRequest& out);

// The link to hand to the default program for the page's `url`, trimmed: as
// written when its scheme is http, https, mailto or tel in any letter case;
// "https://" in front of a bare host with a dot and no ":", blank, backslash
// or double quote; otherwise the user error kBadLinkMessage.
Result<std::string> linkToOpen(std::string_view url);

// `path` with "." and ".." resolved and doubled or trailing separators
// dropped, without looking at the file system.
std::string cleanPath(std::string_view path);

// Answers {"ok":true}; 400 for a body that does not decode or a refused
// target, 500 "Couldn't open it: ..." when the desktop could not open it.
void handleOpen(App& app, const httplib::Request& req, httplib::Response& res,
                const PathParams& params);

}  // namespace pemberlox
