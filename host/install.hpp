// Installing the host per user, its desktop integration, and the self-download.
#pragma once

#include <string>

#include "http/router.hpp"
#include "paths.hpp"

namespace zk {

// The install branch: copies the running executable to the installed place, writes
// the icon and the shortcuts, and starts the installed copy without waiting for it.
// Failures are shown in an "Install failed" box.
void runInstallBranch(const Paths& paths, const std::string& runningExe);

// Copies `source` over `destination` through the sibling "<destination>.new", which is
// renamed into place at the end (and stays behind when that fails). The copy gets
// `mode` (an executable needs its execute bits on Linux). False with the system's text.
bool copyFile(const std::string& source, const std::string& destination, std::string& error,
              unsigned mode = 0600);

// Writes the client's favicon.ico as the data folder's "ZartoKelpin.ico" (mode 0600).
// Its path, or "" when it could not be written.
std::string writeAppIcon(const std::string& dataFolder);

// Creates or refreshes the shortcuts to `target`; `iconPath` may be empty.
void createShortcuts(const std::string& target, const std::string& iconPath);

// GET/HEAD "/downloads/Zarto-Kelpin-Pro.exe": the running executable as a download.
void addDownloadRoute(http::Router& router);

}  // namespace zk
