// Backup archives of the office's data, and restoring from an archive or a JSON
// document.
//
// A backup is whole or absent: the archive is written under a temporary name and
// renamed into place once complete. A restore is all or nothing: attachments are
// unpacked into a staging folder, and only when everything has been read does the
// staged folder replace the attachments folder and the document replace the data file,
// each step undone if a later one fails. Backups and restores run one at a time.
#pragma once

#include <string>

#include "http/router.hpp"
#include "paths.hpp"

namespace zk {

// The largest restore form (128 MiB).
constexpr std::uint64_t kMaxRestoreForm = 134217728;

// The folder archives go to: home, "Documents", "Zarto-Kelpin-Backups"; the data
// folder stands in for an unset home.
std::string backupFolder(const std::string& dataFolder);

// "Zarto-Kelpin-Backup-YYYYMMDD-HHMMSS.zip" for the current local time.
std::string backupArchiveName();

struct BackupResult {
  std::string path;   // the archive, on success
  std::string error;  // empty on success
};

// Packs the data file (after ensureState) and every file under the attachments folder
// into a new archive in `folder`.
BackupResult createBackup(const std::string& folder, const std::string& dataFile,
                          const std::string& attachmentsFolder);

struct RestoreResult {
  std::string document;  // the restored document's text as stored, on success
  std::string error;     // empty on success
};

// Restores from an uploaded file already saved at `uploadFile`; `uploadName` is the
// name the form gave it, whose extension alone decides between JSON and ZIP. The
// upload file is removed before this returns, whatever the outcome.
RestoreResult restoreBackup(const std::string& dataFolder, const std::string& dataFile,
                            const std::string& attachmentsFolder, const std::string& uploadFile,
                            const std::string& uploadName);

// POST /api/backup and POST /api/restore.
void addBackupRoutes(http::Router& router, const Paths& paths);

}  // namespace zk
