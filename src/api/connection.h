// One accepted connection of the local server and the stream that requests
// are read from and answers written to. A Connection belongs to one thread
// at a time: the accept loop while it waits for a request head, a worker
// while that request is served; the bytes read ahead (the head, and whatever
// followed it) travel with it.
#pragma once

#include <httplib.h>

#include <chrono>
#include <string>
#include <string_view>

namespace pemberlox {

struct Connection {
  explicit Connection(int fd) : fd(fd) {}
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  int fd;
  // Bytes received and not yet taken by the request reader: the unread part
  // is pending.substr(pos).
  std::string pending;
  size_t pos = 0;
  // Its request head is over the size limit: it is answered that, and closed.
  bool headTooLarge = false;

  std::string_view unread() const { return std::string_view(pending).substr(pos); }
  // Drops what was read, keeping the unread rest.
  void compact();
};

// How many bytes of `bytes` (what a connection has received) its request
// head takes: the request line and headers up to the empty line that ends
// them, and any empty lines before it; npos while the head is not whole.
size_t requestHeadSize(std::string_view bytes);

// Where the request at the start of `bytes` stands: its head not yet whole,
// whole within `maxHead` bytes, or over that, whole or not.
enum class HeadState { kIncomplete, kWhole, kTooLarge };
HeadState headState(std::string_view bytes, size_t maxHead);

// The connection as a stream: reads take first the bytes read ahead, then the
// socket, each wait for more input limited to `readTimeout`. Writes wait as
// long as the peer needs (closing the server cuts them short).
class ConnectionStream : public httplib::Stream {
 public:
  ConnectionStream(Connection& conn, std::chrono::milliseconds readTimeout);

  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char* ptr, size_t size) override;
  ssize_t write(const char* ptr, size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  socket_t socket() const override { return conn_.fd; }

 private:
  static constexpr size_t kReadSize = 4096;

  bool waitFor(short events, int timeoutMs) const;

  Connection& conn_;
  int readTimeoutMs_;
};

// Reads and drops what the peer still sends, for at most `linger` or until it
// closes its side, after our side has said its last word; then the caller
// closes. Without it, unread input makes closing reset the connection, and
// the peer may lose the answer it has not read yet.
void drainBeforeClose(int fd, std::chrono::milliseconds linger);

}  // namespace pemberlox
