#include "app/options.h"

#include <gtest/gtest.h>

namespace pemberlox {
namespace {

// One command line and what it must give. The complaint is compared in full, so it is empty for
// Run and Help rows.
struct Case {
  std::vector<std::string> args;
  ParsedOptions::Outcome outcome;
  std::string dataDir;
  bool noWindow;
  int port;
  std::string complaint;
};

TEST(Options, Table) {
  const std::string def = "/home/u/.config/Pemberlox";
  // clang-format off: one case a line, its fields in columns
  const Case cases[] = {
      {{}, ParsedOptions::Run, def, false, 47818, ""},
      {{"-port", "0"}, ParsedOptions::Run, def, false, 0, ""},
      {{"-port=0"}, ParsedOptions::Run, def, false, 0, ""},
      {{"--port", "51000"}, ParsedOptions::Run, def, false, 51000, ""},
      {{"--port=51000", "-no-window"}, ParsedOptions::Run, def, true, 51000, ""},
      {{"-no-window=false"}, ParsedOptions::Run, def, false, 47818, ""},
      {{"-no-window", "-data", "/tmp/x y"}, ParsedOptions::Run, "/tmp/x y", true, 47818, ""},
      {{"-data=/tmp/a=b"}, ParsedOptions::Run, "/tmp/a=b", false, 47818, ""},
      // A switch never takes the next argument, and options stop at the first plain word.
      {{"-no-window", "extra", "-port", "1"}, ParsedOptions::Run, def, true, 47818, ""},
      {{"--", "-port", "1"}, ParsedOptions::Run, def, false, 47818, ""},
      {{"-h"}, ParsedOptions::Help, def, false, 47818, ""},
      {{"-help"}, ParsedOptions::Help, def, false, 47818, ""},
      {{"--help"}, ParsedOptions::Help, def, false, 47818, ""},
      {{"-verbose"}, ParsedOptions::Bad, def, false, 47818, "flag provided but not defined: -verbose"},
      {{"-port"}, ParsedOptions::Bad, def, false, 47818, "flag needs an argument: -port"},
      {{"-port", "abc"}, ParsedOptions::Bad, def, false, 47818,
       "invalid value \"abc\" for flag -port: not a port number (0 to 65535)"},
      {{"-port=70000"}, ParsedOptions::Bad, def, false, 47818,
       "invalid value \"70000\" for flag -port: not a port number (0 to 65535)"},
      {{"-port=-1"}, ParsedOptions::Bad, def, false, 47818,
       "invalid value \"-1\" for flag -port: not a port number (0 to 65535)"},
      {{"-no-window=maybe"}, ParsedOptions::Bad, def, false, 47818,
       "invalid boolean value \"maybe\" for -no-window: parse error"},
      {{"---port=1"}, ParsedOptions::Bad, def, false, 47818, "bad flag syntax: ---port=1"},
  };
  // clang-format on
  for (const auto& c : cases) {
    std::string label;
    // The joined arguments name the failing row in the test output; the row without arguments has
    // an empty label.
    for (auto& a : c.args) label += a + " ";
    SCOPED_TRACE(label);
    ParsedOptions p = parseOptions(c.args, def);
    EXPECT_EQ(p.outcome, c.outcome);
    EXPECT_EQ(p.complaint, c.complaint);
    // For Help and Bad the option values in the table are fillers and are not compared, since
    // parsing stopped partway.
    if (c.outcome != ParsedOptions::Run) continue;
    EXPECT_EQ(p.options.dataDir, c.dataDir);
    EXPECT_EQ(p.options.noWindow, c.noWindow);
    EXPECT_EQ(p.options.port, c.port);
  }
}

// Looks for fragments instead of the whole text, so the layout can change freely. Passing "/d"
// shows that the folder in the summary comes from the argument, not from the environment.
TEST(Options, SummaryCarriesHelpTextsAndDefaults) {
  std::string s = optionSummary("/d");
  EXPECT_NE(s.find("folder for leads and settings (default \"/d\")"), std::string::npos);
  EXPECT_NE(s.find("serve only (for testing)"), std::string::npos);
  EXPECT_NE(s.find("local port (default 47818)"), std::string::npos);
}

}  // namespace
}  // namespace pemberlox
