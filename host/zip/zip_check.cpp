#include "zip/zip_check.hpp"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "zip/zip_reader.hpp"

namespace zk::zip {
namespace {

constexpr std::size_t kChunk = 1 << 20;

// Reads every entry of `share` to its end; the reader checks CRC-32 and size there.
bool readEntries(ZipReader& archive, const std::vector<std::size_t>& share,
                 const std::atomic<bool>& stop, std::string& error) {
  std::vector<char> buffer(kChunk);
  for (std::size_t index : share) {
    if (stop) return true;
    const ZipEntry& entry = archive.entries()[index];
    if (entry.isDirectory() && entry.uncompressedSize == 0) continue;
    auto reader = archive.openEntry(entry, error);
    if (!reader) return false;
    for (;;) {
      const std::size_t got = reader->read(buffer.data(), buffer.size(), error);
      if (got == 0) {
        if (!error.empty()) return false;
        break;
      }
    }
  }
  return true;
}

}  // namespace

bool checkArchive(const std::string& path, std::string& error) {
  ZipReader first;
  if (!first.open(path, error)) return false;
  const std::vector<ZipEntry>& entries = first.entries();

  // The entries go to the threads largest first, each to the least loaded one, so
  // that one large attachment does not leave the others idle at the end.
  const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t threads = std::min<std::size_t>(std::min(hardware, 8u), entries.size());
  std::vector<std::vector<std::size_t>> shares(std::max<std::size_t>(threads, 1));
  std::vector<std::uint64_t> load(shares.size(), 0);
  std::vector<std::size_t> order(entries.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return entries[a].compressedSize > entries[b].compressedSize;
  });
  for (std::size_t index : order) {
    const auto least = std::min_element(load.begin(), load.end()) - load.begin();
    shares[least].push_back(index);
    load[least] += entries[index].compressedSize + 1;
  }
  // Each share is read in the archive's order, so each thread reads forward.
  for (auto& share : shares) std::sort(share.begin(), share.end());

  std::atomic<bool> stop{false};
  std::mutex errorMutex;
  std::string firstError;
  auto check = [&](ZipReader& archive, const std::vector<std::size_t>& share) {
    std::string fault;
    if (readEntries(archive, share, stop, fault)) return;
    stop = true;
    std::lock_guard lock(errorMutex);
    if (firstError.empty()) firstError = fault;
  };
  std::vector<std::thread> helpers;
  for (std::size_t t = 1; t < shares.size(); ++t) {
    helpers.emplace_back([&, t] {
      ZipReader own;
      std::string fault;
      if (!own.open(path, fault)) {
        stop = true;
        std::lock_guard lock(errorMutex);
        if (firstError.empty()) firstError = fault;
        return;
      }
      check(own, shares[t]);
    });
  }
  check(first, shares[0]);
  for (std::thread& helper : helpers) helper.join();
  if (!firstError.empty()) {
    error = firstError;
    return false;
  }
  return true;
}

}  // namespace zk::zip
