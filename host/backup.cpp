#include "backup.hpp"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <vector>

#include <boost/json/parse.hpp>

#include "attachments.hpp"
#include "http/multipart.hpp"
#include "http/replies.hpp"
#include "platform/platform.hpp"
#include "state_store.hpp"
#include "zip/zip_reader.hpp"
#include "zip/zip_writer.hpp"

namespace zk {
namespace {

namespace fs = std::filesystem;

const char* kDataEntry = "zarto-data.json";
const char* kAttachmentsPrefix = "attachments/";

// Backups and restores run one at a time: two restores would share the staging folder,
// and a backup taken while a restore swaps folders could pack a mix of both.
std::mutex& operationMutex() {
  static std::mutex mutex;
  return mutex;
}

// --- backup ------------------------------------------------------------------------

struct FileToPack {
  std::string entryName;
  std::string path;
};

// Depth first, each folder's entries in ascending byte order of their names, a
// subfolder's files at the subfolder's place. What cannot be listed or inspected is
// passed over; symbolic links to folders are not followed (they could loop).
void collectFiles(const fs::path& folder, const std::string& entryPrefix,
                  std::vector<FileToPack>& out) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return;
  std::vector<std::pair<std::string, fs::directory_entry>> children;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    children.emplace_back(utf8Path(it->path().filename()), *it);
  }
  // std::string compares as unsigned bytes.
  std::sort(children.begin(), children.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [name, child] : children) {
    std::error_code statusError;
    const fs::file_status own = child.symlink_status(statusError);
    if (statusError) continue;
    std::string entryName = entryPrefix + name;
    std::replace(entryName.begin(), entryName.end(), '\\', '/');
    if (fs::is_directory(own)) {
      collectFiles(child.path(), entryName + "/", out);
    } else if (fs::is_regular_file(own) ||
               (fs::is_symlink(own) && fs::is_regular_file(fs::status(child.path(), statusError)) &&
                !statusError)) {
      out.push_back({entryName, utf8Path(child.path())});
    }
  }
}

// The archive being written: a temporary file that becomes the archive only once it is
// complete and on disk, and is removed on every other path.
class PendingArchive {
 public:
  ~PendingArchive() {
    if (!created_ || committed_) return;
    std::string ignored;
    file_.close(ignored);
    std::error_code ec;
    fs::remove(fsPath(temporary_), ec);
  }

  bool create(const std::string& temporary, std::string& error) {
    temporary_ = temporary;
    created_ = file_.create(temporary, 0600, error);
    return created_;
  }

  bool write(const char* data, std::size_t size, std::string& error) {
    return file_.write(data, size, error);
  }

  bool commit(const std::string& finalPath, std::string& error) {
    if (!file_.sync(error) || !file_.close(error)) return false;
    if (!platform::replaceFile(temporary_, finalPath, error)) return false;
    committed_ = true;
    return true;
  }

 private:
  platform::DurableFile file_;
  std::string temporary_;
  bool created_ = false;
  bool committed_ = false;
};

// --- restore -----------------------------------------------------------------------

// Removes a file when the scope ends.
class RemoveOnExit {
 public:
  explicit RemoveOnExit(std::string path) : path_(std::move(path)) {}
  ~RemoveOnExit() {
    std::error_code ec;
    if (!path_.empty()) fs::remove(fsPath(path_), ec);
  }
  RemoveOnExit(const RemoveOnExit&) = delete;
  RemoveOnExit& operator=(const RemoveOnExit&) = delete;

 private:
  std::string path_;
};

// Lower-cases what can decide the extension. Of all of Unicode, only ASCII letters and
// U+0130 (capital I with dot, whose simple lower case is "i") lower-case into the
// letters of ".json" and ".zip".
std::string lowerForExtension(const std::string& name) {
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (c == '\xC4' && i + 1 < name.size() && name[i + 1] == '\xB0') {
      out += 'i';
      ++i;
    } else {
      out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
  }
  return out;
}

bool endsWith(const std::string& text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool parseDocument(const std::string& text, boost::json::object& document, std::string& error) {
  boost::json::parse_options options;
  options.max_depth = 1000;
  std::error_code ec;
  boost::json::value value = boost::json::parse(text, ec, {}, options);
  if (ec) {
    error = "the document is not valid JSON: " + ec.message();
    return false;
  }
  if (!value.is_object()) {
    error = "the document is not a JSON object";
    return false;
  }
  document = std::move(value.as_object());
  return true;
}

// Reads at most `limit` bytes of an entry. A longer entry is cut short; then the
// document does not parse, unless what was cut off is white space.
bool readEntryText(zip::ZipReader& archive, const zip::ZipEntry& entry, std::size_t limit,
                   std::string& out, std::string& error) {
  auto reader = archive.openEntry(entry, error);
  if (!reader) return false;
  out.clear();
  std::vector<char> chunk(1 << 20);
  while (out.size() < limit) {
    const std::size_t want = std::min(chunk.size(), limit - out.size());
    const std::size_t got = reader->read(chunk.data(), want, error);
    if (got == 0) return error.empty();
    out.append(chunk.data(), got);
  }
  return true;
}

enum class Unpacked { written, skipped, failed };

// Unpacks one attachment entry to `target`. An entry that cannot be opened (an unknown
// method) or a file that cannot be created is left out; damaged data fails the whole
// restore, since the file written would not be the file that was backed up.
Unpacked unpackEntry(zip::ZipReader& archive, const zip::ZipEntry& entry, const std::string& target,
                     std::vector<char>& chunk, std::string& error) {
  makeFolders(parentFolder(target));
  std::string ignored;
  auto reader = archive.openEntry(entry, ignored);
  if (!reader) return Unpacked::skipped;
  platform::DurableFile file;
  if (!file.create(target, 0600, ignored)) return Unpacked::skipped;
  for (;;) {
    const std::size_t got = reader->read(chunk.data(), chunk.size(), error);
    if (got == 0) break;
    if (!file.write(chunk.data(), got, error)) break;
  }
  std::string closeError;
  const bool closed = file.close(closeError);
  if (error.empty() && !closed) error = closeError;
  return error.empty() ? Unpacked::written : Unpacked::failed;
}

// The staging folder's path for an attachment entry, or "" when the entry is not to be
// unpacked: not under "attachments/", a folder, holding "..", or landing outside.
std::string stagingTarget(const zip::ZipEntry& entry, const std::string& name,
                          const std::string& staging) {
  if (name.rfind(kAttachmentsPrefix, 0) != 0 || name.find("..") != std::string::npos ||
      entry.isDirectory()) {
    return "";
  }
  std::string rest = name.substr(std::string_view(kAttachmentsPrefix).size());
  const char separator = platform::separator();
  std::replace(rest.begin(), rest.end(), '/', separator);
  const std::string target = cleanPath(joinPath({staging, rest}));
  // Inside the staging folder proper: its path and a separator must lead the target.
  const std::string root = cleanPath(staging) + separator;
  if (target.size() <= root.size() || target.compare(0, root.size(), root) != 0) return "";
  return target;
}

// Swaps the staged attachments and the document into place, or leaves everything as
// it was. The old folder is set aside first, so each step can be undone.
bool swapIntoPlace(const std::string& dataFolder, const std::string& dataFile,
                   const std::string& attachmentsFolder, const std::string& staging,
                   const std::string& documentText, std::string& error) {
  const fs::path live = fsPath(attachmentsFolder);
  const fs::path staged = fsPath(staging);
  const fs::path aside = fsPath(joinPath({dataFolder, "attachments.previous-" + randomID()}));
  std::error_code ec;
  const bool hadFolder = fs::exists(live, ec);
  if (hadFolder) {
    fs::rename(live, aside, ec);
    if (ec) {
      error = "cannot move the attachments folder aside: " + ec.message();
      return false;
    }
  }
  auto putBack = [&] {
    std::error_code ignored;
    if (hadFolder) fs::rename(aside, live, ignored);
  };
  fs::rename(staged, live, ec);
  if (ec) {
    error = "cannot move the restored attachments into place: " + ec.message();
    putBack();
    return false;
  }
  if (!replaceDataFile(dataFile, documentText, error)) {
    std::error_code ignored;
    fs::rename(live, staged, ignored);
    putBack();
    return false;
  }
  if (hadFolder) fs::remove_all(aside, ec);  // a leftover is harmless
  return true;
}

RestoreResult restoreZip(const std::string& dataFolder, const std::string& dataFile,
                         const std::string& attachmentsFolder, const std::string& uploadFile) {
  RestoreResult result;
  zip::ZipReader archive;
  if (!archive.open(uploadFile, result.error)) return result;

  const std::string staging = joinPath({dataFolder, "attachments.restore"});
  std::error_code ec;
  fs::remove_all(fsPath(staging), ec);
  makePrivateFolders(staging);
  // Files left from an earlier restore would end up among the restored attachments.
  if (!fs::is_directory(fsPath(staging), ec) || !fs::is_empty(fsPath(staging), ec) || ec) {
    result.error = "cannot clear the folder " + staging;
    return result;
  }

  std::string documentText;
  std::vector<char> chunk(1 << 20);  // shared by every entry
  for (const zip::ZipEntry& entry : archive.entries()) {
    std::string name = entry.name;
    std::replace(name.begin(), name.end(), '\\', '/');
    if (name == kDataEntry) {
      if (!readEntryText(archive, entry, kMaxDocumentEntry, documentText, result.error)) {
        return result;
      }
      continue;
    }
    const std::string target = stagingTarget(entry, name, staging);
    if (target.empty()) continue;
    if (unpackEntry(archive, entry, target, chunk, result.error) == Unpacked::failed) {
      return result;
    }
  }
  if (documentText.empty()) {
    result.error = "backup-এ zarto-data.json নেই";
    return result;
  }
  if (!parseDocument(documentText, result.document, result.error)) return result;
  archive.close();
  if (!swapIntoPlace(dataFolder, dataFile, attachmentsFolder, staging, documentText,
                     result.error)) {
    result.document = {};
  }
  return result;
}

// Streams the uploaded file of a restore form into the restore upload file, in large
// writes whatever pieces the connection delivers.
class UploadSink : public http::FileSink {
 public:
  bool create(const std::string& path, std::string& error) {
    pending_.reserve(kWriteSize);
    return file_.create(path, 0600, error);
  }
  bool write(const char* data, std::size_t size, std::string& error) override {
    if (pending_.size() + size > kWriteSize && !flush(error)) return false;
    if (size >= kWriteSize) return file_.write(data, size, error);
    pending_.insert(pending_.end(), data, data + size);
    return true;
  }
  bool finish(std::string& error) override { return flush(error) && file_.close(error); }

 private:
  static constexpr std::size_t kWriteSize = 1 << 20;
  bool flush(std::string& error) {
    const bool ok = pending_.empty() || file_.write(pending_.data(), pending_.size(), error);
    pending_.clear();
    return ok;
  }
  platform::DurableFile file_;
  std::vector<char> pending_;
};

}  // namespace

std::string backupFolder(const std::string& dataFolder) {
  std::string home = platform::homeFolder();
  if (home.empty()) home = dataFolder;
  return joinPath({home, "Documents", "Zarto-Kelpin-Backups"});
}

std::string backupArchiveName() {
  static std::mutex clockMutex;  // std::localtime shares one result buffer
  const std::time_t now = std::time(nullptr);
  char stamp[32] = {};
  {
    std::lock_guard lock(clockMutex);
    const std::tm* local = std::localtime(&now);
    if (local) std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", local);
  }
  return std::string("Zarto-Kelpin-Backup-") + stamp + ".zip";
}

BackupResult createBackup(const std::string& folder, const std::string& dataFile,
                          const std::string& attachmentsFolder) {
  std::lock_guard lock(operationMutex());
  BackupResult result;
  if (!makePrivateFolders(folder)) {
    result.error = "cannot create the backup folder " + folder;
    return result;
  }
  const std::string name = backupArchiveName();
  const std::string finalPath = joinPath({folder, name});
  PendingArchive pending;
  if (!pending.create(joinPath({folder, "." + name + "." + randomID() + ".partial"}),
                      result.error)) {
    return result;
  }
  zip::ZipWriter writer([&pending](const char* data, std::size_t size, std::string& error) {
    return pending.write(data, size, error);
  });

  // A document without records becomes the demo seed first, and the archive holds that.
  ensureState(dataFile);
  std::string document;
  if (!readWholeFile(dataFile, document, result.error) ||
      !writer.beginEntry(kDataEntry, result.error) ||
      !writer.writeEntry(document.data(), document.size(), result.error) ||
      !writer.endEntry(result.error)) {
    return result;
  }

  std::vector<FileToPack> files;
  collectFiles(fsPath(attachmentsFolder), kAttachmentsPrefix, files);
  for (const FileToPack& file : files) {
    // A file that cannot be read fails the backup: an archive silently missing a
    // client's paper would be found out only when it is needed.
    if (!writer.addFile(file.entryName, file.path, result.error)) return result;
  }
  if (!writer.finish(result.error) || !pending.commit(finalPath, result.error)) return result;
  result.path = finalPath;
  return result;
}

RestoreResult restoreBackup(const std::string& dataFolder, const std::string& dataFile,
                            const std::string& attachmentsFolder, const std::string& uploadFile,
                            const std::string& uploadName) {
  RemoveOnExit removeUpload(uploadFile);
  RestoreResult result;
  const std::string lowered = lowerForExtension(lastPathElement(uploadName));
  if (endsWith(lowered, ".json")) {
    std::string text;
    if (!readWholeFile(uploadFile, text, result.error) ||
        !parseDocument(text, result.document, result.error)) {
      return result;
    }
    std::lock_guard lock(operationMutex());
    if (!replaceDataFile(dataFile, text, result.error)) result.document = {};
    return result;
  }
  if (!endsWith(lowered, ".zip")) {
    result.error = "JSON বা ZIP backup দিন";
    return result;
  }
  std::lock_guard lock(operationMutex());
  return restoreZip(dataFolder, dataFile, attachmentsFolder, uploadFile);
}

void addBackupRoutes(http::Router& router, const Paths& paths) {
  router.add({"/api/backup", {"POST"}, [paths](http::Request&) {
                const BackupResult backup = createBackup(backupFolder(paths.dataFolder),
                                                         paths.dataFile, paths.attachmentsFolder);
                if (!backup.error.empty()) return http::errorReply(500, backup.error);
                return http::jsonReply(boost::json::object{{"ok", true}, {"path", backup.path}});
              }});

  router.add({"/api/restore", {"POST"}, [paths](http::Request& request) {
                std::string uploadFile;
                auto makeSink = [&](const std::string&,
                                    std::string& error) -> std::unique_ptr<http::FileSink> {
                  auto sink = std::make_unique<UploadSink>();
                  const std::string path = joinPath({paths.dataFolder, "restore-" + randomID()});
                  if (!sink->create(path, error)) return nullptr;
                  uploadFile = path;
                  return sink;
                };
                std::string fileName, error;
                const http::FormOutcome outcome =
                    http::readFilePart(request, kMaxRestoreForm, "file", makeSink, fileName, error);
                if (outcome != http::FormOutcome::ok) {
                  RemoveOnExit removeUpload(uploadFile);
                  return http::errorReply(400, error);
                }
                RestoreResult restored =
                    restoreBackup(paths.dataFolder, paths.dataFile, paths.attachmentsFolder,
                                  uploadFile, fileName);
                if (!restored.error.empty()) return http::errorReply(400, restored.error);
                return http::jsonReply(
                    boost::json::object{{"data", std::move(restored.document)}, {"ok", true}});
              }});
}

}  // namespace zk
