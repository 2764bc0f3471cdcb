#include "api/ui_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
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
  EXPECT_EQ(serve("/notes/readme.txt").get_header_value("Content-Type"),
            "text/plain; charset=utf-8");
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::set<std::string> embeddedNames() {
  std::set<std::string> names;
  for (const EmbeddedFile& f : uiFiles()) names.emplace(f.path);
  return names;
}

// The program carries the page's files byte for byte, every script module
// of src/ui/js among them, and the fonts whole (the assembler pulls them in).
TEST(UIFiles, TheProgramCarriesThePageWhole) {
  const std::set<std::string> names = embeddedNames();
  for (const char* name :
       {"index.html", "app.js", "app.css", "icon.svg", "fonts/bricolage.woff2",
        "fonts/plex-400.woff2", "fonts/plex-500.woff2", "fonts/plex-600.woff2"}) {
    EXPECT_TRUE(names.count(name)) << name;
  }
  const std::filesystem::path scripts = std::filesystem::path(PEMBERLOX_UI_DIR) / "js";
  for (const auto& entry : std::filesystem::directory_iterator(scripts)) {
    if (entry.path().extension() == ".js") {
      EXPECT_TRUE(names.count("js/" + entry.path().filename().string())) << entry.path();
    }
  }
  for (const EmbeddedFile& f : uiFiles()) {
    EXPECT_EQ(f.data, readFile(std::string(PEMBERLOX_UI_DIR) + "/" + std::string(f.path)))
        << f.path;
  }
}

// The page is ES modules loaded one by one, so every module a script imports
// must be carried under the path it is imported by, and go out with a
// JavaScript type (the browser runs no module of another type).
TEST(UIFiles, EveryImportedModuleIsCarried) {
  const std::set<std::string> names = embeddedNames();
  const std::regex import(R"re((?:^|\n)import[^;"]*"(\.{1,2}/[^"]+)")re");
  int imports = 0;
  for (const EmbeddedFile& f : uiFiles()) {
    if (!f.path.ends_with(".js")) continue;
    EXPECT_EQ(uiContentType(f.path), "text/javascript; charset=utf-8") << f.path;
    const std::string text(f.data);
    const std::filesystem::path folder = std::filesystem::path(f.path).parent_path();
    for (std::sregex_iterator m(text.begin(), text.end(), import), end; m != end; ++m) {
      const std::string target = (folder / (*m)[1].str()).lexically_normal().generic_string();
      EXPECT_TRUE(names.count(target)) << f.path << " imports " << (*m)[1].str();
      ++imports;
    }
  }
  EXPECT_GT(imports, 0) << "the page's scripts import one another";
}

}  // namespace
}  // namespace pemberlox
