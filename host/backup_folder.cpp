#include "backup_folder.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include <boost/json/parse.hpp>

#include "backup.hpp"
#include "backup_checks.hpp"
#include "backup_place.hpp"
#include "http/replies.hpp"
#include "json_encode.hpp"
#include "platform/files.hpp"
#include "platform/path_rules.hpp"
#include "platform/platform.hpp"
#include "state_store.hpp"

namespace zk {
namespace {

namespace fs = std::filesystem;
namespace json = boost::json;

using namespace std::chrono_literals;

constexpr std::string_view kArchivePrefix = "Zarto-Kelpin-Backup-";
const char* kMainPlace = "main";
const char* kSecondPlace = "second";
constexpr auto kBackupInterval = 24h;
constexpr std::uint64_t kMaxSmallBody = 65'536;

bool digits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool writeBackupPolicy(const std::string& path, const BackupPolicy& policy, std::string& error) {
  const std::string text =
      encodeJsonIndented(json::object{{"automatic", policy.automatic}, {"keep", policy.keep}});
  return replaceFileContents(path, text, 0600, error);
}

// A policy as the client sends it: both members present, `keep` a whole number from 1
// to 100.
bool parsePolicy(const std::string& body, BackupPolicy& policy, std::string& error) {
  std::error_code ec;
  const json::value value = json::parse(body, ec);
  const json::object* object = ec ? nullptr : value.if_object();
  const json::value* automatic = object ? object->if_contains("automatic") : nullptr;
  const json::value* keep = object ? object->if_contains("keep") : nullptr;
  if (!automatic || !automatic->is_bool() || !keep) {
    error = "the policy must be {\"automatic\":true|false,\"keep\":1..100}";
    return false;
  }
  std::int64_t count = 0;
  if (keep->is_int64()) {
    count = keep->as_int64();
  } else if (keep->is_uint64()) {
    count = keep->as_uint64() > 100 ? 101 : static_cast<std::int64_t>(keep->as_uint64());
  } else {
    count = -1;
  }
  if (count < 1 || count > 100) {
    error = "keep must be a whole number from 1 to 100";
    return false;
  }
  policy.automatic = automatic->as_bool();
  policy.keep = static_cast<int>(count);
  return true;
}

json::object policyObject(const BackupPolicy& policy) {
  return json::object{{"automatic", policy.automatic}, {"keep", policy.keep}};
}

// The archives of the main folder and of the second place, by name, newest first:
// where each lies and how its read-back check went there.
json::array listBothPlaces(const Paths& paths) {
  struct Listed {
    ArchiveInfo archive;  // the main folder's when it is there
    json::array places;
    json::object checks;
  };
  const ArchiveChecks checks(paths.backupChecksFile);
  std::vector<Listed> listed;
  auto add = [&](const std::string& folder, const char* place) {
    for (const ArchiveInfo& archive : listBackups(folder)) {
      auto same = std::find_if(listed.begin(), listed.end(),
                               [&](const Listed& l) { return l.archive.name == archive.name; });
      if (same == listed.end()) same = listed.insert(listed.end(), Listed{archive, {}, {}});
      same->places.emplace_back(place);
      same->checks[place] = checkResultName(checks.resultOf(place, archive));
    }
  };
  add(backupFolder(paths.dataFolder), kMainPlace);
  const std::string second = readPlaceSetting(paths.backupPlaceFile).folder;
  if (!second.empty()) add(second, kSecondPlace);
  std::stable_sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) {
    return a.archive.modified != b.archive.modified ? a.archive.modified > b.archive.modified
                                                    : a.archive.name > b.archive.name;
  });
  json::array list;
  for (Listed& item : listed) {
    list.push_back(json::object{{"automatic", item.archive.automatic},
                                {"checks", std::move(item.checks)},
                                {"modified", rfc3339Local(item.archive.modified)},
                                {"name", item.archive.name},
                                {"places", std::move(item.places)},
                                {"size", item.archive.size}});
  }
  return list;
}

}  // namespace

std::string backupFolder(const std::string& dataFolder) {
  std::string home = platform::homeFolder();
  if (home.empty()) home = dataFolder;
  return joinPath({home, "Documents", "Zarto-Kelpin-Backups"});
}

std::string backupArchiveName(BackupKind kind, std::time_t moment) {
  const LocalTime local = localTime(moment);
  char stamp[32] = {};
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local.fields);
  return std::string("Zarto-Kelpin-Backup-") + stamp +
         (kind == BackupKind::automatic ? "-auto.zip" : ".zip");
}

LocalTime localTime(std::time_t moment) {
  static std::mutex clockMutex;  // std::localtime and std::gmtime share result buffers
  LocalTime local;
  std::tm utc{};
  {
    std::lock_guard lock(clockMutex);
    if (const std::tm* fields = std::localtime(&moment)) local.fields = *fields;
    if (const std::tm* fields = std::gmtime(&moment)) utc = *fields;
  }
  // The offset from the two readings of the same moment; a year boundary between
  // them shows as a day-of-year step back to 0.
  int days = local.fields.tm_yday - utc.tm_yday;
  if (local.fields.tm_year != utc.tm_year) days = local.fields.tm_year > utc.tm_year ? 1 : -1;
  local.offsetMinutes =
      days * 1440 + (local.fields.tm_hour - utc.tm_hour) * 60 + (local.fields.tm_min - utc.tm_min);
  return local;
}

std::string rfc3339Local(std::time_t moment) {
  const LocalTime local = localTime(moment);
  char stamp[32] = {};
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &local.fields);
  const int offset = local.offsetMinutes < 0 ? -local.offsetMinutes : local.offsetMinutes;
  char zone[8] = {};
  std::snprintf(zone, sizeof zone, "%c%02d:%02d", local.offsetMinutes < 0 ? '-' : '+',
                offset / 60 % 100, offset % 60);
  return std::string(stamp) + zone;
}

bool isBackupArchiveName(const std::string& name, bool* automatic) {
  std::string_view rest(name);
  if (!rest.starts_with(kArchivePrefix) || !rest.ends_with(".zip")) return false;
  rest.remove_prefix(kArchivePrefix.size());
  rest.remove_suffix(4);
  const bool isAutomatic = rest.ends_with("-auto");
  if (isAutomatic) rest.remove_suffix(5);
  if (rest.size() != 15 || rest[8] != '-' || !digits(rest.substr(0, 8)) ||
      !digits(rest.substr(9))) {
    return false;
  }
  if (automatic) *automatic = isAutomatic;
  return true;
}

std::optional<ArchiveInfo> archiveAt(const std::string& path) {
  ArchiveInfo info;
  const fs::path at = fsPath(path);
  info.name = utf8Path(at.filename());
  if (!isBackupArchiveName(info.name, &info.automatic)) return std::nullopt;
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(at, ec)) || ec) return std::nullopt;
  info.size = fs::file_size(at, ec);
  const auto written = fs::last_write_time(at, ec);
  if (ec) return std::nullopt;
  info.modified = std::chrono::system_clock::to_time_t(
      std::chrono::time_point_cast<std::chrono::system_clock::duration>(
          std::chrono::file_clock::to_sys(written)));
  info.path = path;
  return info;
}

std::vector<ArchiveInfo> listBackups(const std::string& folder) {
  std::vector<ArchiveInfo> archives;
  std::error_code ec;
  for (fs::directory_iterator it(fsPath(folder), ec), end; !ec && it != end; it.increment(ec)) {
    if (auto info = archiveAt(utf8Path(it->path()))) archives.push_back(std::move(*info));
  }
  std::sort(archives.begin(), archives.end(), [](const ArchiveInfo& a, const ArchiveInfo& b) {
    return a.modified != b.modified ? a.modified > b.modified : a.name > b.name;
  });
  return archives;
}

void removeUnfinishedArchives(const std::string& folder) {
  std::error_code ec;
  for (fs::directory_iterator it(fsPath(folder), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = utf8Path(it->path().filename());
    if (name.starts_with("." + std::string(kArchivePrefix)) && name.ends_with(".partial")) {
      std::error_code ignored;
      fs::remove(it->path(), ignored);
    }
  }
}

void pruneAutomaticBackups(const std::string& folder, int keep) {
  int kept = 0;
  for (const ArchiveInfo& archive : listBackups(folder)) {
    if (!archive.automatic || ++kept <= keep) continue;
    std::error_code ignored;
    fs::remove(fsPath(archive.path), ignored);
  }
}

BackupPolicy readBackupPolicy(const std::string& path) {
  BackupPolicy policy;
  std::string text, error;
  if (!readWholeFile(path, text, error)) return policy;
  BackupPolicy stored;
  if (parsePolicy(text, stored, error)) policy = stored;
  return policy;
}

bool findListedBackup(http::Request& request, const Paths& paths, std::string& archive,
                      std::string& error) {
  std::string body;
  if (!request.readBody(body, kMaxSmallBody, error)) return false;
  std::error_code ec;
  const json::value value = json::parse(body, ec);
  const json::object* object = ec ? nullptr : value.if_object();
  const json::value* name = object ? object->if_contains("name") : nullptr;
  const json::value* place = object ? object->if_contains("place") : nullptr;
  if (!name || !name->is_string() ||
      (place && (!place->is_string() ||
                 (place->as_string() != kMainPlace && place->as_string() != kSecondPlace)))) {
    error =
        "give the backup as {\"name\":\"Zarto-Kelpin-Backup-….zip\",\"place\":\"main\"|\"second\"}";
    return false;
  }
  std::string folder = backupFolder(paths.dataFolder);
  if (place && place->as_string() == kSecondPlace) {
    folder = readPlaceSetting(paths.backupPlaceFile).folder;
    if (folder.empty()) {
      error = "no second backup place is set";
      return false;
    }
  }
  // Only a name the listing shows: no path, no other folder, nothing but an archive.
  const std::string wanted(name->as_string());
  for (const ArchiveInfo& listed : listBackups(folder)) {
    if (listed.name == wanted) {
      archive = listed.path;
      return true;
    }
  }
  error = "no backup named " + wanted + " in " + folder;
  return false;
}

AutomaticBackups::AutomaticBackups(Paths paths) : paths_(std::move(paths)) {}

AutomaticBackups::~AutomaticBackups() {
  stop();
}

void AutomaticBackups::start() {
  const std::string folder = backupFolder(paths_.dataFolder);
  removeUnfinishedArchives(folder);
  const std::vector<ArchiveInfo> archives = listBackups(folder);
  const bool dueNow = archives.empty() ||
                      std::chrono::system_clock::now() -
                              std::chrono::system_clock::from_time_t(archives.front().modified) >=
                          kBackupInterval;
  thread_ = std::thread([this, dueNow] { run(dueNow); });
}

void AutomaticBackups::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  cancel_ = true;
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void AutomaticBackups::run(bool dueNow) {
  if (dueNow) takeBackup();
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (wake_.wait_for(lock, kBackupInterval, [this] { return stopping_; })) break;
    lock.unlock();
    takeBackup();
    lock.lock();
  }
}

void AutomaticBackups::takeBackup() {
  const BackupPolicy policy = readBackupPolicy(paths_.backupPolicyFile);
  if (!policy.automatic) return;
  const BackupResult result = takeCheckedBackup(paths_, BackupKind::automatic, &cancel_);
  if (!result.error.empty()) return;
  pruneAutomaticBackups(backupFolder(paths_.dataFolder), policy.keep);
  copyToSecondPlace(paths_, lastPathElement(result.path));
}

BackupResult takeCheckedBackup(const Paths& paths, BackupKind kind,
                               const std::atomic<bool>* cancel) {
  const std::string archive =
      joinPath({backupFolder(paths.dataFolder), backupArchiveName(kind, std::time(nullptr))});
  BackupResult result =
      createBackup(archive, paths.dataFile, paths.attachmentsFolder, paths.draftsFolder, cancel);
  // The backup read back whole before it was put in place.
  if (result.error.empty()) {
    if (const auto info = archiveAt(result.path))
      recordCheck(paths.backupChecksFile, kMainPlace, *info, true);
  }
  return result;
}

void addBackupFolderRoutes(http::Router& router, const Paths& paths) {
  router.add({"/api/backup", {"POST"}, [paths](http::Request&) {
                const BackupResult backup = takeCheckedBackup(paths, BackupKind::manual);
                if (!backup.error.empty()) return http::errorReply(500, backup.error);
                const CopyOutcome copy = copyToSecondPlace(paths, lastPathElement(backup.path));
                return http::jsonReply(json::object{
                    {"ok", true}, {"path", backup.path}, {"copy", copyOutcomeObject(copy)}});
              }});

  // Restores an archive of the backup folder or of the second place, named as
  // GET /api/backups lists it.
  router.add({"/api/backups/restore", {"POST"}, [paths](http::Request& request) {
                std::string archive, error;
                if (!findListedBackup(request, paths, archive, error)) {
                  return http::errorReply(400, error);
                }
                return restoreReply(
                    restoreArchive(paths.dataFolder, paths.dataFile, paths.attachmentsFolder,
                                   paths.draftsFolder, archive),
                    paths.dataFile);
              }});

  router.add({"/api/backups", {"GET"}, [paths](http::Request&) {
                return http::jsonReply(json::object{{"backups", listBothPlaces(paths)}});
              }});
  router.add({"/api/backup-policy", {"GET"}, [paths](http::Request&) {
                return http::jsonReply(policyObject(readBackupPolicy(paths.backupPolicyFile)));
              }});
  router.add({"/api/backup-policy", {"POST"}, [paths](http::Request& request) {
                std::string body, error;
                BackupPolicy policy;
                if (!request.readBody(body, kMaxSmallBody, error) ||
                    !parsePolicy(body, policy, error)) {
                  return http::errorReply(400, error);
                }
                if (!writeBackupPolicy(paths.backupPolicyFile, policy, error)) {
                  return http::errorReply(500, error);
                }
                json::object reply = policyObject(policy);
                reply["ok"] = true;
                return http::jsonReply(reply);
              }});
}

}  // namespace zk
