// ApiServerTest: the fixture for tests that go through a real local server.
// SetUp opens a store of the test's own in a temporary folder, with every file
// write going through a FaultyFiles the test can make fail (while told
// nothing it passes every call on), and makes the App over it with the token
// kToken. The test, or a suite's fixture derived from this one, then sets
// what its server needs and calls start(): the server's limits (options_),
// the App's fields (shell, desktop), a job runner over the store with sources
// of its own (makeJobs), and the route table (the program's by default).
// start() serves on 127.0.0.1:0 on a thread of its own; TearDown closes the
// server and expects serve() to have ended without an error. For tests only.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <utility>

#include "api/app.h"
#include "api/routes.h"
#include "api/server.h"
#include "api/server_options.h"
#include "api/settings_endpoints.h"
#include "base/error.h"
#include "base/files_testing.h"
#include "jobs/job_runner.h"
#include "store/store.h"
#include "store/temp_dir_testing.h"

namespace pemberlox {

class ApiServerTest : public ::testing::Test {
 protected:
  static constexpr const char* kToken = "0123456789abcdef0123456789abcdef";
  static constexpr const char* kJSON = "application/json";
  // How long a client waits for an answer: longer than any endpoint may take
  // to answer, so that a slow answer fails on its own check, not as a timeout.
  static constexpr std::chrono::seconds kReadTimeout{20};
  static_assert(kReadTimeout > kUsageTimeout);

  void SetUp() override {
    auto store = OpenStore(dir_.path(), StoreEnv{&files_, dir_ / "secret.key"});
    ASSERT_TRUE(store) << store.error().text();
    store_ = std::move(*store);
    app_ = std::make_unique<App>(*store_, kToken, dir_.path());
  }

  // Gives the App a job runner over the store with these sources and this
  // enrichment. Before start().
  void makeJobs(GoogleSearchFn google, OsmSearchFn osm, EnrichFn enrich) {
    jobs_ =
        std::make_unique<JobRunner>(*store_, std::move(google), std::move(osm), std::move(enrich));
    app_->jobs = jobs_.get();
  }

  // Serves the App with options_ through the program's route table, or
  // through `routes`.
  void start(std::optional<std::span<const Route>> routes = std::nullopt) {
    auto server = Server::listen(0, options_);
    ASSERT_TRUE(server) << server.error().text();
    server_ = std::move(*server);
    app_->port = server_->port();
    serving_ = std::thread([this, routes] {
      served_ = routes ? server_->serve(*app_, *routes) : server_->serve(*app_);
    });
  }

  // Closes the server and tells how long serve() took to return.
  std::chrono::milliseconds stop() {
    const auto t0 = std::chrono::steady_clock::now();
    if (server_) server_->close();
    if (serving_.joinable()) serving_.join();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 t0);
  }

  void TearDown() override {
    stop();
    EXPECT_TRUE(served_) << served_.error().text();
    server_.reset();
    // A run still going ends now, while the test's own sources it calls are
    // still there.
    jobs_.reset();
  }

  int port() const { return server_->port(); }
  std::string host() const { return "127.0.0.1:" + std::to_string(port()); }
  // A client that sends no token: for the guards, the interface files and
  // requests that carry their own headers.
  httplib::Client client() const {
    httplib::Client c("127.0.0.1", port());
    c.set_read_timeout(kReadTimeout);
    return c;
  }
  // A client that sends the token with every request.
  httplib::Client tokenClient() const {
    httplib::Client c = client();
    c.set_default_headers({{"X-Token", kToken}});
    return c;
  }
  httplib::Headers withToken(const std::string& token) const { return {{"X-Token", token}}; }
  const std::string& token() const { return app_->token; }

  ServerOptions options_;  // the server's limits; set before start()
  TempDir dir_;
  FaultyFiles files_;
  std::unique_ptr<Store> store_;
  std::unique_ptr<JobRunner> jobs_;  // null unless makeJobs() made it
  std::unique_ptr<App> app_;
  std::unique_ptr<Server> server_;
  std::thread serving_;
  Status served_;
};

// The suite name of the server's own tests.
using ServerTest = ApiServerTest;

}  // namespace pemberlox
