#include "web_files.hpp"

#include <algorithm>

namespace zk {

const WebFile* findWebFile(std::string_view name) {
  const auto& files = webFiles();
  auto it = std::lower_bound(files.begin(), files.end(), name,
                             [](const WebFile& f, std::string_view n) { return f.name < n; });
  return it != files.end() && it->name == name ? &*it : nullptr;
}

}  // namespace zk
