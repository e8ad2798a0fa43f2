#include "restore_swap.hpp"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "attachments.hpp"
#include "fault_point.hpp"
#include "platform/files.hpp"
#include "platform/path_rules.hpp"
#include "platform/platform.hpp"
#include "platform/random_id.hpp"
#include "state_store.hpp"

namespace zk {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kJournalName = "restore.journal";
constexpr std::string_view kJournalPrefix = "restore ";
constexpr std::string_view kAsidePrefix = "attachments.previous-";
constexpr std::string_view kUploadPrefix = "restore-";
constexpr std::string_view kDocumentSuffix = ".restore";

bool exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(fsPath(path), ec));
}

void removeTree(const std::string& path) {
  std::error_code ignored;
  fs::remove_all(fsPath(path), ignored);
}

// The names one restore's swap uses, all derived from its id.
struct SwapNames {
  std::string id;
  std::string journal;   // data folder, "restore.journal"
  std::string aside;     // data folder, "attachments.previous-<id>": the old attachments
  std::string staged;    // the staging folder: the restored attachments
  std::string live;      // the attachments folder
  std::string document;  // "<data file>.<id>.restore": the restored document, flushed
  std::string dataFile;
};

SwapNames swapNames(const std::string& id, const std::string& dataFolder,
                    const std::string& dataFile, const std::string& attachmentsFolder) {
  return {id,
          joinPath({dataFolder, std::string(kJournalName)}),
          joinPath({dataFolder, std::string(kAsidePrefix) + id}),
          restoreStagingFolder(dataFolder),
          attachmentsFolder,
          dataFile + "." + id + std::string(kDocumentSuffix),
          dataFile};
}

// Renames a folder durably. On Windows a file inside that someone holds open for a
// moment (a virus scanner, the indexer, an attachment being sent) makes the rename fail
// until it is closed, so a failure is retried for up to two seconds.
bool renameFolder(const std::string& from, const std::string& to, std::string& error) {
  using Clock = std::chrono::steady_clock;
  const auto giveUp = Clock::now() + std::chrono::seconds(2);
  auto pause = std::chrono::milliseconds(5);
  for (;;) {
    if (platform::renameDurably(from, to, error)) return true;
    if (Clock::now() >= giveUp || !exists(from)) return false;
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(200));
  }
}

bool writeFlushed(const std::string& path, std::string_view bytes, std::string& error) {
  platform::DurableFile file;
  if (file.create(path, 0600, error) && file.write(bytes.data(), bytes.size(), error) &&
      file.sync(error) && file.close(error)) {
    return true;
  }
  std::string ignored;
  file.close(ignored);
  std::error_code ec;
  fs::remove(fsPath(path), ec);
  return false;
}

// The journal is renamed into place whole, so a journal found is always readable.
bool writeJournal(const SwapNames& names, std::string& error) {
  const std::string temporary = names.journal + ".tmp";
  if (!writeFlushed(temporary, std::string(kJournalPrefix) + names.id + "\n", error)) return false;
  if (platform::replaceFile(temporary, names.journal, error)) return true;
  std::error_code ignored;
  fs::remove(fsPath(temporary), ignored);
  return false;
}

void removeJournal(const SwapNames& names) {
  std::string ignored;
  platform::removeFile(names.journal, ignored);
  platform::syncFolder(parentFolder(names.journal));
}

// The id the journal names, or "" when there is none (or it is not one of ours).
std::string journaledId(const std::string& journal) {
  std::string text, error;
  if (!exists(journal) || !readWholeFile(journal, text, error)) return "";
  if (!text.starts_with(kJournalPrefix)) return "";
  std::string_view id = std::string_view(text).substr(kJournalPrefix.size());
  while (!id.empty() && (id.back() == '\n' || id.back() == '\r')) id.remove_suffix(1);
  return isRandomID(id) ? std::string(id) : "";
}

// Puts the old attachments back under their own name. Whatever stands in their place
// by then (the restored folder that could not be moved back) goes, so that the old
// attachments are never left under the side name while the document still names them.
void putAsideBack(const SwapNames& names) {
  if (!exists(names.aside)) return;
  std::string ignored;
  if (renameFolder(names.aside, names.live, ignored)) return;
  removeTree(names.live);
  renameFolder(names.aside, names.live, ignored);
}

// Finishes a journaled swap from wherever it stopped: each step is done only when its
// source name is still there. False when a step failed; the journal then stays.
bool rollForward(const SwapNames& names, std::string& error) {
  if (exists(names.staged)) {
    if (exists(names.live) && !exists(names.aside) &&
        !renameFolder(names.live, names.aside, error)) {
      return false;
    }
    faultPoint("after-aside-rename");
    // Only an empty folder can stand here beside the side folder (made by an older start).
    std::error_code ignored;
    fs::remove(fsPath(names.live), ignored);
    if (!renameFolder(names.staged, names.live, error)) return false;
    faultPoint("after-staged-rename");
  }
  faultPoint("before-document-rename");
  if (exists(names.document) && !putDataFileInPlace(names.dataFile, names.document, error)) {
    return false;
  }
  faultPoint("after-document-rename");
  removeJournal(names);
  removeTree(names.aside);
  return true;
}

// Leftovers in the data folder: restore uploads, the staging folder, side folders and
// unplaced documents of restores, a journal never renamed into place. Only names of
// exactly the forms this program makes are touched.
void removeDataFolderLeftovers(const Paths& paths) {
  const std::string dataFileName = lastPathElement(paths.dataFile) + ".";
  removeTree(restoreStagingFolder(paths.dataFolder));
  std::error_code ec;
  for (fs::directory_iterator it(fsPath(paths.dataFolder), ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = utf8Path(it->path().filename());
    const std::string_view view(name);
    const bool upload =
        view.starts_with(kUploadPrefix) && isRandomID(view.substr(kUploadPrefix.size()));
    const bool aside =
        view.starts_with(kAsidePrefix) && isRandomID(view.substr(kAsidePrefix.size()));
    const bool document =
        view.starts_with(dataFileName) && view.ends_with(kDocumentSuffix) &&
        isRandomID(view.substr(dataFileName.size(),
                               view.size() - dataFileName.size() - kDocumentSuffix.size()));
    const bool journalTemporary = name == std::string(kJournalName) + ".tmp";
    if (upload || aside || document || journalTemporary) removeTree(utf8Path(it->path()));
  }
}

// Partial uploads in the attachments folder, unless the document names one (then it is
// the office's file, however it came by that name).
void removePartialUploads(const Paths& paths) {
  std::vector<fs::path> partial;
  std::error_code ec;
  for (fs::directory_iterator it(fsPath(paths.attachmentsFolder), ec), end; !ec && it != end;
       it.increment(ec)) {
    if (isPartialUploadName(utf8Path(it->path().filename()))) partial.push_back(it->path());
  }
  if (partial.empty()) return;
  std::string document, error;
  if (exists(paths.dataFile) && !readWholeFile(paths.dataFile, document, error)) return;
  for (const fs::path& path : partial) {
    // Stored names hold no character that JSON escapes, so the token appears as it is.
    if (document.find("att:" + utf8Path(path.filename())) != std::string::npos) continue;
    std::error_code ignored;
    fs::remove(path, ignored);
  }
}

}  // namespace

std::string restoreStagingFolder(const std::string& dataFolder) {
  return joinPath({dataFolder, "attachments.restore"});
}

std::string restoreUploadPath(const std::string& dataFolder) {
  return joinPath({dataFolder, std::string(kUploadPrefix) + randomID()});
}

bool swapRestoreIntoPlace(const std::string& dataFolder, const std::string& dataFile,
                          const std::string& attachmentsFolder, const std::string& staging,
                          const std::string& documentText, std::string& error) {
  const std::string id = randomID();
  if (id.empty()) {
    error = "the system's random source cannot be read";
    return false;
  }
  SwapNames names = swapNames(id, dataFolder, dataFile, attachmentsFolder);
  names.staged = staging;  // the same folder, as the restore named it
  // With a live folder to set aside, a side folder always means the old attachments
  // were moved, which is what the start goes by.
  if (!makePrivateFolders(names.live)) {
    error = "cannot create the folder " + names.live;
    return false;
  }
  // The document is on disk before any name changes, so a start can always finish.
  if (!writeFlushed(names.document, documentText, error)) return false;
  std::error_code ignored;
  if (!writeJournal(names, error)) {
    fs::remove(fsPath(names.document), ignored);
    return false;
  }
  faultPoint("after-journal");
  if (rollForward(names, error)) return true;

  // A failed step is undone (the data file is still the old one): the restored folder
  // back to its staging name, the old one back to its own. The journal goes only once
  // the old names are back, so a power cut meanwhile still finds it and then finishes
  // the restore instead.
  std::string undoError;
  if (!exists(names.staged) && exists(names.aside)) {
    renameFolder(names.live, names.staged, undoError);
  }
  putAsideBack(names);
  removeJournal(names);
  fs::remove(fsPath(names.document), ignored);
  return false;
}

void recoverInterruptedWork(const Paths& paths) {
  const std::string journal = joinPath({paths.dataFolder, std::string(kJournalName)});
  const std::string id = journaledId(journal);
  if (!id.empty()) {
    const SwapNames names =
        swapNames(id, paths.dataFolder, paths.dataFile, paths.attachmentsFolder);
    std::string error;
    // The restored attachments are either still staged or already live: finish. If
    // neither (removed by hand), only the old state is whole: put it back.
    const bool restoredFolderFound =
        exists(names.staged) ||
        (exists(names.live) && (exists(names.aside) || !exists(names.document)));
    if (restoredFolderFound) {
      // A step the system refused: the journal stays, with everything it names, for the
      // next start to try again.
      if (!rollForward(names, error)) return;
    } else {
      putAsideBack(names);
      if (exists(names.aside)) return;
      removeJournal(names);
    }
  } else if (exists(journal)) {
    return;  // not ours to read: keep the side folders it may name
  }
  removeDataFolderLeftovers(paths);
  removePartialUploads(paths);
}

}  // namespace zk
