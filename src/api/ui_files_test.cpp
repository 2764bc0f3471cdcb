#include "api/ui_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace pemberlox {
namespace {

const EmbeddedFile kFiles[] = {
    {"index.html", "<!doctype html>"},
    {"notes/readme.txt", "plain"},
};

httplib::Response serve(const std::string& target) {
  httplib::Request req;
  req.method = "GET";
  req.target = target;
  req.path = target.substr(0, target.find('?'));
  httplib::Response res;
  serveUIFile(kFiles, req, res);
  return res;
}

// The page's policy goes with every answer of the file server, whatever it
// answers: a page that a redirect or a 404 leads to is held to it as well.
TEST(UIFiles, EveryAnswerCarriesThePolicyAndNoReferrer) {
  for (const char* target : {"/", "/notes/readme.txt", "/index.html?t=abc", "/missing.js"}) {
    const httplib::Response res = serve(target);
    const std::string policy = res.get_header_value("Content-Security-Policy");
    EXPECT_NE(policy.find("default-src 'none'"), std::string::npos) << target;
    EXPECT_NE(policy.find("script-src 'self'"), std::string::npos) << target;
    EXPECT_NE(policy.find("connect-src 'self'"), std::string::npos) << target;
    EXPECT_EQ(policy.find("unsafe"), std::string::npos) << target;
    EXPECT_EQ(policy.find("http"), std::string::npos) << "no outside address: " << target;
    EXPECT_EQ(res.get_header_value("Referrer-Policy"), "no-referrer") << target;
  }
  EXPECT_EQ(serve("/index.html?t=abc").get_header_value("Location"), "/?t=abc");
  EXPECT_EQ(serve("/missing.js").status, 404);
  EXPECT_EQ(serve("/notes/readme.txt").get_header_value("Content-Type"), "text/plain; charset=utf-8");
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The program carries the page's files byte for byte, app.js joined from
// the view scripts, and the fonts whole (the assembler pulls them in).
TEST(UIFiles, TheProgramCarriesThePageWhole) {
  std::set<std::string> names;
  for (const EmbeddedFile& f : uiFiles()) names.emplace(f.path);
  for (const char* name : {"index.html", "app.js", "app.css", "icon.svg", "fonts/bricolage.woff2",
                           "fonts/plex-400.woff2", "fonts/plex-500.woff2", "fonts/plex-600.woff2"}) {
    EXPECT_TRUE(names.count(name)) << name;
  }
  for (const EmbeddedFile& f : uiFiles()) {
    if (f.path == "app.js") {
      EXPECT_NE(f.data.find("function api("), std::string_view::npos);
      EXPECT_NE(f.data.find("function drawLeads("), std::string_view::npos);
      continue;
    }
    EXPECT_EQ(f.data, readFile(std::string(PEMBERLOX_UI_DIR) + "/" + std::string(f.path))) << f.path;
  }
}

}  // namespace
}  // namespace pemberlox
