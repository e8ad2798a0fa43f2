// Opens the input as a ZIP archive and reads every entry to its end. The reader must
// never crash or hang on a damaged archive, and whatever it hands out as a complete
// entry must match the size and CRC-32 the archive records for it.
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "fuzz_check.hpp"
#include "zip/zip_reader.hpp"

namespace {

// The archive lives in a file, as it does for a restore: one per fuzzing process (jobs
// may run side by side), removed when the process ends.
const std::string& archivePath() {
  // Never destroyed, so the exit handler below still finds it.
  static const std::string* path = [] {
    std::random_device random;
    std::string name = "zk-fuzz-" + std::to_string(random()) + std::to_string(random()) + ".zip";
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove(*path, ignored);
    });
    return new std::string((std::filesystem::temp_directory_path() / name).string());
  }();
  return *path;
}

void readEntry(zk::zip::ZipReader& reader, const zk::zip::ZipEntry& entry) {
  std::string error;
  auto entryReader = reader.openEntry(entry, error);
  if (!entryReader) {
    FUZZ_CHECK(!error.empty());
    return;
  }
  std::vector<char> buffer(4096);
  std::uint64_t total = 0;
  auto crc = static_cast<std::uint32_t>(crc32(0, nullptr, 0));
  for (;;) {
    std::size_t n = entryReader->read(buffer.data(), buffer.size(), error);
    if (n == 0) break;
    FUZZ_CHECK(n <= buffer.size());
    total += n;
    FUZZ_CHECK(total <= entry.uncompressedSize);
    crc = static_cast<std::uint32_t>(
        crc32(crc, reinterpret_cast<const Bytef*>(buffer.data()), static_cast<uInt>(n)));
  }
  if (error.empty()) {
    // Reported as read whole: it has to be the entry the directory describes.
    FUZZ_CHECK(total == entry.uncompressedSize);
    FUZZ_CHECK(crc == entry.crc);
  }
  // Once at its end or failed, the reader stays there.
  std::string again;
  FUZZ_CHECK(entryReader->read(buffer.data(), buffer.size(), again) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& path = archivePath();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    FUZZ_CHECK(out.good());
  }
  zk::zip::ZipReader reader;
  std::string error;
  if (!reader.open(path, error)) {
    FUZZ_CHECK(!error.empty());
    FUZZ_CHECK(reader.entries().empty());
    return 0;
  }
  for (const zk::zip::ZipEntry& entry : reader.entries()) readEntry(reader, entry);
  // Reading must not have changed the archive.
  FUZZ_CHECK(std::filesystem::file_size(path) == size);
  return 0;
}
