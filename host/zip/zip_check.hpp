// Reading an archive back: every entry decompressed to its end and checked against its
// recorded CRC-32 and size, as a test of the archive would, without writing anything.
#pragma once

#include <string>

namespace zk::zip {

// True when the archive's directory reads and every entry's data matches its CRC-32
// and size; otherwise false with the first fault found. Entries are read on several
// threads at once, each with its own handle on the file.
bool checkArchive(const std::string& path, std::string& error);

}  // namespace zk::zip
