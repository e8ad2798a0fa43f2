#include "state_store.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <system_error>

#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/parse.hpp>

#include "http/replies.hpp"
#include "json_encode.hpp"
#include "platform/platform.hpp"

namespace zk {
namespace {

namespace json = boost::json;

// The collections whose contents decide whether a document still holds records.
constexpr std::array<std::string_view, 9> kRecordCollections = {
    "clients", "lands", "records",   "deeds",        "mutations",
    "taxes",   "tasks", "documents", "incomeExpense"};

constexpr std::uint64_t kMaxConfigBytes = 1'048'576;

// Nesting allowed in a document; deep enough for any real data, shallow enough for the
// parser's recursion on a connection thread's stack.
constexpr std::size_t kMaxDepth = 10'000;

json::parse_options parseOptions() {
  json::parse_options options;
  options.max_depth = kMaxDepth;
  return options;
}

// Parser events reduced to what the record test needs: the kind of the top-level value
// and, for each record collection key of the top-level object, whether its (last)
// value is an array with an element. Nothing of the document is kept.
class OutlineHandler {
 public:
  constexpr static std::size_t max_object_size = std::size_t(-1);
  constexpr static std::size_t max_array_size = std::size_t(-1);
  constexpr static std::size_t max_key_size = std::size_t(-1);
  constexpr static std::size_t max_string_size = std::size_t(-1);

  bool isObject() const { return topIsObject_; }
  bool hasRecords() const {
    return std::any_of(counts_.begin(), counts_.end(), [](bool c) { return c; });
  }

  bool on_document_begin(json::error_code&) { return true; }
  bool on_document_end(json::error_code&) { return true; }
  bool on_object_begin(json::error_code&) {
    if (depth_ == 0) topIsObject_ = true;
    valueStarts();
    ++depth_;
    return true;
  }
  bool on_object_end(std::size_t, json::error_code&) {
    --depth_;
    return true;
  }
  bool on_array_begin(json::error_code&) {
    valueStarts();
    if (depth_ == 1 && currentKey_ >= 0) watched_ = currentKey_;
    ++depth_;
    return true;
  }
  bool on_array_end(std::size_t, json::error_code&) {
    if (--depth_ == 1) watched_ = -1;
    return true;
  }
  bool on_key_part(json::string_view part, std::size_t, json::error_code&) {
    if (depth_ == 1) appendKey(part);
    return true;
  }
  bool on_key(json::string_view part, std::size_t, json::error_code&) {
    if (depth_ != 1) return true;
    appendKey(part);
    currentKey_ = -1;
    if (!keyTooLong_) {
      for (std::size_t i = 0; i < kRecordCollections.size(); ++i) {
        if (key_ == kRecordCollections[i]) currentKey_ = static_cast<int>(i);
      }
    }
    // A later member of the same name replaces the earlier one.
    if (currentKey_ >= 0) counts_[static_cast<std::size_t>(currentKey_)] = false;
    key_.clear();
    keyTooLong_ = false;
    return true;
  }
  bool on_string_part(json::string_view, std::size_t, json::error_code&) { return true; }
  bool on_string(json::string_view, std::size_t, json::error_code&) { return scalar(); }
  bool on_number_part(json::string_view, json::error_code&) { return true; }
  bool on_int64(std::int64_t, json::string_view, json::error_code&) { return scalar(); }
  bool on_uint64(std::uint64_t, json::string_view, json::error_code&) { return scalar(); }
  bool on_double(double, json::string_view, json::error_code&) { return scalar(); }
  bool on_bool(bool, json::error_code&) { return scalar(); }
  bool on_null(json::error_code&) { return scalar(); }
  bool on_comment_part(json::string_view, json::error_code&) { return true; }
  bool on_comment(json::string_view, json::error_code&) { return true; }

 private:
  bool scalar() {
    valueStarts();
    return true;
  }
  // An element directly inside a watched collection array makes it count.
  void valueStarts() {
    if (depth_ == 2 && watched_ >= 0) counts_[static_cast<std::size_t>(watched_)] = true;
  }
  void appendKey(json::string_view part) {
    if (keyTooLong_ || key_.size() + part.size() > 32) {
      keyTooLong_ = true;
      return;
    }
    key_.append(part.data(), part.size());
  }

  std::size_t depth_ = 0;
  bool topIsObject_ = false;
  std::string key_;
  bool keyTooLong_ = false;
  int currentKey_ = -1;
  int watched_ = -1;
  std::array<bool, kRecordCollections.size()> counts_{};
};

bool isJsonBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Checks a JSON text fed in pieces as they arrive, without copying or keeping it.
class OutlineParser {
 public:
  OutlineParser() : parser_(parseOptions()) {}

  // False once the text can no longer be one well-formed JSON value.
  bool feed(std::string_view piece) {
    if (failed_) return false;
    if (parser_.done()) return allBlank(piece);
    json::error_code ec;
    const std::size_t used = parser_.write_some(true, piece.data(), piece.size(), ec);
    if (ec) return fail();
    if (used < piece.size()) {
      if (!parser_.done()) return fail();
      return allBlank(piece.substr(used));
    }
    return true;
  }

  DocumentOutline finish() {
    DocumentOutline outline;
    if (failed_) return outline;
    if (!parser_.done()) {
      json::error_code ec;
      parser_.write_some(false, nullptr, 0, ec);
      if (ec || !parser_.done()) return outline;
    }
    outline.wellFormed = true;
    outline.isObject = parser_.handler().isObject();
    outline.hasRecords = outline.isObject && parser_.handler().hasRecords();
    return outline;
  }

 private:
  bool fail() {
    failed_ = true;
    return false;
  }
  bool allBlank(std::string_view rest) {
    if (std::all_of(rest.begin(), rest.end(), isJsonBlank)) return true;
    return fail();
  }

  json::basic_parser<OutlineHandler> parser_;
  bool failed_ = false;
};

// Every writer of the data file holds this while it uses the one temporary name.
std::mutex& dataFileLock() {
  static std::mutex lock;
  return lock;
}

// The record test reads and checks the whole document, which for a large one costs far
// more than sending it. So the test remembers the last data file it saw holding records,
// by path, size and modification time, and skips the work while the file is unchanged.
// Every replacement made here updates or forgets it, so only an outside edit that kept
// both size and time could go unnoticed.
struct FileStamp {
  std::string path;
  std::uintmax_t size = 0;
  std::filesystem::file_time_type modified;
  bool operator==(const FileStamp&) const = default;
};

std::optional<FileStamp> stampOf(const std::string& path) {
  std::error_code ec;
  FileStamp stamp{path, std::filesystem::file_size(fsPath(path), ec), {}};
  if (ec) return std::nullopt;
  stamp.modified = std::filesystem::last_write_time(fsPath(path), ec);
  if (ec) return std::nullopt;
  return stamp;
}

class RecordMemo {
 public:
  bool holdsRecords(const FileStamp& stamp) {
    std::lock_guard<std::mutex> hold(lock_);
    return known_ && *known_ == stamp;
  }
  void remember(std::optional<FileStamp> stamp) {
    std::lock_guard<std::mutex> hold(lock_);
    known_ = std::move(stamp);
  }
  void forget(const std::string& path) {
    std::lock_guard<std::mutex> hold(lock_);
    if (known_ && known_->path == path) known_.reset();
  }

 private:
  std::mutex lock_;
  std::optional<FileStamp> known_;
};

RecordMemo& recordMemo() {
  static RecordMemo memo;
  return memo;
}

// Replaces the data file; `holdsRecords` tells the record test what the new bytes hold
// when the caller already knows.
bool replaceKnowing(const std::string& path, std::string_view bytes, bool holdsRecords,
                    std::string& error) {
  const std::string temporary = path + ".tmp";
  std::lock_guard<std::mutex> hold(dataFileLock());
  recordMemo().forget(path);
  platform::DurableFile file;
  if (!file.create(temporary, 0600, error) || !file.write(bytes.data(), bytes.size(), error) ||
      !file.sync(error) || !file.close(error)) {
    return false;
  }
  if (!platform::replaceFile(temporary, path, error)) return false;
  if (holdsRecords) recordMemo().remember(stampOf(path));
  return true;
}

void writeSeed(const std::string& dataFile) {
  std::string ignored;
  replaceKnowing(dataFile, encodeJsonIndented(parseDemoSeed()), true, ignored);
}

// --- routes ----------------------------------------------------------------------------

// Reads a save's body straight into one buffer and checks it piece by piece on the way.
struct ReceivedDocument {
  std::string bytes;
  std::string readError;  // the body could not be read, or was too long
  bool wellFormed = false;
  bool holdsRecords = false;
};

ReceivedDocument receiveDocument(http::Request& request) {
  ReceivedDocument received;
  request.body->setLimit(kMaxDocumentBytes);
  std::uint64_t expected = 0;
  const std::string length = request.headers.get("Content-Length");
  std::from_chars(length.data(), length.data() + length.size(), expected);
  std::string& bytes = received.bytes;
  bytes.resize(static_cast<std::size_t>(
      std::clamp<std::uint64_t>(expected + 1, 64 * 1024, kMaxDocumentBytes + 1)));
  DocumentInspector parser;
  bool stillValid = true;
  std::size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) bytes.resize(bytes.size() * 2);
    std::string error;
    const std::size_t n = request.body->read(bytes.data() + filled, bytes.size() - filled, error);
    if (n == 0) {
      received.readError = error;
      break;
    }
    if (stillValid) stillValid = parser.feed(std::string_view(bytes.data() + filled, n));
    filled += n;
  }
  bytes.resize(filled);
  if (stillValid) {
    const DocumentOutline outline = parser.finish();
    received.wellFormed = outline.wellFormed;
    received.holdsRecords = outline.hasRecords;
  }
  return received;
}

http::Response getState(const Paths& paths) {
  http::Response reply;
  reply.headers.set("Cache-Control", "no-store");
  ensureState(paths.dataFile);
  std::string error;
  if (!readWholeFile(paths.dataFile, reply.body, error)) {
    http::setError(reply, 500, error);
    return reply;
  }
  reply.headers.set("Content-Type", "application/json; charset=utf-8");
  return reply;
}

http::Response postState(http::Request& request, const Paths& paths) {
  http::Response reply = http::emptyReply(204);
  reply.headers.set("Cache-Control", "no-store");
  const ReceivedDocument received = receiveDocument(request);
  if (!received.readError.empty()) {
    http::setError(reply, 400, received.readError);
    return reply;
  }
  if (!received.wellFormed) {
    http::setError(reply, 400, "invalid json");
    return reply;
  }
  std::string error;
  if (!replaceKnowing(paths.dataFile, received.bytes, received.holdsRecords, error)) {
    http::setError(reply, 500, error);
  }
  return reply;
}

http::Response resetDemo(const Paths& paths) {
  json::value seed = parseDemoSeed();
  std::string error;
  if (!replaceKnowing(paths.dataFile, encodeJsonIndented(seed), true, error)) {
    return http::errorReply(500, error);
  }
  return http::jsonReply(json::object{{"ok", true}, {"data", std::move(seed)}});
}

// Stores whatever arrived, up to the cap, even when the body broke off or ran longer:
// the configuration text is the client's own and nothing here depends on it.
http::Response saveConfig(http::Request& request, const Paths& paths) {
  std::string bytes;
  std::string error;
  request.readBody(bytes, kMaxConfigBytes, error);
  if (bytes.size() > kMaxConfigBytes) bytes.resize(kMaxConfigBytes);
  platform::DurableFile file;
  if (file.create(paths.configFile, 0600, error)) {
    file.write(bytes.data(), bytes.size(), error);
    file.close(error);
  }
  return http::emptyReply(204);
}

}  // namespace

boost::json::value parseDemoSeed() {
  return json::parse(demoSeedText());
}

bool replaceDataFile(const std::string& path, std::string_view bytes, std::string& error) {
  return replaceKnowing(path, bytes, false, error);
}

bool jsonWrite(const std::string& path, const boost::json::value& value, std::string& error) {
  return replaceDataFile(path, encodeJsonIndented(value), error);
}

bool readWholeFile(const std::string& path, std::string& out, std::string& error) {
  errno = 0;
  std::ifstream in(fsPath(path), std::ios::binary);
  if (!in) {
    error = "open " + path + ": " + std::generic_category().message(errno != 0 ? errno : EIO);
    return false;
  }
  // The size is only a hint: the file is read to its end whatever it says.
  std::error_code ec;
  const auto hint = std::filesystem::file_size(fsPath(path), ec);
  out.resize(ec ? 64 * 1024 : static_cast<std::size_t>(hint) + 1);
  std::size_t filled = 0;
  for (;;) {
    if (filled == out.size()) out.resize(out.size() * 2);
    in.read(out.data() + filled, static_cast<std::streamsize>(out.size() - filled));
    filled += static_cast<std::size_t>(in.gcount());
    if (!in) break;
  }
  out.resize(filled);
  if (in.bad()) {
    error = "read " + path + ": " + std::generic_category().message(EIO);
    return false;
  }
  return true;
}

bool jsonRead(const std::string& path, boost::json::object& target, std::string& error) {
  std::string text;
  if (!readWholeFile(path, text, error)) return false;
  json::error_code ec;
  json::value value = json::parse(text, ec, {}, parseOptions());
  if (ec) {
    error = "parse " + path + ": " + ec.message();
    return false;
  }
  if (!value.is_object()) {
    error = "parse " + path + ": the top level is not an object";
    return false;
  }
  target = std::move(value.get_object());
  return true;
}

struct DocumentInspector::Parser : OutlineParser {};

DocumentInspector::DocumentInspector() : parser_(std::make_unique<Parser>()) {}
DocumentInspector::~DocumentInspector() = default;
bool DocumentInspector::feed(std::string_view piece) {
  return parser_->feed(piece);
}
DocumentOutline DocumentInspector::finish() {
  return parser_->finish();
}

DocumentOutline inspectDocument(std::string_view text) {
  DocumentInspector parser;
  parser.feed(text);
  return parser.finish();
}

void ensureState(const std::string& dataFile) {
  std::error_code ec;
  const auto status = std::filesystem::status(fsPath(dataFile), ec);
  if (status.type() == std::filesystem::file_type::not_found) {
    writeSeed(dataFile);
    return;
  }
  const auto before = stampOf(dataFile);
  if (before && recordMemo().holdsRecords(*before)) return;
  // The same test as reading the file into an object and looking at the nine keys, but
  // without building the tree of a document that may be many megabytes.
  std::string text;
  std::string error;
  if (!readWholeFile(dataFile, text, error)) return;
  const DocumentOutline outline = inspectDocument(text);
  if (outline.isObject && !outline.hasRecords) {
    writeSeed(dataFile);
  } else if (outline.hasRecords && before && stampOf(dataFile) == before) {
    recordMemo().remember(before);
  }
}

void addStateRoutes(http::Router& router, const Paths& paths) {
  router.add({"/api/state", {}, [paths](http::Request& request) {
                if (request.method == "GET") return getState(paths);
                if (request.method == "POST") return postState(request, paths);
                http::Response reply = http::emptyReply(405);
                reply.headers.set("Cache-Control", "no-store");
                return reply;
              }});
  router.add({"/api/reset-demo", {"POST"}, [paths](http::Request&) { return resetDemo(paths); }});
  router.add({"/api/config", {"POST"}, [paths](http::Request& request) {
                return saveConfig(request, paths);
              }});
  router.add({"/api/meta", {"GET"}, [paths](http::Request&) {
                return http::jsonReply(json::object{{"version", "5.0.0"},
                                                    {"userData", paths.dataFolder},
                                                    {"platform", platform::name()}});
              }});
  router.add({"/api/open-data", {"POST"}, [paths](http::Request&) {
                platform::openInExplorer(paths.dataFolder);
                return http::jsonReply(json::object{{"ok", true}});
              }});
}

}  // namespace zk
