#include "app/single_instance.h"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>

#include "base/local_server_testing.h"

namespace pemberlox {
namespace {

// A stand-in for whatever holds the port: answers /api/ping with `body` and `status`.
class PingServer {
 public:
  PingServer(const std::string& body, int status, std::chrono::milliseconds delay = {}) {
    srv_.Get("/api/ping", [=](const httplib::Request&, httplib::Response& res) {
      std::this_thread::sleep_for(delay);
      res.status = status;
      res.set_content(body, "text/plain");
    });
    serving_ = std::make_unique<ServingThread>(srv_);
  }
  int port() const { return serving_->port(); }

 private:
  // Declared before serving_, which was given a reference to it, so that serving_ is destroyed
  // first.
  httplib::Server srv_;
  std::unique_ptr<ServingThread> serving_;
};

// The 100-byte body exceeds the probe's 64-byte limit and aborts the transfer; the shorter wrong
// answers arrive whole and fail the comparison.
TEST(AlreadyRunning, OnlyTheExactAnswerCounts) {
  struct Case {
    std::string body;
    int status;
    bool want;
  } cases[] = {
      {"pemberlox", 200, true},
      {"pemberlox", 404, true},  // the status is not looked at
      {"pemberlox\n", 200, false},
      {"pemberlox 2", 200, false},
      {"pemberlo", 200, false},
      {"PEMBERLOX", 200, false},
      {std::string(100, 'x'), 200, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    PingServer s(c.body, c.status);
    EXPECT_EQ(alreadyRunning(s.port()), c.want);
  }
}

TEST(AlreadyRunning, SilenceAndRefusalCountAsNo) {
  {
    // The body is right, so lateness alone must cause the no: the probe gives up at 2000 ms,
    // before the answer at 2600, and the 2500 bound lies between them.
    PingServer slow("pemberlox", 200, std::chrono::milliseconds(2600));
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(alreadyRunning(slow.port()));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
  }
  // A port nobody listens on: take one and let it go.
  int port;
  {
    PingServer gone("", 200);
    port = gone.port();
  }
  EXPECT_FALSE(alreadyRunning(port));
}

}  // namespace
}  // namespace pemberlox
