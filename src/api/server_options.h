// ServerOptions: the local server's limits. The defaults are the program's;
// tests pass short time limits so that they need not wait out the real ones.
// A plain value, copied into the server when it is made.
#pragma once

#include <chrono>
#include <cstddef>

namespace pemberlox {

struct ServerOptions {
  // The whole head of a request (request line and headers) must arrive within
  // this time of its start, however the client spreads its bytes.
  std::chrono::milliseconds headerTimeout{10'000};
  // How long a kept-alive connection may wait for its next request to begin.
  std::chrono::milliseconds idleTimeout{10'000};
  // Each wait for the next piece of a request body.
  std::chrono::milliseconds bodyReadTimeout{10'000};
  // After an answer that ends the connection while the client may still be
  // sending, its remaining input is read and dropped for at most this long, so
  // that closing does not reset the connection before the client reads the answer.
  std::chrono::milliseconds closeLinger{500};
  // Requests handled at once; further requests, their heads read, wait for a
  // free worker. Connections waiting for a request hold no thread at all.
  size_t maxServing = 32;
  // Open connections at most (further bounded by the descriptor limit); a new
  // connection beyond it drops the one that has waited longest for its request.
  size_t maxOpen = 4096;
  // A request head larger than this ends its connection.
  size_t maxHeadBytes = 64 * 1024;
};

}  // namespace pemberlox
