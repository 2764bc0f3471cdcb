// ServerTest: a real local server on 127.0.0.1:0 over a fresh store, served
// on a thread of its own, with the options a test sets before start(); and
// raw-socket helpers for requests that a well-behaved client would not send.
// For tests only.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <charconv>
#include <chrono>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "api/server.h"
#include "store/store.h"
#include "store/temp_dir_testing.h"

namespace pemberlox {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Opens a TCP connection to the server; -1 on failure.
inline int connectTo(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Sends `request` on a fresh connection and reads until the server closes it
// (or 5 s pass).
inline std::string rawExchange(int port, const std::string& request) {
  int fd = connectTo(port);
  if (fd < 0) return "";
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string out;
  char buf[4096];
  pollfd p{fd, POLLIN, 0};
  while (::poll(&p, 1, 5000) > 0) {
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return out;
}

// The body carried by chunked bytes, read as a client reads them (sizes in
// hexadecimal, each chunk ended by CRLF, the body by a chunk of size 0);
// nullopt for bytes that are not whole chunks ending with the last one.
inline std::optional<std::string> unchunk(std::string_view sent) {
  std::string body;
  while (true) {
    const size_t lineEnd = sent.find("\r\n");
    if (lineEnd == std::string_view::npos || lineEnd == 0) return std::nullopt;
    size_t size = 0;
    const auto [end, ec] = std::from_chars(sent.data(), sent.data() + lineEnd, size, 16);
    if (ec != std::errc() || end != sent.data() + lineEnd) return std::nullopt;
    sent.remove_prefix(lineEnd + 2);
    if (sent.size() < size + 2 || sent.substr(size, 2) != "\r\n") return std::nullopt;
    if (size == 0) return sent.size() == 2 ? std::optional(body) : std::nullopt;
    body.append(sent.substr(0, size));
    sent.remove_prefix(size + 2);
  }
}

class ServerTest : public ::testing::Test {
 protected:
  void makeApp() {
    StoreEnv env;
    env.secretKeyPath = dir_.path() + "/secret.key";
    auto store = OpenStore(dir_.path(), env);
    ASSERT_TRUE(store) << store.error().text();
    store_ = std::move(*store);
    app_ = std::make_unique<App>(*store_, "0123456789abcdef0123456789abcdef", dir_.path());
  }

  void start(std::optional<std::span<const Route>> routes = std::nullopt) {
    ASSERT_NO_FATAL_FAILURE(makeApp());
    auto server = Server::listen(0, options_);
    ASSERT_TRUE(server) << server.error().text();
    server_ = std::move(*server);
    app_->port = server_->port();
    serving_ = std::thread([this, routes] {
      served_ = routes ? server_->serve(*app_, *routes) : server_->serve(*app_);
    });
  }

  // Closes the server and tells how long serve() took to return.
  milliseconds stop() {
    const auto t0 = steady_clock::now();
    if (server_) server_->close();
    if (serving_.joinable()) serving_.join();
    return std::chrono::duration_cast<milliseconds>(steady_clock::now() - t0);
  }

  void TearDown() override {
    stop();
    EXPECT_TRUE(served_) << served_.error().text();
    server_.reset();
  }

  int port() const { return server_->port(); }
  std::string host() const { return "127.0.0.1:" + std::to_string(port()); }
  httplib::Client client() const {
    httplib::Client c("127.0.0.1", port());
    c.set_read_timeout(5, 0);
    return c;
  }
  httplib::Headers withToken(const std::string& token) const { return {{"X-Token", token}}; }
  const std::string& token() const { return app_->token; }

  ServerOptions options_;
  TempDir dir_;
  std::unique_ptr<Store> store_;
  std::unique_ptr<App> app_;
  std::unique_ptr<Server> server_;
  std::thread serving_;
  Status served_;
};

}  // namespace pemberlox
