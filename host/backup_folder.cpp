#include "backup_folder.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include <boost/json/parse.hpp>

#include "backup.hpp"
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
constexpr auto kBackupInterval = 24h;
constexpr std::uint64_t kMaxSmallBody = 65'536;

bool digits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A backup being written when the host last stopped leaves its temporary file, hidden
// under a name that no listing shows.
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

std::vector<ArchiveInfo> listBackups(const std::string& folder) {
  std::vector<ArchiveInfo> archives;
  std::error_code ec;
  for (fs::directory_iterator it(fsPath(folder), ec), end; !ec && it != end; it.increment(ec)) {
    ArchiveInfo info;
    info.name = utf8Path(it->path().filename());
    if (!isBackupArchiveName(info.name, &info.automatic)) continue;
    std::error_code statusError;
    if (!fs::is_regular_file(it->symlink_status(statusError)) || statusError) continue;
    info.size = it->file_size(statusError);
    const auto written = it->last_write_time(statusError);
    if (statusError) continue;
    info.modified = std::chrono::system_clock::to_time_t(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(
            std::chrono::file_clock::to_sys(written)));
    info.path = utf8Path(it->path());
    archives.push_back(std::move(info));
  }
  std::sort(archives.begin(), archives.end(), [](const ArchiveInfo& a, const ArchiveInfo& b) {
    return a.modified != b.modified ? a.modified > b.modified : a.name > b.name;
  });
  return archives;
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

bool findListedBackup(http::Request& request, const std::string& folder, std::string& archive,
                      std::string& error) {
  std::string body;
  if (!request.readBody(body, kMaxSmallBody, error)) return false;
  std::error_code ec;
  const json::value value = json::parse(body, ec);
  const json::object* object = ec ? nullptr : value.if_object();
  const json::value* name = object ? object->if_contains("name") : nullptr;
  if (!name || !name->is_string()) {
    error = "give the backup as {\"name\":\"Zarto-Kelpin-Backup-….zip\"}";
    return false;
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
  const std::string folder = backupFolder(paths_.dataFolder);
  const std::string archive =
      joinPath({folder, backupArchiveName(BackupKind::automatic, std::time(nullptr))});
  const BackupResult result = createBackup(archive, paths_.dataFile, paths_.attachmentsFolder,
                                           paths_.draftsFolder, &cancel_);
  if (result.error.empty()) pruneAutomaticBackups(folder, policy.keep);
}

void addBackupFolderRoutes(http::Router& router, const Paths& paths) {
  router.add({"/api/backup", {"POST"}, [paths](http::Request&) {
                const std::string archive =
                    joinPath({backupFolder(paths.dataFolder),
                              backupArchiveName(BackupKind::manual, std::time(nullptr))});
                const BackupResult backup = createBackup(
                    archive, paths.dataFile, paths.attachmentsFolder, paths.draftsFolder);
                if (!backup.error.empty()) return http::errorReply(500, backup.error);
                return http::jsonReply(json::object{{"ok", true}, {"path", backup.path}});
              }});

  // Restores an archive of the backup folder, named as GET /api/backups lists it.
  router.add({"/api/backups/restore", {"POST"}, [paths](http::Request& request) {
                std::string archive, error;
                if (!findListedBackup(request, backupFolder(paths.dataFolder), archive, error)) {
                  return http::errorReply(400, error);
                }
                return restoreReply(
                    restoreArchive(paths.dataFolder, paths.dataFile, paths.attachmentsFolder,
                                   paths.draftsFolder, archive),
                    paths.dataFile);
              }});

  router.add({"/api/backups", {"GET"}, [paths](http::Request&) {
                json::array list;
                for (const ArchiveInfo& archive : listBackups(backupFolder(paths.dataFolder))) {
                  list.push_back(json::object{{"automatic", archive.automatic},
                                              {"modified", rfc3339Local(archive.modified)},
                                              {"name", archive.name},
                                              {"size", archive.size}});
                }
                return http::jsonReply(json::object{{"backups", std::move(list)}});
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
