#include "backup_place.hpp"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <vector>

#include <boost/json/parse.hpp>

#include "backup_checks.hpp"
#include "backup_folder.hpp"
#include "fault_point.hpp"
#include "http/replies.hpp"
#include "json_encode.hpp"
#include "platform/files.hpp"
#include "platform/path_rules.hpp"
#include "platform/platform.hpp"
#include "platform/random_id.hpp"
#include "zip/zip_check.hpp"

namespace zk {
namespace {

namespace fs = std::filesystem;
namespace json = boost::json;

using namespace std::chrono_literals;

constexpr std::uint64_t kMaxSmallBody = 65'536;
constexpr std::size_t kCopyChunk = 32 << 20;
constexpr std::uint64_t kWritebackStep = 64 << 20;
constexpr auto kWatchInterval = 2s;
const char* kSecond = "second";

// One copy run at a time: the manual backup's, the automatic one's and the watcher's
// would otherwise write the same archive twice, and a clean-up of the place could take
// away another run's temporary file.
std::mutex& copyMutex() {
  static std::mutex mutex;
  return mutex;
}

// The copies' record is read by every status request: it has a lock of its own, held
// only for the read or the write, so that a long copy never holds up a request.
std::mutex& recordMutex() {
  static std::mutex mutex;
  return mutex;
}

bool isFolder(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(fsPath(path), ec);
}

// --- the setting ---------------------------------------------------------------------

bool readRemindDays(const json::value& value, int& days) {
  std::int64_t n = 0;
  if (value.is_int64()) {
    n = value.as_int64();
  } else if (value.is_uint64()) {
    n = value.as_uint64() > 365 ? 0 : static_cast<std::int64_t>(value.as_uint64());
  } else {
    return false;
  }
  if (n < 1 || n > 365) return false;
  days = static_cast<int>(n);
  return true;
}

bool writePlaceSetting(const std::string& file, const PlaceSetting& setting, std::string& error) {
  return replaceFileContents(file,
                             encodeJsonIndented(json::object{{"folder", setting.folder},
                                                             {"remindDays", setting.remindDays}}),
                             0600, error);
}

// Whether `inner` is `outer` or lies below it, after links and "..": the data folder
// must never hold its own backups' copies, which a restore would overwrite.
bool isSameOrInside(const std::string& inner, const std::string& outer) {
  std::error_code ec;
  const fs::path target = fs::weakly_canonical(fsPath(outer), ec);
  if (ec) return false;
  fs::path at = fs::weakly_canonical(fsPath(inner), ec);
  if (ec) return false;
  for (;;) {
    if (platform::samePath(utf8Path(at), utf8Path(target))) return true;
    if (!at.has_relative_path()) return false;
    at = at.parent_path();
  }
}

// Writes and removes a small file, as a copy would begin: a folder the system lets us
// list but not write (read-only media, a share without rights) is found now.
bool probeWriting(const std::string& folder, std::string& error) {
  const std::string probe = joinPath({folder, ".zk-write-probe-" + randomID()});
  platform::DurableFile file;
  std::string reason;
  bool ok = file.create(probe, 0600, reason) && file.write("x", 1, reason);
  ok = file.close(reason) && ok;
  std::string ignored;
  platform::removeFile(probe, ignored);
  if (!ok) error = "cannot write in " + folder + ": " + reason;
  return ok;
}

// A folder the office may choose: absolute, existing, writable, outside the data
// folder and not the main backup folder. `folder` comes back cleaned.
bool checkPlaceFolder(const Paths& paths, std::string& folder, std::string& error) {
  if (!fsPath(folder).is_absolute()) {
    error = "the second place must be given as a full path, not " + folder;
    return false;
  }
  folder = cleanPath(folder);
  if (!isFolder(folder)) {
    error = folder + " is not an existing folder";
    return false;
  }
  if (isSameOrInside(folder, paths.dataFolder)) {
    error = "the second place cannot be the program's data folder or inside it";
    return false;
  }
  if (isSameOrInside(folder, backupFolder(paths.dataFolder)) &&
      isSameOrInside(backupFolder(paths.dataFolder), folder)) {
    error = "the second place cannot be the main backup folder";
    return false;
  }
  return probeWriting(folder, error);
}

// The body of POST /api/backup-place applied to `setting`; false with the reason, and
// nothing applied, when any part of it is wrong.
bool applyPlaceBody(const Paths& paths, const std::string& body, PlaceSetting& setting,
                    std::string& error) {
  std::error_code ec;
  const json::value value = json::parse(body, ec);
  const json::object* object = ec ? nullptr : value.if_object();
  const char* shape = "give {\"folder\": \"<full path>\" or \"\"} and/or {\"remindDays\": 1..365}";
  if (!object || object->empty()) {
    error = shape;
    return false;
  }
  PlaceSetting next = setting;
  for (const auto& [key, member] : *object) {
    if (key == "folder" && member.is_string()) {
      next.folder = std::string(member.as_string());
      if (!next.folder.empty() && !checkPlaceFolder(paths, next.folder, error)) return false;
    } else if (key == "remindDays") {
      if (!readRemindDays(member, next.remindDays)) {
        error = "remindDays must be a whole number of days from 1 to 365";
        return false;
      }
    } else {
      error = shape;
      return false;
    }
  }
  setting = next;
  return true;
}

// --- the copies waiting, and the last failure ------------------------------------------

// Kept for one place: a record of another folder (the place was changed) counts as empty.
struct CopyRecord {
  std::vector<std::string> waiting;  // archive names, oldest first
  std::string lastError;
};

CopyRecord readCopyRecord(const Paths& paths, const std::string& folder) {
  std::lock_guard lock(recordMutex());
  CopyRecord record;
  std::string text, error;
  if (folder.empty() || !readWholeFile(paths.backupCopiesFile, text, error)) return record;
  std::error_code ec;
  const json::value value = json::parse(text, ec);
  const json::object* object = ec ? nullptr : value.if_object();
  const json::value* of = object ? object->if_contains("folder") : nullptr;
  if (!of || !of->is_string() || !platform::samePath(std::string(of->as_string()), folder))
    return record;
  if (const json::value* waiting = object->if_contains("waiting"); waiting && waiting->is_array()) {
    for (const json::value& name : waiting->as_array()) {
      if (name.is_string()) record.waiting.emplace_back(name.as_string());
    }
  }
  if (const json::value* last = object->if_contains("lastError"); last && last->is_string())
    record.lastError = last->as_string();
  return record;
}

// Stores the record for `folder`, unless the place was changed meanwhile (the record
// of the new place then stands).
void writeCopyRecord(const Paths& paths, const std::string& folder, CopyRecord record) {
  if (readPlaceSetting(paths.backupPlaceFile).folder != folder) return;
  std::sort(record.waiting.begin(), record.waiting.end());
  record.waiting.erase(std::unique(record.waiting.begin(), record.waiting.end()),
                       record.waiting.end());
  json::array waiting;
  for (const std::string& name : record.waiting) waiting.emplace_back(name);
  json::value lastError = nullptr;
  if (!record.lastError.empty()) lastError = record.lastError;
  std::lock_guard lock(recordMutex());
  std::string ignored;  // a lost record loses the waiting copies, not a backup
  replaceFileContents(
      paths.backupCopiesFile,
      encodeJsonIndented(json::object{
          {"folder", folder}, {"lastError", lastError}, {"waiting", std::move(waiting)}}),
      0600, ignored);
}

// --- copying -------------------------------------------------------------------------

std::string megabytes(std::uint64_t bytes) {
  return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MB";
}

// The copy of one waiting archive, its check recorded. Returns whether it may leave
// the waiting list: copied, or its source is gone or found damaged itself.
bool copyOne(const Paths& paths, const std::string& folder, const std::string& name,
             std::string& error, const std::atomic<bool>* cancel) {
  const std::string source = joinPath({backupFolder(paths.dataFolder), name});
  const std::optional<ArchiveInfo> original = archiveAt(source);
  if (!original) return true;  // pruned meanwhile: nothing left to copy
  if (copyArchive(source, folder, name, error, cancel)) {
    if (const auto copied = archiveAt(joinPath({folder, name})))
      recordCheck(paths.backupChecksFile, kSecond, *copied, true);
    return true;
  }
  if (cancel && *cancel) return false;
  error = "copying " + name + " to " + folder + " failed: " + error;
  // A copy that reads back damaged may have been damaged at its source.
  std::string sourceError;
  if (!zip::checkArchive(source, sourceError)) {
    recordCheck(paths.backupChecksFile, "main", *original, false);
    error = "the backup " + name + " in the main folder is damaged (" + sourceError +
            "); it was not copied";
    return true;
  }
  return false;
}

}  // namespace

bool copyArchive(const std::string& source, const std::string& folder, const std::string& name,
                 std::string& error, const std::atomic<bool>* cancel, CopyCheck check) {
  platform::SharedReadFile in;
  if (!in.open(source, error)) return false;
  const long long size = in.size();
  if (const auto free = platform::freeDiskSpace(folder);
      free && size > 0 && *free < static_cast<std::uint64_t>(size)) {
    error = "the second place has " + megabytes(*free) + " free, the backup needs " +
            megabytes(static_cast<std::uint64_t>(size));
    return false;
  }
  FileReplacement out(joinPath({folder, "." + name + "." + randomID() + ".partial"}));
  if (!out.create(0600, error)) return false;
  // The system copies each chunk inside itself where it can; the chunks keep a copy
  // that the program's end cancels short, and still large enough to cost nothing.
  bool inSystem = true;
  std::vector<char> buffer;
  std::uint64_t unflushed = 0;
  for (;;) {
    if (cancel && *cancel) {
      error = "the program was closed during the copy";
      return false;
    }
    std::size_t got = 0;
    bool unsupported = false;
    if (inSystem && !out.copyFrom(in, kCopyChunk, got, unsupported, error) && !unsupported)
      return false;
    // A system copy that ends early, or cannot start, leaves the rest to reads, which
    // tell the true end of the file.
    if (inSystem && got == 0) inSystem = false;
    if (!inSystem) {
      buffer.resize(kCopyChunk);
      if (!in.read(buffer.data(), buffer.size(), got, error)) return false;
      if (got == 0) break;
      if (!out.write(buffer.data(), got, error)) return false;
    }
    faultPoint("place-copy-chunk-written");
    unflushed += got;
    if (unflushed >= kWritebackStep) {
      out.startWriteback();
      unflushed = 0;
    }
  }
  if (!out.finish(error)) return false;
  // The copy keeps the archive's time, so that both places list one backup as made at
  // one moment (and the reminder dates the backup, not its copy).
  std::error_code ec;
  const auto made = fs::last_write_time(fsPath(source), ec);
  if (!ec) fs::last_write_time(fsPath(out.temporary()), made, ec);
  if (check == CopyCheck::readBack && !zip::checkArchive(out.temporary(), error)) {
    error = "the copy did not read back whole (" + error + ")";
    return false;
  }
  return out.putInPlace(joinPath({folder, name}), error);
}

PlaceSetting readPlaceSetting(const std::string& settingFile) {
  PlaceSetting setting;
  std::string text, error;
  if (!readWholeFile(settingFile, text, error)) return setting;
  std::error_code ec;
  const json::value value = json::parse(text, ec);
  const json::object* object = ec ? nullptr : value.if_object();
  if (!object) return setting;
  if (const json::value* folder = object->if_contains("folder"); folder && folder->is_string())
    setting.folder = folder->as_string();
  if (const json::value* days = object->if_contains("remindDays"))
    readRemindDays(*days, setting.remindDays);
  return setting;
}

json::object copyOutcomeObject(const CopyOutcome& outcome) {
  static const char* names[] = {"none", "copied", "pending", "failed"};
  json::value error = nullptr;
  if (!outcome.error.empty()) error = outcome.error;
  return json::object{{"state", names[static_cast<int>(outcome.state)]}, {"error", error}};
}

CopyOutcome copyToSecondPlace(const Paths& paths, const std::string& name) {
  const std::string folder = readPlaceSetting(paths.backupPlaceFile).folder;
  if (folder.empty()) return {};
  {
    std::lock_guard lock(copyMutex());
    CopyRecord record = readCopyRecord(paths, folder);
    record.waiting.push_back(name);
    writeCopyRecord(paths, folder, std::move(record));
  }
  return copyWaitingArchives(paths);
}

CopyOutcome copyWaitingArchives(const Paths& paths, const std::atomic<bool>* cancel) {
  std::lock_guard lock(copyMutex());
  const std::string folder = readPlaceSetting(paths.backupPlaceFile).folder;
  if (folder.empty()) return {};
  CopyRecord record = readCopyRecord(paths, folder);
  if (!isFolder(folder)) return {CopyState::pending, {}};
  removeUnfinishedArchives(folder);
  // Nothing tried, nothing to report: the last failure stays until a copy succeeds.
  if (record.waiting.empty()) return {CopyState::copied, {}};

  CopyOutcome outcome{CopyState::copied, {}};
  std::vector<std::string> stillWaiting;
  for (const std::string& name : record.waiting) {
    std::string error;
    const bool tried = outcome.state == CopyState::copied && !(cancel && *cancel);
    if (tried && copyOne(paths, folder, name, error, cancel)) {
      if (!error.empty()) outcome = {CopyState::failed, error};
      continue;
    }
    stillWaiting.push_back(name);
    if (!tried || (cancel && *cancel)) continue;
    // A place that went away mid-copy (the drive pulled out) waits like a missing one.
    outcome = {isFolder(folder) ? CopyState::failed : CopyState::pending, error};
  }
  pruneAutomaticBackups(folder, readBackupPolicy(paths.backupPolicyFile).keep);
  record.waiting = std::move(stillWaiting);
  // A copy stopped by the program's end is no failure: it waits for the next start.
  if (!(cancel && *cancel)) record.lastError = outcome.error;
  writeCopyRecord(paths, folder, std::move(record));
  return outcome;
}

// --- the watcher -------------------------------------------------------------------

PlaceWatcher::PlaceWatcher(Paths paths) : paths_(std::move(paths)) {}

PlaceWatcher::~PlaceWatcher() {
  stop();
}

void PlaceWatcher::start() {
  thread_ = std::thread([this] { run(); });
}

void PlaceWatcher::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  cancel_ = true;
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void PlaceWatcher::run() {
  std::string watched;
  bool wasThere = false;
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    lock.unlock();
    const std::string folder = readPlaceSetting(paths_.backupPlaceFile).folder;
    if (folder != watched) {
      watched = folder;
      wasThere = false;
    }
    const bool there = isFolder(folder);
    if (there && !wasThere) copyWaitingArchives(paths_, &cancel_);
    wasThere = there;
    lock.lock();
    wake_.wait_for(lock, kWatchInterval, [this] { return stopping_; });
  }
}

// --- routes --------------------------------------------------------------------------

namespace {

// The setting's routes answer failures as {"error": "..."}, which the settings page
// shows as it stands.
http::Response errorObject(int status, const std::string& message) {
  http::Response reply = http::jsonReply(json::object{{"error", message}});
  reply.status = status;
  return reply;
}

json::object placeStatus(const Paths& paths) {
  const PlaceSetting setting = readPlaceSetting(paths.backupPlaceFile);
  const bool present = isFolder(setting.folder);
  const bool sameDisk = present && platform::onSameVolume(setting.folder, paths.dataFolder);
  const CopyRecord record = readCopyRecord(paths, setting.folder);
  // The newest checked copy outside the data's disk: read from the place when it is
  // there, else as it was when last seen (the drive is in a drawer, not lost).
  json::value lastOutside = nullptr;
  if (!setting.folder.empty() && !sameDisk) {
    const ArchiveChecks checks(paths.backupChecksFile);
    std::optional<std::time_t> newest;
    if (present) {
      for (const ArchiveInfo& archive : listBackups(setting.folder)) {
        if (checks.resultOf(kSecond, archive) != CheckResult::passed) continue;
        newest = archive.modified;
        break;
      }
    } else {
      newest = checks.newestPassed(kSecond, setting.folder);
    }
    if (newest) lastOutside = rfc3339Local(*newest);
  }
  json::value lastError = nullptr;
  if (!record.lastError.empty()) lastError = record.lastError;
  return json::object{{"folder", setting.folder},       {"present", present},
                      {"sameDisk", sameDisk},           {"remindDays", setting.remindDays},
                      {"lastOutsideCopy", lastOutside}, {"pending", record.waiting.size()},
                      {"lastError", lastError}};
}

// Applies a setting change; the reply to both POST routes.
http::Response changeSetting(const Paths& paths, const std::string& body, bool chosen) {
  PlaceSetting setting = readPlaceSetting(paths.backupPlaceFile);
  std::string error;
  if (!applyPlaceBody(paths, body, setting, error)) return errorObject(400, error);
  if (!writePlaceSetting(paths.backupPlaceFile, setting, error)) return errorObject(500, error);
  json::object reply = placeStatus(paths);
  if (chosen) reply["chosen"] = true;
  return http::jsonReply(reply);
}

}  // namespace

void addBackupPlaceRoutes(http::Router& router, const Paths& paths) {
  router.add({"/api/backup-place", {"GET"}, [paths](http::Request&) {
                return http::jsonReply(placeStatus(paths));
              }});
  router.add({"/api/backup-place", {"POST"}, [paths](http::Request& request) {
                std::string body, error;
                if (!request.readBody(body, kMaxSmallBody, error)) return errorObject(400, error);
                return changeSetting(paths, body, false);
              }});
  router.add({"/api/backup-place/choose", {"POST"}, [paths](http::Request&) {
                const platform::FolderChoice choice =
                    platform::chooseFolder("Choose the second backup place");
                if (choice.outcome == platform::FolderChoice::unavailable)
                  return errorObject(500, "no folder dialog could be shown on this desktop");
                if (choice.outcome == platform::FolderChoice::cancelled)
                  return http::jsonReply(json::object{{"chosen", false}});
                return changeSetting(
                    paths, encodeJsonCompact(json::object{{"folder", choice.folder}}), true);
              }});
}

}  // namespace zk
