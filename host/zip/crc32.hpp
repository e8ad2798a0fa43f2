// CRC-32 as ZIP entries carry it (the same as zlib's crc32). Where the processor
// multiplies without carries (PCLMULQDQ, on every x86-64 processor of the last decade) it
// folds 64 bytes a step, several times as fast as the table zlib uses; elsewhere it is
// zlib's. A backup and its read-back run it over every byte of the office's papers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zk::zip {

// The CRC-32 of `size` more bytes at `data`, continuing from `crc` (0 to begin).
std::uint32_t crc32Update(std::uint32_t crc, const void* data, std::size_t size);

// zlib's CRC-32 alone, to compare with.
std::uint32_t crc32ByTable(std::uint32_t crc, const void* data, std::size_t size);

}  // namespace zk::zip
