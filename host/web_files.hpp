// The client files compiled into the program (generated from web/ at build time).
#pragma once

#include <string_view>
#include <vector>

namespace zk {

struct WebFile {
  std::string_view name;  // path inside web/, such as "app.js" or "pages/reports.js"
  std::string_view bytes;
};

// Every embedded file, sorted by name.
const std::vector<WebFile>& webFiles();

// The embedded file of that name, or nullptr.
const WebFile* findWebFile(std::string_view name);

}  // namespace zk
