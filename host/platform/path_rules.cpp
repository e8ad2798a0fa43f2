#include "platform/path_rules.hpp"

#include "platform/platform.hpp"

namespace zk {

namespace {

// With the Windows separator both slashes separate; elsewhere a backslash is an
// ordinary character of a file name.
bool isSeparator(char c, char separator) {
  return c == separator || (separator == '\\' && c == '/');
}

bool isDriveLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The volume at the start of a Windows path: "C:" or the "\\server\share" of a UNC
// path. Empty for every other path and on every other separator.
std::size_t volumeLength(std::string_view path, char separator) {
  if (separator != '\\') return 0;
  if (path.size() >= 2 && path[1] == ':' && isDriveLetter(path[0])) return 2;
  if (path.size() >= 3 && isSeparator(path[0], '\\') && isSeparator(path[1], '\\') &&
      !isSeparator(path[2], '\\') && path[2] != '.') {
    // \\server\share: the volume runs to the end of the share name.
    std::size_t i = 2;
    while (i < path.size() && !isSeparator(path[i], '\\')) ++i;
    if (i >= path.size()) return 0;
    ++i;
    if (i >= path.size() || isSeparator(path[i], '\\')) return 0;
    while (i < path.size() && !isSeparator(path[i], '\\')) ++i;
    return i;
  }
  return 0;
}

}  // namespace

std::string cleanPath(std::string_view path, char separator) {
  const std::size_t volLen = volumeLength(path, separator);
  std::string volume(path.substr(0, volLen));
  if (separator == '\\') {
    for (char& c : volume)
      if (c == '/') c = '\\';
  }
  std::string_view rest = path.substr(volLen);
  const bool rooted = !rest.empty() && isSeparator(rest[0], separator);

  std::vector<std::string_view> parts;
  std::size_t leadingUps = 0;  // ".." that could not be resolved in a relative path
  std::size_t i = 0;
  while (i < rest.size()) {
    while (i < rest.size() && isSeparator(rest[i], separator)) ++i;
    std::size_t start = i;
    while (i < rest.size() && !isSeparator(rest[i], separator)) ++i;
    std::string_view part = rest.substr(start, i - start);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (parts.size() > leadingUps) {
        parts.pop_back();
      } else if (!rooted) {
        parts.push_back(part);
        ++leadingUps;
      }
      // ".." at the root stays at the root.
      continue;
    }
    parts.push_back(part);
  }

  std::string out = volume;
  if (rooted) out += separator;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    if (k > 0) out += separator;
    out += parts[k];
  }
  if (out.empty()) return ".";
  if (out == volume && !rooted && parts.empty() && !volume.empty() && volLen == 2) {
    return volume + ".";  // "C:" alone means the current folder of drive C
  }
  return out;
}

std::string joinPath(const std::vector<std::string>& elements, char separator) {
  std::string joined;
  for (const auto& element : elements) {
    if (element.empty()) continue;
    if (!joined.empty()) joined += separator;
    joined += element;
  }
  if (joined.empty()) return "";
  return cleanPath(joined, separator);
}

std::string joinPath(const std::vector<std::string>& elements) {
  return joinPath(elements, platform::separator());
}

std::string cleanPath(std::string_view path) {
  return cleanPath(path, platform::separator());
}

std::string parentFolder(std::string_view path) {
  const char separator = platform::separator();
  std::size_t i = path.size();
  while (i > 0 && !isSeparator(path[i - 1], separator)) --i;
  if (i == 0) return "";
  // The folder of a file directly in the root is the root itself, not "".
  if (i == 1) return std::string(1, separator);
  return std::string(path.substr(0, i - 1));
}

std::filesystem::path fsPath(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8Path(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::string lastPathElement(std::string_view name) {
  if (name.empty()) return ".";
  while (!name.empty() && isSeparator(name.back(), '\\')) name.remove_suffix(1);
  if (name.size() >= 2 && name[1] == ':') name.remove_prefix(2);
  std::size_t last = name.find_last_of("/\\");
  if (last != std::string_view::npos) name.remove_prefix(last + 1);
  if (name.empty()) return "\\";
  return std::string(name);
}

}  // namespace zk
