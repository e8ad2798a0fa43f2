// A ZIP reader over zlib for archives from any common tool.
//
// It trusts nothing in the file: the central directory is located from the end, every
// offset and size is checked against the file, stored and Deflate entries are read
// (with or without data descriptors, zip64 included), and every entry read to its end
// is checked against its CRC-32 and size. Anything else is refused with a clear error.
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace zk::zip {

struct ZipEntry {
  std::string name;  // as stored (the caller decides what separators mean)
  std::uint16_t versionMadeBy = 0;
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint32_t crc = 0;
  std::uint64_t compressedSize = 0;
  std::uint64_t uncompressedSize = 0;
  std::uint64_t localHeaderOffset = 0;
  std::uint32_t externalAttributes = 0;

  // Marked as a folder by its attributes (MS-DOS or Unix) or named with a final "/".
  bool isDirectory() const;
};

class ZipReader;

// The bytes of one entry, decompressed as they are read.
class ZipEntryReader {
 public:
  ~ZipEntryReader();
  ZipEntryReader(const ZipEntryReader&) = delete;
  ZipEntryReader& operator=(const ZipEntryReader&) = delete;

  // Reads up to `size` bytes; 0 at the end of the entry or on failure, which sets
  // `error` (damaged data, wrong CRC-32 or size, the archive file unreadable).
  std::size_t read(char* out, std::size_t size, std::string& error);

 private:
  friend class ZipReader;
  struct State;
  explicit ZipEntryReader(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

class ZipReader {
 public:
  ZipReader();
  ~ZipReader();
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;

  // Opens the archive and reads its central directory. An archive that claims more
  // than `maxEntries` entries is refused before its directory is read.
  bool open(const std::string& path, std::string& error, std::uint64_t maxEntries = UINT64_MAX);
  void close();

  // In central-directory order.
  const std::vector<ZipEntry>& entries() const { return entries_; }

  // Fails for encrypted entries, methods other than stored and Deflate, and a local
  // header that does not match. The reader must outlive the entry reader.
  std::unique_ptr<ZipEntryReader> openEntry(const ZipEntry& entry, std::string& error);

 private:
  friend class ZipEntryReader;
  bool readAt(std::uint64_t offset, void* out, std::size_t size, std::string& error);
  bool readDirectory(std::uint64_t maxEntries, std::string& error);

  std::ifstream file_;
  std::uint64_t fileSize_ = 0;
  std::uint64_t directoryEnd_ = 0;  // entry data lies before this offset
  std::vector<ZipEntry> entries_;
};

}  // namespace zk::zip
