#include "paths.hpp"

#include "platform/platform.hpp"

namespace zk {

Paths derivePaths() {
  Paths paths;
  paths.baseFolder = platform::baseFolder();
  paths.dataFolder = joinPath({paths.baseFolder, "QuendroSoft", "ZartoKelpin"});
  auto inData = [&](const char* name) { return joinPath({paths.dataFolder, name}); };
  paths.installedExecutable = inData(platform::installedExecutableName());
  paths.dataFile = inData("zarto-data.json");
  paths.attachmentsFolder = inData("attachments");
  paths.draftsFolder = inData("drafts");
  paths.browserProfile = inData("BrowserProfile");
  paths.configFile = inData("config.json");
  paths.portFile = inData("listen-port");
  paths.backupPolicyFile = inData("backup-policy.json");
  paths.backupPlaceFile = inData("backup-place.json");
  paths.backupCopiesFile = inData("backup-copies.json");
  paths.backupChecksFile = inData("backup-checks.json");
  return paths;
}

}  // namespace zk
