// Finding the owner of a loopback TCP connection's other end in the system's tables.
//
// On loopback both ends of a connection are sockets of this machine, and the system
// lists each with its owner: Linux in /proc/net/tcp and /proc/net/tcp6 (the user id),
// Windows in the table of GetExtendedTcpTable (the process). The peer's socket is the
// row whose local end is our remote end and whose remote end is our local end. This
// header reads the Linux text; pure string work, so it is unit-tested everywhere.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>

namespace zk::platform {

// One end of a TCP connection. IPv4 addresses are held in their IPv4-mapped IPv6
// form (::ffff:a.b.c.d), so that both tables compare alike.
struct TcpEndpoint {
  std::array<std::uint8_t, 16> address{};
  std::uint16_t port = 0;

  bool operator==(const TcpEndpoint&) const = default;
};

inline TcpEndpoint ipv4Endpoint(const std::array<std::uint8_t, 4>& address, std::uint16_t port) {
  TcpEndpoint endpoint;
  endpoint.address[10] = 0xff;
  endpoint.address[11] = 0xff;
  for (std::size_t i = 0; i < 4; ++i) endpoint.address[12 + i] = address[i];
  endpoint.port = port;
  return endpoint;
}

namespace detail {

inline std::optional<std::uint32_t> parseHex(std::string_view text) {
  if (text.empty() || text.size() > 8) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : text) {
    value <<= 4;
    if (c >= '0' && c <= '9') {
      value |= static_cast<std::uint32_t>(c - '0');
    } else if (c >= 'A' && c <= 'F') {
      value |= static_cast<std::uint32_t>(c - 'A' + 10);
    } else if (c >= 'a' && c <= 'f') {
      value |= static_cast<std::uint32_t>(c - 'a' + 10);
    } else {
      return std::nullopt;
    }
  }
  return value;
}

// "0100007F:1F90" (tcp) or 32 hex digits and a port (tcp6). The kernel prints each
// 32-bit word of an address as the number the machine reads from its four bytes,
// so the bytes come back out in the machine's own order.
inline std::optional<TcpEndpoint> parseProcEndpoint(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || (colon != 8 && colon != 32)) return std::nullopt;
  std::array<std::uint8_t, 16> bytes{};
  const std::size_t words = colon / 8;
  for (std::size_t w = 0; w < words; ++w) {
    auto word = parseHex(text.substr(w * 8, 8));
    if (!word) return std::nullopt;
    for (std::size_t i = 0; i < 4; ++i) {
      const unsigned shift =
          std::endian::native == std::endian::little ? 8 * i : 8 * (3 - static_cast<unsigned>(i));
      bytes[w * 4 + i] = static_cast<std::uint8_t>(*word >> shift);
    }
  }
  auto port = parseHex(text.substr(colon + 1));
  if (!port || *port > 0xffff || text.size() - colon - 1 != 4) return std::nullopt;
  if (words == 1)
    return ipv4Endpoint({bytes[0], bytes[1], bytes[2], bytes[3]},
                        static_cast<std::uint16_t>(*port));
  TcpEndpoint endpoint;
  endpoint.address = bytes;
  endpoint.port = static_cast<std::uint16_t>(*port);
  return endpoint;
}

inline std::optional<std::uint32_t> parseDecimal(std::string_view text) {
  if (text.empty() || text.size() > 10) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (value > 0xffffffffu) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

// The next blank-separated field of `line` from `at`, or "" at its end.
inline std::string_view nextField(std::string_view line, std::size_t& at) {
  while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
  const std::size_t start = at;
  while (at < line.size() && line[at] != ' ' && line[at] != '\t') ++at;
  return line.substr(start, at - start);
}

}  // namespace detail

// The user id of the socket whose local end is `local` and remote end `remote`, read
// from the text of /proc/net/tcp or /proc/net/tcp6; nothing when no row names it.
// A row in TIME_WAIT is left out: it belongs to a connection already closed, and the
// kernel lists it with user id 0 whoever owned it.
inline std::optional<std::uint32_t> procNetTcpOwner(std::string_view table,
                                                    const TcpEndpoint& local,
                                                    const TcpEndpoint& remote) {
  constexpr std::string_view kTimeWait = "06";
  std::size_t start = table.find('\n');  // the first line names the columns
  while (start != std::string_view::npos && start < table.size()) {
    ++start;
    std::size_t end = table.find('\n', start);
    std::string_view line =
        table.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    start = end;
    // "sl local remote st tx:rx tr:when retrnsmt uid ..."
    std::size_t at = 0;
    detail::nextField(line, at);
    auto rowLocal = detail::parseProcEndpoint(detail::nextField(line, at));
    if (!rowLocal || *rowLocal != local) continue;
    auto rowRemote = detail::parseProcEndpoint(detail::nextField(line, at));
    if (!rowRemote || *rowRemote != remote) continue;
    if (detail::nextField(line, at) == kTimeWait) continue;
    for (int skip = 0; skip < 3; ++skip) detail::nextField(line, at);
    if (auto uid = detail::parseDecimal(detail::nextField(line, at))) return uid;
  }
  return std::nullopt;
}

// The same, looked up in several tables (tcp and tcp6) until one names the socket.
inline std::optional<std::uint32_t> procNetTcpOwner(std::initializer_list<std::string_view> tables,
                                                    const TcpEndpoint& local,
                                                    const TcpEndpoint& remote) {
  for (std::string_view table : tables) {
    if (auto uid = procNetTcpOwner(table, local, remote)) return uid;
  }
  return std::nullopt;
}

// True when the peer's socket (local end `theirs`) belongs to the same user as our own
// end of the connection (local end `ours`), both found in the same reading of the
// tables. The two ends may lie in different tables: an IPv6 client reaching an IPv4
// listener is in tcp6, our accepted socket in tcp. False when either end is not found.
inline bool bothEndsSameOwner(std::initializer_list<std::string_view> tables,
                              const TcpEndpoint& ours, const TcpEndpoint& theirs) {
  const auto peer = procNetTcpOwner(tables, theirs, ours);
  const auto self = procNetTcpOwner(tables, ours, theirs);
  return peer && self && *peer == *self;
}

}  // namespace zk::platform
