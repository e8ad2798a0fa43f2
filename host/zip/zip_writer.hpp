// A streaming ZIP writer over zlib.
//
// Archives it writes are deliberately plain so that every reader accepts them and two
// backups of the same files are byte for byte alike: every entry is Deflate (method 8)
// with a data descriptor, versions 2.0 made by MS-DOS, time and date 0, no extra
// fields, no comments, no folder entries. Data that does not compress (photos, PDFs)
// goes into stored Deflate blocks, still method 8, so no time is spent squeezing it.
// Zip64 records appear only when the archive itself grows past 4 GiB or 65,535 entries.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zk::zip {

// Receives the archive's bytes in order. Returns false and sets `error` on failure.
using ByteSink = std::function<bool(const char* data, std::size_t size, std::string& error)>;

// True when the entry name needs the UTF-8 flag (general-purpose bit 11): valid UTF-8
// holding a character outside " " to "}".
bool needsUtf8Flag(std::string_view name);

// Deflates one entry's bytes the way the writer stores them: data that compresses at a
// fast level, data that does not in stored blocks. The writer deflates its own entries
// with one; threads that deflate entries ahead of the writer use one each.
class EntryDeflater {
 public:
  EntryDeflater();
  ~EntryDeflater();
  EntryDeflater(const EntryDeflater&) = delete;
  EntryDeflater& operator=(const EntryDeflater&) = delete;

  // Starts a new entry; the raw Deflate bytes go to `out` as they are made.
  bool start(std::string& error);
  bool write(const char* data, std::size_t size, const ByteSink& out, std::string& error);
  bool finish(const ByteSink& out, std::string& error);

  std::uint32_t crc() const;
  std::uint64_t uncompressedSize() const;

 private:
  struct State;
  bool deflateChunk(const char* data, std::size_t size, bool last, const ByteSink& out,
                    std::string& error);
  std::unique_ptr<State> state_;
};

class ZipWriter {
 public:
  explicit ZipWriter(ByteSink sink);
  ~ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  // One entry at a time: begin, write its bytes in any number of pieces, end.
  bool beginEntry(std::string_view name, std::string& error);
  bool writeEntry(const char* data, std::size_t size, std::string& error);
  bool endEntry(std::string& error);

  // An entry whose bytes were deflated elsewhere (by an EntryDeflater): begin, hand over
  // the raw Deflate bytes in order, end with what the deflater counted.
  bool beginDeflatedEntry(std::string_view name, std::string& error);
  bool writeDeflated(const char* data, std::size_t size, std::string& error);
  bool endDeflatedEntry(std::uint32_t crc, std::uint64_t uncompressedSize, std::string& error);

  // Writes the central directory. An entry still open is ended first.
  bool finish(std::string& error);

  std::uint64_t bytesWritten() const { return offset_ + buffer_.size(); }

 private:
  struct CentralRecord {
    std::string name;
    std::uint16_t flags = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t uncompressedSize = 0;
    std::uint64_t localHeaderOffset = 0;
  };
  enum class OpenEntry { none, deflatedHere, deflatedElsewhere };

  bool put(const void* data, std::size_t size, std::string& error);
  bool flushBuffer(std::string& error);
  bool writeLocalHeader(std::string_view name, std::string& error);
  bool writeDescriptor(std::uint32_t crc, std::uint64_t uncompressedSize, std::string& error);

  ByteSink sink_;
  std::vector<char> buffer_;  // coalesces small writes into large ones
  std::uint64_t offset_ = 0;  // bytes already handed to the sink
  std::vector<CentralRecord> records_;
  std::unique_ptr<EntryDeflater> deflater_;
  ByteSink toArchive_;                 // the deflater's output, into this archive
  std::uint64_t entryCompressed_ = 0;  // raw Deflate bytes of the open entry so far
  OpenEntry open_ = OpenEntry::none;
  bool finished_ = false;
};

}  // namespace zk::zip
