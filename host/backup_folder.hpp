// The backup folder as the office sees it: where it is, the names of its archives, the
// archives it holds, backing up into it, restoring one by its name, and the automatic
// daily backups with the policy that governs them. The archive work itself (packing,
// unpacking) is backup.hpp's.
//
// Automatic archives are named like manual ones with "-auto" before ".zip". Only they
// are ever removed, and only beyond the newest `keep` of them; a manual archive stays
// until the user removes it.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "backup.hpp"
#include "http/router.hpp"
#include "paths.hpp"

namespace zk {

// The folder archives go to: home, "Documents", "Zarto-Kelpin-Backups"; the data
// folder stands in for an unset home.
std::string backupFolder(const std::string& dataFolder);

enum class BackupKind { manual, automatic };

// "Zarto-Kelpin-Backup-YYYYMMDD-HHMMSS.zip" for `moment` in local time; automatic
// backups end in "-auto.zip". Two backups of one second share a name, so the later
// replaces the earlier.
std::string backupArchiveName(BackupKind kind, std::time_t moment);

// A moment in local time: its calendar fields and its offset from UTC.
struct LocalTime {
  std::tm fields{};
  int offsetMinutes = 0;
};
LocalTime localTime(std::time_t moment);

// "2026-12-16T23:43:31+06:00": RFC 3339 in local time.
std::string rfc3339Local(std::time_t moment);

// "Zarto-Kelpin-Backup-" 8 digits "-" 6 digits, "-auto" or nothing, ".zip".
bool isBackupArchiveName(const std::string& name, bool* automatic = nullptr);

struct ArchiveInfo {
  std::string name;
  std::string path;
  bool automatic = false;
  std::time_t modified = 0;
  std::uint64_t size = 0;
};

// The archive at `path` when it is a regular file with a backup's name.
std::optional<ArchiveInfo> archiveAt(const std::string& path);

// The archives of the folder (regular files with backup names), newest first.
std::vector<ArchiveInfo> listBackups(const std::string& folder);

// Removes the hidden temporary files that backups or copies interrupted by a stop or a
// power cut left in the folder; no listing shows them.
void removeUnfinishedArchives(const std::string& folder);

// Removes the oldest automatic archives beyond the newest `keep`.
void pruneAutomaticBackups(const std::string& folder, int keep);

struct BackupPolicy {
  bool automatic = true;
  int keep = 10;  // automatic archives kept, 1 to 100
};

// The policy file's content, or the defaults when it is missing or unreadable.
BackupPolicy readBackupPolicy(const std::string& path);

// The body of POST /api/backups/restore names a listed archive of the main folder or of
// the second place ({"name": ..., "place": "main" | "second"}): its full path, or an
// error saying why the request names none.
bool findListedBackup(http::Request& request, const Paths& paths, std::string& archive,
                      std::string& error);

// A backup into the backup folder (read back before it counts, see createBackup), its
// check kept for the list.
BackupResult takeCheckedBackup(const Paths& paths, BackupKind kind,
                               const std::atomic<bool>* cancel = nullptr);

// Takes a backup at start when the newest archive is a day old or there is none, and
// then every day while the host runs, as the policy allows.
class AutomaticBackups {
 public:
  explicit AutomaticBackups(Paths paths);
  ~AutomaticBackups();
  AutomaticBackups(const AutomaticBackups&) = delete;
  AutomaticBackups& operator=(const AutomaticBackups&) = delete;

  // Decides at once whether a backup is due now, then runs in the background.
  void start();
  // Stops the background work, cancelling a backup in progress (which leaves nothing).
  void stop();

 private:
  void run(bool dueNow);
  void takeBackup();

  Paths paths_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::atomic<bool> cancel_{false};
  std::thread thread_;
};

// POST /api/backup (a manual backup into the folder), GET /api/backups,
// POST /api/backups/restore and GET/POST /api/backup-policy.
void addBackupFolderRoutes(http::Router& router, const Paths& paths);

}  // namespace zk
