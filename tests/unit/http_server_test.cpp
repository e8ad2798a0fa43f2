// The loopback server's own time limits, against a real socket.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>

#include <boost/asio.hpp>

#include "http/message.hpp"
#include "http/replies.hpp"
#include "http/server.hpp"

namespace {

using namespace std::chrono_literals;
namespace asio = boost::asio;

// A client that stops in the middle of a body gets its request dropped once the body has
// been silent for the idle limit, and the handler reading it sees a failure, not a hang.
TEST(HttpServer, ASilentBodyFailsItsRead) {
  auto outcome = std::make_shared<std::promise<std::string>>();
  zk::http::ServerOptions options;
  options.bodyIdleTimeout = 300ms;
  zk::http::Server server(
      [outcome](zk::http::Request& request) {
        std::string body, error;
        request.readBody(body, 1 << 20, error);
        outcome->set_value(std::to_string(body.size()) + " " + error);
        return zk::http::emptyReply(204);
      },
      options);
  std::string error;
  ASSERT_TRUE(server.listen(0, error)) << error;
  server.start();

  asio::io_context ioc;
  asio::ip::tcp::socket client(ioc);
  client.connect({asio::ip::make_address_v4("127.0.0.1"), server.port()});
  const std::string request =
      "POST /x HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100\r\n\r\nforty bytes of a body of "
      "one hundred...";
  asio::write(client, asio::buffer(request));

  auto read = outcome->get_future();
  ASSERT_EQ(read.wait_for(10s), std::future_status::ready) << "the read never ended";
  EXPECT_EQ(read.get(), "39 http: request body timed out");
  client.close();
  server.stop(1s);
}

}  // namespace
