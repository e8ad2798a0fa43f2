#include "store/document.hpp"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

#include <boost/json/parse.hpp>

#include "error_texts.hpp"
#include "http/replies.hpp"
#include "platform/files.hpp"
#include "platform/random_id.hpp"
#include "store/json_encode.hpp"
#include "store/json_members.hpp"

namespace zk {
namespace {

namespace json = boost::json;

json::parse_options parseOptions() {
  json::parse_options options;
  options.max_depth = kMaxJsonDepth;
  return options;
}

// Held to rename a new data file into place, and by the seed check from its look at the
// file to its write, never while bytes arrive.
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

// Replacements of the data file made by this run, counted under dataFileLock() before
// each rename: two of one size made within one tick of the file system's clock still
// differ in version.
std::atomic<std::uint64_t> replacementsMade{0};

// A version names one data file as this host wrote or found it. The client is given the
// version of the document it read, and of each one it saved; a save that sends only its
// changed members names the version the others are to be taken from.
std::optional<std::string> versionOf(const std::string& path) {
  const std::uint64_t count = replacementsMade.load();
  const auto stamp = stampOf(path);
  if (!stamp) return std::nullopt;
  return std::to_string(count) + "-" + std::to_string(stamp->size) + "-" +
         std::to_string(stamp->modified.time_since_epoch().count());
}

// The header that carries a version, both ways.
constexpr std::string_view kVersionHeader = "X-Document-Version";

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

// Renames a finished replacement over the data file; the caller holds dataFileLock().
// `holdsRecords` tells the record test what the new file holds. On failure the
// temporary file is removed.
bool putInPlaceLocked(const std::string& path, FileReplacement& replacement, bool holdsRecords,
                      std::string& error) {
  recordMemo().forget(path);
  ++replacementsMade;
  if (!replacement.putInPlace(path, error)) {
    replacement.discard();
    return false;
  }
  if (holdsRecords) recordMemo().remember(stampOf(path));
  return true;
}

// Writes `bytes` to the replacement's temporary file and flushes it to disk. Only the
// rename into place takes the lock, so writers never wait for each other's bytes.
bool writeFinished(FileReplacement& replacement, std::string_view bytes, std::string& error) {
  return replacement.create(0600, error) && replacement.write(bytes.data(), bytes.size(), error) &&
         replacement.finish(error);
}

// Replaces the data file with bytes known to be a document; `holdsRecords` tells the
// record test what they hold when the caller knows.
bool replaceKnowing(const std::string& path, std::string_view bytes, bool holdsRecords,
                    std::string& error) {
  FileReplacement replacement(temporaryNameFor(path));
  if (!writeFinished(replacement, bytes, error)) return false;
  std::lock_guard<std::mutex> hold(dataFileLock());
  return putInPlaceLocked(path, replacement, holdsRecords, error);
}

// The seed, written while the caller holds dataFileLock().
void writeSeedLocked(const std::string& dataFile) {
  std::string ignored;
  FileReplacement replacement(temporaryNameFor(dataFile));
  if (writeFinished(replacement, encodeJsonIndented(parseDemoSeed()), ignored)) {
    putInPlaceLocked(dataFile, replacement, true, ignored);
  }
}

// Buffers of a MiB that documents pass through, kept for the next use: a fresh buffer
// faults its pages in on every request, which costs more than writing the bytes.
class BufferPool {
 public:
  static constexpr std::size_t kSize = 1 << 20;

  std::unique_ptr<char[]> take() {
    std::lock_guard<std::mutex> hold(lock_);
    if (free_.empty()) return std::unique_ptr<char[]>(new char[kSize]);
    auto buffer = std::move(free_.back());
    free_.pop_back();
    return buffer;
  }
  void give(std::unique_ptr<char[]> buffer) {
    std::lock_guard<std::mutex> hold(lock_);
    if (free_.size() < kKept) free_.push_back(std::move(buffer));
  }

 private:
  static constexpr std::size_t kKept = 4;
  std::mutex lock_;
  std::vector<std::unique_ptr<char[]>> free_;
};

BufferPool& bufferPool() {
  static BufferPool pool;
  return pool;
}

// Reads a file through one pooled buffer, handing each block to `take`; false when it
// cannot be read. Stops early when `take` says so.
bool readInBlocks(const std::string& path, const std::function<bool(std::string_view)>& take,
                  std::string& error) {
  // Opened so that a save may replace the file while it is read (see platform).
  platform::SharedReadFile in;
  if (!in.open(path, error)) return false;
  auto buffer = bufferPool().take();
  bool ok = true;
  for (;;) {
    std::size_t got = 0;
    if (!in.read(buffer.get(), BufferPool::kSize, got, error)) {
      error = errorText(ErrorText::cannotRead, {path, error});
      ok = false;
      break;
    }
    if (got == 0 || !take(std::string_view(buffer.get(), got))) break;
  }
  bufferPool().give(std::move(buffer));
  return ok;
}

// The outline of a file, read a block at a time.
bool inspectFile(const std::string& path, DocumentOutline& outline, std::string& error) {
  OutlineScanner scanner;
  if (!readInBlocks(
          path, [&](std::string_view block) { return scanner.feed(block); }, error)) {
    return false;
  }
  outline = scanner.finish();
  return true;
}

// A document arriving in pieces to replace the data file. Each piece is checked by the
// outline scanner as it comes and written through one pooled buffer to a temporary file
// of its own, so the document is never held whole and no other writer waits for it.
// It is put in place only when it has arrived whole and the check accepts it; in every
// other case the temporary file is removed.
class IncomingDocument {
 public:
  enum class Outcome { done, refused, failed };

  explicit IncomingDocument(std::string path)
      : path_(std::move(path)), replacement_(temporaryNameFor(path_)) {}
  ~IncomingDocument() {
    discard();
    if (buffer_) bufferPool().give(std::move(buffer_));
  }
  IncomingDocument(const IncomingDocument&) = delete;
  IncomingDocument& operator=(const IncomingDocument&) = delete;

  bool open(std::string& error) {
    buffer_ = bufferPool().take();
    open_ = replacement_.create(0600, error);
    return open_;
  }

  // Where the next bytes go. Once the document is refused or a write failed, bytes put
  // here are only dropped.
  char* room(std::size_t& size) {
    if (filled_ == BufferPool::kSize) flush();
    size = BufferPool::kSize - filled_;
    return buffer_.get() + filled_;
  }

  // `size` bytes have been put at room().
  void received(std::size_t size) {
    if (refused_ || !writeError_.empty()) return;
    if (!scanner_.feed(std::string_view(buffer_.get() + filled_, size))) {
      refused_ = true;
      discard();  // nothing of it will be needed
      return;
    }
    filled_ += size;
  }

  // Ends the document: a refused one is dropped, an accepted one flushed to disk and
  // renamed into place under the data-file lock.
  Outcome commit(std::string& error) {
    if (!refused_) {
      outline_ = scanner_.finish();
      refused_ = !outline_.wellFormed;
    }
    if (refused_) {
      discard();
      return Outcome::refused;
    }
    flush();
    if (writeError_.empty() && !replacement_.finish(writeError_) && writeError_.empty()) {
      writeError_ = errorText(ErrorText::writeFailed, {replacement_.temporary()});
    }
    if (!writeError_.empty()) {
      error = writeError_;
      discard();
      return Outcome::failed;
    }
    open_ = false;
    std::lock_guard<std::mutex> hold(dataFileLock());
    if (!putInPlaceLocked(path_, replacement_, outline_.hasRecords, error)) {
      return Outcome::failed;
    }
    version_ = versionOf(path_).value_or("");
    return Outcome::done;
  }

  // The version of the data file this document became; "" before or when unknown.
  const std::string& version() const { return version_; }

  // Closes and removes the temporary file, unless it was put in place.
  void discard() {
    if (!open_) return;
    open_ = false;
    replacement_.discard();
  }

 private:
  void flush() {
    if (filled_ > 0 && open_ && writeError_.empty()) {
      replacement_.write(buffer_.get(), filled_, writeError_);
    }
    filled_ = 0;
  }

  std::string path_;
  FileReplacement replacement_;
  bool open_ = false;
  std::unique_ptr<char[]> buffer_;
  std::size_t filled_ = 0;
  OutlineScanner scanner_;
  DocumentOutline outline_;
  bool refused_ = false;
  std::string writeError_;
  std::string version_;
};

// A reply body that stays in memory while it is small and moves to a temporary file
// beside the data file once it grows past a MiB.
class SpillingReply {
 public:
  explicit SpillingReply(const std::string& dataFile) : dataFile_(dataFile) {}
  ~SpillingReply() {
    std::string ignored;
    if (spilled_) file_.close(ignored);
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove(fsPath(path_), ec);
  }
  SpillingReply(const SpillingReply&) = delete;
  SpillingReply& operator=(const SpillingReply&) = delete;

  bool write(std::string_view bytes) {
    if (!spilled_ && memory_.size() + bytes.size() <= kInMemory) {
      memory_ += bytes;
      return true;
    }
    if (!spilled_) {
      path_ = dataFile_ + "." + randomID() + ".reply.tmp";
      spilled_ = file_.create(path_, 0600, error_);
      if (!spilled_ || !file_.write(memory_.data(), memory_.size(), error_)) return false;
      memory_ = std::string();
    }
    return file_.write(bytes.data(), bytes.size(), error_);
  }

  http::Response finish() {
    http::Response reply;
    reply.headers.set("Content-Type", "application/json; charset=utf-8");
    if (!spilled_) {
      reply.body = std::move(memory_);
      return reply;
    }
    spilled_ = false;
    auto file = std::make_shared<platform::SharedReadFile>();
    const bool ready = file_.close(error_) && file->open(path_, error_);
    const long long size = ready ? file->size() : -1;
    if (size < 0)
      return http::errorReply(500,
                              error_.empty() ? errorText(ErrorText::replySizeUnknown) : error_);
    // The open file is read to its end; its name can go now (see SharedReadFile).
    std::error_code ec;
    std::filesystem::remove(fsPath(path_), ec);
    if (!ec) path_.clear();
    reply.streamLength = static_cast<std::uint64_t>(size);
    reply.file = std::move(file);
    return reply;
  }

  const std::string& error() const { return error_; }

 private:
  static constexpr std::size_t kInMemory = 1 << 20;
  std::string dataFile_;
  std::string memory_;
  bool spilled_ = false;
  std::string path_;
  platform::DurableFile file_;
  std::string error_;
};

// --- routes ----------------------------------------------------------------------------

http::Response getState(const Paths& paths) {
  http::Response reply;
  ensureState(paths.dataFile);
  // The open file is sent as it is: a save meanwhile renames a new file into place and
  // leaves this one whole (on Windows it is opened sharing deletion, so it never holds
  // up that rename, however slowly the client takes the reply).
  auto file = std::make_shared<platform::SharedReadFile>();
  std::string error;
  const auto before = versionOf(paths.dataFile);
  const long long size = file->open(paths.dataFile, error) ? file->size() : -1;
  if (size < 0) {
    http::setError(reply, 500,
                   error.empty() ? errorText(ErrorText::readSizeUnknown, {paths.dataFile}) : error);
    return reply;
  }
  // Named only when the file opened is surely the one of that version: a save renamed in
  // between changes the version.
  if (before && before == versionOf(paths.dataFile)) reply.headers.set(kVersionHeader, *before);
  reply.headers.set("Content-Type", "application/json; charset=utf-8");
  reply.streamLength = static_cast<std::uint64_t>(size);
  reply.file = std::move(file);
  return reply;
}

http::Response postState(http::Request& request, const Paths& paths) {
  http::Response reply = http::emptyReply(204);
  request.body->setLimit(kMaxDocumentBytes);
  IncomingDocument incoming(paths.dataFile);
  std::string error;
  if (!incoming.open(error)) {
    http::setError(reply, 500, error);
    return reply;
  }
  // The whole body is read even when the check has refused it early, so the client
  // gets the answer rather than a connection closed under its request.
  std::string readError;
  for (;;) {
    std::size_t room = 0;
    char* into = incoming.room(room);
    const std::size_t got = request.body->read(into, room, readError);
    if (got == 0) break;
    incoming.received(got);
  }
  if (!readError.empty()) {
    incoming.discard();
    http::setError(reply, 400, readError);
    return reply;
  }
  switch (incoming.commit(error)) {
    case IncomingDocument::Outcome::done:
      if (!incoming.version().empty()) reply.headers.set(kVersionHeader, incoming.version());
      break;
    case IncomingDocument::Outcome::refused:
      http::setError(reply, 400, "invalid json");
      break;
    case IncomingDocument::Outcome::failed:
      http::setError(reply, 500, error);
      break;
  }
  return reply;
}

// --- saves that send only their changed members ----------------------------------------
// The client may send the document with each member it has not changed since a version
// of the data file written as 0, naming those members in X-Kept-Members and that version
// in X-Document-Version. If the data file is still that version, the new file is made of
// the sent members and the kept ones copied from it, and flushed and renamed into place
// like any save. Otherwise (another window saved meanwhile, a restore) the answer is 409
// and nothing changes; the client then sends the whole document.

constexpr std::string_view kKeptHeader = "X-Kept-Members";

// The members of the data file last made here from kept members, by its version, so
// that the next such save need not read that file through to find them.
class SpanMemo {
 public:
  bool find(const std::string& version, std::vector<MemberSpan>& spans) {
    std::lock_guard<std::mutex> hold(lock_);
    if (version_ != version) return false;
    spans = spans_;
    return true;
  }
  void remember(std::string version, std::vector<MemberSpan> spans) {
    std::lock_guard<std::mutex> hold(lock_);
    version_ = std::move(version);
    spans_ = std::move(spans);
  }

 private:
  std::mutex lock_;
  std::string version_;
  std::vector<MemberSpan> spans_;
};

SpanMemo& spanMemo() {
  static SpanMemo memo;
  return memo;
}

// The members of the open data file `in`, of version `version`; false when it is not a
// well-formed object (a file put there by hand), whose members are never kept. Leaves
// `in` at an unknown place.
bool storedMembers(platform::SharedReadFile& in, const std::string& version,
                   std::vector<MemberSpan>& spans) {
  if (spanMemo().find(version, spans)) return true;
  OutlineScanner outline;
  MemberScanner members;
  auto buffer = bufferPool().take();
  std::string error;
  bool read = true;
  for (;;) {
    std::size_t got = 0;
    read = in.read(buffer.get(), BufferPool::kSize, got, error);
    if (!read || got == 0) break;
    const std::string_view block(buffer.get(), got);
    if (!outline.feed(block)) break;
    members.feed(block);
  }
  bufferPool().give(std::move(buffer));
  const DocumentOutline found = outline.finish();
  return read && found.wellFormed && found.isObject && members.finish(spans);
}

// The names in X-Kept-Members: plain names separated by commas (the client keeps no
// member whose name needs more); nullopt when the header says anything else.
std::optional<std::vector<std::string>> keptNames(std::string_view header) {
  std::vector<std::string> names;
  for (std::size_t start = 0;;) {
    const std::size_t comma = header.find(',', start);
    const std::string_view name = header.substr(start, comma - start);
    const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
    if (!plain) return std::nullopt;
    names.emplace_back(name);
    if (comma == std::string_view::npos) return names;
    start = comma + 1;
  }
}

// The only member named `name`, or null when there is none or more than one.
const MemberSpan* onlyMember(const std::vector<MemberSpan>& spans, std::string_view name) {
  const MemberSpan* found = nullptr;
  for (const MemberSpan& m : spans) {
    if (m.key != name) continue;
    if (found) return nullptr;
    found = &m;
  }
  return found;
}

// Appends `length` bytes of `in` from `start`, copied inside the system where it can.
bool copyBytes(platform::SharedReadFile& in, const std::string& path, std::uint64_t start,
               std::uint64_t length, FileReplacement& out, std::string& error) {
  if (!in.seek(start, error)) return false;
  bool inSystem = true;
  std::unique_ptr<char[]> buffer;
  while (length > 0) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(length, BufferPool::kSize));
    std::size_t got = 0;
    bool unsupported = false;
    if (inSystem && !out.copyFrom(in, want, got, unsupported, error) && !unsupported) return false;
    if (inSystem && got == 0) inSystem = false;
    if (!inSystem) {
      if (!buffer) buffer = bufferPool().take();
      if (!in.read(buffer.get(), want, got, error) || !out.write(buffer.get(), got, error)) break;
    }
    if (got == 0) break;
    length -= got;
  }
  if (buffer) bufferPool().give(std::move(buffer));
  if (length > 0 && error.empty())
    error = errorText(ErrorText::cannotRead, {path, "it ended early"});
  return length == 0;
}

// The first bytes of a stored member's value (enough to tell a non-empty array), or ""
// when they cannot be read. Leaves `in` at an unknown place.
std::string valueStartOf(platform::SharedReadFile& in, const MemberSpan& span) {
  char bytes[64];
  std::size_t got = 0;
  std::string ignored;
  const std::size_t want = static_cast<std::size_t>(
      std::min<std::uint64_t>(sizeof bytes, span.valueEnd - span.valueStart));
  if (!in.seek(span.valueStart, ignored) || !in.read(bytes, want, got, ignored)) return "";
  return std::string(bytes, got);
}

http::Response staleBase() {
  return http::errorReply(409, "the document has changed since that version");
}

// The new data file, written: what a save of changed members made, or why it did not.
struct NewFile {
  enum class Outcome { done, stale, failed } outcome = Outcome::failed;
  std::vector<MemberSpan> spans;  // where its members lie
  // What the record test would find in it, told from its members' first bytes, so that
  // the next load need not read the file through to know.
  bool holdsRecords = false;
};

// Writes and flushes `out`: the members `sent` of `body` in their order, each one named in
// `kept` copied from the data file at `path`, which must still be `version`. The stored
// file is open only in here: Windows refuses to replace a file that is open.
NewFile writeNewFile(const std::string& path, const std::string& version, std::string_view body,
                     const std::vector<MemberSpan>& sent, const std::vector<std::string>& kept,
                     FileReplacement& out, std::string& error) {
  NewFile made;
  platform::SharedReadFile in;
  std::vector<MemberSpan> stored;
  if (versionOf(path) != version || !in.open(path, error) || versionOf(path) != version ||
      !storedMembers(in, version, stored)) {
    made.outcome = NewFile::Outcome::stale;
    return made;
  }
  std::vector<const MemberSpan*> from(sent.size(), nullptr);  // where each kept one is stored
  for (std::size_t i = 0; i < sent.size(); ++i) {
    if (std::find(kept.begin(), kept.end(), sent[i].key) == kept.end()) continue;
    if (!(from[i] = onlyMember(stored, sent[i].key))) {
      made.outcome = NewFile::Outcome::stale;
      return made;
    }
  }
  std::uint64_t at = 0;
  const auto put = [&](std::string_view bytes) {
    at += bytes.size();
    return out.write(bytes.data(), bytes.size(), error);
  };
  bool ok = out.create(0600, error) && put("{");
  for (std::size_t i = 0; ok && i < sent.size(); ++i) {
    const MemberSpan& m = sent[i];
    ok = (i == 0 || put(",")) && put(body.substr(m.keyStart, m.valueStart - m.keyStart));
    MemberSpan w{m.key, at - (m.valueStart - m.keyStart), at, 0};
    const bool records = isRecordCollection(m.key) && !made.holdsRecords;
    if (ok && from[i]) {
      const std::uint64_t length = from[i]->valueEnd - from[i]->valueStart;
      if (records) made.holdsRecords = startsNonEmptyArray(valueStartOf(in, *from[i]));
      ok = copyBytes(in, path, from[i]->valueStart, length, out, error);
      at += length;
    } else if (ok) {
      const std::string_view value = body.substr(m.valueStart, m.valueEnd - m.valueStart);
      if (records) made.holdsRecords = startsNonEmptyArray(value);
      ok = put(value);
    }
    w.valueEnd = at;
    made.spans.push_back(std::move(w));
  }
  if (ok && put("}") && out.finish(error)) made.outcome = NewFile::Outcome::done;
  return made;
}

http::Response postChangedMembers(http::Request& request, const Paths& paths) {
  std::string body;
  std::string error;
  if (!request.readBody(body, kMaxDocumentBytes, error)) return http::errorReply(400, error);
  const DocumentOutline outline = inspectDocument(body);
  std::vector<MemberSpan> sent;
  const auto kept = keptNames(request.headers.get(kKeptHeader));
  if (!outline.wellFormed || !outline.isObject || !membersOf(body, sent) || !kept) {
    return http::errorReply(400, "invalid json");
  }
  for (const std::string& name : *kept) {
    const MemberSpan* m = onlyMember(sent, name);
    if (!m || std::string_view(body).substr(m->valueStart, m->valueEnd - m->valueStart) != "0") {
      return http::errorReply(400, "invalid json");
    }
  }

  const std::string& path = paths.dataFile;
  const std::string version = request.headers.get(kVersionHeader);
  FileReplacement out(temporaryNameFor(path));
  NewFile made = writeNewFile(path, version, body, sent, *kept, out, error);
  if (made.outcome != NewFile::Outcome::done) {
    out.discard();
    if (made.outcome == NewFile::Outcome::stale) return staleBase();
    return http::errorReply(
        500, error.empty() ? errorText(ErrorText::writeFailed, {out.temporary()}) : error);
  }
  std::lock_guard<std::mutex> hold(dataFileLock());
  if (versionOf(path) != version) {
    out.discard();
    return staleBase();
  }
  if (!putInPlaceLocked(path, out, made.holdsRecords, error)) return http::errorReply(500, error);
  http::Response reply = http::emptyReply(204);
  if (const auto now = versionOf(path)) {
    spanMemo().remember(*now, std::move(made.spans));
    reply.headers.set(kVersionHeader, *now);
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

}  // namespace

boost::json::value parseDemoSeed() {
  return json::parse(demoSeedText());
}

bool replaceDataFile(const std::string& path, std::string_view bytes, std::string& error) {
  return replaceKnowing(path, bytes, false, error);
}

bool putDataFileInPlace(const std::string& path, const std::string& temporary, std::string& error) {
  std::lock_guard<std::mutex> hold(dataFileLock());
  recordMemo().forget(path);
  ++replacementsMade;
  return platform::replaceFile(temporary, path, error);
}

bool jsonRead(const std::string& path, boost::json::object& target, std::string& error) {
  std::string text;
  if (!readWholeFile(path, text, error)) return false;
  json::error_code ec;
  json::value value = json::parse(text, ec, {}, parseOptions());
  if (ec) {
    error = errorText(ErrorText::parseFailed, {path, ec.message()});
    return false;
  }
  if (!value.is_object()) {
    error = errorText(ErrorText::topLevelNotObject, {path});
    return false;
  }
  target = std::move(value.get_object());
  return true;
}

void ensureState(const std::string& dataFile) {
  // A file the record test has already seen holding records needs nothing.
  const auto seen = stampOf(dataFile);
  if (seen && recordMemo().holdsRecords(*seen)) return;
  // Deciding and writing both under the lock: a save that lands between the look and
  // the seed would otherwise be replaced after it was answered.
  std::lock_guard<std::mutex> hold(dataFileLock());
  std::error_code ec;
  const auto status = std::filesystem::status(fsPath(dataFile), ec);
  if (status.type() == std::filesystem::file_type::not_found) {
    writeSeedLocked(dataFile);
    return;
  }
  const auto before = stampOf(dataFile);
  if (before && recordMemo().holdsRecords(*before)) return;
  // The same test as reading the file into an object and looking at the nine keys, but
  // without building the tree, or even holding the text, of a large document.
  DocumentOutline outline;
  std::string error;
  if (!inspectFile(dataFile, outline, error)) return;
  if (outline.isObject && !outline.hasRecords) {
    writeSeedLocked(dataFile);
  } else if (outline.hasRecords && before && stampOf(dataFile) == before) {
    recordMemo().remember(before);
  }
}

void removeLeftoverTemporaries(const std::string& dataFile) {
  const std::string prefix = lastPathElement(dataFile) + ".";
  std::error_code ec;
  std::filesystem::directory_iterator it(fsPath(parentFolder(dataFile)), ec);
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    const std::string name = utf8Path(it->path().filename());
    if (name.size() > prefix.size() && name.starts_with(prefix) && name.ends_with(".tmp")) {
      std::error_code ignored;
      std::filesystem::remove(it->path(), ignored);
    }
  }
}

std::string restoredDocumentRefusal(std::string_view text) {
  if (text.size() > kMaxDocumentBytes) return errorText(ErrorText::documentTooLarge);
  const DocumentOutline outline = inspectDocument(text);
  if (!outline.wellFormed) return errorText(ErrorText::documentNotJson);
  if (!outline.isObject) return errorText(ErrorText::documentNotObject);
  return "";
}

http::Response restoredDocumentReply(std::string_view text, const std::string& dataFile) {
  SpillingReply reply(dataFile);
  const auto write = [&reply](std::string_view bytes) { return reply.write(bytes); };
  // Members in key order: "data" before "ok".
  if (!reply.write("{\"data\":") || !encodeTextCompact(text, write) ||
      !reply.write(",\"ok\":true}\n")) {
    return http::errorReply(500, reply.error());
  }
  return reply.finish();
}

void addStateRoutes(http::Router& router, const Paths& paths) {
  // The document changes under the client's feet: no reply of it is ever reused.
  router.setHeader("/api/state", "Cache-Control", "no-store");
  router.add({"/api/state", {"GET"}, [paths](http::Request&) { return getState(paths); }});
  router.add({"/api/state", {"POST"}, [paths](http::Request& request) {
                return request.headers.has(kKeptHeader) ? postChangedMembers(request, paths)
                                                        : postState(request, paths);
              }});
  router.add({"/api/reset-demo", {"POST"}, [paths](http::Request&) { return resetDemo(paths); }});
}

}  // namespace zk
