// Whole files and folders over the platform's primitives: reading a file to its end,
// replacing one so that a reader sees the old bytes or the new, never a mix, and a
// power cut leaves one of the two on disk; making folders, private ones too.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "platform/platform.hpp"

namespace zk {

// Reads a file to its end (opened as SharedReadFile, so a replacement may happen
// meanwhile). False, with the reason, when it cannot be opened or read.
bool readWholeFile(const std::string& path, std::string& out, std::string& error);

// "<destination>.<random>.tmp": a temporary name beside the file it will replace, of
// its own, so that writers of the same file never wait for each other's bytes.
std::string temporaryNameFor(const std::string& destination);

// A new version of a file, written under a temporary name beside it and renamed over
// it only once complete and on disk. The temporary file is removed on every path but
// the one that puts it in place.
class FileReplacement {
 public:
  explicit FileReplacement(std::string temporary) : temporary_(std::move(temporary)) {}
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  ~FileReplacement();

  // Creates the temporary file with exactly these permission bits (see DurableFile).
  bool create(unsigned mode, std::string& error);
  bool write(const void* data, std::size_t size, std::string& error);
  // See DurableFile::copyFrom.
  bool copyFrom(platform::SharedReadFile& in, std::size_t size, std::size_t& copied,
                bool& unsupported, std::string& error) {
    return file_.copyFrom(in, size, copied, unsupported, error);
  }
  // See DurableFile::startWriteback: keeps the final flush of a large file short.
  void startWriteback();
  // Flushes the temporary file to disk and closes it. It is not in place yet, so a
  // caller may take a lock between this and putInPlace.
  bool finish(std::string& error);
  // Renames the finished temporary file over `destination`.
  bool putInPlace(const std::string& destination, std::string& error);
  // finish, then putInPlace.
  bool commit(const std::string& destination, std::string& error);
  // Closes and removes the temporary file now, unless it was put in place.
  void discard();
  // Leaves the temporary file where it is when anything fails (the installer keeps a
  // copy it could not put in place for the next try).
  void keepOnFailure() { keepOnFailure_ = true; }

  const std::string& temporary() const { return temporary_; }

 private:
  std::string temporary_;
  platform::DurableFile file_;
  bool created_ = false;
  bool placed_ = false;
  bool keepOnFailure_ = false;
};

// Replaces the file at `path` with `bytes` through a FileReplacement.
bool replaceFileContents(const std::string& path, std::string_view bytes, unsigned mode,
                         std::string& error);

// Creates a folder with its missing parents (0755); an existing folder is no error.
bool makeFolders(const std::string& path);

// Creates a folder only the user may enter (0700 on Linux), its missing parents as
// makeFolders does; an existing folder is no error. For the folders that hold the
// office's records: the data, attachments, staging and backup folders.
bool makePrivateFolders(const std::string& path);

}  // namespace zk
