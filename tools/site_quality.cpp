// How well the site visit finds contacts on real small-business web sites that
// people have labelled by hand. Every site folder (home.html, further pages,
// site.json, labels.json) is served from a loopback server of our own under the
// site's domain; FindContacts visits it through the program's own page client,
// with the tests' address policy (only 127.0.0.1 let through) and a resolver
// that knows just the sites' names. One row per site, then precision and
// recall for e-mails, social profiles, contact names and titles.
//
// Pages are read from the folder at run time. Only one thing is changed on the
// way out: absolute links to the site's own domain are pointed at our server
// (plain http on its port), as the real site would have answered them there.
//
//   site_quality [-v] [sites folder]      (default: ../shared/sites)
// -v also lists, under each row, the pages asked for and the addresses kept.
#include <fmt/core.h>
#include <re2/re2.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/ascii.h"
#include "base/json_reader.h"
#include "base/white_space.h"
#include "enrich/find_contacts.h"
#include "enrich/site_server_testing.h"

namespace pemberlox {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDefaultSites = "../shared/sites";

struct Labels {
  std::set<std::string> emails;
  std::map<std::string, std::string> socials;  // network to link
  std::optional<std::string> name;
  std::string title;
  std::string notes;  // why, and which other answers are accepted
};

struct Site {
  std::string folder;  // "07-manos-construction"
  std::string host;    // the domain it is served under
  std::string businessName;
  std::map<std::string, std::string> files;  // served path to file
  Labels labels;
};

std::string readText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string str(const JsonValue& v, const char* key) {
  if (!v.IsObject()) return "";
  auto it = v.FindMember(key);
  if (it == v.MemberEnd() || !it->value.IsString()) return "";
  return it->value.GetString();
}

// "contact/index.html" is served at "/contact/", "index.html" at "/".
std::string servedPath(std::string original) {
  if (original == "index.html") return "/";
  if (original.ends_with("/index.html")) original.resize(original.size() - 10);
  return "/" + original;
}

std::optional<Site> loadSite(const fs::path& dir) {
  JsonDocument info, labels;
  if (!parseJSON(readText(dir / "site.json"), info) ||
      !parseJSON(readText(dir / "labels.json"), labels)) {
    return std::nullopt;
  }
  Site s;
  s.folder = dir.filename().string();
  s.businessName = str(info, "businessName");
  s.host = lowerAscii(str(info, "website"));
  if (s.host.empty()) {
    const std::string repo = str(info, "repo");
    s.host = lowerAscii(repo.substr(repo.find('/') + 1));
  }
  s.files["/"] = (dir / "home.html").string();
  if (auto paths = info.FindMember("paths"); paths != info.MemberEnd() && paths->value.IsObject()) {
    for (const auto& m : paths->value.GetObject()) {
      if (!m.value.IsString()) continue;
      s.files[servedPath(m.value.GetString())] = (dir / m.name.GetString()).string();
    }
  }
  if (auto e = labels.FindMember("emails"); e != labels.MemberEnd() && e->value.IsArray()) {
    for (const auto& v : e->value.GetArray())
      if (v.IsString()) s.labels.emails.insert(lowerAscii(v.GetString()));
  }
  if (auto so = labels.FindMember("socials"); so != labels.MemberEnd() && so->value.IsObject()) {
    for (const auto& m : so->value.GetObject())
      if (m.value.IsString()) s.labels.socials[m.name.GetString()] = m.value.GetString();
  }
  if (auto c = labels.FindMember("contact"); c != labels.MemberEnd() && c->value.IsObject()) {
    s.labels.name = str(c->value, "name");
    s.labels.title = str(c->value, "title");
  }
  s.labels.notes = str(labels, "notes");
  return s;
}

std::string bareHost(const std::string& host) {
  return host.starts_with("www.") ? host.substr(4) : host;
}

// A social link as the labels compare it: no scheme, "www.", query, fragment
// or trailing slash, lower case.
std::string socialForm(std::string link) {
  link = lowerAscii(link);
  if (size_t p = link.find("://"); p != std::string::npos) link.erase(0, p + 3);
  if (link.starts_with("www.")) link.erase(0, 4);
  link.resize(std::min(link.find_first_of("?#"), link.size()));
  while (link.ends_with("/")) link.pop_back();
  return link;
}

// The lower-cased words of a name, honorifics and punctuation set aside.
std::vector<std::string> nameWords(const std::string& name) {
  static const std::set<std::string> honorifics = {"dr", "mr", "mrs", "ms", "miss", "prof"};
  std::vector<std::string> words;
  std::string w;
  auto flush = [&] {
    if (!w.empty() && !honorifics.contains(w)) words.push_back(w);
    w.clear();
  };
  for (char c : lowerAscii(name)) {
    if (c == ' ' || c == ',') {
      flush();
    } else if (c != '.') {
      w += c;
    }
  }
  flush();
  return words;
}

bool sameName(const std::string& found, const std::string& label) {
  const auto a = nameWords(found), b = nameWords(label);
  return a.size() >= 2 && b.size() >= 2 && a.front() == b.front() && a.back() == b.back();
}

// The part of a title that names the role: before any bracket, comma,
// semicolon, " / " or " - " ("Owner (founder)" -> "owner").
std::string titleHead(const std::string& title) {
  static const RE2 cut("\\s*(?:[(,;]|\\s/\\s|\\s-\\s).*$");
  std::string head = lowerAscii(title);
  RE2::Replace(&head, cut, "");
  return std::string(trimSpace(head));
}

// A found title is right when its role part is the label's, or one of the
// wordings the label's notes accept ("Accept title 'Owner' or 'Dentist'").
bool titleRight(const std::string& found, const Labels& label) {
  const std::string have = titleHead(found);
  if (have.empty()) return false;
  if (have == titleHead(label.title)) return true;
  static const RE2 accept("(?i)accept title ((?:'[^']+'(?:\\s*(?:or|,)\\s*)?)+)");
  static const RE2 quoted("'([^']+)'");
  re2::StringPiece notes(label.notes), list;
  while (RE2::FindAndConsume(&notes, accept, &list)) {
    std::string alt;
    while (RE2::FindAndConsume(&list, quoted, &alt))
      if (titleHead(alt) == have) return true;
  }
  return false;
}

// Points absolute links to the site's own domain (with or without "www.") at
// our server.
std::string servedBody(const std::string& body, const std::string& host, int port) {
  const RE2 own("(?i)(?:https?:)?//((?:www\\.)?" + RE2::QuoteMeta(bareHost(host)) +
                ")\\b(?::\\d+)?");
  std::string out = body;
  RE2::GlobalReplace(&out, own, "http://\\1:" + std::to_string(port));
  return out;
}

struct Tally {
  int found = 0, right = 0, labelled = 0;
  void add(int f, int r, int l) {
    found += f;
    right += r;
    labelled += l;
  }
  std::string figures() const {
    auto pct = [](int a, int b) {
      return b == 0 ? std::string("  -  ") : fmt::format("{:5.1f}", 100.0 * a / b);
    };
    return fmt::format("precision {}% ({}/{})  recall {}% ({}/{})", pct(right, found), right, found,
                       pct(right, labelled), right, labelled);
  }
};

int run(const fs::path& root, bool verbose) {
  std::vector<Site> sites;
  std::vector<fs::path> dirs;
  for (const auto& e : fs::directory_iterator(root))
    if (e.is_directory()) dirs.push_back(e.path());
  std::ranges::sort(dirs);
  for (const fs::path& d : dirs) {
    if (auto s = loadSite(d)) {
      sites.push_back(std::move(*s));
    } else {
      std::fprintf(stderr, "skipped %s: no readable site.json and labels.json\n", d.c_str());
    }
  }

  httplib::Server svr;
  ServingThread serving(svr);
  if (!serving.listening()) {
    std::fprintf(stderr, "cannot listen on 127.0.0.1\n");
    return 1;
  }
  const int port = serving.port();
  std::map<std::string, const Site*> byHost;
  std::map<std::string, std::vector<std::string>> names;
  for (const Site& s : sites) {
    for (const std::string& h : {bareHost(s.host), "www." + bareHost(s.host)}) {
      byHost[h] = &s;
      names[h] = {"127.0.0.1"};
    }
  }
  svr.Get(".*", [&](const httplib::Request& req, httplib::Response& res) {
    std::string host = lowerAscii(req.get_header_value("Host"));
    if (verbose) std::printf("    asked %s%s\n", host.c_str(), req.path.c_str());
    host.resize(std::min(host.find(':'), host.size()));
    auto site = byHost.find(host);
    if (site == byHost.end()) return void(res.status = 404);
    auto file = site->second->files.find(req.path);
    if (file == site->second->files.end() && req.path == "/index.html") {
      file = site->second->files.find("/");
    }
    if (file == site->second->files.end()) return void(res.status = 404);
    res.set_content(servedBody(readText(file->second), site->second->host, port),
                    "text/html; charset=utf-8");
  });

  PageClient client(allowOwnServer(), fixedResolver(names));
  Tally emails, socials, contacts, titles;
  std::printf("%-28s %-9s %-9s %-26s %-26s %s\n", "site", "e-mails", "socials", "contact found",
              "labelled", "title found");
  for (const Site& s : sites) {
    const std::string start = "http://" + s.host + ":" + std::to_string(port) + "/";
    SiteContacts got = FindContacts(Context::background(), s.businessName, start, client);

    int eRight = 0;
    for (const std::string& e : got.emails) eRight += s.labels.emails.contains(e) ? 1 : 0;
    emails.add(static_cast<int>(got.emails.size()), eRight,
               static_cast<int>(s.labels.emails.size()));

    int sRight = 0;
    for (const auto& [key, link] : got.socials) {
      auto want = s.labels.socials.find(key);
      if (want != s.labels.socials.end() && socialForm(want->second) == socialForm(link)) ++sRight;
    }
    socials.add(static_cast<int>(got.socials.size()), sRight,
                static_cast<int>(s.labels.socials.size()));

    const bool named = got.person.has_value();
    const bool nameRight = named && s.labels.name && sameName(got.person->name, *s.labels.name);
    contacts.add(named ? 1 : 0, nameRight ? 1 : 0, s.labels.name ? 1 : 0);
    const bool titleOk = nameRight && titleRight(got.person->title, s.labels);
    if (nameRight) titles.add(1, titleOk ? 1 : 0, 1);

    const std::string foundName = named ? got.person->name : "-";
    std::printf("%-28s %d/%zu/%zu     %d/%zu/%zu     %-26s %-26s %s%s\n", s.folder.c_str(), eRight,
                got.emails.size(), s.labels.emails.size(), sRight, got.socials.size(),
                s.labels.socials.size(),
                (foundName + (named ? (nameRight ? " ok" : " WRONG") : "")).c_str(),
                s.labels.name.value_or("-").c_str(), named ? got.person->title.c_str() : "",
                nameRight ? (titleOk ? " (ok)" : " (off)") : "");
    if (verbose) {
      for (const std::string& e : got.emails) std::printf("    e-mail %s\n", e.c_str());
      for (const auto& [key, link] : got.socials)
        std::printf("    %s %s\n", key.c_str(), link.c_str());
    }
  }
  std::printf("\n(e-mails and socials: right/found/labelled)\n");
  std::printf("e-mails   %s\n", emails.figures().c_str());
  std::printf("socials   %s\n", socials.figures().c_str());
  std::printf("contacts  %s\n", contacts.figures().c_str());
  std::printf("titles    right for %d of %d names found right\n", titles.right, titles.found);
  return 0;
}

}  // namespace
}  // namespace pemberlox

int main(int argc, char** argv) {
  bool verbose = false;
  std::filesystem::path root = pemberlox::kDefaultSites;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "-v") {
      verbose = true;
    } else {
      root = argv[i];
    }
  }
  if (!std::filesystem::is_directory(root)) {
    std::fprintf(stderr, "usage: site_quality [-v] [sites folder]\nno folder %s\n", root.c_str());
    return 2;
  }
  return pemberlox::run(root, verbose);
}
