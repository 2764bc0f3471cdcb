// The file server for every path that is not an API route: the interface
// files built into the program, at the server's root. Byte ranges are left
// to the HTTP library, which cuts the answer when the status is left unset.
// Every file goes out with a content policy that lets the page load only its
// own files and talk only to its own API, and with no referrer.
// Stateless; thread-safe.
#pragma once

#include <httplib.h>

#include <span>
#include <string_view>

#include "base/embedded.h"

namespace pemberlox {

// The interface files (src/ui as it is: the page, its styles, fonts and
// script modules), served at "/". Generated at build time.
std::span<const EmbeddedFile> uiFiles();

// The content type of an interface file, by its extension.
std::string_view uiContentType(std::string_view path);

// Answers `req` from `files` whatever its method: "/" is index.html,
// "/index.html" moves permanently to "/", a missing file is 404.
void serveUIFile(std::span<const EmbeddedFile> files, const httplib::Request& req,
                 httplib::Response& res);

// Answers from the program's own interface files (uiFiles()).
void serveUIFile(const httplib::Request& req, httplib::Response& res);

// The answer for a path with no route and no file: 404 "404 page not found\n".
void writeNotFound(httplib::Response& res);

}  // namespace pemberlox
