// The path rules every module shares: joining and cleaning with a separator, the
// folder and last element of a path, and UTF-8 text to a file-system path and back.
// Text rules only, touching no file; the platform layer's own code uses them too.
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

// The last element of a path by Windows rules (either separator, a drive prefix
// dropped): "." for an empty name, "\" for one of nothing but separators or a drive.
// Names the client sends are read this way on every platform.
std::string lastPathElement(std::string_view name);

// UTF-8 text <-> std::filesystem::path (UTF-16 on Windows).
std::filesystem::path fsPath(std::string_view utf8);
std::string utf8Path(const std::filesystem::path& path);

}  // namespace zk
