// serveContent with fuzzed Range and conditional headers, over a content held in memory
// and the same content read from a stream. Whatever the headers say, the body sent has
// exactly the length its Content-Length announces, and every range it carries is a true
// slice of the content. sniffContentType is run over the content as well.
//
// Input: a flags byte, then lines for Range, If-Range, If-Match, If-None-Match,
// If-Modified-Since, If-Unmodified-Since and the reply's ETag, then the content.
#include <charconv>
#include <chrono>
#include <sstream>
#include <string>

#include "fuzz_check.hpp"
#include "http/content_types.hpp"
#include "http/serve_content.hpp"

namespace {

using namespace zk::http;

std::uint64_t number(std::string_view text) {
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  FUZZ_CHECK(error == std::errc{} && end == text.data() + text.size());
  return value;
}

// "bytes FIRST-LAST/SIZE" for a range inside content of `size` bytes; its slice.
std::string_view checkedSlice(std::string_view contentRange, std::string_view content) {
  FUZZ_CHECK(contentRange.starts_with("bytes "));
  contentRange.remove_prefix(6);
  const std::size_t dash = contentRange.find('-'), slash = contentRange.find('/');
  FUZZ_CHECK(dash != std::string_view::npos && slash != std::string_view::npos && dash < slash);
  const std::uint64_t first = number(contentRange.substr(0, dash));
  const std::uint64_t last = number(contentRange.substr(dash + 1, slash - dash - 1));
  FUZZ_CHECK(number(contentRange.substr(slash + 1)) == content.size());
  FUZZ_CHECK(first <= last && last < content.size());
  return content.substr(first, last - first + 1);
}

// Takes `expected` off the front of `body`.
void expect(std::string_view& body, std::string_view expected) {
  FUZZ_CHECK(body.starts_with(expected));
  body.remove_prefix(expected.size());
}

// A multipart/byteranges body: each part's Content-Range names a slice of the content,
// and the part's bytes are that slice.
void checkByteRanges(std::string_view body, const Response& reply, std::string_view content) {
  const std::string type = reply.headers.get("Content-Type");
  constexpr std::string_view kPrefix = "multipart/byteranges; boundary=";
  FUZZ_CHECK(type.starts_with(kPrefix));
  const std::string boundary = type.substr(kPrefix.size());
  int parts = 0;
  for (bool first = true;; first = false) {
    if (body.starts_with("\r\n--" + boundary + "--\r\n")) {
      body.remove_prefix(boundary.size() + 8);
      break;
    }
    if (!first) expect(body, "\r\n");
    expect(body, "--" + boundary + "\r\nContent-Range: ");
    const std::size_t lineEnd = body.find("\r\n");
    FUZZ_CHECK(lineEnd != std::string_view::npos);
    std::string_view slice = checkedSlice(body.substr(0, lineEnd), content);
    body.remove_prefix(lineEnd + 2);
    if (body.starts_with("Content-Type: ")) body.remove_prefix(body.find("\r\n") + 2);
    expect(body, "\r\n");
    expect(body, slice);
    ++parts;
  }
  FUZZ_CHECK(parts >= 2);
  FUZZ_CHECK(body.empty());
}

// The bytes the reply sends: its body, or what its stream yields.
std::string sentBytes(const Response& reply) {
  if (!reply.stream) return reply.body;
  FUZZ_CHECK(reply.body.empty());
  std::string bytes(reply.streamLength, '\0');
  reply.stream->read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  FUZZ_CHECK(static_cast<std::uint64_t>(reply.stream->gcount()) == reply.streamLength);
  return bytes;
}

void checkReply(const Response& reply, std::string_view content) {
  const std::string bytes = sentBytes(reply);
  if (reply.headers.has("Content-Length")) {
    FUZZ_CHECK(number(reply.headers.get("Content-Length")) == bytes.size());
  }
  switch (reply.status) {
    case 200:
      FUZZ_CHECK(bytes == content);
      break;
    case 206:
      if (reply.headers.has("Content-Range")) {
        FUZZ_CHECK(bytes == checkedSlice(reply.headers.get("Content-Range"), content));
      } else {
        checkByteRanges(bytes, reply, content);
      }
      break;
    case 304:
    case 412:
      FUZZ_CHECK(bytes.empty());
      break;
    case 416:
      FUZZ_CHECK(!bytes.empty());  // the error message
      break;
    default:
      FUZZ_CHECK(!"an unexpected status");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zk::fuzz::InputCursor input(data, size);
  const std::uint8_t flags = input.byte();
  Request request;
  request.method = (flags & 1) ? "GET" : ((flags & 2) ? "HEAD" : "POST");
  for (const char* name : {"Range", "If-Range", "If-Match", "If-None-Match", "If-Modified-Since",
                           "If-Unmodified-Since"}) {
    std::string_view value = input.line();
    if (!value.empty()) request.headers.set(name, std::string(value));
  }
  const std::string etag(input.line());
  const std::string_view content = input.rest();

  FUZZ_CHECK(!sniffContentType(content.substr(0, 512)).empty());

  Response start;
  if (!etag.empty()) start.headers.set("ETag", etag);
  if (flags & 4) start.headers.set("Content-Type", "application/pdf");
  Content inMemory;
  inMemory.name = (flags & 8) ? "deed.txt" : "deed";
  inMemory.size = content.size();
  if (flags & 16) {
    // Sun, 06 Nov 1994 08:49:37 GMT, the date the examples of dated requests use.
    inMemory.modified = std::chrono::system_clock::time_point(std::chrono::seconds(784111777));
  }
  inMemory.memory = content;
  Content streamed = inMemory;
  streamed.memory = {};
  streamed.open = [&] { return std::make_shared<std::istringstream>(std::string(content)); };

  const Response fromMemory = serveContent(request, start, inMemory);
  const Response fromStream = serveContent(request, start, streamed);
  checkReply(fromMemory, content);
  checkReply(fromStream, content);
  FUZZ_CHECK(fromMemory.status == fromStream.status);
  return 0;
}
