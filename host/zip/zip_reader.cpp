#include "zip/zip_reader.hpp"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "paths.hpp"
#include "zip/crc32.hpp"
#include "zip/zip_format.hpp"

namespace zk::zip {

using namespace format;

namespace {

constexpr std::size_t kRawChunk = 1 << 20;
constexpr std::size_t kMaxCommentSearch = 0xFFFF + kEndSize;

const char* kNotZip = "zip: not a valid ZIP archive";

}  // namespace

bool ZipEntry::isDirectory() const {
  if (!name.empty() && name.back() == '/') return true;
  switch (versionMadeBy >> 8) {
    case 3:   // Unix
    case 19:  // macOS
      return ((externalAttributes >> 16) & 0170000) == 0040000;
    case 0:   // MS-DOS / FAT
    case 11:  // NTFS
    case 14:  // VFAT
      return (externalAttributes & 0x10) != 0;
    default:
      return false;
  }
}

// ---------------------------------------------------------------------------------
// Entry reader

struct ZipEntryReader::State {
  ZipReader* archive = nullptr;
  std::string name;
  std::uint16_t method = 0;
  std::uint32_t expectedCrc = 0;
  std::uint64_t expectedSize = 0;
  std::uint64_t position = 0;   // next raw byte in the archive file
  std::uint64_t remaining = 0;  // raw bytes not yet read from the file
  std::uint64_t produced = 0;
  std::uint32_t crc = 0;
  bool done = false;
  bool failed = false;
  z_stream inflater{};
  bool inflaterReady = false;
  std::vector<unsigned char> raw;

  ~State() {
    if (inflaterReady) inflateEnd(&inflater);
  }

  std::size_t fail(std::string& error, std::string text) {
    failed = true;
    error = std::move(text);
    return 0;
  }

  // Counts and checks what was produced; at the end, the CRC-32 and size must match.
  bool account(const char* out, std::size_t size, std::string& error) {
    produced += size;
    if (produced > expectedSize) {
      fail(error, "zip: " + name + " holds more data than its recorded size");
      return false;
    }
    crc = crc32Update(crc, out, size);
    return true;
  }

  bool verifyEnd(std::string& error) {
    done = true;
    if (produced != expectedSize) {
      fail(error, "zip: " + name + " is shorter than its recorded size");
      return false;
    }
    if (crc != expectedCrc) {
      fail(error, "zip: checksum error in " + name);
      return false;
    }
    return true;
  }
};

ZipEntryReader::ZipEntryReader(std::unique_ptr<State> state) : state_(std::move(state)) {}
ZipEntryReader::~ZipEntryReader() = default;

std::size_t ZipEntryReader::read(char* out, std::size_t size, std::string& error) {
  State& s = *state_;
  if (s.failed) return s.fail(error, "zip: " + s.name + " could not be read");
  if (s.done || size == 0) return 0;
  size = std::min<std::size_t>(size, 1u << 30);

  if (s.method == kMethodStored) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(size, s.remaining));
    if (n > 0) {
      if (!s.archive->readAt(s.position, out, n, error)) return s.fail(error, error);
      s.position += n;
      s.remaining -= n;
      if (!s.account(out, n, error)) return 0;
    }
    if (s.remaining == 0 && !s.verifyEnd(error)) return 0;
    return n;
  }

  z_stream& z = s.inflater;
  z.next_out = reinterpret_cast<Bytef*>(out);
  z.avail_out = static_cast<uInt>(size);
  for (;;) {
    if (z.avail_in == 0 && s.remaining > 0) {
      const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(s.raw.size(), s.remaining));
      if (!s.archive->readAt(s.position, s.raw.data(), n, error)) return s.fail(error, error);
      s.position += n;
      s.remaining -= n;
      z.next_in = s.raw.data();
      z.avail_in = static_cast<uInt>(n);
    }
    const uInt inBefore = z.avail_in;
    const int rc = inflate(&z, Z_NO_FLUSH);
    const std::size_t got = size - z.avail_out;
    if (rc == Z_STREAM_END) {
      if (!s.account(out, got, error) || !s.verifyEnd(error)) return 0;
      return got;
    }
    if (rc != Z_OK && rc != Z_BUF_ERROR) {
      return s.fail(error, "zip: damaged data in " + s.name);
    }
    if (got > 0) {
      if (!s.account(out, got, error)) return 0;
      return got;
    }
    if (z.avail_in == inBefore && s.remaining == 0) {
      return s.fail(error, "zip: unexpected end of data in " + s.name);
    }
  }
}

// ---------------------------------------------------------------------------------
// Archive

ZipReader::ZipReader() = default;
ZipReader::~ZipReader() = default;

void ZipReader::close() {
  if (file_.is_open()) file_.close();
  entries_.clear();
  fileSize_ = directoryEnd_ = 0;
}

bool ZipReader::readAt(std::uint64_t offset, void* out, std::size_t size, std::string& error) {
  if (offset > fileSize_ || size > fileSize_ - offset) {
    error = "zip: unexpected end of the archive";
    return false;
  }
  file_.clear();
  file_.seekg(static_cast<std::streamoff>(offset));
  file_.read(static_cast<char*>(out), static_cast<std::streamsize>(size));
  if (!file_ || static_cast<std::size_t>(file_.gcount()) != size) {
    error = "zip: cannot read the archive";
    return false;
  }
  return true;
}

bool ZipReader::open(const std::string& path, std::string& error, std::uint64_t maxEntries) {
  close();
  file_.open(fsPath(path), std::ios::binary);
  if (!file_) {
    error = "open " + path + ": " + std::strerror(errno);
    return false;
  }
  file_.seekg(0, std::ios::end);
  const auto size = file_.tellg();
  if (size < 0) {
    error = "zip: cannot read the archive";
    return false;
  }
  fileSize_ = static_cast<std::uint64_t>(size);
  if (!readDirectory(maxEntries, error)) {
    close();
    return false;
  }
  return true;
}

bool ZipReader::readDirectory(std::uint64_t maxEntries, std::string& error) {
  if (fileSize_ < kEndSize) {
    error = kNotZip;
    return false;
  }
  // The end record sits at the end, followed only by its comment.
  const std::uint64_t tailSize = std::min<std::uint64_t>(fileSize_, kMaxCommentSearch);
  const std::uint64_t tailStart = fileSize_ - tailSize;
  std::vector<unsigned char> tail(tailSize);
  if (!readAt(tailStart, tail.data(), tail.size(), error)) return false;
  std::int64_t endAt = -1;
  for (std::int64_t i = static_cast<std::int64_t>(tailSize - kEndSize); i >= 0; --i) {
    const unsigned char* p = tail.data() + i;
    if (get32(p) == kEndSignature &&
        static_cast<std::uint64_t>(i) + kEndSize + get16(p + 20) <= tailSize) {
      endAt = i;
      break;
    }
  }
  if (endAt < 0) {
    error = kNotZip;
    return false;
  }
  const unsigned char* end = tail.data() + endAt;
  const std::uint64_t endOffset = tailStart + static_cast<std::uint64_t>(endAt);
  if (get16(end + 4) != 0 || get16(end + 6) != 0) {
    error = "zip: archives split over several disks are not supported";
    return false;
  }
  std::uint64_t count = get16(end + 10);
  std::uint64_t directorySize = get32(end + 12);
  std::uint64_t directoryOffset = get32(end + 16);
  std::uint64_t directoryLimit = endOffset;

  // A zip64 locator right before the end record points at the zip64 end record,
  // which holds the true counts and offsets.
  if (endOffset >= kZip64LocatorSize) {
    unsigned char locator[kZip64LocatorSize];
    if (!readAt(endOffset - kZip64LocatorSize, locator, sizeof locator, error)) return false;
    if (get32(locator) == kZip64LocatorSignature) {
      const std::uint64_t zip64EndOffset = get64(locator + 8);
      unsigned char record[kZip64EndSize];
      if (zip64EndOffset > endOffset - kZip64LocatorSize ||
          !readAt(zip64EndOffset, record, sizeof record, error) ||
          get32(record) != kZip64EndSignature) {
        error = "zip: damaged zip64 end record";
        return false;
      }
      count = get64(record + 32);
      directorySize = get64(record + 40);
      directoryOffset = get64(record + 48);
      directoryLimit = zip64EndOffset;
    }
  }
  if (directoryOffset > directoryLimit || directorySize > directoryLimit - directoryOffset ||
      count > directorySize / kCentralHeaderSize) {
    error = "zip: damaged central directory";
    return false;
  }
  if (count > maxEntries) {
    error = "zip: the archive holds " + std::to_string(count) + " entries, more than " +
            std::to_string(maxEntries) + " can be restored";
    return false;
  }
  directoryEnd_ = directoryOffset;

  std::vector<unsigned char> dir(static_cast<std::size_t>(directorySize));
  if (!readAt(directoryOffset, dir.data(), dir.size(), error)) return false;
  entries_.reserve(static_cast<std::size_t>(count));
  std::size_t at = 0;
  for (std::uint64_t n = 0; n < count; ++n) {
    if (dir.size() - at < kCentralHeaderSize || get32(dir.data() + at) != kCentralHeaderSignature) {
      error = "zip: damaged central directory";
      return false;
    }
    const unsigned char* h = dir.data() + at;
    const std::size_t nameLength = get16(h + 28);
    const std::size_t extraLength = get16(h + 30);
    const std::size_t commentLength = get16(h + 32);
    const std::size_t recordSize = kCentralHeaderSize + nameLength + extraLength + commentLength;
    if (dir.size() - at < recordSize) {
      error = "zip: damaged central directory";
      return false;
    }
    ZipEntry e;
    e.versionMadeBy = get16(h + 4);
    e.flags = get16(h + 8);
    e.method = get16(h + 10);
    e.crc = get32(h + 16);
    e.compressedSize = get32(h + 20);
    e.uncompressedSize = get32(h + 24);
    e.externalAttributes = get32(h + 38);
    e.localHeaderOffset = get32(h + 42);
    e.name.assign(reinterpret_cast<const char*>(h + kCentralHeaderSize), nameLength);

    // Zip64 extra field: the 64-bit values, in this order, of the fields that read
    // all ones.
    const unsigned char* extra = h + kCentralHeaderSize + nameLength;
    for (std::size_t x = 0; x + 4 <= extraLength;) {
      const std::uint16_t id = get16(extra + x);
      const std::size_t length = get16(extra + x + 2);
      if (x + 4 + length > extraLength) break;
      if (id == kZip64ExtraId) {
        const unsigned char* v = extra + x + 4;
        std::size_t left = length;
        for (std::uint64_t* field :
             {&e.uncompressedSize, &e.compressedSize, &e.localHeaderOffset}) {
          if (*field != kMax32) continue;
          if (left < 8) {
            error = "zip: damaged zip64 field of " + e.name;
            return false;
          }
          *field = get64(v);
          v += 8;
          left -= 8;
        }
      }
      x += 4 + length;
    }
    entries_.push_back(std::move(e));
    at += recordSize;
  }
  return true;
}

std::unique_ptr<ZipEntryReader> ZipReader::openEntry(const ZipEntry& entry, std::string& error) {
  if (entry.flags & kFlagEncrypted) {
    error = "zip: " + entry.name + " is encrypted";
    return nullptr;
  }
  if (entry.method != kMethodStored && entry.method != kMethodDeflate) {
    error =
        "zip: unsupported compression method " + std::to_string(entry.method) + " of " + entry.name;
    return nullptr;
  }
  unsigned char header[kLocalHeaderSize];
  if (entry.localHeaderOffset >= directoryEnd_ ||
      !readAt(entry.localHeaderOffset, header, sizeof header, error) ||
      get32(header) != kLocalHeaderSignature) {
    error = "zip: damaged local header of " + entry.name;
    return nullptr;
  }
  const std::uint64_t dataStart =
      entry.localHeaderOffset + kLocalHeaderSize + get16(header + 26) + get16(header + 28);
  if (dataStart > directoryEnd_ || entry.compressedSize > directoryEnd_ - dataStart) {
    error = "zip: " + entry.name + " reaches past its archive";
    return nullptr;
  }
  if (entry.method == kMethodStored && entry.compressedSize != entry.uncompressedSize) {
    error = "zip: stored entry " + entry.name + " has mismatched sizes";
    return nullptr;
  }

  auto state = std::make_unique<ZipEntryReader::State>();
  state->archive = this;
  state->name = entry.name;
  state->method = entry.method;
  state->expectedCrc = entry.crc;
  state->expectedSize = entry.uncompressedSize;
  state->position = dataStart;
  state->remaining = entry.compressedSize;
  state->crc = 0;
  if (entry.method == kMethodDeflate) {
    if (inflateInit2(&state->inflater, -MAX_WBITS) != Z_OK) {
      error = "zip: cannot start the decompressor";
      return nullptr;
    }
    state->inflaterReady = true;
    state->raw.resize(static_cast<std::size_t>(
        std::min<std::uint64_t>(kRawChunk, std::max<std::uint64_t>(entry.compressedSize, 1))));
  } else if (entry.uncompressedSize == 0) {
    // An empty stored entry is complete before the first read.
    state->remaining = 0;
  }
  return std::unique_ptr<ZipEntryReader>(new ZipEntryReader(std::move(state)));
}

}  // namespace zk::zip
