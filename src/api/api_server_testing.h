// ApiServerTest: a fixture that serves the program's route table on
// 127.0.0.1:0 over a store of its own in a temporary folder, with every file
// write going through a FaultyFiles the test can make fail. For tests only.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <string>
#include <thread>

#include "api/app.h"
#include "api/server.h"
#include "base/files_testing.h"
#include "store/store.h"
#include "store/temp_dir_testing.h"

namespace pemberlox {

class ApiServerTest : public ::testing::Test {
 protected:
  static constexpr const char* kToken = "0123456789abcdef0123456789abcdef";
  static constexpr const char* kJSON = "application/json";

  void SetUp() override {
    auto store = OpenStore(dir_.path(), StoreEnv{&files_, dir_ / "secret.key"});
    ASSERT_TRUE(store) << store.error().text();
    store_ = std::move(*store);
    app_ = std::make_unique<App>(*store_, kToken, dir_.path());
    auto server = Server::listen(0);
    ASSERT_TRUE(server) << server.error().text();
    server_ = std::move(*server);
    serving_ = std::thread([this] { (void)server_->serve(*app_); });
  }
  void TearDown() override {
    if (server_) server_->close();
    if (serving_.joinable()) serving_.join();
  }

  // A client that sends the right token.
  httplib::Client client() const {
    httplib::Client c("127.0.0.1", server_->port());
    c.set_read_timeout(20, 0);
    c.set_default_headers({{"X-Token", kToken}});
    return c;
  }

  TempDir dir_;
  FaultyFiles files_;
  std::unique_ptr<Store> store_;
  std::unique_ptr<App> app_;
  std::unique_ptr<Server> server_;
  std::thread serving_;
};

}  // namespace pemberlox
