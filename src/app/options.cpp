#include "app/options.h"

#include <charconv>

#include <fmt/format.h>

namespace pemberlox {
namespace {

bool parseBool(const std::string& v, bool& out) {
  if (v == "1" || v == "t" || v == "T" || v == "true" || v == "TRUE" || v == "True") {
    out = true;
    return true;
  }
  if (v == "0" || v == "f" || v == "F" || v == "false" || v == "FALSE" || v == "False") {
    out = false;
    return true;
  }
  return false;
}

// A TCP port: decimal digits, 0 to 65535 (0 lets the system choose).
bool parsePort(const std::string& v, int& out) {
  int n = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  // from_chars stops at the first character that is no digit, so "80x" ends short of the text and
  // is refused, while "-1" parses and fails the range check. A refused value leaves `out` as it
  // was.
  if (ec != std::errc() || end != v.data() + v.size() || n < 0 || n > 65535) return false;
  out = n;
  return true;
}

}  // namespace

std::string optionSummary(const std::string& defaultDataDir) {
  return fmt::format(
      "Usage of pemberlox:\n"
      "  -data string\n"
      "    \tfolder for leads and settings (default \"{}\")\n"
      "  -no-window\n"
      "    \tserve only (for testing)\n"
      "  -port int\n"
      "    \tlocal port (default {})\n",
      defaultDataDir, kDefaultPort);
}

ParsedOptions parseOptions(const std::vector<std::string>& args,
                           const std::string& defaultDataDir) {
  ParsedOptions r;
  r.options.dataDir = defaultDataDir;
  auto bad = [&](std::string complaint) {
    r.outcome = ParsedOptions::Bad;
    r.complaint = std::move(complaint);
    return r;
  };

  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.size() < 2 || arg[0] != '-') break;  // first plain argument ends the options
    size_t dashes = arg[1] == '-' ? 2 : 1;
    if (dashes == 2 && arg.size() == 2) break;  // "--"
    std::string name = arg.substr(dashes);
    if (name.empty() || name[0] == '-' || name[0] == '=') return bad("bad flag syntax: " + arg);

    std::string value;
    bool hasValue = false;
    if (auto eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
      hasValue = true;
    }

    if (name == "h" || name == "help") {
      r.outcome = ParsedOptions::Help;
      return r;
    }
    if (name == "no-window") {
      bool on = true;
      if (hasValue && !parseBool(value, on))
        return bad(fmt::format("invalid boolean value \"{}\" for -{}: parse error", value, name));
      r.options.noWindow = on;
      continue;
    }
    if (name != "data" && name != "port") return bad("flag provided but not defined: -" + name);
    if (!hasValue) {
      if (i + 1 >= args.size()) return bad("flag needs an argument: -" + name);
      value = args[++i];
    }
    if (name == "data") {
      r.options.dataDir = value;
    } else if (!parsePort(value, r.options.port)) {
      return bad(fmt::format("invalid value \"{}\" for flag -port: not a port number (0 to 65535)",
                             value));
    }
  }
  return r;
}

}  // namespace pemberlox
