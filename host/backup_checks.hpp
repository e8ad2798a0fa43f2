// The results of reading archives back, kept in the data folder so that the backup list
// can say which archives were found whole. A result belongs to one file: an archive
// replaced since (another size or modification time) reads as unchecked again.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "backup_folder.hpp"

namespace zk {

enum class CheckResult { unchecked, passed, failed };

// "passed", "failed" or "unchecked", as the backup list writes them.
const char* checkResultName(CheckResult result);

// The results as stored in `checksFile` (none when it is missing or unreadable).
class ArchiveChecks {
 public:
  explicit ArchiveChecks(const std::string& checksFile);

  // The result for this very file of `place` ("main" or "second").
  CheckResult resultOf(const std::string& place, const ArchiveInfo& archive) const;

  // The modification time of the newest archive whose check passed among those
  // recorded for `place` in `folder`: what was there when it was last seen.
  std::optional<std::time_t> newestPassed(const std::string& place,
                                          const std::string& folder) const;

  struct Record {
    std::string place, folder, name;
    std::uint64_t size = 0;
    std::time_t modified = 0;
    bool passed = false;
  };

 private:
  std::vector<Record> records_;
};

// Stores the result for an archive of `place`, replacing the one for its name there;
// results of archives that no longer exist in a folder that does are dropped.
void recordCheck(const std::string& checksFile, const std::string& place,
                 const ArchiveInfo& archive, bool passed);

}  // namespace zk
