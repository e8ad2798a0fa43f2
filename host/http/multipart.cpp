#include "http/multipart.hpp"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <optional>

#include "util/text.hpp"

namespace zk::http {

namespace {

// --- media types and their parameters -------------------------------------------------

bool isSpecial(char c) {
  return std::string_view("()<>@,;:\\\"/[]?=").find(c) != std::string_view::npos;
}

bool isTokenChar(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return u > 0x20 && u < 0x7f && !isSpecial(c);
}

void skipBlanks(std::string_view& s) {
  while (!s.empty() && (s[0] == ' ' || s[0] == '\t' || s[0] == '\r' || s[0] == '\n')) {
    s.remove_prefix(1);
  }
}

std::string_view takeToken(std::string_view& s) {
  std::size_t n = 0;
  while (n < s.size() && isTokenChar(s[n])) ++n;
  std::string_view token = s.substr(0, n);
  s.remove_prefix(n);
  return token;
}

// A token or a quoted string. Inside quotes a backslash escapes only a special
// character: some browsers send Windows paths with bare backslashes, which must stay.
std::optional<std::string> takeValue(std::string_view& s) {
  if (s.empty()) return std::nullopt;
  if (s[0] != '"') {
    std::string_view token = takeToken(s);
    if (token.empty()) return std::nullopt;
    return std::string(token);
  }
  std::string value;
  for (std::size_t i = 1; i < s.size(); ++i) {
    char c = s[i];
    if (c == '"') {
      s.remove_prefix(i + 1);
      return value;
    }
    if (c == '\\' && i + 1 < s.size() && isSpecial(s[i + 1])) {
      value += s[++i];
      continue;
    }
    if (c == '\r' || c == '\n') return std::nullopt;
    value += c;
  }
  return std::nullopt;  // no closing quote
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// An extended value "charset'language'percent-encoded" (RFC 2231/5987); UTF-8 and
// US-ASCII only.
std::optional<std::string> decodeExtendedValue(std::string_view value) {
  std::size_t first = value.find('\'');
  if (first == std::string_view::npos) return std::nullopt;
  std::size_t second = value.find('\'', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  std::string charset = asciiLower(value.substr(0, first));
  if (charset != "utf-8" && charset != "us-ascii") return std::nullopt;
  std::string out;
  for (std::size_t i = second + 1; i < value.size(); ++i) {
    if (value[i] != '%') {
      out += value[i];
      continue;
    }
    if (i + 2 >= value.size()) return std::nullopt;
    int high = hexValue(value[i + 1]), low = hexValue(value[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

struct MediaType {
  std::string type;                           // lower case, such as "multipart/form-data"
  std::map<std::string, std::string> params;  // names in lower case
};

// Parses "type/subtype; name=value; name="quoted value"". False when malformed, when a
// parameter repeats, or when it cannot be read to its end.
bool parseMediaType(std::string_view text, MediaType& out) {
  std::size_t semicolon = text.find(';');
  std::string_view type = text.substr(0, semicolon);
  while (!type.empty() && (type.front() == ' ' || type.front() == '\t')) type.remove_prefix(1);
  while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.remove_suffix(1);
  std::string_view rest = type;
  std::string_view major = takeToken(rest);
  if (major.empty()) return false;
  if (!rest.empty()) {
    if (rest[0] != '/') return false;
    rest.remove_prefix(1);
    if (takeToken(rest).empty() || !rest.empty()) return false;
  }
  out.type = asciiLower(type);
  out.params.clear();

  std::map<std::string, std::string> extended;
  rest = semicolon == std::string_view::npos ? std::string_view{} : text.substr(semicolon);
  while (true) {
    skipBlanks(rest);
    if (rest.empty()) break;
    if (rest[0] != ';') return false;
    rest.remove_prefix(1);
    skipBlanks(rest);
    if (rest.empty()) break;  // a trailing ";" is tolerated
    std::string name = asciiLower(takeToken(rest));
    if (name.empty()) return false;
    skipBlanks(rest);
    if (rest.empty() || rest[0] != '=') return false;
    rest.remove_prefix(1);
    skipBlanks(rest);
    std::optional<std::string> value = takeValue(rest);
    if (!value) return false;
    auto& target = name.ends_with('*') ? extended : out.params;
    if (!target.emplace(name, std::move(*value)).second) return false;
  }
  // An extended value (filename*=UTF-8''...) stands in for the plain one.
  for (auto& [name, value] : extended) {
    if (auto decoded = decodeExtendedValue(value)) {
      out.params[name.substr(0, name.size() - 1)] = std::move(*decoded);
    }
  }
  return true;
}

// --- the streaming parser -------------------------------------------------------------

constexpr std::size_t kReadSize = 256 * 1024;
constexpr std::size_t kMaxHeaderBytes = 64 * 1024;
constexpr std::size_t kMaxPadding = 1024;  // blanks allowed after a boundary

// The parser's view of the body: a fixed block of memory, refilled without clearing.
class Window {
 public:
  static constexpr std::size_t kCapacity = kMaxHeaderBytes + 2 * kReadSize;

  Window() : storage_(new char[kCapacity]) {}
  char* data() { return storage_.get(); }
  std::size_t size() const { return size_; }
  std::size_t room() const { return kCapacity - size_; }
  std::string_view view() const { return {storage_.get(), size_}; }
  // Drops the first `count` bytes.
  void erase(std::size_t count) {
    std::memmove(storage_.get(), storage_.get() + count, size_ - count);
    size_ -= count;
  }
  void assign(std::string_view text) {
    std::memcpy(storage_.get(), text.data(), text.size());
    size_ = text.size();
  }
  // Appends what one read of the body gives, at most `most` bytes.
  std::size_t append(BodyReader& body, std::size_t most, std::string& error) {
    std::size_t got = body.read(storage_.get() + size_, std::min(most, room()), error);
    size_ += got;
    return got;
  }

 private:
  std::unique_ptr<char[]> storage_;
  std::size_t size_ = 0;
};

const char* const kCutOff = "multipart form is cut off: it ends before its closing boundary";

struct PartInfo {
  std::string name;      // the form field name
  std::string fileName;  // as sent; empty for a plain field
  bool hasFileName = false;
};

class MultipartParser {
 public:
  MultipartParser(BodyReader& body, std::string boundary)
      : body_(body), dashBoundary_("--" + std::move(boundary)) {}

  // Moves to the next part and reads its headers. False at the closing boundary (with
  // `error` empty) or on an error.
  bool nextPart(PartInfo& part, std::string& error) {
    if (finished_) return false;
    if (!started_) {
      if (!findFirstBoundary(error)) return false;
    } else if (inBody_) {
      if (!readBody([](const char*, std::size_t) { return true; }, error)) return false;
    }
    if (finished_) return false;
    if (!readHeaders(part, error)) return false;
    inBody_ = true;
    return true;
  }

  // Hands the current part's bytes to `consume` until the part ends. False when the
  // body breaks off or `consume` refuses (then `error` is left to the caller).
  bool readBody(const std::function<bool(const char*, std::size_t)>& consume, std::string& error) {
    std::size_t searchOffset = 0;  // from pos_: what is before it is known to be content
    while (true) {
      std::string_view data(buffer_.data() + pos_, buffer_.size() - pos_);
      auto found = std::search(data.begin() + searchOffset, data.end(), *searcher_);
      if (found != data.end()) {
        std::size_t at = pos_ + static_cast<std::size_t>(found - data.begin());
        switch (classifyBoundaryTail(at + delimiter_.size())) {
          case Tail::needMore:
            if (!consume(buffer_.data() + pos_, at - pos_)) return false;
            pos_ = at;
            searchOffset = 0;
            if (!fill(error)) return cutOff(error);
            continue;
          case Tail::notBoundary:
            searchOffset = at + 1 - pos_;  // the boundary text inside the content
            continue;
          case Tail::part:
          case Tail::final:
            if (!consume(buffer_.data() + pos_, at - pos_)) return false;
            pos_ = at + delimiter_.size();
            finishBoundaryLine();
            inBody_ = false;
            return true;
        }
      }
      // Everything but a tail that might start a delimiter is content.
      std::size_t keep = std::min(data.size(), delimiter_.size() - 1);
      std::size_t safe = data.size() - keep;
      if (safe > 0) {
        if (!consume(buffer_.data() + pos_, safe)) return false;
        pos_ += safe;
      }
      searchOffset = 0;
      if (!fill(error)) return cutOff(error);
    }
  }

 private:
  enum class Tail { needMore, notBoundary, part, final };

  // Reads more of the body. False at its end (error empty) or on a read error.
  bool fill(std::string& error) {
    if (pos_ > 0 && buffer_.room() < kReadSize) {
      buffer_.erase(pos_);
      pos_ = 0;
    }
    if (buffer_.room() == 0) {
      error = "multipart: malformed form";  // never for a form within our own limits
      return false;
    }
    return buffer_.append(body_, kReadSize, error) > 0;
  }

  // A body that ends early: cleanly, or because the client went away.
  bool cutOff(std::string& error) {
    if (error.empty() || error == "unexpected EOF") error = kCutOff;
    return false;
  }

  // What follows "--boundary" at `at`: "--" closes the form; blanks and a line end
  // start a new part; anything else means the text was content after all.
  Tail classifyBoundaryTail(std::size_t at) {
    std::string_view rest(buffer_.data() + at, buffer_.size() - at);
    if (rest.size() < 2) return Tail::needMore;
    if (rest.substr(0, 2) == "--") {
      tailLength_ = 2;
      return Tail::final;
    }
    std::size_t i = 0;
    while (i < rest.size() && (rest[i] == ' ' || rest[i] == '\t')) {
      if (++i > kMaxPadding) return Tail::notBoundary;
    }
    if (i + 2 > rest.size()) return Tail::needMore;
    if (rest.substr(i, 2) == "\r\n" && lineEnd_ != LineEnd::lf) {
      lineEnd_ = LineEnd::crlf;
      tailLength_ = i + 2;
      return Tail::part;
    }
    if (rest[i] == '\n' && lineEnd_ != LineEnd::crlf) {
      lineEnd_ = LineEnd::lf;
      tailLength_ = i + 1;
      return Tail::part;
    }
    return Tail::notBoundary;
  }

  // Consumes the rest of a boundary line whose kind classifyBoundaryTail found.
  void finishBoundaryLine() {
    if (buffer_.view().substr(pos_, 2) == "--") {
      finished_ = true;  // whatever follows is the epilogue, which is ignored
    }
    pos_ += tailLength_;
  }

  // The preamble ends at the first line that is a boundary line; it is skipped. The
  // buffer starts with a line feed of our own so that the body's first line is found
  // like any other.
  bool findFirstBoundary(std::string& error) {
    started_ = true;
    buffer_.assign("\n");
    std::string lineStart(1, '\n');
    lineStart += dashBoundary_;
    std::size_t searchFrom = 0;
    while (true) {
      std::size_t at = buffer_.view().find(lineStart, searchFrom);
      if (at == std::string::npos) {
        // Keep only what might be the start of a boundary line.
        std::size_t keep = std::min(buffer_.size(), lineStart.size() - 1);
        buffer_.erase(buffer_.size() - keep);
        searchFrom = 0;
        if (!fill(error)) return cutOff(error);
        continue;
      }
      switch (classifyBoundaryTail(at + lineStart.size())) {
        case Tail::needMore:
          buffer_.erase(at);
          searchFrom = 0;
          if (!fill(error)) return cutOff(error);
          continue;
        case Tail::notBoundary:
          searchFrom = at + 1;
          continue;
        case Tail::part:
        case Tail::final:
          pos_ = at + lineStart.size();
          finishBoundaryLine();
          delimiter_ = (lineEnd_ == LineEnd::lf ? "\n" : "\r\n") + dashBoundary_;
          searcher_.emplace(delimiter_.begin(), delimiter_.end());
          return true;
      }
    }
  }

  // Reads header lines up to the blank line that ends them, and picks the field name
  // and file name from Content-Disposition.
  bool readHeaders(PartInfo& part, std::string& error) {
    part = PartInfo{};
    std::size_t used = 0;
    std::string disposition;
    std::string* last = nullptr;
    std::string other;
    while (true) {
      std::size_t end = buffer_.view().find('\n', pos_);
      if (end == std::string::npos) {
        if (buffer_.size() - pos_ > kMaxHeaderBytes) {
          error = "multipart: part headers too large";
          return false;
        }
        if (!fill(error)) return cutOff(error);
        continue;
      }
      std::string_view line(buffer_.data() + pos_, end - pos_);
      used += line.size() + 1;
      pos_ = end + 1;
      if (used > kMaxHeaderBytes) {
        error = "multipart: part headers too large";
        return false;
      }
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (line.empty()) break;
      if (line[0] == ' ' || line[0] == '\t') {  // a folded continuation line
        if (!last) {
          error = "multipart: malformed part header line";
          return false;
        }
        std::size_t text = line.find_first_not_of(" \t");
        if (text != std::string_view::npos) *last += ' ' + std::string(line.substr(text));
        continue;
      }
      std::size_t colon = line.find(':');
      if (colon == std::string_view::npos || colon == 0) {
        error = "multipart: malformed part header line";
        return false;
      }
      std::string name = asciiLower(line.substr(0, colon));
      std::string_view value = line.substr(colon + 1);
      while (!value.empty() && (value[0] == ' ' || value[0] == '\t')) value.remove_prefix(1);
      if (name == "content-disposition" && disposition.empty()) {
        disposition = value;
        last = &disposition;
      } else {
        other = value;
        last = &other;
      }
    }
    MediaType parsed;
    if (!disposition.empty() && parseMediaType(disposition, parsed) && parsed.type == "form-data") {
      part.name = parsed.params["name"];
      auto file = parsed.params.find("filename");
      if (file != parsed.params.end() && !file->second.empty()) {
        part.fileName = file->second;
        part.hasFileName = true;
      }
    }
    return true;
  }

  BodyReader& body_;
  std::string dashBoundary_;  // "--" and the boundary
  // Lines end in CR LF, or in bare line feeds in a form that uses them throughout.
  enum class LineEnd { unknown, crlf, lf } lineEnd_ = LineEnd::unknown;
  std::string delimiter_;  // the line end and dashBoundary_: ends every part's content
  std::optional<std::boyer_moore_horspool_searcher<std::string::const_iterator>> searcher_;
  Window buffer_;
  std::size_t pos_ = 0;
  std::size_t tailLength_ = 0;
  bool started_ = false;
  bool inBody_ = false;
  bool finished_ = false;
};

}  // namespace

bool formBoundary(std::string_view contentType, std::string& boundary, std::string& error) {
  MediaType media;
  if (contentType.empty() || !parseMediaType(contentType, media) ||
      media.type != "multipart/form-data") {
    error = "request Content-Type isn't multipart/form-data";
    return false;
  }
  auto it = media.params.find("boundary");
  if (it == media.params.end() || it->second.empty()) {
    error = "no multipart boundary param in Content-Type";
    return false;
  }
  if (it->second.size() > 70) {
    error = "multipart boundary longer than 70 characters";
    return false;
  }
  boundary = it->second;
  return true;
}

FormOutcome readFilePart(std::string_view contentType, BodyReader& body, std::string_view fieldName,
                         const FileSinkFactory& makeSink, std::string& fileName,
                         std::string& error) {
  std::string boundary;
  if (!formBoundary(contentType, boundary, error)) return FormOutcome::badForm;

  MultipartParser parser(body, boundary);
  bool taken = false;
  PartInfo part;
  while (parser.nextPart(part, error)) {
    if (taken || part.name != fieldName || !part.hasFileName) continue;
    taken = true;
    fileName = part.fileName;
    std::unique_ptr<FileSink> sink = makeSink(part.fileName, error);
    if (!sink) return FormOutcome::sinkFailed;
    std::string sinkError;
    bool read = parser.readBody(
        [&](const char* data, std::size_t size) {
          return size == 0 || sink->write(data, size, sinkError);
        },
        error);
    if (!read) {
      if (!sinkError.empty()) {
        error = sinkError;
        return FormOutcome::sinkFailed;
      }
      return FormOutcome::badForm;
    }
    if (!sink->finish(error)) return FormOutcome::sinkFailed;
  }
  if (!error.empty()) return FormOutcome::badForm;
  // Read the epilogue too, so the connection can carry the next request; a body over
  // the cap is refused even when the form itself closed within it.
  char epilogue[4096];
  while (body.read(epilogue, sizeof epilogue, error) > 0) {
  }
  if (!error.empty()) return FormOutcome::badForm;
  if (!taken) {
    error = "the form has no file part \"" + std::string(fieldName) + "\"";
    return FormOutcome::badForm;
  }
  return FormOutcome::ok;
}

FormOutcome readFilePart(Request& request, std::uint64_t cap, std::string_view fieldName,
                         const FileSinkFactory& makeSink, std::string& fileName,
                         std::string& error) {
  request.body->setLimit(cap);
  return readFilePart(request.headers.get("Content-Type"), *request.body, fieldName, makeSink,
                      fileName, error);
}

}  // namespace zk::http
