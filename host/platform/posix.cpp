// The platform layer on a freedesktop Linux desktop.
#include <fcntl.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "platform/connection_owner.hpp"
#include "platform/files.hpp"
#include "platform/path_rules.hpp"
#include "platform/platform.hpp"
#include "platform/socket_endpoint.hpp"
#include "platform/work_area.hpp"

extern char** environ;

namespace zk::platform {

namespace {

// strerror_r rather than strerror: request handlers report errors from many threads.
std::string systemError(int code) {
  char buffer[256];
  return ::strerror_r(code, buffer, sizeof buffer);  // the GNU form returns the text
}

std::string describe(const std::string& operation, const std::string& path, int code) {
  return operation + " " + path + ": " + systemError(code);
}

// The freedesktop rule: a relative value of an XDG variable is invalid and ignored.
std::string absoluteVariable(const char* name) {
  std::string value = environmentVariable(name);
  return !value.empty() && value[0] == '/' ? value : std::string();
}

bool isExecutableFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

bool hasDisplay() {
  return !environmentVariable("DISPLAY").empty() || !environmentVariable("WAYLAND_DISPLAY").empty();
}

// A child started by posix_spawn. One that is never waited for is reaped in the
// background so that it does not linger as a zombie while the host runs on.
class PosixProcess final : public Process {
 public:
  explicit PosixProcess(pid_t pid) : pid_(pid) {}
  ~PosixProcess() override {
    if (!waited_) {
      pid_t pid = pid_;
      std::thread([pid] { reap(pid); }).detach();
    }
  }
  void wait() override {
    if (waited_) return;
    waited_ = true;
    reap(pid_);
  }

  static int reap(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
      if (errno != EINTR) return -1;
    }
    return status;
  }

 private:
  pid_t pid_;
  bool waited_ = false;
};

std::vector<char*> argumentVector(const std::string& program,
                                  const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  return argv;
}

struct SpawnOptions {
  std::string workingFolder;  // "" keeps the host's
  int stdoutFd = -1;          // where the child's standard output goes; -1 keeps it
  bool silenceStderr = false;
};

// Starts a program by its path with an argument vector: no shell, no search. The
// child keeps only its standard streams, so it never holds the host's listening
// socket or instance marker after the host has gone.
pid_t spawn(const std::string& program, const std::vector<std::string>& args,
            const SpawnOptions& options, std::string& error) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (options.stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, options.stdoutFd, 1);
  if (options.silenceStderr) {
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  if (!options.workingFolder.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, options.workingFolder.c_str());
  }
  auto argv = argumentVector(program, args);
  pid_t pid = -1;
  int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    error = "cannot start " + program + ": " + systemError(rc);
    return -1;
  }
  return pid;
}

// Runs a program found on the search path and waits; the exit status, or -1 when
// it could not be started or did not end normally.
int runAndWait(const std::string& name, const std::vector<std::string>& args) {
  const std::string program = findOnSearchPath(name);
  if (program.empty()) return -1;
  std::string error;
  SpawnOptions options;
  options.silenceStderr = true;
  pid_t pid = spawn(program, args, options, error);
  if (pid < 0) return -1;
  int status = PosixProcess::reap(pid);
  return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The primary monitor's rectangle from "xrandr --listmonitors", whose lines read
// " 0: +*DP-1 1920/527x1080/296+0+0  DP-1" with "*" marking the primary one.
// Nothing when xrandr is missing or no monitor is marked primary.
std::optional<WorkArea> primaryMonitor() {
  std::string output;
  if (!runAndCollect("xrandr", {"--listmonitors"}, output)) return std::nullopt;
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    const std::string line = output.substr(start, end - start);
    start = end + 1;
    const std::size_t colon = line.find(": ");
    if (colon == std::string::npos) continue;
    std::size_t nameStart = colon + 2;
    if (line.compare(nameStart, 1, "+") == 0) ++nameStart;
    if (line.compare(nameStart, 1, "*") != 0) continue;
    const std::size_t geometry = line.find(' ', nameStart);
    if (geometry == std::string::npos) continue;
    WorkArea monitor;
    if (std::sscanf(line.c_str() + geometry, " %d/%*dx%d/%*d+%d+%d", &monitor.width,
                    &monitor.height, &monitor.x, &monitor.y) == 4 &&
        monitor.width > 0 && monitor.height > 0) {
      return monitor;
    }
  }
  return std::nullopt;
}

std::optional<WorkArea> intersect(const WorkArea& a, const WorkArea& b) {
  const long long left = std::max<long long>(a.x, b.x);
  const long long top = std::max<long long>(a.y, b.y);
  const long long right = std::min<long long>(static_cast<long long>(a.x) + a.width,
                                              static_cast<long long>(b.x) + b.width);
  const long long bottom = std::min<long long>(static_cast<long long>(a.y) + a.height,
                                               static_cast<long long>(b.y) + b.height);
  if (right <= left || bottom <= top) return std::nullopt;
  return WorkArea{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                  static_cast<int>(bottom - top)};
}

// Text of a desktop-entry value: the escapes of the format's string type.
std::string entryValue(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The Exec key's program: always quoted, with the characters that stay special
// inside quotes escaped, and "%" doubled so that it is not read as a field code.
std::string execValue(const std::string& program) {
  std::string quoted = "\"";
  for (char c : program) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  return entryValue(quoted);
}

std::string desktopEntry(const Shortcut& shortcut) {
  std::string text =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Version=1.0\n"
      "Name=Zarto Kelpin\n";
  text += "Comment=" + entryValue(shortcut.description) + "\n";
  text += "Exec=" + execValue(shortcut.target) + "\n";
  text += "Path=" + entryValue(shortcut.workingFolder) + "\n";
  if (!shortcut.iconPath.empty()) text += "Icon=" + entryValue(shortcut.iconPath) + "\n";
  text += "Terminal=false\nCategories=Office;\n";
  return text;
}

// The user id of the TCP socket of `family` whose local end is `local` and remote end
// `remote`, asked of the kernel's socket diagnostics by that exact pair: one short
// exchange however many connections (closed ones waiting out TIME_WAIT included) the
// machine has. Nothing when it is not found or the kernel cannot be asked.
std::optional<uid_t> diagnosedOwner(int family, const TcpEndpoint& local,
                                    const TcpEndpoint& remote) {
  struct {
    nlmsghdr header;
    inet_diag_req_v2 request;
  } message{};
  message.header.nlmsg_len = sizeof message;
  message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  message.header.nlmsg_flags = NLM_F_REQUEST;
  message.request.sdiag_family = static_cast<std::uint8_t>(family);
  message.request.sdiag_protocol = IPPROTO_TCP;
  message.request.idiag_states = ~0u;
  inet_diag_sockid& id = message.request.id;
  id.idiag_sport = htons(local.port);
  id.idiag_dport = htons(remote.port);
  // An IPv4 socket's address is the last four bytes of the mapped form.
  const std::size_t offset = family == AF_INET ? 12 : 0;
  std::memcpy(id.idiag_src, local.address.data() + offset, 16 - offset);
  std::memcpy(id.idiag_dst, remote.address.data() + offset, 16 - offset);
  id.idiag_cookie[0] = id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;

  int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (fd < 0) return std::nullopt;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  alignas(nlmsghdr) char reply[8192];
  ssize_t got = -1;
  if (::sendto(fd, &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel),
               sizeof kernel) == static_cast<ssize_t>(sizeof message)) {
    do {
      got = ::recv(fd, reply, sizeof reply, 0);
    } while (got < 0 && errno == EINTR);
  }
  ::close(fd);
  const auto* header = reinterpret_cast<const nlmsghdr*>(reply);
  if (got < static_cast<ssize_t>(sizeof(nlmsghdr)) || !NLMSG_OK(header, got) ||
      header->nlmsg_type != SOCK_DIAG_BY_FAMILY ||
      header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
    return std::nullopt;
  const auto* found = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
  // A connection in TIME_WAIT is closed already and listed as user 0.
  if (found->idiag_state == TCP_TIME_WAIT) return std::nullopt;
  return found->idiag_uid;
}

// The whole text of a file of /proc, which reports no size to read up to.
bool readProcFile(const char* path, std::string& text) {
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  text.resize(64 * 1024);
  std::size_t length = 0;
  for (;;) {
    if (length == text.size()) text.resize(text.size() * 2);
    ssize_t n = ::read(fd, text.data() + length, text.size() - length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      text.resize(length);
      return n == 0;
    }
    length += static_cast<std::size_t>(n);
  }
}

}  // namespace

// --- identity of the platform ------------------------------------------------------

const char* name() {
  return "linux";
}
char separator() {
  return '/';
}
const char* installedExecutableName() {
  return "Zarto-Kelpin-Pro";
}

// --- environment and well-known folders --------------------------------------------

std::string environmentVariable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value ? std::string(value) : std::string();
}

std::string temporaryFolder() {
  std::string tmp = environmentVariable("TMPDIR");
  return tmp.empty() ? std::string("/tmp") : tmp;
}

std::string baseFolder() {
  std::string xdg = absoluteVariable("XDG_DATA_HOME");
  if (!xdg.empty()) return xdg;
  std::string home = homeFolder();
  if (!home.empty()) return joinPath({home, ".local", "share"});
  return temporaryFolder();
}

std::string homeFolder() {
  return environmentVariable("HOME");
}

std::string runningExecutable() {
  std::string buffer(4096, '\0');
  ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size()) return "";
  buffer.resize(static_cast<std::size_t>(n));
  // A program replaced while it runs (a newer copy installed over it) is reported
  // with this mark; its path is still where the program lives.
  const std::string deleted = " (deleted)";
  if (buffer.ends_with(deleted) && ::access(buffer.c_str(), F_OK) != 0) {
    buffer.resize(buffer.size() - deleted.size());
  }
  return buffer;
}

bool samePath(const std::string& a, const std::string& b) {
  if (a == b) return true;
  // The system reports the running program with every symbolic link resolved, while
  // the installed path is formed from HOME or XDG_DATA_HOME, which may pass through
  // one. Compared by text alone, the installed copy would take itself for a download
  // and install itself again, over and over.
  struct stat first {
  }, second{};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::string nameKey(const std::string& path) {
  return path;
}

void stopNow() {
  ::_exit(137);
}

// --- single instance ---------------------------------------------------------------

InstanceMarker acquireSingleInstance(const std::string& dataFolder) {
  InstanceMarker marker;
  std::string folder = absoluteVariable("XDG_RUNTIME_DIR");
  struct stat info {};
  if (folder.empty() || ::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
      info.st_uid != ::geteuid()) {
    // Not in the temporary folder: another user could create the marker there first
    // and so keep the host from ever starting. The data folder is the user's alone.
    folder = dataFolder;
    if (!makePrivateFolders(folder)) return marker;  // no marker can be made: do not run
  }
  const std::string path = joinPath({folder, "QuendroSoft_ZartoKelpinPro_SingleInstance.lock"});
  // Close-on-exec: a browser started by the host must not keep the lock alive.
  // No following of links: the marker is only ever a file of our own.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return marker;  // no marker can be made: do not run
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return marker;  // another host holds it
  }
  marker.proceed = true;
  marker.handle = std::shared_ptr<void>(new int(fd), [](void* p) {
    int* held = static_cast<int*>(p);
    ::close(*held);
    delete held;
  });
  return marker;
}

// --- folders and files -------------------------------------------------------------

bool makePrivateFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  // mkdir's mode passes through the umask, and a folder made by an earlier version
  // (or before the umask was set) may be open to others.
  if (info.st_uid == ::geteuid() && (info.st_mode & 07777) != 0700) ::chmod(path.c_str(), 0700);
  return true;
}

bool removeFile(const std::string& path, std::string& error) {
  // remove() takes a file's name or an empty folder; a folder that holds files stays
  // and is reported, never taken for done.
  if (std::remove(path.c_str()) == 0 || errno == ENOENT) return true;
  error = describe("remove", path, errno);
  return false;
}

// --- desktop integration -----------------------------------------------------------

void messageBox(const std::string& title, const std::string& text) {
  if (hasDisplay()) {
    // zenity and kdialog answer 0 or 1 once the user closed the box (5: timeout);
    // anything else means no box was shown.
    int status = runAndWait(
        "zenity", {"--error", "--no-markup", "--width=420", "--title=" + title, "--text=" + text});
    if (status == 0 || status == 1 || status == 5) return;
    status = runAndWait("kdialog", {"--title", title, "--error", text});
    if (status == 0 || status == 1) return;
  }
  std::string line = title + ": " + text + "\n";
  (void)!::write(2, line.data(), line.size());
}

std::optional<WorkArea> queryWorkArea() {
  if (!hasDisplay()) return std::nullopt;
  std::string output;
  if (!runAndCollect("xprop", {"-root", "_NET_WORKAREA"}, output)) return std::nullopt;
  // "_NET_WORKAREA(CARDINAL) = 0, 27, 1920, 1053[, more desktops...]"
  auto equals = output.find('=');
  if (equals == std::string::npos) return std::nullopt;
  auto area = parseWorkArea(output.substr(equals + 1));
  if (!area) return std::nullopt;
  // With several monitors the work area spans all of them; the window belongs in
  // the part of it on the primary one.
  if (auto primary = primaryMonitor()) {
    if (auto onPrimary = intersect(*area, *primary)) return onPrimary;
  }
  return area;
}

void createShortcuts(const Shortcut& shortcut) {
  const std::string entry = desktopEntry(shortcut);
  // A desktop never reads half an entry: each is replaced whole. Failures are ignored,
  // as nothing depends on the shortcuts.
  std::string ignored;
  const std::string dataHome = baseFolder();
  if (!dataHome.empty() && dataHome != temporaryFolder()) {
    const std::string applications = joinPath({dataHome, "applications"});
    if (makeFolders(applications)) {
      replaceFileContents(joinPath({applications, "zarto-kelpin.desktop"}), entry, 0600, ignored);
    }
  }
  // The desktop folder, made when missing (as on Windows, where it always exists);
  // file managers start an entry found there only when it is executable (by its owner:
  // like every file the host writes, the entries are the user's alone).
  const std::string home = homeFolder();
  if (!home.empty()) {
    const std::string desktop = joinPath({home, "Desktop"});
    if (makeFolders(desktop)) {
      replaceFileContents(joinPath({desktop, "zarto-kelpin.desktop"}), entry, 0700, ignored);
    }
  }
}

bool openInExplorer(const std::string& folder) {
  const std::string program = findOnSearchPath("xdg-open");
  if (program.empty()) return false;
  std::string error;
  return startProcess(program, {folder}, "", error) != nullptr;
}

std::vector<std::string> browserCandidates() {
  std::vector<std::string> found;
  for (const char* name : {"google-chrome-stable", "google-chrome", "chromium", "chromium-browser",
                           "microsoft-edge-stable", "microsoft-edge"}) {
    std::string path = findOnSearchPath(name);
    if (!path.empty()) found.push_back(path);
  }
  return found;
}

// --- processes ---------------------------------------------------------------------

std::string findOnSearchPath(const std::string& program) {
  if (program.empty()) return "";
  if (program.find('/') != std::string::npos) {
    // A path is taken as given, but only an absolute one: never relative to the
    // current folder.
    return program[0] == '/' && isExecutableFile(program) ? program : "";
  }
  const std::string searchPath = environmentVariable("PATH");
  std::size_t start = 0;
  while (start <= searchPath.size()) {
    std::size_t end = searchPath.find(':', start);
    if (end == std::string::npos) end = searchPath.size();
    std::string folder = searchPath.substr(start, end - start);
    start = end + 1;
    // An empty or relative entry would mean the current folder: skipped.
    if (folder.empty() || folder[0] != '/') continue;
    std::string candidate = joinPath({folder, program});
    if (isExecutableFile(candidate)) return candidate;
  }
  return "";
}

std::unique_ptr<Process> startProcess(const std::string& program,
                                      const std::vector<std::string>& args,
                                      const std::string& workingFolder, std::string& error) {
  SpawnOptions options;
  options.workingFolder = workingFolder;
  pid_t pid = spawn(program, args, options, error);
  if (pid < 0) return nullptr;
  return std::make_unique<PosixProcess>(pid);
}

namespace {

// Runs a program found on the search path, collects its standard output and returns
// its exit status; -1 when it could not be started or did not exit normally.
int runCollectingStatus(const std::string& program, const std::vector<std::string>& args,
                        std::string& output) {
  output.clear();
  const std::string path = findOnSearchPath(program);
  if (path.empty()) return -1;
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
  SpawnOptions options;
  options.stdoutFd = pipeFds[1];
  options.silenceStderr = true;
  std::string error;
  pid_t pid = spawn(path, args, options, error);
  ::close(pipeFds[1]);
  if (pid < 0) {
    ::close(pipeFds[0]);
    return -1;
  }
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    output.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipeFds[0]);
  int status = PosixProcess::reap(pid);
  return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

bool runAndCollect(const std::string& program, const std::vector<std::string>& args,
                   std::string& output) {
  return runCollectingStatus(program, args, output) == 0;
}

FolderChoice chooseFolder(const std::string& title) {
  FolderChoice choice;
  if (!hasDisplay()) return choice;
  // Both answer 0 with the path on a line once the user chose, 1 when cancelled;
  // anything else means no dialog was shown, and the next one is tried.
  const std::vector<std::pair<std::string, std::vector<std::string>>> dialogs{
      {"zenity", {"--file-selection", "--directory", "--title=" + title}},
      {"kdialog", {"--title", title, "--getexistingdirectory", homeFolder()}}};
  for (const auto& [program, args] : dialogs) {
    std::string output;
    const int status = runCollectingStatus(program, args, output);
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
    if (status == 0 && !output.empty()) {
      choice.outcome = FolderChoice::chosen;
      choice.folder = output;
      return choice;
    }
    if (status == 0 || status == 1) {
      choice.outcome = FolderChoice::cancelled;
      return choice;
    }
  }
  return choice;
}

bool onSameVolume(const std::string& a, const std::string& b) {
  struct stat first {
  }, second{};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev;
}

// --- callers -----------------------------------------------------------------------

bool peerIsSameUser(std::intptr_t socket) {
  const int fd = static_cast<int>(socket);
  sockaddr_storage local{}, remote{};
  socklen_t size = sizeof local;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) != 0) return false;
  size = sizeof remote;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&remote), &size) != 0) return false;
  auto ours = endpointOf(local), theirs = endpointOf(remote);
  if (!ours || !theirs) return false;
  // The peer's socket has our remote end as its local one. A client on an IPv4 socket
  // is an AF_INET socket; one on an IPv6 socket reaching us through an IPv4-mapped
  // address is an AF_INET6 one.
  const bool mapped = theirs->address[10] == 0xff && theirs->address[11] == 0xff &&
                      std::all_of(theirs->address.begin(), theirs->address.begin() + 10,
                                  [](std::uint8_t b) { return b == 0; });
  for (int family : {AF_INET, AF_INET6}) {
    if (family == AF_INET && !mapped) continue;
    if (auto uid = diagnosedOwner(family, *theirs, *ours)) return *uid == ::geteuid();
  }
  // Where the diagnostics are not to be had (a kernel without them), the tables of
  // /proc tell the same, at the cost of listing every connection: tcp first, tcp6
  // only when needed.
  std::string table;
  for (const char* path : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    if (!readProcFile(path, table)) continue;
    if (auto uid = procNetTcpOwner(table, *theirs, *ours)) return *uid == ::geteuid();
  }
  return false;
}

// --- randomness and durable files ----------------------------------------------------

bool secureRandom(void* out, std::size_t size) {
  auto* bytes = static_cast<unsigned char*>(out);
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::getrandom(bytes + done, size - done, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

SharedReadFile::~SharedReadFile() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

bool SharedReadFile::open(const std::string& path, std::string& error) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = describe("open", path, errno);
    return false;
  }
  // A folder opens for reading here, but holds no bytes to read.
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    error = describe("read", path, EISDIR);
    return false;
  }
  handle_ = fd;
  return true;
}

bool SharedReadFile::read(void* out, std::size_t size, std::size_t& got, std::string& error) {
  for (;;) {
    ssize_t n = ::read(static_cast<int>(handle_), out, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = "read: " + systemError(errno);
      return false;
    }
    got = static_cast<std::size_t>(n);
    return true;
  }
}

bool SharedReadFile::sendTo(std::intptr_t socket, std::uint64_t length, bool& unsupported,
                            std::string& error) {
  unsupported = false;
  const int out = static_cast<int>(socket);
  while (length > 0) {
    std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(length, 1u << 30));
    ssize_t n = ::sendfile(out, static_cast<int>(handle_), nullptr, piece);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // The server's sockets are non-blocking: wait until this one takes more.
      pollfd ready{out, POLLOUT, 0};
      if (::poll(&ready, 1, -1) < 0 && errno != EINTR) {
        error = "send: " + systemError(errno);
        return false;
      }
      continue;
    }
    if (n < 0 && (errno == EINVAL || errno == ENOSYS)) {
      unsupported = true;
      return false;
    }
    if (n <= 0) {
      error = n == 0 ? std::string("send: the file ended early") : "send: " + systemError(errno);
      return false;
    }
    length -= static_cast<std::uint64_t>(n);
  }
  return true;
}

bool SharedReadFile::seek(std::uint64_t offset, std::string& error) {
  if (::lseek(static_cast<int>(handle_), static_cast<off_t>(offset), SEEK_SET) < 0) {
    error = "seek: " + systemError(errno);
    return false;
  }
  return true;
}

long long SharedReadFile::size() const {
  struct stat info {};
  if (handle_ < 0 || ::fstat(static_cast<int>(handle_), &info) != 0) return -1;
  return static_cast<long long>(info.st_size);
}

DurableFile::~DurableFile() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

bool DurableFile::create(const std::string& path, unsigned mode, std::string& error) {
  if (handle_ >= 0) {
    ::close(static_cast<int>(handle_));
    handle_ = -1;
  }
  int fd =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0) {
    error = describe("open", path, errno);
    return false;
  }
  handle_ = fd;
  // The mode given to open passes through the umask, and an existing file keeps its
  // own. A file system without modes refuses this, which is no reason to fail.
  (void)::fchmod(fd, static_cast<mode_t>(mode));
  return true;
}

bool DurableFile::write(const void* data, std::size_t size, std::string& error) {
  if (handle_ < 0) {
    error = "write: file is not open";
    return false;
  }
  const auto* bytes = static_cast<const char*>(data);
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(static_cast<int>(handle_), bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = "write: " + systemError(errno);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool DurableFile::copyFrom(SharedReadFile& in, std::size_t size, std::size_t& copied,
                           bool& unsupported, std::string& error) {
  unsupported = false;
  copied = 0;
  const int from = static_cast<int>(in.handle_);
  const int to = static_cast<int>(handle_);
  // copy_file_range refuses some pairs of file systems (EXDEV) and some file systems
  // altogether; sendfile copies between any two files, still inside the kernel.
  bool ranged = true;
  while (copied < size) {
    const std::size_t want = size - copied;
    ssize_t n = ranged ? ::copy_file_range(from, nullptr, to, nullptr, want, 0)
                       : ::sendfile(to, from, nullptr, want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && ranged &&
        (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
         errno == EBADF)) {
      ranged = false;
      continue;
    }
    if (n < 0 && !ranged && (errno == EINVAL || errno == ENOSYS)) {
      unsupported = copied == 0;
      return copied > 0;
    }
    if (n < 0) {
      error = "copy: " + systemError(errno);
      return false;
    }
    if (n == 0) break;
    copied += static_cast<std::size_t>(n);
  }
  return true;
}

bool DurableFile::sync(std::string& error) {
  if (handle_ < 0 || ::fsync(static_cast<int>(handle_)) != 0) {
    error = "sync: " + systemError(handle_ < 0 ? EBADF : errno);
    return false;
  }
  return true;
}

void DurableFile::startWriteback() {
  if (handle_ >= 0) ::sync_file_range(static_cast<int>(handle_), 0, 0, SYNC_FILE_RANGE_WRITE);
}

bool DurableFile::close(std::string& error) {
  if (handle_ < 0) return true;
  int rc = ::close(static_cast<int>(handle_));
  handle_ = -1;
  if (rc != 0) {
    error = "close: " + systemError(errno);
    return false;
  }
  return true;
}

bool replaceFile(const std::string& from, const std::string& to, std::string& error,
                 int* attempts) {
  if (attempts) *attempts = 1;
  if (::rename(from.c_str(), to.c_str()) != 0) {
    error = "rename " + from + " " + to + ": " + systemError(errno);
    return false;
  }
  // Make the new name itself durable. Some file systems refuse to sync a folder;
  // the rename has happened all the same, so that is not an error.
  const std::string folder = parentFolder(to);
  syncFolder(folder.empty() ? "." : folder);
  return true;
}

bool renameDurably(const std::string& from, const std::string& to, std::string& error) {
  // renameat2 with RENAME_NOREPLACE is not on every file system; the callers own the
  // target's name, so a plain rename onto a name nothing holds is enough.
  if (::rename(from.c_str(), to.c_str()) != 0) {
    error = systemError(errno);
    return false;
  }
  const std::string folder = parentFolder(to);
  syncFolder(folder.empty() ? "." : folder);
  return true;
}

void syncFolder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

std::optional<std::uint64_t> freeDiskSpace(const std::string& path) {
  struct statvfs info {};
  if (::statvfs(path.c_str(), &info) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

}  // namespace zk::platform
