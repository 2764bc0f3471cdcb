#include "app/window/interface_address.h"

#include <gtest/gtest.h>

namespace pemberlox::window {
namespace {

TEST(InterfaceAddress, OnlyTheInterfaceOnItsOwnPort) {
  struct Case {
    const char* uri;
    bool want;
  } cases[] = {
      {"http://127.0.0.1:4711/?t=0123", true},
      {"http://127.0.0.1:4711/", true},
      {"http://127.0.0.1:4711/app.css", true},
      {"http://127.0.0.1:4711", false},  // no path: not what the view loads
      {"http://127.0.0.1:47110/", false},
      {"http://127.0.0.1:471/", false},
      {"http://127.0.0.1:4711@example.com/", false},
      {"http://user@127.0.0.1:4711/", false},
      {"https://127.0.0.1:4711/", false},
      {"http://localhost:4711/", false},
      {"http://[::1]:4711/", false},
      {"http://127.0.0.2:4711/", false},
      {"https://example.com/", false},
      {"file:///etc/passwd", false},
      {"about:blank", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uri);
    EXPECT_EQ(isInterfaceAddress(c.uri, 4711), c.want);
  }
  EXPECT_FALSE(isInterfaceAddress("http://127.0.0.1:0/", 0));
}

}  // namespace
}  // namespace pemberlox::window
