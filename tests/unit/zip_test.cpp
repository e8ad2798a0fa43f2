// The ZIP writer's exact layout and the reader's refusal of damaged archives. Whether
// other tools accept our archives (and we theirs) is checked against the real tools in
// tests/http/backup.test.mjs.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "zip/crc32.hpp"
#include "zip/parallel_pack.hpp"
#include "zip/zip_format.hpp"
#include "zip/zip_reader.hpp"
#include "zip/zip_writer.hpp"

namespace {

using namespace zk::zip;
namespace fs = std::filesystem;

std::string randomBytes(std::size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  std::string out(size, '\0');
  for (char& c : out) c = static_cast<char>(rng() & 0xFF);
  return out;
}

std::string textBytes(std::size_t size) {
  static const char* words[] = {"dolil ", "khatian ", "dag ", "mouza ", "1234 ", "namjari\n"};
  std::string out;
  std::mt19937 rng(7);
  while (out.size() < size) out += words[rng() % 6];
  out.resize(size);
  return out;
}

struct Entry {
  std::string name;
  std::string data;
};

std::string writeArchive(const std::vector<Entry>& entries) {
  std::string archive;
  ZipWriter writer([&](const char* p, std::size_t n, std::string&) {
    archive.append(p, n);
    return true;
  });
  std::string error;
  for (const Entry& e : entries) {
    EXPECT_TRUE(writer.beginEntry(e.name, error)) << error;
    // Uneven pieces, so the writer's own chunking is exercised.
    for (std::size_t at = 0; at < e.data.size();) {
      const std::size_t piece = std::min<std::size_t>(e.data.size() - at, 300000 + at % 7777);
      EXPECT_TRUE(writer.writeEntry(e.data.data() + at, piece, error)) << error;
      at += piece;
    }
    EXPECT_TRUE(writer.endEntry(error)) << error;
  }
  EXPECT_TRUE(writer.finish(error)) << error;
  return archive;
}

class TempDir {
 public:
  TempDir() {
    path_ = fs::temp_directory_path() / ("zk-zip-test-" + std::to_string(std::random_device{}()));
    fs::create_directories(path_);
  }
  ~TempDir() { fs::remove_all(path_); }
  std::string file(const std::string& name, const std::string& bytes) const {
    const fs::path p = path_ / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }

 private:
  fs::path path_;
};

// Reads every entry whole; returns the first error, or "" when all read cleanly.
std::string readAll(const std::string& path, std::vector<Entry>* out = nullptr) {
  ZipReader reader;
  std::string error;
  if (!reader.open(path, error)) return error;
  for (const ZipEntry& e : reader.entries()) {
    auto entry = reader.openEntry(e, error);
    if (!entry) return error;
    std::string data;
    char buffer[65536];
    for (;;) {
      const std::size_t n = entry->read(buffer, sizeof buffer, error);
      if (n == 0) break;
      data.append(buffer, n);
    }
    if (!error.empty()) return error;
    if (out) out->push_back({e.name, data});
  }
  return "";
}

std::uint16_t at16(const std::string& s, std::size_t i) {
  return format::get16(reinterpret_cast<const unsigned char*>(s.data()) + i);
}
std::uint32_t at32(const std::string& s, std::size_t i) {
  return format::get32(reinterpret_cast<const unsigned char*>(s.data()) + i);
}

TEST(ZipUtf8Flag, SetForNamesOutsideTheSpaceToBraceRange) {
  const std::pair<std::string, bool> cases[] = {
      {"attachments/a.pdf", false},
      {"A-Z a_z 0{9}", false},
      {"attachments/x~1.pdf", true},
      {"tab\there", true},
      {"attachments/\xE0\xA6\xA6\xE0\xA6\xB2\xE0\xA6\xBF\xE0\xA6\xB2.pdf", true},  // দলিল
      {"bad\xFF.pdf", false},   // not UTF-8 at all
      {"\xC0\xAF.pdf", false},  // overlong form
      {"\xE0\xA6", false},      // cut short
  };
  for (const auto& [name, flag] : cases) EXPECT_EQ(needsUtf8Flag(name), flag) << name;
}

TEST(ZipWriter, WritesThePlainLayoutAndReadsBack) {
  const std::string bengali = "attachments/\xE0\xA6\xA6\xE0\xA6\xB2\xE0\xA6\xBF\xE0\xA6\xB2.pdf";
  const std::vector<Entry> entries = {
      {"zarto-data.json", "{\"clients\":[]}"},
      {bengali, randomBytes(3 << 20, 1)},
      {"attachments/empty.txt", ""},
      {"attachments/sub/notes.txt", textBytes(2 << 20)},
  };
  const std::string archive = writeArchive(entries);

  // Walk the central records, and from each its local header and data descriptor.
  const std::size_t endAt = archive.size() - format::kEndSize;
  ASSERT_EQ(at32(archive, endAt), format::kEndSignature);
  EXPECT_EQ(at16(archive, endAt + 10), entries.size());
  EXPECT_EQ(at16(archive, endAt + 20), 0);  // no comment
  std::size_t c = at32(archive, endAt + 16);
  std::size_t expectedLocal = 0;
  for (const Entry& e : entries) {
    ASSERT_EQ(at32(archive, c), format::kCentralHeaderSignature);
    EXPECT_EQ(at16(archive, c + 4), 20);  // made by MS-DOS, 2.0
    EXPECT_EQ(at16(archive, c + 6), 20);
    EXPECT_EQ(at16(archive, c + 10), 8);
    EXPECT_EQ(at32(archive, c + 12), 0u);  // time and date
    EXPECT_EQ(at32(archive, c + 24), e.data.size());
    EXPECT_EQ(at16(archive, c + 30), 0);   // extra
    EXPECT_EQ(at16(archive, c + 32), 0);   // comment
    EXPECT_EQ(at32(archive, c + 38), 0u);  // external attributes
    EXPECT_EQ(at32(archive, c + 42), expectedLocal);
    const std::size_t at = expectedLocal;
    ASSERT_EQ(at32(archive, at), format::kLocalHeaderSignature);
    EXPECT_EQ(at16(archive, at + 4), 20);
    EXPECT_EQ(at16(archive, at + 6), e.name == bengali ? 0x0808 : 0x0008) << e.name;
    EXPECT_EQ(at16(archive, c + 8), at16(archive, at + 6));
    EXPECT_EQ(at16(archive, at + 8), 8);    // Deflate, even for the empty file
    EXPECT_EQ(at32(archive, at + 10), 0u);  // time and date
    EXPECT_EQ(at32(archive, at + 14), 0u);  // CRC and sizes are in the descriptor
    EXPECT_EQ(at16(archive, at + 28), 0);   // no extra field
    EXPECT_EQ(archive.substr(at + 30, e.name.size()), e.name);
    const std::uint32_t compressed = at32(archive, c + 20);
    const std::size_t descriptor = expectedLocal + 30 + e.name.size() + compressed;
    EXPECT_EQ(at32(archive, descriptor), format::kDataDescriptorSignature);
    EXPECT_EQ(at32(archive, descriptor + 4), at32(archive, c + 16));  // CRC
    EXPECT_EQ(at32(archive, descriptor + 8), compressed);
    EXPECT_EQ(at32(archive, descriptor + 12), e.data.size());
    expectedLocal = descriptor + 16;
    c += 46 + e.name.size();
  }
  EXPECT_EQ(expectedLocal, at32(archive, endAt + 16));  // directory follows the last entry

  TempDir dir;
  std::vector<Entry> back;
  ASSERT_EQ(readAll(dir.file("a.zip", archive), &back), "");
  ASSERT_EQ(back.size(), entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(back[i].name, entries[i].name);
    EXPECT_TRUE(back[i].data == entries[i].data) << entries[i].name;
  }
}

TEST(ZipWriter, StoresWhatDoesNotCompressAndSqueezesText) {
  const std::string noise = randomBytes(4 << 20, 2);
  const std::string text = textBytes(4 << 20);
  const std::string stored = writeArchive({{"photo.jpg", noise}});
  const std::string squeezed = writeArchive({{"notes.txt", text}});
  // Stored Deflate blocks cost 5 bytes per 64 KiB at most.
  EXPECT_LT(stored.size(), noise.size() + noise.size() / 1000 + 200);
  EXPECT_LT(squeezed.size(), text.size() / 3);

  // A file that is text first and noise later gets both treatments and reads back.
  const std::string mixed = text.substr(0, 2 << 20) + noise.substr(0, 2 << 20);
  TempDir dir;
  std::vector<Entry> back;
  const std::string archive = writeArchive({{"mixed.pdf", mixed}});
  ASSERT_EQ(readAll(dir.file("m.zip", archive), &back), "");
  EXPECT_TRUE(back.at(0).data == mixed);
  EXPECT_LT(archive.size(), (2 << 20) + (1 << 20));
}

// Past 65,534 entries the count no longer fits the end record: the zip64 end record and
// its locator carry it.
TEST(ZipWriter, ManyEntriesTakeTheZip64EndRecord) {
  const std::size_t count = 70000;
  std::string archive;
  ZipWriter writer([&](const char* p, std::size_t n, std::string&) {
    archive.append(p, n);
    return true;
  });
  std::string error;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string name = "attachments/" + std::to_string(i);
    ASSERT_TRUE(writer.beginEntry(name, error) &&
                writer.writeEntry(name.data(), name.size(), error) && writer.endEntry(error))
        << error;
  }
  ASSERT_TRUE(writer.finish(error)) << error;
  const std::size_t endAt = archive.size() - format::kEndSize;
  EXPECT_EQ(at16(archive, endAt + 10), 0xFFFF);
  EXPECT_EQ(at32(archive, endAt - format::kZip64LocatorSize), format::kZip64LocatorSignature);

  TempDir dir;
  std::vector<Entry> back;
  ASSERT_EQ(readAll(dir.file("many.zip", archive), &back), "");
  ASSERT_EQ(back.size(), count);
  EXPECT_EQ(back[count - 1].name, "attachments/69999");
  EXPECT_EQ(back[count - 1].data, "attachments/69999");
}

// Files on disk for the packing tests, and the same as in-memory entries.
struct PackFixture {
  TempDir dir;
  std::vector<FileToPack> files;
  std::vector<Entry> entries;
  void add(const std::string& name, const std::string& bytes) {
    files.push_back({name, dir.file(std::to_string(files.size()), bytes), bytes.size()});
    entries.push_back({name, bytes});
  }
};

std::string packArchive(const std::vector<FileToPack>& files, const PackOptions& options,
                        std::string& error, bool& ok) {
  std::string archive;
  ZipWriter writer([&](const char* p, std::size_t n, std::string&) {
    archive.append(p, n);
    return true;
  });
  ok = packFiles(writer, files, options, error) && writer.finish(error);
  return archive;
}

// However many threads deflate ahead of the writer, the archive is the same to the byte
// and holds every file, in order. The large stored files are more than the writer lets
// wait, so threads also have to wait for their turn.
TEST(ParallelPack, SameArchiveOnEveryThreadCount) {
  PackFixture f;
  f.add("zarto-data.json", textBytes(3 << 20));
  for (int i = 0; i < 6; ++i) {
    f.add("attachments/scan-" + std::to_string(i) + ".jpg", randomBytes(6 << 20, 10 + i));
  }
  f.add("attachments/empty.txt", "");
  f.add("attachments/\xE0\xA6\xA6\xE0\xA6\xB2\xE0\xA6\xBF\xE0\xA6\xB2.pdf",
        textBytes(1 << 20) + randomBytes(1 << 20, 3));
  for (int i = 0; i < 40; ++i) f.add("attachments/n/" + std::to_string(i), textBytes(5000 + i));
  std::uint64_t total = 0;
  for (const FileToPack& file : f.files) total += file.size;

  std::string first;
  for (const unsigned threads : {1u, 3u, 8u}) {
    std::atomic<std::uint64_t> read{0};
    PackOptions options;
    options.threads = threads;
    options.onRead = [&read](std::uint64_t bytes) { read += bytes; };
    std::string error;
    bool ok = false;
    const std::string archive = packArchive(f.files, options, error, ok);
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(read, total);
    if (first.empty()) {
      first = archive;
    } else {
      EXPECT_TRUE(archive == first) << threads << " threads";
    }
  }
  std::vector<Entry> back;
  ASSERT_EQ(readAll(f.dir.file("packed.zip", first), &back), "");
  ASSERT_EQ(back.size(), f.entries.size());
  for (std::size_t i = 0; i < back.size(); ++i) {
    EXPECT_EQ(back[i].name, f.entries[i].name);
    EXPECT_TRUE(back[i].data == f.entries[i].data) << f.entries[i].name;
  }
}

// A file that cannot be read, a cancel, and an archive that cannot be written each stop
// the packing with their own error, on every thread count and without hanging.
TEST(ParallelPack, StopsAtTheFirstFailure) {
  PackFixture f;
  for (int i = 0; i < 24; ++i) f.add("attachments/" + std::to_string(i), randomBytes(1 << 20, i));
  std::vector<FileToPack> withMissing = f.files;
  withMissing[9].path += "-gone";

  for (const unsigned threads : {1u, 4u}) {
    PackOptions options;
    options.threads = threads;
    std::string error;
    bool ok = true;
    packArchive(withMissing, options, error, ok);
    EXPECT_FALSE(ok);
    EXPECT_NE(error.find(withMissing[9].path), std::string::npos) << error;

    std::atomic<bool> cancel{false};
    std::atomic<std::uint64_t> read{0};
    options.cancel = &cancel;
    options.onRead = [&](std::uint64_t bytes) {
      if ((read += bytes) >= (5u << 20)) cancel = true;
    };
    error.clear();
    ok = true;
    packArchive(f.files, options, error, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, "packing was stopped");

    options.cancel = nullptr;
    std::size_t written = 0;
    ZipWriter full([&](const char*, std::size_t n, std::string& error) {
      if ((written += n) < (3u << 20)) return true;
      error = "disk full";
      return false;
    });
    error.clear();
    EXPECT_FALSE(packFiles(full, f.files, options, error));
    EXPECT_EQ(error, "disk full");
  }
}

// Byte surgery on a small archive of one stored-in-Deflate entry.
TEST(ZipReader, RefusesDamagedArchives) {
  const std::string payload = randomBytes(200000, 3);
  const std::string good = writeArchive({{"attachments/a.bin", payload}});
  const std::size_t endAt = good.size() - format::kEndSize;
  const std::size_t centralAt = at32(good, endAt + 16);
  const std::size_t dataAt = 30 + std::string("attachments/a.bin").size();

  auto patched = [&](std::size_t offset, std::string bytes) {
    std::string copy = good;
    copy.replace(offset, bytes.size(), bytes);
    return copy;
  };
  struct Case {
    const char* what;
    std::string archive;
    const char* errorPart;
  };
  const Case cases[] = {
      {"truncated", good.substr(0, good.size() / 2), "not a valid ZIP"},
      {"empty file", "", "not a valid ZIP"},
      {"not a zip", "{\"clients\":[]}", "not a valid ZIP"},
      {"wrong CRC", patched(centralAt + 16, "\x01\x02\x03\x04"), "checksum"},
      {"flipped data", patched(dataAt + 1000, "\xAA\xBB"), "checksum"},
      {"unknown method", patched(centralAt + 10, std::string("\x0c\x00", 2)), "method 12"},
      {"encrypted", patched(centralAt + 8, std::string("\x09\x00", 2)), "encrypted"},
      {"size too small", patched(centralAt + 24, std::string("\x10\x00\x00\x00", 4)), "more data"},
      {"size too large", patched(centralAt + 24, std::string("\x00\x00\x10\x00", 4)), "shorter"},
      {"offset outside", patched(centralAt + 42, std::string("\x00\x00\x00\x70", 4)),
       "local header"},
      {"directory outside", patched(endAt + 16, std::string("\x00\x00\x00\x70", 4)),
       "central directory"},
      {"garbage deflate", patched(dataAt, std::string("\xFF\xFF\xFF\xFF", 4)), "damaged data"},
  };
  TempDir dir;
  ASSERT_EQ(readAll(dir.file("good.zip", good)), "");
  for (const Case& c : cases) {
    const std::string error = readAll(dir.file("bad.zip", c.archive));
    EXPECT_NE(error.find(c.errorPart), std::string::npos) << c.what << ": " << error;
  }
}

// Random damage anywhere in an archive: every read either yields exactly the original
// bytes or stops with an error; nothing is read out of bounds (run under sanitizers).
TEST(ZipReader, RandomDamageIsReadCorrectlyOrRefused) {
  const std::vector<Entry> entries = {{"zarto-data.json", "{\"clients\":[]}"},
                                      {"attachments/a.txt", textBytes(20000)},
                                      {"attachments/b.jpg", randomBytes(20000, 4)}};
  const std::string good = writeArchive(entries);
  std::mt19937 rng(11);
  TempDir dir;
  int refused = 0;
  for (int round = 0; round < 1500; ++round) {
    std::string bad = good;
    for (int flips = 1 + static_cast<int>(rng() % 4); flips > 0; --flips) {
      bad[rng() % bad.size()] = static_cast<char>(rng());
    }
    if (rng() % 5 == 0) bad.resize(rng() % bad.size());
    std::vector<Entry> back;
    const std::string error = readAll(dir.file("r.zip", bad), &back);
    if (!error.empty()) {
      ++refused;
      continue;
    }
    for (const Entry& e : back) {
      const auto same = std::find_if(entries.begin(), entries.end(),
                                     [&](const Entry& o) { return o.data == e.data; });
      EXPECT_NE(same, entries.end()) << "round " << round << ": " << e.name << " read wrong bytes";
    }
  }
  EXPECT_GT(refused, 0);
}

TEST(ZipReader, RecognisesFolderEntries) {
  ZipEntry e;
  e.name = "attachments/sub/";
  EXPECT_TRUE(e.isDirectory());
  e.name = "attachments/sub";
  e.versionMadeBy = 3 << 8;  // Unix: mode bits in the high half
  e.externalAttributes = 0040755u << 16;
  EXPECT_TRUE(e.isDirectory());
  e.externalAttributes = 0100644u << 16;
  EXPECT_FALSE(e.isDirectory());
  e.versionMadeBy = 20;  // MS-DOS attribute bit
  e.externalAttributes = 0x10;
  EXPECT_TRUE(e.isDirectory());
}

// The folding CRC-32 against zlib's table, over every length around its 64-byte steps and
// 16-byte tail, from every alignment, begun afresh and continued from a running value.
TEST(Crc32, FoldingMatchesTheTable) {
  std::mt19937 random(1234);
  std::vector<unsigned char> bytes(300000);
  for (auto& b : bytes) b = static_cast<unsigned char>(random());
  for (std::size_t offset = 0; offset < 16; ++offset) {
    for (std::size_t size = 0; size <= 300; ++size) {
      for (std::uint32_t start : {0u, 0xDEADBEEFu}) {
        ASSERT_EQ(crc32Update(start, bytes.data() + offset, size),
                  crc32ByTable(start, bytes.data() + offset, size))
            << "offset " << offset << ", size " << size;
      }
    }
  }
  EXPECT_EQ(crc32Update(0, bytes.data() + 3, bytes.size() - 3),
            crc32ByTable(0, bytes.data() + 3, bytes.size() - 3));
  // Known value: CRC-32 of "123456789".
  EXPECT_EQ(crc32Update(0, "123456789", 9), 0xCBF43926u);
  const std::string sixtyFour(64, 'a');
  EXPECT_EQ(crc32Update(0, sixtyFour.data(), 64), crc32ByTable(0, sixtyFour.data(), 64));
}

}  // namespace
