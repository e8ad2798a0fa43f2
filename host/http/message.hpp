// Requests and replies as the route handlers see them.
//
// The handlers never touch sockets or the HTTP library: the server (server.cpp)
// parses a request into a Request, hands it to the route table, and writes the
// Response it gets back. Bodies are streamed both ways, so a route can take a
// 64 MiB upload or send a large file without holding it in memory.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform.hpp"

namespace zk::http {

// Header fields in the order they were set; names compare without letter case.
class Headers {
 public:
  // The first value of the field, or "" when it is absent.
  std::string get(std::string_view name) const;
  bool has(std::string_view name) const;
  // Replaces every earlier value of the field.
  void set(std::string_view name, std::string value);
  void add(std::string_view name, std::string value);
  void remove(std::string_view name);
  const std::vector<std::pair<std::string, std::string>>& fields() const { return fields_; }

 private:
  std::vector<std::pair<std::string, std::string>> fields_;
};

// The request body, read in pieces straight from the connection.
class BodyReader {
 public:
  virtual ~BodyReader() = default;
  // Reads up to `size` bytes; returns how many, or 0 at the end of the body.
  // On failure (connection lost, malformed chunking, over the limit) returns 0 and
  // sets `error` to the reason.
  virtual std::size_t read(char* out, std::size_t size, std::string& error) = 0;
  // Caps the body: reading past `limit` bytes fails with "http: request body too large".
  virtual void setLimit(std::uint64_t limit) = 0;
};

struct Request {
  std::string method;    // as sent, letter case kept
  std::string target;    // the request target as sent
  std::string path;      // the target's path, percent escapes decoded
  std::string rawQuery;  // the part after "?", undecoded
  Headers headers;
  BodyReader* body = nullptr;  // never null while a handler runs

  // The first value of a query parameter, percent escapes decoded and "+" read as a
  // space; "" when it is missing.
  std::string queryValue(std::string_view name) const;

  // Reads the whole body, at most `limit` bytes. False, with the reader's error text,
  // when it cannot be read or is longer than the limit.
  bool readBody(std::string& out, std::uint64_t limit, std::string& error);
};

struct Response {
  int status = 200;
  Headers headers;
  std::string body;
  // When set, the body is `streamLength` bytes read from `stream` (already positioned)
  // instead of `body`; files are sent this way.
  std::shared_ptr<std::istream> stream;
  std::uint64_t streamLength = 0;
  // Or `streamLength` bytes from an open file, which the system may send without
  // copying them through the program.
  std::shared_ptr<platform::SharedReadFile> file;
};

// A reply with a status and no body (204, 405, ...).
Response emptyReply(int status);

// The plain-text error reply of the route conventions: the message and one line feed,
// "text/plain; charset=utf-8", "X-Content-Type-Options: nosniff".
Response errorReply(int status, std::string_view message);

// Turns an error reply into the shape above on an existing reply (keeping headers a
// route set earlier, such as Cache-Control, but dropping any Content-Length).
void setError(Response& reply, int status, std::string_view message);

// Percent-decodes `text`; with `plusAsSpace` a "+" becomes a blank. Nothing on a
// malformed escape.
std::optional<std::string> percentDecode(std::string_view text, bool plusAsSpace);

}  // namespace zk::http
