#include "state_store.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>

#include <boost/json/parse.hpp>

#include "http/replies.hpp"
#include "json_encode.hpp"
#include "platform/platform.hpp"

namespace zk {
namespace {

namespace json = boost::json;

constexpr std::uint64_t kMaxConfigBytes = 1'048'576;

json::parse_options parseOptions() {
  json::parse_options options;
  options.max_depth = kMaxJsonDepth;
  return options;
}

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

enum class Replaced { done, refused, failed };

// What a check of new bytes says: nothing when they must not replace the file, else
// whether they hold records (for the record test).
using Verdict = std::optional<bool>;

// Every writer of the data file shares this temporary sibling, under dataFileLock().
std::string temporaryOf(const std::string& path) {
  return path + ".tmp";
}

// The end of every replacement, under the data-file lock, once the temporary file is
// written, flushed and closed: bytes the check refused are removed, others are renamed
// into place.
Replaced putInPlace(const std::string& path, bool written, const Verdict& verdict,
                    std::string& error) {
  const std::string temporary = temporaryOf(path);
  if (!verdict) {
    std::error_code ignored;
    std::filesystem::remove(fsPath(temporary), ignored);
    return Replaced::refused;
  }
  if (!written) return Replaced::failed;
  recordMemo().forget(path);
  if (!platform::replaceFile(temporary, path, error)) return Replaced::failed;
  if (*verdict) recordMemo().remember(stampOf(path));
  return Replaced::done;
}

// Replaces the data file with bytes known to be a document; `holdsRecords` tells the
// record test what they hold when the caller knows.
bool replaceKnowing(const std::string& path, std::string_view bytes, bool holdsRecords,
                    std::string& error) {
  std::lock_guard<std::mutex> hold(dataFileLock());
  platform::DurableFile file;
  const bool written = file.create(temporaryOf(path), 0600, error) &&
                       file.write(bytes.data(), bytes.size(), error) && file.sync(error) &&
                       file.close(error);
  return putInPlace(path, written, Verdict(holdsRecords), error) == Replaced::done;
}

void writeSeed(const std::string& dataFile) {
  std::string ignored;
  replaceKnowing(dataFile, encodeJsonIndented(parseDemoSeed()), true, ignored);
}

// File bytes in a buffer that is never zero-filled first: a large document is read
// once, straight into it.
struct ByteBuffer {
  std::unique_ptr<char[]> data;
  std::size_t size = 0;
  std::size_t capacity = 0;

  void grow(std::size_t wanted) {
    auto bigger = std::unique_ptr<char[]>(new char[wanted]);
    if (size > 0) std::memcpy(bigger.get(), data.get(), size);
    data = std::move(bigger);
    capacity = wanted;
  }
  std::string_view view() const { return std::string_view(data.get(), size); }
};

bool readFile(const std::string& path, ByteBuffer& out, std::string& error) {
  // Opened so that a save may replace the file while it is read (see platform).
  platform::SharedReadFile in;
  if (!in.open(path, error)) return false;
  // The size is only a hint: the file is read to its end whatever it says.
  const long long hint = in.size();
  out.size = 0;
  out.grow(hint < 0 ? 64 * 1024 : static_cast<std::size_t>(hint) + 1);
  for (;;) {
    if (out.size == out.capacity) out.grow(out.capacity * 2);
    std::size_t got = 0;
    if (!in.read(out.data.get() + out.size, out.capacity - out.size, got, error)) {
      error = "read " + path + ": " + error;
      return false;
    }
    if (got == 0) return true;
    out.size += got;
  }
}

// --- routes ----------------------------------------------------------------------------

// Reads a save's body straight into one buffer, handing each piece to `arrived` too.
struct ReceivedDocument {
  ByteBuffer bytes;
  std::string readError;  // the body could not be read, or was too long
};

ReceivedDocument receiveDocument(http::Request& request,
                                 const std::function<void(const char*, std::size_t)>& arrived) {
  ReceivedDocument received;
  request.body->setLimit(kMaxDocumentBytes);
  std::uint64_t expected = 0;
  const std::string length = request.headers.get("Content-Length");
  std::from_chars(length.data(), length.data() + length.size(), expected);
  ByteBuffer& bytes = received.bytes;
  // One byte more than announced, so that the end of the body is seen without growing.
  bytes.grow(static_cast<std::size_t>(
      std::clamp<std::uint64_t>(expected + 1, 64 * 1024, kMaxDocumentBytes + 1)));
  for (;;) {
    if (bytes.size == bytes.capacity) bytes.grow(bytes.capacity * 2);
    std::string error;
    const std::size_t n =
        request.body->read(bytes.data.get() + bytes.size, bytes.capacity - bytes.size, error);
    if (n == 0) {
      received.readError = error;
      break;
    }
    arrived(bytes.data.get() + bytes.size, n);
    bytes.size += n;
  }
  return received;
}

http::Response getState(const Paths& paths) {
  http::Response reply;
  reply.headers.set("Cache-Control", "no-store");
  ensureState(paths.dataFile);
  // The open file is sent as it is: a save meanwhile renames a new file into place and
  // leaves this one whole (on Windows it is opened sharing deletion, so it never holds
  // up that rename, however slowly the client takes the reply).
  auto file = std::make_shared<platform::SharedReadFile>();
  std::string error;
  const long long size = file->open(paths.dataFile, error) ? file->size() : -1;
  if (size < 0) {
    http::setError(reply, 500, error.empty() ? "read " + paths.dataFile + ": size unknown" : error);
    return reply;
  }
  reply.headers.set("Content-Type", "application/json; charset=utf-8");
  reply.streamLength = static_cast<std::uint64_t>(size);
  reply.file = std::move(file);
  return reply;
}

http::Response postState(http::Request& request, const Paths& paths) {
  http::Response reply = http::emptyReply(204);
  reply.headers.set("Cache-Control", "no-store");
  // The body goes to the temporary file as it arrives, so writing it costs no time of
  // its own; the lock is held from the first byte, since all writers share that file.
  std::lock_guard<std::mutex> hold(dataFileLock());
  platform::DurableFile file;
  std::string writeError;
  bool written = file.create(temporaryOf(paths.dataFile), 0600, writeError);
  const ReceivedDocument received = receiveDocument(request, [&](const char* data, std::size_t n) {
    written = written && file.write(data, n, writeError);
  });
  if (!received.readError.empty()) {
    std::string ignored;
    file.close(ignored);
    putInPlace(paths.dataFile, false, std::nullopt, ignored);
    http::setError(reply, 400, received.readError);
    return reply;
  }
  // The check runs while the bytes are flushed; a body it refuses is never put in place.
  const std::string_view bytes = received.bytes.view();
  std::future<Verdict> verdict = std::async(std::launch::async, [bytes]() -> Verdict {
    const DocumentOutline outline = inspectDocument(bytes);
    return outline.wellFormed ? Verdict(outline.hasRecords) : std::nullopt;
  });
  written = written && file.sync(writeError) && file.close(writeError);
  std::string ignored;
  if (!written) file.close(ignored);
  switch (putInPlace(paths.dataFile, written, verdict.get(), writeError)) {
    case Replaced::done:
      break;
    case Replaced::refused:
      http::setError(reply, 400, "invalid json");
      break;
    case Replaced::failed:
      http::setError(reply, 500, writeError);
      break;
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
  ByteBuffer bytes;
  if (!readFile(path, bytes, error)) return false;
  out.assign(bytes.view());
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
  ByteBuffer text;
  std::string error;
  if (!readFile(dataFile, text, error)) return;
  const DocumentOutline outline = inspectDocument(text.view());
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
