// The command line: three options written with one or two leading dashes, a
// value either after "=" or as the next argument (switches take only
// "=true"/"=false"). Parsing stops at "--" or at the first argument that is
// not an option. Pure functions; thread-safe.
#pragma once

#include <string>
#include <vector>

namespace pemberlox {

constexpr int kDefaultPort = 47818;

struct Options {
  std::string dataDir;  // the default data folder unless given
  bool noWindow = false;
  int port = kDefaultPort;
};

struct ParsedOptions {
  enum Outcome { Run, Help, Bad } outcome = Run;
  Options options;
  std::string complaint;  // one line, for Bad
};

// `args` are the arguments after the program name; `defaultDataDir` is shown
// in the summary and used when -data is not given.
ParsedOptions parseOptions(const std::vector<std::string>& args, const std::string& defaultDataDir);

// The option summary with the help texts, as printed for -h and after a complaint.
std::string optionSummary(const std::string& defaultDataDir);

}  // namespace pemberlox
