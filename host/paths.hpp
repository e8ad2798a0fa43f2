// The host's fixed paths. The path rules and the making of folders are the platform
// layer's (platform/path_rules.hpp, platform/files.hpp), included here for the modules
// that use them with these paths.
#pragma once

#include <string>

#include "platform/files.hpp"
#include "platform/path_rules.hpp"

namespace zk {

// Every path the host uses, derived once at start; none is configurable.
struct Paths {
  std::string baseFolder;
  std::string dataFolder;           // base, "QuendroSoft", "ZartoKelpin"
  std::string installedExecutable;  // data folder, the installed program's name
  std::string dataFile;             // data folder, "zarto-data.json"
  std::string attachmentsFolder;    // data folder, "attachments"
  std::string draftsFolder;         // data folder, "drafts"
  std::string browserProfile;       // data folder, "BrowserProfile"
  std::string configFile;           // data folder, "config.json"
  std::string portFile;             // data folder, "listen-port": the remembered port
  std::string backupPolicyFile;     // data folder, "backup-policy.json"
  std::string backupPlaceFile;      // data folder, "backup-place.json": the second place
  std::string backupCopiesFile;     // data folder, "backup-copies.json": copies waiting
  std::string backupChecksFile;     // data folder, "backup-checks.json": read-back results
};

Paths derivePaths();

}  // namespace zk
