// The one interface between the host and the operating system.
//
// Everything the host needs from Windows or from a freedesktop Linux goes through
// these functions; win32.cpp and posix.cpp implement them. No other file of the host
// includes an operating-system header. All text is UTF-8 inside the program; the
// Windows implementation converts to UTF-16 at every call.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zk::platform {

// --- identity of the platform ------------------------------------------------------

// "windows" or "linux": the `platform` member of the meta reply.
const char* name();

// The path separator of this platform: '\\' on Windows, '/' elsewhere.
char separator();

// File name of the installed executable inside the data folder.
const char* installedExecutableName();

// --- environment and well-known folders --------------------------------------------

// Value of an environment variable, or "" when it is unset.
std::string environmentVariable(const std::string& name);

// The system's temporary folder.
std::string temporaryFolder();

// The folder under which the data folder lives: LOCALAPPDATA on Windows,
// XDG_DATA_HOME (else $HOME/.local/share) on Linux; the temporary folder when unset.
std::string baseFolder();

// The user's home folder (USERPROFILE on Windows, HOME on Linux); "" when unset.
std::string homeFolder();

// Absolute path of the running executable, or "" when the system cannot tell.
std::string runningExecutable();

// True when two cleaned absolute paths name the same file by this platform's rules
// (Unicode simple case folding on Windows, exact bytes on Linux).
bool samePath(const std::string& a, const std::string& b);

// A key for a path that does not exist yet, equal for two paths the file system takes
// for one name: the upper-case form on Windows, which folds letter case in names; the
// path itself on Linux.
std::string nameKey(const std::string& path);

// Ends the process at once: no destructors, no buffers flushed, nothing written after,
// as a power cut would end it. Only the fault points of test builds call it.
[[noreturn]] void stopNow();

// --- single instance ---------------------------------------------------------------

// The instance marker: while a process holds one, a second start in the same logon
// session is refused. Released when the last reference goes away. On Linux it is a
// locked file in XDG_RUNTIME_DIR, or in the data folder (made when missing) when that
// variable names no folder of the user's: never in a folder where another user could
// create it first. Windows uses a named mutex and ignores `dataFolder`.
struct InstanceMarker {
  bool proceed = false;          // may this process run?
  std::shared_ptr<void> handle;  // held until just before exit; may be empty
};
InstanceMarker acquireSingleInstance(const std::string& dataFolder);

// --- folders and files -------------------------------------------------------------

// Creates a folder only its user may enter (0700 on Linux whatever the umask; a folder
// of the user's that exists already is narrowed to that). Its parent must exist.
// Windows: an ordinary folder, which takes the rights of the profile it lies in.
bool makePrivateFolder(const std::string& path);

// Removes a file (or an empty folder) so that its name is gone when this returns true;
// a name already gone is no error. On Windows a file that a reader holds open sharing
// deletion loses its name at once where the system allows it; where the name would
// linger until the reader closes the file, that is reported as a failure.
bool removeFile(const std::string& path, std::string& error);

// --- desktop integration -----------------------------------------------------------

// Shows a modal message box and returns when the user has closed it. Where no box
// can be shown the text goes to standard error.
void messageBox(const std::string& title, const std::string& text);

// The system's folder dialog (the shell's folder picker; zenity, else kdialog, on Linux).
struct FolderChoice {
  enum Outcome { chosen, cancelled, unavailable } outcome = unavailable;
  std::string folder;  // absolute, when chosen
};
FolderChoice chooseFolder(const std::string& title);

// True when two existing paths lie on one disk volume (the same st_dev on Linux, the
// same volume mount point on Windows); false when either cannot be looked at.
bool onSameVolume(const std::string& a, const std::string& b);

// The primary screen's work area as reported by the system, or nothing when the
// system cannot be asked (the caller then uses its fallback).
struct WorkArea {
  int x = 0, y = 0, width = 0, height = 0;
};
std::optional<WorkArea> queryWorkArea();

// Creates or refreshes the desktop and start-menu shortcuts (freedesktop entries on
// Linux). Failures are ignored: nothing depends on the shortcuts.
struct Shortcut {
  std::string target;         // the installed executable
  std::string workingFolder;  // the data folder
  std::string description;    // "QuendroSoft Zarto Kelpin"
  std::string iconPath;       // may be empty: no icon is set then
};
void createShortcuts(const Shortcut& shortcut);

// Shows a folder in the system's file explorer; does not wait. False when the
// explorer could not be started.
bool openInExplorer(const std::string& folder);

// Where the browsers of the app window may be, in the order they are tried.
// Windows: the six fixed install locations; Linux: Chrome, Chromium and Edge
// programs found on PATH.
std::vector<std::string> browserCandidates();

// --- processes ---------------------------------------------------------------------

// Full path of a program found on the search path (never the current folder), or "".
std::string findOnSearchPath(const std::string& program);

// A started child process.
class Process {
 public:
  virtual ~Process() = default;
  virtual void wait() = 0;  // blocks until the process has ended
};

// Starts `program` (a path) with an argument vector; no shell is involved.
// Returns nothing and sets `error` to the system's text when it cannot be started.
std::unique_ptr<Process> startProcess(const std::string& program,
                                      const std::vector<std::string>& args,
                                      const std::string& workingFolder, std::string& error);

// Runs a program found on the search path, waits for it and collects its standard
// output. False when it could not be started or ended with a non-zero status.
bool runAndCollect(const std::string& program, const std::vector<std::string>& args,
                   std::string& output);

// --- callers -----------------------------------------------------------------------

// True when the program at the other end of a connected loopback TCP socket (its
// native handle) runs as the same user as the host: the socket's user id on Linux,
// the owning process's token user on Windows. False when the owner cannot be told:
// the run key alone does not keep other users of the machine out.
bool peerIsSameUser(std::intptr_t socket);

// --- randomness and durable files ----------------------------------------------------

// Fills `out` from the system's cryptographically secure random source.
bool secureRandom(void* out, std::size_t size);

class SharedReadFile;

// A file opened for writing whose contents can be forced to disk.
class DurableFile {
 public:
  DurableFile() = default;
  DurableFile(const DurableFile&) = delete;
  DurableFile& operator=(const DurableFile&) = delete;
  ~DurableFile();

  // Creates or empties the file with exactly the given permission bits (0600, 0700),
  // whatever the umask. Windows knows only read-only: a mode without owner-write.
  bool create(const std::string& path, unsigned mode, std::string& error);
  bool write(const void* data, std::size_t size, std::string& error);
  // Appends up to `size` bytes of `in`, from its position, copied inside the system
  // without passing through the program (copy_file_range, else sendfile, on Linux);
  // `copied` is 0 at the end of `in`. False with `unsupported` set where the system
  // cannot; the caller then reads and writes.
  bool copyFrom(SharedReadFile& in, std::size_t size, std::size_t& copied, bool& unsupported,
                std::string& error);
  // Flushes the file's data to the disk (fsync / FlushFileBuffers).
  bool sync(std::string& error);
  // Asks the system to start writing what has been written so far, without waiting,
  // so that a later sync of a large file has little left to do (Linux; elsewhere
  // nothing happens).
  void startWriteback();
  bool close(std::string& error);

 private:
  std::intptr_t handle_ = -1;
};

// A file opened for reading that never stands in the way of a replacement: on Windows
// it is opened sharing deletion, so a save may rename over it meanwhile, and opening
// waits out a replacement that is in progress (a second at most).
class SharedReadFile {
 public:
  SharedReadFile() = default;
  SharedReadFile(const SharedReadFile&) = delete;
  SharedReadFile& operator=(const SharedReadFile&) = delete;
  ~SharedReadFile();

  bool open(const std::string& path, std::string& error);
  // Bytes read into `out`, 0 at the end of the file; false on a read error.
  bool read(void* out, std::size_t size, std::size_t& got, std::string& error);
  // The file's size as the open file reports it, or -1 when unknown.
  long long size() const;
  // Moves to `offset` bytes from the start; the next read starts there.
  bool seek(std::uint64_t offset, std::string& error);
  // Sends the next `length` bytes of the file to a connected socket (its native handle)
  // without copying them through the program, where the system can (Linux). Returns
  // false with `unsupported` set where it cannot; the caller then reads and writes.
  bool sendTo(std::intptr_t socket, std::uint64_t length, bool& unsupported, std::string& error);

 private:
  friend class DurableFile;  // copyFrom reads through the handle
  std::intptr_t handle_ = -1;
};

// Makes the names inside a folder durable, so that files created or renamed in it
// survive a power cut (fsync of the folder on Linux, a flush of its handle on
// Windows). Best effort: a file system that cannot do it is no error.
void syncFolder(const std::string& folder);

// Bytes the running user may still write on the disk that holds `path`, or nothing
// when the system cannot tell.
std::optional<std::uint64_t> freeDiskSpace(const std::string& path);

// Gives a file or folder a new name in the same folder, a name nothing holds yet, and
// makes the rename durable before it returns (the folder flushed on Linux,
// write-through on Windows). False with the system's reason otherwise.
bool renameDurably(const std::string& from, const std::string& to, std::string& error);

// Renames `from` onto `to`, replacing it, so that a reader sees either the old or the
// new file; then makes the rename itself durable (the folder on Linux, write-through
// on Windows). On Windows a rename that a reader of `to` blocks is tried again for a
// few seconds; `attempts`, when given, receives how many renames were tried.
bool replaceFile(const std::string& from, const std::string& to, std::string& error,
                 int* attempts = nullptr);

}  // namespace zk::platform
