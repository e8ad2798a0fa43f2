// Who may call the loopback server.
//
// Any local program, and any web page the user visits, can reach 127.0.0.1. So every
// run makes a random key that only the app window's address carries; loading the page
// with it sets a session cookie, and the JSON routes answer only requests that carry
// that cookie, come with the host's own Host name (no DNS rebinding) and, when the
// browser names an Origin, come from the host's own origin.
#pragma once

#include <cstdint>
#include <string>

#include "http/router.hpp"

namespace zk {

inline constexpr const char* kSessionCookie = "zk_session";

// 32 lower-case hexadecimal digits from the secure random source; "" when that fails
// (the program then refuses to start: a guessable key would let anyone in).
std::string makeRunKey();

class AccessGuard {
 public:
  AccessGuard(std::string key, const std::uint16_t* port) : key_(std::move(key)), port_(port) {}

  // Wraps the route table: refuses what may not call it, and gives the page loaded
  // with the right key its session cookie.
  http::Response handle(const http::Router& router, http::Request& request) const;

 private:
  bool hostAllowed(const std::string& host) const;
  bool originAllowed(const std::string& origin) const;
  bool hasSessionCookie(const http::Request& request) const;

  std::string key_;
  const std::uint16_t* port_;  // the listener's port, known once it is open
};

}  // namespace zk
