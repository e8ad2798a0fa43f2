#include "http/serve_content.hpp"

#include <array>
#include <charconv>
#include <cstdio>
#include <random>
#include <streambuf>
#include <vector>

#include "http/content_types.hpp"
#include "http/http_date.hpp"
#include "util/text.hpp"

namespace zk::http {

namespace {

using std::chrono::floor;
using std::chrono::seconds;
using std::chrono::system_clock;
using SysSeconds = std::chrono::sys_seconds;

// --- entity tags (only ever present when a caller sets an ETag on the reply) ------------

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Reads one entity tag ("xyz" or W/"xyz") from the front of `s`; empty when malformed.
std::string_view scanEntityTag(std::string_view s, std::string_view& rest) {
  s = trimBlanks(s);
  std::size_t start = 0;
  if (s.substr(0, 2) == "W/") start = 2;
  if (s.size() - start < 2 || s[start] != '"') return {};
  for (std::size_t i = start + 1; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '"') {
      rest = s.substr(i + 1);
      return s.substr(0, i + 1);
    }
    if (!(c == 0x21 || (c >= 0x23 && c <= 0x7E) || c >= 0x80)) return {};
  }
  return {};
}

bool strongMatch(std::string_view a, std::string_view b) {
  return a == b && !a.empty() && a[0] == '"';
}

bool weakMatch(std::string_view a, std::string_view b) {
  if (a.substr(0, 2) == "W/") a.remove_prefix(2);
  if (b.substr(0, 2) == "W/") b.remove_prefix(2);
  return a == b;
}

// --- conditional requests -----------------------------------------------------------------

enum class Condition { none, isTrue, isFalse };

bool isGetOrHead(const Request& request) {
  return request.method == "GET" || request.method == "HEAD";
}

// Walks a comma-separated list of entity tags; "*" matches anything.
template <typename Match>
Condition checkTagList(std::string_view list, Condition onMatch, Condition onNoMatch, Match match) {
  while (true) {
    list = trimBlanks(list);
    if (list.empty()) break;
    if (list[0] == ',') {
      list.remove_prefix(1);
      continue;
    }
    if (list[0] == '*') return onMatch;
    std::string_view rest;
    std::string_view tag = scanEntityTag(list, rest);
    if (tag.empty()) break;
    if (match(tag)) return onMatch;
    list = rest;
  }
  return onNoMatch;
}

struct Preconditions {
  std::optional<int> finalStatus;  // 304 or 412: answer with this and stop
  std::string range;               // the Range header still in force
};

Preconditions checkPreconditions(const Request& request, const Response& reply,
                                 std::optional<SysSeconds> modified) {
  const std::string etag = reply.headers.get("ETag");
  Condition result = Condition::none;

  if (std::string ifMatch = request.headers.get("If-Match"); !ifMatch.empty()) {
    result = checkTagList(ifMatch, Condition::isTrue, Condition::isFalse,
                          [&](std::string_view tag) { return strongMatch(tag, etag); });
  }
  if (result == Condition::none && modified) {
    if (auto since = parseHttpDate(request.headers.get("If-Unmodified-Since"))) {
      result = *modified <= *since ? Condition::isTrue : Condition::isFalse;
    }
  }
  if (result == Condition::isFalse) return {412, {}};

  Condition noneMatch = Condition::none;
  if (std::string ifNoneMatch = request.headers.get("If-None-Match"); !ifNoneMatch.empty()) {
    noneMatch = checkTagList(ifNoneMatch, Condition::isFalse, Condition::isTrue,
                             [&](std::string_view tag) { return weakMatch(tag, etag); });
  }
  if (noneMatch == Condition::isFalse) return {isGetOrHead(request) ? 304 : 412, {}};
  if (noneMatch == Condition::none && modified && isGetOrHead(request)) {
    if (auto since = parseHttpDate(request.headers.get("If-Modified-Since"))) {
      if (*modified <= *since) return {304, {}};
    }
  }

  Preconditions out;
  out.range = request.headers.get("Range");
  std::string ifRange = request.headers.get("If-Range");
  if (!out.range.empty() && !ifRange.empty() && isGetOrHead(request)) {
    std::string_view rest;
    std::string_view tag = scanEntityTag(ifRange, rest);
    bool stillValid = false;
    if (!tag.empty()) {
      stillValid = strongMatch(tag, etag);
    } else if (modified) {
      auto date = parseHttpDate(ifRange);
      stillValid = date && *date == *modified;
    }
    if (!stillValid) out.range.clear();  // the client's copy is stale: send it all
  }
  return out;
}

// --- byte ranges -------------------------------------------------------------------------

struct ByteRange {
  std::uint64_t start = 0;
  std::uint64_t length = 0;

  std::string contentRange(std::uint64_t size) const {
    return "bytes " + std::to_string(start) + "-" + std::to_string(start + length - 1) + "/" +
           std::to_string(size);
  }
};

enum class RangeResult { ok, invalid, noOverlap };

bool parseNumber(std::string_view text, std::uint64_t& value) {
  if (text.empty()) return false;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc{} && end == text.data() + text.size();
}

RangeResult parseRanges(std::string_view header, std::uint64_t size,
                        std::vector<ByteRange>& ranges) {
  constexpr std::string_view prefix = "bytes=";
  if (header.substr(0, prefix.size()) != prefix) return RangeResult::invalid;
  header.remove_prefix(prefix.size());
  bool noOverlap = false;
  while (!header.empty()) {
    std::size_t comma = header.find(',');
    std::string_view spec = trimBlanks(header.substr(0, comma));
    header = comma == std::string_view::npos ? std::string_view{} : header.substr(comma + 1);
    if (spec.empty()) continue;
    std::size_t dash = spec.find('-');
    if (dash == std::string_view::npos) return RangeResult::invalid;
    std::string_view first = trimBlanks(spec.substr(0, dash));
    std::string_view last = trimBlanks(spec.substr(dash + 1));
    ByteRange range;
    if (first.empty()) {
      // "-N": the last N bytes. A suffix of zero bytes selects nothing.
      std::uint64_t suffix = 0;
      if (!parseNumber(last, suffix)) return RangeResult::invalid;
      if (suffix == 0 || size == 0) {
        noOverlap = true;
        continue;
      }
      range.length = std::min(suffix, size);
      range.start = size - range.length;
    } else {
      std::uint64_t start = 0;
      if (!parseNumber(first, start)) return RangeResult::invalid;
      if (start >= size) {
        noOverlap = true;
        continue;
      }
      range.start = start;
      if (last.empty()) {
        range.length = size - start;
      } else {
        std::uint64_t end = 0;
        if (!parseNumber(last, end) || end < start) return RangeResult::invalid;
        range.length = std::min(end, size - 1) - start + 1;  // clipped to the content
      }
    }
    ranges.push_back(range);
  }
  if (noOverlap && ranges.empty()) return RangeResult::noOverlap;
  return RangeResult::ok;
}

// --- bodies made of pieces ---------------------------------------------------------------

// A reply body as a list of pieces: literal text (multipart headers) or a slice of the
// content.
struct Piece {
  std::string literal;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;  // slice length; 0 for a literal piece
  bool isSlice = false;
};

std::uint64_t totalLength(const std::vector<Piece>& pieces) {
  std::uint64_t total = 0;
  for (const Piece& piece : pieces) total += piece.isSlice ? piece.length : piece.literal.size();
  return total;
}

// Streams the pieces, reading the slices from the content stream as it goes, so that a
// multi-range reply of a large file never sits in memory.
class PieceStreamBuf : public std::streambuf {
 public:
  PieceStreamBuf(std::shared_ptr<std::istream> source, std::vector<Piece> pieces)
      : source_(std::move(source)), pieces_(std::move(pieces)) {}

 protected:
  int_type underflow() override {
    while (next_ < pieces_.size()) {
      Piece& piece = pieces_[next_];
      if (!piece.isSlice) {
        current_ = std::move(piece.literal);
        ++next_;
        if (current_.empty()) continue;
        setg(current_.data(), current_.data(), current_.data() + current_.size());
        return traits_type::to_int_type(current_[0]);
      }
      if (piece.length == 0) {
        ++next_;
        continue;
      }
      if (!positioned_) {
        source_->clear();
        source_->seekg(static_cast<std::streamoff>(piece.offset));
        positioned_ = true;
      }
      current_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(piece.length, 64 * 1024)));
      source_->read(current_.data(), static_cast<std::streamsize>(current_.size()));
      std::size_t got = static_cast<std::size_t>(source_->gcount());
      if (got == 0) return traits_type::eof();
      piece.length -= got;
      if (piece.length == 0) {
        ++next_;
        positioned_ = false;
      }
      setg(current_.data(), current_.data(), current_.data() + got);
      return traits_type::to_int_type(current_[0]);
    }
    return traits_type::eof();
  }

 private:
  std::shared_ptr<std::istream> source_;
  std::vector<Piece> pieces_;
  std::size_t next_ = 0;
  bool positioned_ = false;
  std::string current_;
};

class PieceStream : public std::istream {
 public:
  PieceStream(std::shared_ptr<std::istream> source, std::vector<Piece> pieces)
      : std::istream(nullptr), buffer_(std::move(source), std::move(pieces)) {
    rdbuf(&buffer_);
  }

 private:
  PieceStreamBuf buffer_;
};

// Only needs to be absent from the parts, so any random source serves.
std::string randomBoundary() {
  std::random_device device;
  unsigned char bytes[30];
  for (unsigned char& byte : bytes) byte = static_cast<unsigned char>(device());
  return hexDigits(bytes, sizeof bytes);
}

// The pieces of a multipart/byteranges body: each range with its own Content-Range (and
// Content-Type, when known), as a multipart writer lays them out.
std::vector<Piece> multipartPieces(const std::vector<ByteRange>& ranges,
                                   const std::string& boundary, const std::string& type,
                                   std::uint64_t size) {
  std::vector<Piece> pieces;
  bool first = true;
  for (const ByteRange& range : ranges) {
    Piece head;
    head.literal = std::string(first ? "" : "\r\n") + "--" + boundary + "\r\n" +
                   "Content-Range: " + range.contentRange(size) + "\r\n";
    if (!type.empty()) head.literal += "Content-Type: " + type + "\r\n";
    head.literal += "\r\n";
    pieces.push_back(std::move(head));
    pieces.push_back(Piece{{}, range.start, range.length, true});
    first = false;
  }
  pieces.push_back(Piece{"\r\n--" + boundary + "--\r\n", 0, 0, false});
  return pieces;
}

// An error reply as a file server sends it: the headers that describe the content are
// dropped, since the body is now the message.
Response serveError(Response reply, int status, std::string_view message) {
  for (const char* name : {"Cache-Control", "Content-Encoding", "ETag", "Last-Modified"}) {
    reply.headers.remove(name);
  }
  setError(reply, status, message);
  return reply;
}

std::optional<SysSeconds> knownModification(const Content& content) {
  if (!content.modified) return std::nullopt;
  SysSeconds secs = floor<seconds>(*content.modified);
  if (secs.time_since_epoch().count() == 0) return std::nullopt;  // the epoch means unknown
  return secs;
}

}  // namespace

Response serveContent(const Request& request, Response reply, const Content& content) {
  const std::optional<SysSeconds> modified = knownModification(content);
  if (modified) reply.headers.set("Last-Modified", formatHttpDate(*modified));

  Preconditions pre = checkPreconditions(request, reply, modified);
  if (pre.finalStatus) {
    reply.status = *pre.finalStatus;
    reply.body.clear();
    if (reply.status == 304) {
      reply.headers.remove("Content-Type");
      reply.headers.remove("Content-Length");
      reply.headers.remove("Content-Encoding");
      if (reply.headers.has("ETag")) reply.headers.remove("Last-Modified");
    }
    return reply;
  }

  const bool inMemory = !content.open;
  std::shared_ptr<std::istream> source;
  if (!inMemory) {
    source = content.open();
    if (!source || !*source) return serveError(std::move(reply), 500, "500 Internal Server Error");
  }

  std::string type;
  if (!reply.headers.has("Content-Type")) {
    type = typeForExtension(extensionOf(content.name));
    if (type.empty()) {
      if (inMemory) {
        type = sniffContentType(content.memory.substr(0, 512));
      } else {
        std::string head(512, '\0');
        source->read(head.data(), static_cast<std::streamsize>(head.size()));
        head.resize(static_cast<std::size_t>(source->gcount()));
        source->clear();
        source->seekg(0);
        type = sniffContentType(head);
      }
    }
    reply.headers.set("Content-Type", type);
  } else {
    type = reply.headers.get("Content-Type");
  }

  const std::uint64_t size = inMemory ? content.memory.size() : content.size;
  std::vector<ByteRange> ranges;
  if (!pre.range.empty()) {
    switch (parseRanges(pre.range, size, ranges)) {
      case RangeResult::ok:
        break;
      case RangeResult::noOverlap:
        if (size == 0) {
          // Some clients send a Range with every request; an empty file is simply sent.
          ranges.clear();
          break;
        }
        reply.headers.set("Content-Range", "bytes */" + std::to_string(size));
        return serveError(std::move(reply), 416, "invalid range: failed to overlap");
      case RangeResult::invalid:
        return serveError(std::move(reply), 416, "invalid range");
    }
  }
  std::uint64_t rangesTotal = 0;
  for (const ByteRange& range : ranges) rangesTotal += range.length;
  if (rangesTotal > size) ranges.clear();  // overlapping ranges asking for more than all of it

  std::vector<Piece> pieces;
  if (ranges.empty()) {
    pieces.push_back(Piece{{}, 0, size, true});
  } else if (ranges.size() == 1) {
    reply.status = 206;
    reply.headers.set("Content-Range", ranges[0].contentRange(size));
    pieces.push_back(Piece{{}, ranges[0].start, ranges[0].length, true});
  } else {
    reply.status = 206;
    std::string boundary = randomBoundary();
    pieces = multipartPieces(ranges, boundary, type, size);
    reply.headers.set("Content-Type", "multipart/byteranges; boundary=" + boundary);
  }

  const std::uint64_t sendLength = totalLength(pieces);
  reply.headers.set("Accept-Ranges", "bytes");
  if (!reply.headers.has("Content-Encoding")) {
    reply.headers.set("Content-Length", std::to_string(sendLength));
  }

  if (inMemory) {
    reply.body.clear();
    for (const Piece& piece : pieces) {
      if (piece.isSlice) {
        reply.body += content.memory.substr(piece.offset, piece.length);
      } else {
        reply.body += piece.literal;
      }
    }
  } else if (pieces.size() == 1) {
    source->clear();
    source->seekg(static_cast<std::streamoff>(pieces[0].offset));
    reply.stream = std::move(source);
    reply.streamLength = sendLength;
  } else {
    reply.stream = std::make_shared<PieceStream>(std::move(source), std::move(pieces));
    reply.streamLength = sendLength;
  }
  return reply;
}

}  // namespace zk::http
