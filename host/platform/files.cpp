/*
 * Reads files whole, swaps in new contents by way of a temporary file, and makes folders. A
 * replacement runs create, write, finish, putInPlace in that order, each step reporting failure
 * through its result and `error`. The flags created_ and placed_ record how far it got, and
 * discard, which the destructor normally calls, uses them to decide whether a temporary file is
 * left to remove.
 */
#include "platform/files.hpp"

#include <filesystem>
#include <system_error>

#include "platform/path_rules.hpp"
#include "platform/random_id.hpp"

namespace zk {

bool readWholeFile(const std::string& path, std::string& out, std::string& error) {
  platform::SharedReadFile in;
  if (!in.open(path, error)) return false;
  // The size is only a hint: the file is read to its end whatever it says.
  const long long hint = in.size();
  // The extra byte leaves room for the read that finds the end: a 100-byte file gets 101 bytes,
  // the first read can take 100, and the next returns 0 without the buffer doubling.
  out.resize(hint < 0 ? 64 * 1024 : static_cast<std::size_t>(hint) + 1);
  std::size_t size = 0;
  for (;;) {
    // A full buffer must grow first, since a read of zero bytes would look like the end of the
    // file.
    if (size == out.size()) out.resize(out.size() * 2);
    std::size_t got = 0;
    if (!in.read(out.data() + size, out.size() - size, got, error)) {
      error = "read " + path + ": " + error;
      return false;
    }
    if (got == 0) break;
    size += got;
  }
  out.resize(size);
  return true;
}

std::string temporaryNameFor(const std::string& destination) {
  return destination + "." + randomID() + ".tmp";
}

FileReplacement::~FileReplacement() {
  // This flag governs only the destructor; a direct call to discard still removes the file.
  if (keepOnFailure_) {
    std::string ignored;
    file_.close(ignored);
    return;
  }
  discard();
}

bool FileReplacement::create(unsigned mode, std::string& error) {
  created_ = file_.create(temporary_, mode, error);
  return created_;
}

bool FileReplacement::write(const void* data, std::size_t size, std::string& error) {
  return file_.write(data, size, error);
}

void FileReplacement::startWriteback() {
  file_.startWriteback();
}

bool FileReplacement::finish(std::string& error) {
  // When sync fails, close is skipped and the handle stays open until discard or a destructor
  // closes it.
  return file_.sync(error) && file_.close(error);
}

bool FileReplacement::putInPlace(const std::string& destination, std::string& error) {
  placed_ = platform::replaceFile(temporary_, destination, error);
  return placed_;
}

bool FileReplacement::commit(const std::string& destination, std::string& error) {
  return finish(error) && putInPlace(destination, error);
}

void FileReplacement::discard() {
  if (!created_ || placed_) return;
  // Cleared so that a second call, such as the destructor's after an explicit discard, does
  // nothing.
  created_ = false;
  std::string ignored;
  file_.close(ignored);
  std::error_code ec;
  std::filesystem::remove(fsPath(temporary_), ec);
}

bool replaceFileContents(const std::string& path, std::string_view bytes, unsigned mode,
                         std::string& error) {
  FileReplacement replacement(temporaryNameFor(path));
  return replacement.create(mode, error) && replacement.write(bytes.data(), bytes.size(), error) &&
         replacement.commit(path, error);
}

bool makeFolders(const std::string& path) {
  std::error_code ec;
  const auto folder = fsPath(path);
  std::filesystem::create_directories(folder, ec);
  if (ec) return false;
  // An existing folder makes create_directories return false without an error, so the outcome is
  // checked here instead.
  return std::filesystem::is_directory(folder, ec);
}

bool makePrivateFolders(const std::string& path) {
  const std::string parent = parentFolder(path);
  // A bare name has no parent part, so there is nothing to make before the folder itself.
  if (!parent.empty() && !makeFolders(parent)) return false;
  return platform::makePrivateFolder(path);
}

}  // namespace zk
