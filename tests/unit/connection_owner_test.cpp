#include "platform/connection_owner.hpp"

#include <bit>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>
#include <boost/asio.hpp>

#include "platform/platform.hpp"

namespace {

using zk::platform::bothEndsSameOwner;
using zk::platform::ipv4Endpoint;
using zk::platform::procNetTcpOwner;
using zk::platform::TcpEndpoint;

const TcpEndpoint kServer = ipv4Endpoint({127, 0, 0, 1}, 8080);   // 1F90
const TcpEndpoint kClient = ipv4Endpoint({127, 0, 0, 1}, 40000);  // 9C40

TcpEndpoint ipv6Loopback(std::uint16_t port) {
  TcpEndpoint endpoint;
  endpoint.address[15] = 1;
  endpoint.port = port;
  return endpoint;
}

// The kernel's text on a little-endian machine: our listener and accepted socket (uid
// 1000), the client's socket of another user (1001), and a closed connection's
// TIME_WAIT row, which the kernel lists as uid 0.
const std::string kTcp =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
    "timeout inode\n"
    "   0: 0100007F:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 "
    "1175 1 00000000313aadc5 100 0 0 10 0\n"
    "   1: 0100007F:1F90 0100007F:9C40 01 00000000:00000000 00:00000000 00000000  1000        0 "
    "180634 1 000000007a18703c 20 4 30 10 -1\n"
    "   2: 0100007F:9C40 0100007F:1F90 01 00000000:00000000 00:00000000 00000000  1001        0 "
    "177613 1 0000000051920023 20 4 30 10 -1\n"
    "   3: 0100007F:9C41 0100007F:1F90 06 00000000:00000000 03:00001646 00000000     0        0 "
    "0 3 000000007e6b9806\n"
    "   4: 0100007F:9C42 0100007F\n";  // cut short: skipped, never misread

// A client on an IPv6 socket reaching the IPv4 listener (IPv4-mapped addresses), and
// one on ::1.
const std::string kTcp6 =
    "  sl  local_address                         remote_address                        st "
    "tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
    "   0: 0000000000000000FFFF00000100007F:9C43 0000000000000000FFFF00000100007F:1F90 01 "
    "00000000:00000000 00:00000000 00000000  1002        0 2001 1 0000000000000000 20 4 30 10 -1\n"
    "   1: 00000000000000000000000001000000:9C44 00000000000000000000000001000000:1F90 01 "
    "00000000:00000000 00:00000000 00000000  1003        0 2002 1 0000000000000000 20 4 30 10 -1\n";

TEST(ConnectionOwner, FindsTheRowByItsAddressPair) {
  if constexpr (std::endian::native != std::endian::little) GTEST_SKIP() << "little-endian text";
  struct Case {
    const char* what;
    std::string_view table;
    TcpEndpoint local, remote;
    std::optional<std::uint32_t> uid;
  };
  const Case cases[] = {
      {"the client's socket", kTcp, kClient, kServer, 1001},
      {"our own accepted socket", kTcp, kServer, kClient, 1000},
      {"a pair no row names", kTcp, ipv4Endpoint({127, 0, 0, 1}, 40005), kServer, std::nullopt},
      {"another address, same ports", kTcp, ipv4Endpoint({127, 0, 0, 2}, 40000), kServer,
       std::nullopt},
      {"a TIME_WAIT row", kTcp, ipv4Endpoint({127, 0, 0, 1}, 40001), kServer, std::nullopt},
      {"a row cut short", kTcp, ipv4Endpoint({127, 0, 0, 1}, 40002), kServer, std::nullopt},
      {"an IPv4-mapped client in tcp6", kTcp6, ipv4Endpoint({127, 0, 0, 1}, 40003), kServer, 1002},
      {"a ::1 client in tcp6", kTcp6, ipv6Loopback(40004), ipv6Loopback(8080), 1003},
      {"an empty table", "", kClient, kServer, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(procNetTcpOwner(c.table, c.local, c.remote), c.uid) << c.what;
}

// Both ends of a connection, read from the same tables: the peer passes only when its
// socket has the owner of ours, wherever either end is listed.
TEST(ConnectionOwner, BothEndsSameOwner) {
  if constexpr (std::endian::native != std::endian::little) GTEST_SKIP() << "little-endian text";
  // Our accepted sockets (uid 0: the host runs as root) for four clients: 9C50 of ours,
  // 9C51 of another user, 9C52 an IPv6 client of ours listed in tcp6, 9C53 whose own
  // socket is gone (TIME_WAIT), and 9C54 with no accepted socket listed.
  const std::string tcp =
      "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
      "timeout inode\n"
      "   0: 0100007F:1F90 0100007F:9C50 01 00000000:00000000 00:00000000 00000000     0        0 "
      "3001 1 0000000000000000 20 4 30 10 -1\n"
      "   1: 0100007F:9C50 0100007F:1F90 01 00000000:00000000 00:00000000 00000000     0        0 "
      "3002 1 0000000000000000 20 4 30 10 -1\n"
      "   2: 0100007F:1F90 0100007F:9C51 01 00000000:00000000 00:00000000 00000000     0        0 "
      "3003 1 0000000000000000 20 4 30 10 -1\n"
      "   3: 0100007F:9C51 0100007F:1F90 01 00000000:00000000 00:00000000 00000000 54321        0 "
      "3004 1 0000000000000000 20 4 30 10 -1\n"
      "   4: 0100007F:1F90 0100007F:9C52 01 00000000:00000000 00:00000000 00000000     0        0 "
      "3005 1 0000000000000000 20 4 30 10 -1\n"
      "   5: 0100007F:1F90 0100007F:9C53 01 00000000:00000000 00:00000000 00000000     0        0 "
      "3006 1 0000000000000000 20 4 30 10 -1\n"
      "   6: 0100007F:9C53 0100007F:1F90 06 00000000:00000000 03:00001646 00000000     0        0 "
      "0 3 0000000000000000\n"
      "   7: 0100007F:9C54 0100007F:1F90 01 00000000:00000000 00:00000000 00000000     0        0 "
      "3007 1 0000000000000000 20 4 30 10 -1\n";
  const std::string tcp6 =
      "  sl  local_address                         remote_address                        st "
      "tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
      "   0: 0000000000000000FFFF00000100007F:9C52 0000000000000000FFFF00000100007F:1F90 01 "
      "00000000:00000000 00:00000000 00000000     0        0 3008 1 0000000000000000 20 4 30 10 "
      "-1\n";
  const auto client = [](std::uint16_t port) { return ipv4Endpoint({127, 0, 0, 1}, port); };
  struct Case {
    const char* what;
    TcpEndpoint theirs;
    bool same;
  };
  const Case cases[] = {
      {"a client of ours", client(40016), true},
      {"another user's client", client(40017), false},
      {"an IPv6 client of ours, listed in the other table", client(40018), true},
      {"a client whose socket is gone", client(40019), false},
      {"no accepted socket of ours listed", client(40020), false},
      {"no row at all", client(40021), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(bothEndsSameOwner({tcp, tcp6}, kServer, c.theirs), c.same) << c.what;
  EXPECT_FALSE(bothEndsSameOwner({tcp}, kServer, client(40018))) << "without its table";
  EXPECT_FALSE(bothEndsSameOwner({"", ""}, kServer, client(40016))) << "tables not read";
}

// The real system's tables: a connection this process makes to itself is its own user's.
TEST(ConnectionOwner, OwnConnectionIsOurUsers) {
  namespace asio = boost::asio;
  using tcp = asio::ip::tcp;
  asio::io_context ioc;
  tcp::acceptor acceptor(ioc, tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 0));
  tcp::socket client(ioc);
  client.connect(acceptor.local_endpoint());
  tcp::socket accepted = acceptor.accept();
  EXPECT_TRUE(zk::platform::peerIsSameUser(static_cast<std::intptr_t>(accepted.native_handle())));
  // A socket with no peer has no owner to find.
  tcp::socket unconnected(ioc);
  unconnected.open(tcp::v4());
  EXPECT_FALSE(
      zk::platform::peerIsSameUser(static_cast<std::intptr_t>(unconnected.native_handle())));
}

}  // namespace
