/*
 * Checks how a content type is chosen, from a path's extension or from the first bytes, and how
 * serveContent turns a request and a piece of content into a reply. The serving tests share a
 * 20-byte body and a fixed modification date, so the expected ranges and dates all follow from
 * these two. Most go through serve, which answers each request once from memory and once from a
 * stream, compares the replies and hands back one with its body filled in. The others call
 * serveContent directly, to preset a header or to leave the date unset.
 */
#include "http/content_types.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "http/serve_content.hpp"

namespace zk::http {
namespace {

using namespace std::string_literals;

// The extension starts at the last dot and includes it, so "/x.tar.gz" gives ".gz" and a trailing
// dot gives ".". Dots before the last slash or backslash belong to a folder and don't count.
TEST(ContentTypes, ExtensionOfAPath) {
  const std::pair<const char*, const char*> cases[] = {
      {"/app.js", ".js"}, {"/x.tar.gz", ".gz"}, {"/a.b/c", ""},          {"a.b\\c", ""},
      {"/noext", ""},     {"/dot.", "."},       {"/.hidden", ".hidden"}, {"", ""},
  };
  for (auto [path, extension] : cases) EXPECT_EQ(extensionOf(path), extension) << path;
}

// An extension that isn't in the table gives an empty string, which leaves the caller free to look
// at the content instead.
TEST(ContentTypes, TableLooksUpAsGivenThenInLowerCase) {
  EXPECT_EQ(typeForExtension(".html"), "text/html; charset=utf-8");
  EXPECT_EQ(typeForExtension(".js"), "text/javascript; charset=utf-8");
  EXPECT_EQ(typeForExtension(".PDF"), "application/pdf");
  EXPECT_EQ(typeForExtension(".JpEg"), "image/jpeg");
  EXPECT_EQ(typeForExtension(".docx"),
            "application/vnd.openxmlformats-officedocument.wordprocessingml.document");
  EXPECT_EQ(typeForExtension(".xlsx"),
            "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
  EXPECT_EQ(typeForExtension(".webmanifest"), "");
  EXPECT_EQ(typeForExtension(".unknown"), "");
  EXPECT_EQ(typeForExtension(""), "");
  EXPECT_EQ(typeForExtension("pdf"), "");  // the dot belongs to the extension
}

// The s suffix matters wherever a zero byte must reach the sniffer, since a plain literal
// converted to std::string ends at its first zero. The MP4 entry is split after \x18 because the f
// of "ftyp" is a hex digit and would otherwise be read as part of the escape. Its first four bytes
// give the box length, 0x18 = 24, which is the length of the whole sample.
TEST(ContentTypes, SniffingFromTheFirstBytes) {
  const std::pair<std::string, const char*> cases[] = {
      {" \n<!doctype html><p>", "text/html; charset=utf-8"},
      {"<HtMl>", "text/html; charset=utf-8"},
      {"<p>x", "text/html; charset=utf-8"},
      {"<!-- c -->", "text/html; charset=utf-8"},
      {"<pre", "text/plain; charset=utf-8"},  // "<p" must end the tag
      {"<?xml version=\"1.0\"?>", "text/xml; charset=utf-8"},
      {"%PDF-1.7\n\x80\x81", "application/pdf"},
      {"%!PS-Adobe-3.0", "application/postscript"},
      {"\xFE\xFF\x00h", "text/plain; charset=utf-16be"},
      {"\xFF\xFE h\x00", "text/plain; charset=utf-16le"},
      {"\xEF\xBB\xBFhello", "text/plain; charset=utf-8"},
      {"GIF89a...", "image/gif"},
      {"\x89PNG\r\n\x1A\n\x00\x00"s, "image/png"},
      {"\xFF\xD8\xFF\xE0", "image/jpeg"},
      {"BM\x00\x00"s, "image/bmp"},
      {"RIFF\x10\x00\x00\x00WEBPVP8 "s, "image/webp"},
      {"\x00\x00\x01\x00\x01\x00"s, "image/x-icon"},
      {"ID3\x03", "audio/mpeg"},
      {"RIFF\x10\x00\x00\x00WAVEfmt "s, "audio/wave"},
      {"\x00\x00\x00\x18"
       "ftypmp42\x00\x00\x00\x00mp42isom"s,
       "video/mp4"},
      {"\x1A\x45\xDF\xA3", "video/webm"},
      {"PK\x03\x04\x14\x00"s, "application/zip"},
      {"\x1F\x8B\x08\x00"s, "application/x-gzip"},
      {"Rar!\x1A\x07\x00"s, "application/x-rar-compressed"},
      {"plain words\r\n\tand \x1B escapes", "text/plain; charset=utf-8"},
      {"\xE0\xA6\xA6\xE0\xA6\xB2\xE0\xA6\xBF\xE0\xA6\xB2", "text/plain; charset=utf-8"},
      {"", "text/plain; charset=utf-8"},
      {"text then \x00 a zero"s, "application/octet-stream"},
      {std::string(512, 'a') + '\x00', "text/plain; charset=utf-8"},  // only 512 bytes count
  };
  for (const auto& [bytes, type] : cases) {
    EXPECT_EQ(sniffContentType(bytes), type) << bytes;
  }
}

// --- serving -----------------------------------------------------------------------------

const std::string kBody = "0123456789abcdefghij";  // 20 bytes
// Tue, 10 Nov 2026 10:00:00 GMT
const auto kModified =
    std::chrono::sys_days{std::chrono::year{2026} / 11 / 10} + std::chrono::hours{10};
// Must name the same instant as kModified, because the tests use it both as the expected
// Last-Modified and as a request date equal to it.
const char* kModifiedText = "Tue, 10 Nov 2026 10:00:00 GMT";

// Target and path are the same string, so these requests carry no query.
Request makeRequest(std::string method, std::vector<std::pair<std::string, std::string>> h) {
  Request request;
  request.method = std::move(method);
  request.target = request.path = "/file.txt";
  for (auto& [name, value] : h) request.headers.set(name, value);
  return request;
}

// The bytes a reply would put on the wire.
std::string bodyOf(Response& reply) {
  // A reply holds its bytes either in body or in a stream. Reading consumes the stream, so a
  // second call on the same streamed reply would not return the content again.
  if (!reply.stream) return reply.body;
  std::string out(reply.streamLength, '\0');
  reply.stream->read(out.data(), static_cast<std::streamsize>(out.size()));
  // Cuts the string to what was really read; a stream shorter than streamLength would otherwise
  // look complete, padded with zeros.
  out.resize(static_cast<std::size_t>(reply.stream->gcount()));
  return out;
}

// Serves kBody from memory and from a stream, checks both agree, returns the first.
Response serve(const std::string& method, std::vector<std::pair<std::string, std::string>> headers,
               std::string name = "file.txt") {
  Request request = makeRequest(method, std::move(headers));
  Content memory;
  memory.name = name;
  memory.size = kBody.size();
  memory.modified = kModified;
  memory.memory = kBody;
  // Copying first keeps name, size and date identical, so any difference between the two replies
  // comes from the source of the bytes. The opener builds a new stream on each call, which starts
  // at the first byte.
  Content streamed = memory;
  streamed.memory = {};
  streamed.open = [] { return std::make_shared<std::istringstream>(kBody); };

  Response fromMemory = serveContent(request, Response{}, memory);
  Response fromStream = serveContent(request, Response{}, streamed);
  EXPECT_EQ(fromMemory.status, fromStream.status);
  std::string a = bodyOf(fromMemory), b = bodyOf(fromStream);
  // Multi-range replies differ in their random boundary only.
  if (fromMemory.headers.get("Content-Type").starts_with("multipart/")) {
    // The boundary text differs but its length does not, so the sizes can still be compared.
    EXPECT_EQ(a.size(), b.size());
  } else {
    EXPECT_EQ(a, b);
  }
  EXPECT_EQ(fromMemory.headers.get("Content-Length"), fromStream.headers.get("Content-Length"));
  // Puts the bytes in body and drops the consumed stream, so tests can read r.body whichever way
  // the reply was delivered.
  fromMemory.body = a;
  fromMemory.stream.reset();
  return fromMemory;
}

TEST(ServeContent, WholeContentWithTypeAndDate) {
  Response r = serve("GET", {});
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, kBody);
  EXPECT_EQ(r.headers.get("Content-Type"), "text/plain; charset=utf-8");
  EXPECT_EQ(r.headers.get("Content-Length"), "20");
  EXPECT_EQ(r.headers.get("Accept-Ranges"), "bytes");
  EXPECT_EQ(r.headers.get("Last-Modified"), kModifiedText);

  // No extension in the table: the type comes from the content.
  EXPECT_EQ(serve("GET", {}, "page").headers.get("Content-Type"), "text/plain; charset=utf-8");
  // A type the caller set is kept.
  Request request = makeRequest("GET", {});
  // A type already in the response passed in takes precedence over both the extension and the
  // content.
  Response preset;
  preset.headers.set("Content-Type", "text/css; charset=utf-8");
  Content content;
  content.name = "x.bin";
  content.memory = kBody;
  EXPECT_EQ(serveContent(request, preset, content).headers.get("Content-Type"),
            "text/css; charset=utf-8");
}

// Positions are inclusive and a suffix counts from the end: "-3" of 20 bytes starts at 20 - 3 = 17
// and gives 17-19. A suffix longer than the content covers all of it, yet the reply is still 206.
// Spaces and empty list items are skipped, and a list reduced to one usable range gets a plain
// body rather than a multipart one.
TEST(ServeContent, SingleRanges) {
  struct Case {
    const char* range;
    std::string body;
    const char* contentRange;
  };
  const Case cases[] = {
      {"bytes=0-9", "0123456789", "bytes 0-9/20"},
      {"bytes=15-", "fghij", "bytes 15-19/20"},
      {"bytes=-3", "hij", "bytes 17-19/20"},
      {"bytes=-300", kBody, "bytes 0-19/20"},
      {"bytes=18-1000", "ij", "bytes 18-19/20"},  // clipped at the end
      {"bytes= 2-3 ,", "23", "bytes 2-3/20"},
      {"bytes=30-40, 5-5", "5", "bytes 5-5/20"},  // the part beyond the end is dropped
  };
  for (const Case& c : cases) {
    Response r = serve("GET", {{"Range", c.range}});
    EXPECT_EQ(r.status, 206) << c.range;
    EXPECT_EQ(r.body, c.body) << c.range;
    EXPECT_EQ(r.headers.get("Content-Range"), c.contentRange) << c.range;
    EXPECT_EQ(r.headers.get("Content-Length"), std::to_string(c.body.size())) << c.range;
  }
}

TEST(ServeContent, BadAndUnsatisfiableRanges) {
  for (const char* range : {"bytes=20-", "bytes=100-200", "bytes=-0"}) {
    Response r = serve("GET", {{"Range", range}});
    EXPECT_EQ(r.status, 416) << range;
    EXPECT_EQ(r.headers.get("Content-Range"), "bytes */20") << range;
    EXPECT_FALSE(r.headers.has("Last-Modified")) << range;
  }
  for (const char* range : {"items=0-1", "bytes=5-2", "bytes=a-b", "bytes=3", "bytes=--1"}) {
    Response r = serve("GET", {{"Range", range}});
    EXPECT_EQ(r.status, 416) << range;
    EXPECT_EQ(r.body, "invalid range\n") << range;
  }
  // Ranges that together ask for more than the whole content are ignored.
  EXPECT_EQ(serve("GET", {{"Range", "bytes=0-15,0-15"}}).status, 200);
}

// Two ranges of two bytes stay below the total of 20, so they are honoured. Each part repeats the
// content type and states its own range; "-2" becomes 18-19.
TEST(ServeContent, SeveralRangesMakeAMultipartBody) {
  Response r = serve("GET", {{"Range", "bytes=0-1,-2"}});
  ASSERT_EQ(r.status, 206);
  std::string type = r.headers.get("Content-Type");
  // The substr below relies on the equals sign: without one, find returns npos, adding 1 wraps to
  // 0, and the whole header would be taken as the boundary.
  ASSERT_TRUE(type.starts_with("multipart/byteranges; boundary=")) << type;
  std::string boundary = type.substr(type.find('=') + 1);
  EXPECT_EQ(r.body, "--" + boundary +
                        "\r\nContent-Range: bytes 0-1/20\r\nContent-Type: text/plain; "
                        "charset=utf-8\r\n\r\n01\r\n--" +
                        boundary +
                        "\r\nContent-Range: bytes 18-19/20\r\nContent-Type: text/plain; "
                        "charset=utf-8\r\n\r\nij\r\n--" +
                        boundary + "--\r\n");
  // The length includes the boundaries and part headers, not just the four content bytes.
  EXPECT_EQ(r.headers.get("Content-Length"), std::to_string(r.body.size()));
}

// An equal date counts as unmodified, and an unreadable date is ignored. The older date forms,
// with a two-digit year or with the year last, are understood as well. A tag condition takes
// precedence over its date counterpart: a non-matching If-None-Match gives 200 although the date
// alone would give 304, and If-Match "*" passes although the date alone would give 412. A failed
// If-Unmodified-Since applies to PUT too.
TEST(ServeContent, ConditionalRequests) {
  struct Case {
    const char* method;
    std::vector<std::pair<std::string, std::string>> headers;
    int status;
  };
  const std::string before = "Mon, 09 Nov 2026 10:00:00 GMT";
  const std::string after = "Wed, 11 Nov 2026 10:00:00 GMT";
  const Case cases[] = {
      {"GET", {{"If-Modified-Since", kModifiedText}}, 304},
      {"HEAD", {{"If-Modified-Since", after}}, 304},
      {"GET", {{"If-Modified-Since", before}}, 200},
      {"POST", {{"If-Modified-Since", kModifiedText}}, 200},  // only GET and HEAD
      {"GET", {{"If-Modified-Since", "Tuesday, 10-Nov-26 10:00:00 GMT"}}, 304},
      {"GET", {{"If-Modified-Since", "Tue Nov 10 10:00:00 2026"}}, 304},
      {"GET", {{"If-Modified-Since", "yesterday"}}, 200},
      {"GET", {{"If-Unmodified-Since", before}}, 412},
      {"PUT", {{"If-Unmodified-Since", before}}, 412},
      {"GET", {{"If-Unmodified-Since", kModifiedText}}, 200},
      {"GET", {{"If-None-Match", "*"}}, 304},
      {"POST", {{"If-None-Match", "*"}}, 412},
      {"GET", {{"If-None-Match", "\"abc\""}, {"If-Modified-Since", kModifiedText}}, 200},
      {"GET", {{"If-Match", "\"abc\""}}, 412},
      {"GET", {{"If-Match", "*"}, {"If-Unmodified-Since", before}}, 200},
  };
  for (const Case& c : cases) {
    Response r = serve(c.method, c.headers);
    // The failure message reads headers[0], so each case needs at least one header.
    EXPECT_EQ(r.status, c.status) << c.method << " " << c.headers[0].first << ": "
                                  << c.headers[0].second;
    // Neither status may carry the content or describe its type.
    if (r.status == 304 || r.status == 412) {
      EXPECT_EQ(r.body, "");
      EXPECT_FALSE(r.headers.has("Content-Type"));
    }
  }
}

// The range is honoured when the date equals the modification date. An earlier date, or a tag when
// the content has none, yields the whole content with 200, so a client can't join a new part to an
// old copy.
TEST(ServeContent, IfRangeDecidesBetweenPartAndWhole) {
  EXPECT_EQ(serve("GET", {{"Range", "bytes=0-1"}, {"If-Range", kModifiedText}}).status, 206);
  EXPECT_EQ(
      serve("GET", {{"Range", "bytes=0-1"}, {"If-Range", "Mon, 09 Nov 2026 10:00:00 GMT"}}).status,
      200);
  EXPECT_EQ(serve("GET", {{"Range", "bytes=0-1"}, {"If-Range", "\"tag\""}}).status, 200);
}

TEST(ServeContent, UnknownDateAndEmptyContent) {
  Request request =
      makeRequest("GET", {{"If-Modified-Since", kModifiedText}, {"Range", "bytes=0-"}});
  // The modification date is left at its default, which counts as unknown: the If-Modified-Since
  // is then ignored and no Last-Modified is sent. "bytes=0-" starts at the end of zero bytes,
  // which would be 416 for content that isn't empty.
  Content empty;
  empty.name = "empty.txt";
  Response r = serveContent(request, Response{}, empty);
  EXPECT_EQ(r.status, 200);  // no date to compare, and a range of nothing is not an error
  EXPECT_FALSE(r.headers.has("Last-Modified"));
  EXPECT_EQ(r.headers.get("Content-Length"), "0");
}

}  // namespace
}  // namespace zk::http
