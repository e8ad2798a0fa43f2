// A connected socket's address as the connection-owner tables name it. Shared by both
// platform files; each system's own socket headers supply the address types.
#pragma once

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

#include "platform/connection_owner.hpp"

namespace zk::platform {

inline std::optional<TcpEndpoint> endpointOf(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) {
    const auto& in = reinterpret_cast<const sockaddr_in&>(address);
    std::array<std::uint8_t, 4> bytes{};
    std::memcpy(bytes.data(), &in.sin_addr, bytes.size());
    return ipv4Endpoint(bytes, ntohs(in.sin_port));
  }
  if (address.ss_family == AF_INET6) {
    const auto& in6 = reinterpret_cast<const sockaddr_in6&>(address);
    TcpEndpoint endpoint;
    std::memcpy(endpoint.address.data(), &in6.sin6_addr, endpoint.address.size());
    endpoint.port = ntohs(in6.sin6_port);
    return endpoint;
  }
  return std::nullopt;
}

}  // namespace zk::platform
