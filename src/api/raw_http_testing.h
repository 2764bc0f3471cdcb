// Raw HTTP for tests: a bare TCP connection to the local server, one exchange
// of bytes written by hand, and chunked bytes read back into a body, for the
// requests and answers a well-behaved client library would not show as sent.
// For tests only.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace pemberlox {

// How long rawExchange waits for more of the answer before it gives up.
inline constexpr int kRawExchangeWaitMs = 5000;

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
// (or kRawExchangeWaitMs pass without a byte).
inline std::string rawExchange(int port, const std::string& request) {
  int fd = connectTo(port);
  if (fd < 0) return "";
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string out;
  char buf[4096];
  pollfd p{fd, POLLIN, 0};
  while (::poll(&p, 1, kRawExchangeWaitMs) > 0) {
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

}  // namespace pemberlox
