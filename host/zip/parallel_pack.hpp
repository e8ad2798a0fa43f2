// Packing many files into an archive on every core.
//
// Each thread deflates whole files, one at a time, ahead of the writer; the writer
// puts their bytes into the archive strictly in the order given, so the archive is the
// same byte for byte whatever the number of threads. Memory stays bounded: a file that
// is not yet the writer's turn may hold back only so much deflated output before its
// thread waits, and the file whose turn it is streams straight through.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "zip/zip_writer.hpp"

namespace zk::zip {

struct FileToPack {
  std::string entryName;
  std::string path;
  std::uint64_t size = 0;  // as listed; only for progress reports
};

struct PackOptions {
  unsigned threads = 0;  // deflating threads; 0: one per core
  // Told how many bytes of the files have been read; called from the deflating threads.
  std::function<void(std::uint64_t bytes)> onRead;
  // When it turns true, packing stops between two reads with "packing was stopped".
  const std::atomic<bool>* cancel = nullptr;
};

// The deflating threads PackOptions{threads = 0} uses on this machine.
unsigned coreCount();

// Adds every file to `writer` as one entry each, in order. A file that cannot be read
// fails the whole packing with its path in `error`; the archive is then unusable.
bool packFiles(ZipWriter& writer, const std::vector<FileToPack>& files, const PackOptions& options,
               std::string& error);

}  // namespace zk::zip
