// The loopback HTTP/1.1 server.
//
// One serving task accepts connections; each connection is served on a thread of its
// own, so requests on different connections run at the same time. Reading a request's
// header lines is limited to 10 seconds (which also ends idle keep-alive connections),
// and a request body that sends nothing for 30 seconds fails its read; nothing else has
// a time limit. Stopping closes the listener, closes idle connections and waits for busy
// ones until a deadline. A failing accept (no descriptors left, say) is retried after a
// pause that grows to half a second, never in a busy loop.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "http/router.hpp"

namespace zk::http {

struct ServerOptions {
  std::chrono::milliseconds headerTimeout{10'000};
  // Longest silence within a request body (a stalled save or upload ends with an error).
  std::chrono::milliseconds bodyIdleTimeout{30'000};
  std::size_t maxHeaderBytes = 1 << 20;  // longer header sections get 431
  std::size_t maxConnections = 256;      // further clients wait to be accepted
  // Asked with each accepted connection's native socket before a byte is read from
  // it; a connection it refuses is closed unanswered. Unset: every one is served.
  std::function<bool(std::intptr_t socket)> admit;
};

class Server {
 public:
  explicit Server(Handler handler, ServerOptions options = {});
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Opens the listener on 127.0.0.1 at `port` (0: the system picks one).
  bool listen(std::uint16_t port, std::string& error);
  std::uint16_t port() const;

  // Starts the serving task; it ends (raising serve-done) once the listener is closed.
  void start();

  // Closes the listener and the idle connections, then waits until the busy
  // connections have finished their request or the deadline (if any) has passed.
  void stop(std::optional<std::chrono::milliseconds> deadline);

  // Waits until the serving task has ended, at most `timeout`. True when it has.
  bool waitServeDone(std::chrono::milliseconds timeout);

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace zk::http
