// MemoryStream: an httplib::Stream over bytes in memory, so that requests
// can be read and answered without a socket (the request framing fuzz target,
// the parser's tests): reads take the input given until it runs out, then
// see its end; writes collect the output. Not thread-safe.
#pragma once

#include <httplib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace pemberlox {

class MemoryStream : public httplib::Stream {
 public:
  explicit MemoryStream(std::string_view input) : input_(input) {}

  // What has not been read yet, and taking `n` bytes of it.
  std::string_view unread() const { return input_; }
  void skip(size_t n) { input_.remove_prefix(std::min(n, input_.size())); }
  const std::string& output() const { return output_; }

  bool is_readable() const override { return !input_.empty(); }
  bool is_writable() const override { return true; }
  ssize_t read(char* ptr, size_t size) override {
    const size_t n = std::min(size, input_.size());
    if (n == 0) return 0;
    std::memcpy(ptr, input_.data(), n);
    input_.remove_prefix(n);
    return static_cast<ssize_t>(n);
  }
  ssize_t write(const char* ptr, size_t size) override {
    output_.append(ptr, size);
    return static_cast<ssize_t>(size);
  }
  void get_remote_ip_and_port(std::string&, int&) const override {}
  void get_local_ip_and_port(std::string&, int&) const override {}
  socket_t socket() const override { return INVALID_SOCKET; }

 private:
  std::string_view input_;
  std::string output_;
};

}  // namespace pemberlox
