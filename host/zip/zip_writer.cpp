#include "zip/zip_writer.hpp"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "util/text.hpp"
#include "zip/crc32.hpp"
#include "zip/zip_format.hpp"

namespace zk::zip {

using namespace format;

namespace {

// Level for data that compresses. Fast levels keep a backup of a large folder quick;
// most of such a folder is photos and PDFs anyway, which go stored. Level 2 deflates
// text about 1.6 times as fast as level 3 for about 6 % more bytes of it, which leaves a
// mixed folder's archive within 2 % of what the usual ZIP tools make at their default.
constexpr int kCompressLevel = 2;

// Every kProbeInterval bytes of an entry, its next kProbeSize bytes are test-compressed
// at the fastest level; when that saves less than kUsefulSaving, the stream switches to
// stored blocks until the next probe says otherwise. A PDF with text streams between
// its images gets both. A sample of 8 KiB tells text from photos as well as a larger one,
// and probing bytes that do not compress costs as much as deflating them would.
constexpr std::size_t kProbeInterval = 1 << 20;
constexpr std::size_t kProbeSize = 8 << 10;
constexpr double kUsefulSaving = 0.05;

constexpr std::size_t kOutChunk = 256 << 10;
constexpr std::size_t kSinkChunk = 1 << 20;

}  // namespace

bool needsUtf8Flag(std::string_view name) {
  bool outsidePlainRange = false;
  for (std::size_t i = 0; i < name.size();) {
    const std::size_t length = utf8SequenceLength(name, i);
    if (length == 0) return false;
    const auto lead = static_cast<unsigned char>(name[i]);
    // Every sequence longer than a byte spells a character past U+007F.
    if (length > 1 || lead < 0x20 || lead > 0x7D) outsidePlainRange = true;
    i += length;
  }
  return outsidePlainRange;
}

struct EntryDeflater::State {
  z_stream stream{};
  z_stream probe{};
  bool streamReady = false;
  bool probeReady = false;
  int level = kCompressLevel;
  std::uint32_t crc = 0;
  std::uint64_t uncompressed = 0;
  std::uint64_t sinceProbe = 0;
  std::vector<unsigned char> out = std::vector<unsigned char>(kOutChunk);
  std::vector<unsigned char> probeOut = std::vector<unsigned char>(compressBound(kProbeSize));

  ~State() {
    if (streamReady) deflateEnd(&stream);
    if (probeReady) deflateEnd(&probe);
  }

  // Does a sample of the data shrink noticeably at the fastest level?
  bool compresses(const char* data, std::size_t size) {
    if (!probeReady) {
      if (deflateInit2(&probe, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        return true;
      }
      probeReady = true;
    } else {
      deflateReset(&probe);
    }
    probe.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    probe.avail_in = static_cast<uInt>(size);
    probe.next_out = probeOut.data();
    probe.avail_out = static_cast<uInt>(probeOut.size());
    if (deflate(&probe, Z_FINISH) != Z_STREAM_END) return true;
    return static_cast<double>(probe.total_out) < static_cast<double>(size) * (1 - kUsefulSaving);
  }
};

EntryDeflater::EntryDeflater() : state_(std::make_unique<State>()) {}

EntryDeflater::~EntryDeflater() = default;

std::uint32_t EntryDeflater::crc() const {
  return state_->crc;
}

std::uint64_t EntryDeflater::uncompressedSize() const {
  return state_->uncompressed;
}

bool EntryDeflater::start(std::string& error) {
  State& d = *state_;
  d.crc = 0;
  d.uncompressed = d.sinceProbe = 0;
  d.level = kCompressLevel;
  if (!d.streamReady) {
    // Raw Deflate (negative window bits): the ZIP entry carries no zlib wrapper.
    if (deflateInit2(&d.stream, d.level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
      error = "zip: cannot start the compressor";
      return false;
    }
    d.streamReady = true;
  } else if (deflateReset(&d.stream) != Z_OK ||
             deflateParams(&d.stream, d.level, Z_DEFAULT_STRATEGY) != Z_OK) {
    error = "zip: cannot reset the compressor";
    return false;
  }
  return true;
}

bool EntryDeflater::deflateChunk(const char* data, std::size_t size, bool last, const ByteSink& out,
                                 std::string& error) {
  State& d = *state_;
  z_stream& z = d.stream;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
  z.avail_in = static_cast<uInt>(size);
  const int flush = last ? Z_FINISH : Z_NO_FLUSH;
  for (;;) {
    z.next_out = d.out.data();
    z.avail_out = static_cast<uInt>(d.out.size());
    const int rc = deflate(&z, flush);
    if (rc == Z_STREAM_ERROR) {
      error = "zip: compression failed";
      return false;
    }
    const std::size_t produced = d.out.size() - z.avail_out;
    if (produced > 0 && !out(reinterpret_cast<const char*>(d.out.data()), produced, error)) {
      return false;
    }
    if (last ? rc == Z_STREAM_END : (z.avail_in == 0 && z.avail_out != 0)) return true;
  }
}

bool EntryDeflater::write(const char* data, std::size_t size, const ByteSink& out,
                          std::string& error) {
  State& d = *state_;
  while (size > 0) {
    if (d.sinceProbe == 0) {
      const int wanted = d.compresses(data, std::min(size, kProbeSize)) ? kCompressLevel : 0;
      for (int attempt = 0; wanted != d.level; ++attempt) {
        if (attempt == 64) {
          error = "zip: cannot change the compression level";
          return false;
        }
        // Changing the level flushes the current block; that needs room for output.
        d.stream.next_in = nullptr;
        d.stream.avail_in = 0;
        d.stream.next_out = d.out.data();
        d.stream.avail_out = static_cast<uInt>(d.out.size());
        const int rc = deflateParams(&d.stream, wanted, Z_DEFAULT_STRATEGY);
        const std::size_t produced = d.out.size() - d.stream.avail_out;
        if (produced > 0 && !out(reinterpret_cast<const char*>(d.out.data()), produced, error)) {
          return false;
        }
        if (rc == Z_OK) {
          d.level = wanted;
        } else if (rc != Z_BUF_ERROR) {
          error = "zip: cannot change the compression level";
          return false;
        }
      }
    }
    const std::size_t piece = std::min<std::size_t>(size, kProbeInterval - d.sinceProbe);
    d.crc = crc32Update(d.crc, data, piece);
    if (!deflateChunk(data, piece, false, out, error)) return false;
    d.uncompressed += piece;
    d.sinceProbe = (d.sinceProbe + piece) % kProbeInterval;
    data += piece;
    size -= piece;
  }
  return true;
}

bool EntryDeflater::finish(const ByteSink& out, std::string& error) {
  return deflateChunk(nullptr, 0, true, out, error);
}

ZipWriter::ZipWriter(ByteSink sink)
    : sink_(std::move(sink)),
      toArchive_([this](const char* data, std::size_t size, std::string& error) {
        entryCompressed_ += size;
        return put(data, size, error);
      }) {
  buffer_.reserve(kSinkChunk);
}

ZipWriter::~ZipWriter() = default;

bool ZipWriter::flushBuffer(std::string& error) {
  if (buffer_.empty()) return true;
  if (!sink_(buffer_.data(), buffer_.size(), error)) return false;
  offset_ += buffer_.size();
  buffer_.clear();
  return true;
}

bool ZipWriter::put(const void* data, std::size_t size, std::string& error) {
  const char* p = static_cast<const char*>(data);
  if (buffer_.size() + size > kSinkChunk) {
    if (!flushBuffer(error)) return false;
    if (size >= kSinkChunk) {
      if (!sink_(p, size, error)) return false;
      offset_ += size;
      return true;
    }
  }
  buffer_.insert(buffer_.end(), p, p + size);
  return true;
}

bool ZipWriter::writeLocalHeader(std::string_view name, std::string& error) {
  if (finished_) {
    error = "zip: archive already finished";
    return false;
  }
  if (open_ == OpenEntry::deflatedElsewhere) {
    error = "zip: the entry deflated elsewhere is not ended";
    return false;
  }
  if (open_ == OpenEntry::deflatedHere && !endEntry(error)) return false;
  if (name.size() > kMax16) {
    error = "zip: entry name too long";
    return false;
  }

  CentralRecord record;
  record.name = std::string(name);
  record.flags = kFlagDataDescriptor | (needsUtf8Flag(name) ? kFlagUtf8 : 0);
  record.localHeaderOffset = bytesWritten();

  std::string header;
  header.reserve(kLocalHeaderSize + name.size());
  put32(header, kLocalHeaderSignature);
  put16(header, 20);  // version needed: 2.0
  put16(header, record.flags);
  put16(header, kMethodDeflate);
  put16(header, 0);  // time
  put16(header, 0);  // date
  put32(header, 0);  // CRC-32 and sizes follow in the data descriptor
  put32(header, 0);
  put32(header, 0);
  put16(header, static_cast<std::uint16_t>(name.size()));
  put16(header, 0);  // no extra field
  header.append(name);
  if (!put(header.data(), header.size(), error)) return false;

  records_.push_back(std::move(record));
  entryCompressed_ = 0;
  return true;
}

bool ZipWriter::beginEntry(std::string_view name, std::string& error) {
  if (!deflater_) deflater_ = std::make_unique<EntryDeflater>();
  if (!writeLocalHeader(name, error) || !deflater_->start(error)) return false;
  open_ = OpenEntry::deflatedHere;
  return true;
}

bool ZipWriter::writeEntry(const char* data, std::size_t size, std::string& error) {
  if (open_ != OpenEntry::deflatedHere) {
    error = "zip: no entry is open";
    return false;
  }
  return deflater_->write(data, size, toArchive_, error);
}

bool ZipWriter::endEntry(std::string& error) {
  if (open_ != OpenEntry::deflatedHere) return true;
  open_ = OpenEntry::none;
  if (!deflater_->finish(toArchive_, error)) return false;
  return writeDescriptor(deflater_->crc(), deflater_->uncompressedSize(), error);
}

bool ZipWriter::beginDeflatedEntry(std::string_view name, std::string& error) {
  if (!writeLocalHeader(name, error)) return false;
  open_ = OpenEntry::deflatedElsewhere;
  return true;
}

bool ZipWriter::writeDeflated(const char* data, std::size_t size, std::string& error) {
  if (open_ != OpenEntry::deflatedElsewhere) {
    error = "zip: no entry deflated elsewhere is open";
    return false;
  }
  return toArchive_(data, size, error);
}

bool ZipWriter::endDeflatedEntry(std::uint32_t crc, std::uint64_t uncompressedSize,
                                 std::string& error) {
  if (open_ != OpenEntry::deflatedElsewhere) {
    error = "zip: no entry deflated elsewhere is open";
    return false;
  }
  open_ = OpenEntry::none;
  return writeDescriptor(crc, uncompressedSize, error);
}

bool ZipWriter::writeDescriptor(std::uint32_t crc, std::uint64_t uncompressedSize,
                                std::string& error) {
  // The data descriptor has 32-bit sizes because the local header carries no zip64
  // field; a single file this large is refused rather than written unreadable.
  if (uncompressedSize >= kMax32 || entryCompressed_ >= kMax32) {
    error = "zip: " + records_.back().name + " is too large for an archive entry (4 GiB)";
    return false;
  }
  CentralRecord& record = records_.back();
  record.crc = crc;
  record.compressedSize = entryCompressed_;
  record.uncompressedSize = uncompressedSize;

  std::string descriptor;
  put32(descriptor, kDataDescriptorSignature);
  put32(descriptor, record.crc);
  put32(descriptor, static_cast<std::uint32_t>(record.compressedSize));
  put32(descriptor, static_cast<std::uint32_t>(record.uncompressedSize));
  return put(descriptor.data(), descriptor.size(), error);
}

bool ZipWriter::finish(std::string& error) {
  if (finished_) return true;
  if (open_ == OpenEntry::deflatedElsewhere) {
    error = "zip: the entry deflated elsewhere is not ended";
    return false;
  }
  if (!endEntry(error)) return false;

  const std::uint64_t directoryOffset = bytesWritten();
  std::string central;
  for (const CentralRecord& r : records_) {
    const bool farOffset = r.localHeaderOffset >= kMax32;
    const std::uint16_t version = farOffset ? 45 : 20;
    central.clear();
    put32(central, kCentralHeaderSignature);
    put16(central, version);  // made by MS-DOS (high byte 0)
    put16(central, version);  // needed to extract
    put16(central, r.flags);
    put16(central, kMethodDeflate);
    put16(central, 0);  // time
    put16(central, 0);  // date
    put32(central, r.crc);
    put32(central, static_cast<std::uint32_t>(r.compressedSize));
    put32(central, static_cast<std::uint32_t>(r.uncompressedSize));
    put16(central, static_cast<std::uint16_t>(r.name.size()));
    put16(central, farOffset ? 12 : 0);  // extra field length
    put16(central, 0);                   // comment length
    put16(central, 0);                   // disk number
    put16(central, 0);                   // internal attributes
    put32(central, 0);                   // external attributes
    put32(central, farOffset ? kMax32 : static_cast<std::uint32_t>(r.localHeaderOffset));
    central.append(r.name);
    if (farOffset) {
      put16(central, kZip64ExtraId);
      put16(central, 8);
      put64(central, r.localHeaderOffset);
    }
    if (!put(central.data(), central.size(), error)) return false;
  }
  const std::uint64_t directorySize = bytesWritten() - directoryOffset;
  const std::uint64_t count = records_.size();

  std::string end;
  const bool zip64 = count >= kMax16 || directorySize >= kMax32 || directoryOffset >= kMax32;
  if (zip64) {
    const std::uint64_t zip64EndOffset = bytesWritten();
    put32(end, kZip64EndSignature);
    put64(end, kZip64EndSize - 12);  // size of the rest of this record
    put16(end, 45);
    put16(end, 45);
    put32(end, 0);
    put32(end, 0);
    put64(end, count);
    put64(end, count);
    put64(end, directorySize);
    put64(end, directoryOffset);
    put32(end, kZip64LocatorSignature);
    put32(end, 0);
    put64(end, zip64EndOffset);
    put32(end, 1);
  }
  put32(end, kEndSignature);
  put16(end, 0);
  put16(end, 0);
  put16(end, static_cast<std::uint16_t>(std::min<std::uint64_t>(count, kMax16)));
  put16(end, static_cast<std::uint16_t>(std::min<std::uint64_t>(count, kMax16)));
  put32(end, static_cast<std::uint32_t>(std::min<std::uint64_t>(directorySize, kMax32)));
  put32(end, static_cast<std::uint32_t>(std::min<std::uint64_t>(directoryOffset, kMax32)));
  put16(end, 0);  // comment length
  if (!put(end.data(), end.size(), error) || !flushBuffer(error)) return false;
  finished_ = true;
  return true;
}

}  // namespace zk::zip
