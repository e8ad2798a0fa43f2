// Finding the process that owns a loopback connection's other end in the tables of
// GetExtendedTcpTable (TCP_TABLE_OWNER_PID_ALL). Windows only; the lookup itself is
// plain table work, unit-tested on tables built by the test.
#pragma once

#include <winsock2.h>
#include <ws2tcpip.h>
// The socket headers first: the table types below are built from theirs.
#include <iphlpapi.h>

#include <cstring>
#include <optional>

#include "platform/connection_owner.hpp"

namespace zk::platform {

// The tables hold each port in network byte order in the low 16 bits of a DWORD.
inline std::uint16_t tablePort(DWORD value) {
  return ntohs(static_cast<u_short>(value & 0xffff));
}

inline TcpEndpoint tableEndpoint(DWORD address, DWORD port) {
  std::array<std::uint8_t, 4> bytes{};
  std::memcpy(bytes.data(), &address, bytes.size());  // already in network order
  return ipv4Endpoint(bytes, tablePort(port));
}

inline TcpEndpoint tableEndpoint(const UCHAR (&address)[16], DWORD port) {
  TcpEndpoint endpoint;
  std::memcpy(endpoint.address.data(), address, endpoint.address.size());
  endpoint.port = tablePort(port);
  return endpoint;
}

// The owning process of the connection whose local end is `local` and remote end
// `remote`; nothing when no row names it. A row in TIME_WAIT belongs to a connection
// already closed and names no owner.
inline std::optional<DWORD> owningProcess(const MIB_TCPTABLE_OWNER_PID& table,
                                          const TcpEndpoint& local, const TcpEndpoint& remote) {
  for (DWORD i = 0; i < table.dwNumEntries; ++i) {
    const MIB_TCPROW_OWNER_PID& row = table.table[i];
    if (row.dwState == MIB_TCP_STATE_TIME_WAIT) continue;
    if (tableEndpoint(row.dwLocalAddr, row.dwLocalPort) == local &&
        tableEndpoint(row.dwRemoteAddr, row.dwRemotePort) == remote)
      return row.dwOwningPid;
  }
  return std::nullopt;
}

inline std::optional<DWORD> owningProcess(const MIB_TCP6TABLE_OWNER_PID& table,
                                          const TcpEndpoint& local, const TcpEndpoint& remote) {
  for (DWORD i = 0; i < table.dwNumEntries; ++i) {
    const MIB_TCP6ROW_OWNER_PID& row = table.table[i];
    if (row.dwState == MIB_TCP_STATE_TIME_WAIT) continue;
    if (tableEndpoint(row.ucLocalAddr, row.dwLocalPort) == local &&
        tableEndpoint(row.ucRemoteAddr, row.dwRemotePort) == remote)
      return row.dwOwningPid;
  }
  return std::nullopt;
}

}  // namespace zk::platform
