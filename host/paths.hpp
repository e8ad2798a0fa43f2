// The host's fixed paths and the path rules every module shares.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zk {

// Joins path elements with `separator` and cleans the result: empty elements are
// dropped, doubled separators collapsed, "." and ".." resolved, no trailing separator.
// Either separator is understood inside the elements on Windows rules ('\\').
std::string joinPath(const std::vector<std::string>& elements, char separator);
std::string cleanPath(std::string_view path, char separator);

// joinPath/cleanPath with this platform's separator.
std::string joinPath(const std::vector<std::string>& elements);
std::string cleanPath(std::string_view path);

// The folder part of a path: everything before its last separator.
std::string parentFolder(std::string_view path);

// UTF-8 text <-> std::filesystem::path (UTF-16 on Windows).
std::filesystem::path fsPath(std::string_view utf8);
std::string utf8Path(const std::filesystem::path& path);

// Every path the host uses, derived once at start; none is configurable.
struct Paths {
  std::string baseFolder;
  std::string dataFolder;           // base, "QuendroSoft", "ZartoKelpin"
  std::string installedExecutable;  // data folder, the installed program's name
  std::string dataFile;             // data folder, "zarto-data.json"
  std::string attachmentsFolder;    // data folder, "attachments"
  std::string browserProfile;       // data folder, "BrowserProfile"
  std::string iconFile;             // data folder, "ZartoKelpin.ico"
  std::string configFile;           // data folder, "config.json"
  std::string portFile;             // data folder, "listen-port": the remembered port
  std::string backupPolicyFile;     // data folder, "backup-policy.json"
};

Paths derivePaths();

// Creates a folder with its missing parents (0755); an existing folder is no error.
bool makeFolders(const std::string& path);

// Creates a folder only the user may enter (0700 on Linux), its missing parents as
// makeFolders does; an existing folder is no error. For the folders that hold the
// office's records: the data, attachments, staging and backup folders.
bool makePrivateFolders(const std::string& path);

}  // namespace zk
