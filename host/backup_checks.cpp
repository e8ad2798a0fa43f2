#include "backup_checks.hpp"

#include <filesystem>
#include <mutex>

#include <boost/json/parse.hpp>

#include "json_encode.hpp"
#include "platform/files.hpp"
#include "platform/path_rules.hpp"
#include "platform/platform.hpp"

namespace zk {
namespace {

namespace fs = std::filesystem;
namespace json = boost::json;

// The manual backup, the automatic one and the copies record results on threads of
// their own; each change reads and replaces the whole file under this lock.
std::mutex& checksMutex() {
  static std::mutex mutex;
  return mutex;
}

std::vector<ArchiveChecks::Record> readRecords(const std::string& checksFile) {
  std::vector<ArchiveChecks::Record> records;
  std::string text, error;
  if (!readWholeFile(checksFile, text, error)) return records;
  std::error_code ec;
  const json::value value = json::parse(text, ec);
  if (ec || !value.is_object()) return records;
  const json::value* checks = value.as_object().if_contains("checks");
  const json::array* list = checks ? checks->if_array() : nullptr;
  if (!list) return records;
  for (const json::value& item : *list) {
    const json::object* o = item.if_object();
    if (!o) continue;
    const json::value *place = o->if_contains("place"), *folder = o->if_contains("folder"),
                      *name = o->if_contains("name"), *size = o->if_contains("size"),
                      *modified = o->if_contains("modified"), *passed = o->if_contains("passed");
    if (!place || !place->is_string() || !folder || !folder->is_string() || !name ||
        !name->is_string() || !size || !size->is_number() || !modified || !modified->is_number() ||
        !passed || !passed->is_bool()) {
      continue;
    }
    ArchiveChecks::Record record;
    record.place = place->as_string();
    record.folder = folder->as_string();
    record.name = name->as_string();
    record.size = size->to_number<std::uint64_t>(ec);
    record.modified = modified->to_number<std::int64_t>(ec);
    record.passed = passed->as_bool();
    if (!ec) records.push_back(std::move(record));
  }
  return records;
}

bool sameArchive(const ArchiveChecks::Record& record, const std::string& place,
                 const ArchiveInfo& archive) {
  return record.place == place && record.name == archive.name &&
         platform::samePath(record.folder, parentFolder(archive.path));
}

}  // namespace

const char* checkResultName(CheckResult result) {
  switch (result) {
    case CheckResult::passed:
      return "passed";
    case CheckResult::failed:
      return "failed";
    default:
      return "unchecked";
  }
}

ArchiveChecks::ArchiveChecks(const std::string& checksFile) {
  std::lock_guard lock(checksMutex());
  records_ = readRecords(checksFile);
}

CheckResult ArchiveChecks::resultOf(const std::string& place, const ArchiveInfo& archive) const {
  for (const Record& record : records_) {
    if (!sameArchive(record, place, archive)) continue;
    if (record.size != archive.size || record.modified != archive.modified) break;
    return record.passed ? CheckResult::passed : CheckResult::failed;
  }
  return CheckResult::unchecked;
}

std::optional<std::time_t> ArchiveChecks::newestPassed(const std::string& place,
                                                       const std::string& folder) const {
  std::optional<std::time_t> newest;
  for (const Record& record : records_) {
    if (record.place != place || !record.passed || !platform::samePath(record.folder, folder))
      continue;
    if (!newest || record.modified > *newest) newest = record.modified;
  }
  return newest;
}

void recordCheck(const std::string& checksFile, const std::string& place,
                 const ArchiveInfo& archive, bool passed) {
  std::lock_guard lock(checksMutex());
  json::array list;
  for (const ArchiveChecks::Record& record : readRecords(checksFile)) {
    if (sameArchive(record, place, archive)) continue;
    std::error_code ec;
    if (fs::is_directory(fsPath(record.folder), ec) &&
        !fs::exists(fsPath(joinPath({record.folder, record.name})), ec)) {
      continue;
    }
    list.push_back(json::object{{"folder", record.folder},
                                {"modified", static_cast<std::int64_t>(record.modified)},
                                {"name", record.name},
                                {"passed", record.passed},
                                {"place", record.place},
                                {"size", record.size}});
  }
  list.push_back(json::object{{"folder", parentFolder(archive.path)},
                              {"modified", static_cast<std::int64_t>(archive.modified)},
                              {"name", archive.name},
                              {"passed", passed},
                              {"place", place},
                              {"size", archive.size}});
  std::string error;  // without the file the list shows the archive as unchecked
  replaceFileContents(checksFile, encodeJsonIndented(json::object{{"checks", std::move(list)}}),
                      0600, error);
}

}  // namespace zk
