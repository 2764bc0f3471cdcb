// Server: the local HTTP/1.1 server on 127.0.0.1 that answers the interface
// and the API through the route table (routes.h). Each request is served
// by one of a bounded set of worker threads, so handlers run concurrently,
// while one accept loop waits for every connection's next request. close()
// may be called from any thread, at any time, more than once; serve() runs on
// one thread.
#pragma once

#include <memory>
#include <span>

#include "api/app.h"
#include "api/routes.h"
#include "api/server_options.h"
#include "base/error.h"

namespace pemberlox {

class Server {
 public:
  // Binds 127.0.0.1:port (0: the system chooses). The error text is the system's.
  static Result<std::unique_ptr<Server>> listen(int port, const ServerOptions& options = {});

  // Closes the server and waits until serve() has returned.
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  int port() const;

  // Serves `app`'s routes until close(); gives an error when serving ended for
  // any other reason than close(). Returns once every connection thread has
  // ended; a program that must not wait for running requests ends without
  // destroying the server.
  Status serve(App& app);
  // The same with a route table of the caller's (tests use it for routes of their own).
  Status serve(App& app, std::span<const Route> routes);

  // Closes the listener and all open connections at once; running requests
  // are not waited for.
  void close();

  class Impl;

 private:
  explicit Server(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace pemberlox
