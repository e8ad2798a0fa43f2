// The platform layer on Windows: UTF-8 inside the program, UTF-16 at every call.
#include <windows.h>
// windows.h first: the headers below rely on its definitions.
#include <bcrypt.h>
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/files.hpp"
#include "platform/path_rules.hpp"
#include "platform/platform.hpp"
#include "platform/socket_endpoint.hpp"
#include "platform/win32_tcp_table.hpp"
#include "platform/windows_command_line.hpp"

namespace zk::platform {

namespace {

std::wstring widen(const std::string& text) {
  if (text.empty()) return {};
  int length =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

std::string narrow(const wchar_t* text, std::size_t size) {
  if (size == 0) return {};
  int length =
      WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(size), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(size), utf8.data(), length, nullptr,
                      nullptr);
  return utf8;
}

std::string narrow(const std::wstring& text) {
  return narrow(text.data(), text.size());
}

// The system's text for an error code, without the trailing line break.
std::string errorText(DWORD code) {
  wchar_t* buffer = nullptr;
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text;
  if (length != 0 && buffer != nullptr) {
    text = narrow(buffer, length);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
      text.pop_back();
  }
  if (buffer != nullptr) LocalFree(buffer);
  if (text.empty()) text = "system error " + std::to_string(code);
  return text;
}

std::string lastErrorText(const std::string& operation, const std::string& path) {
  DWORD code = GetLastError();
  return operation + " " + path + ": " + errorText(code);
}

bool isFile(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A search-path entry is used only when it is absolute ("C:\..." or "\\server\..."):
// a relative entry, "." included, would make the current folder part of the search.
bool isAbsoluteFolder(const std::string& folder) {
  if (folder.size() >= 3 && folder[1] == ':' && (folder[2] == '\\' || folder[2] == '/'))
    return true;
  return folder.size() >= 2 && (folder[0] == '\\' || folder[0] == '/') &&
         (folder[1] == '\\' || folder[1] == '/');
}

std::string systemFolder(UINT (*query)(LPWSTR, UINT)) {
  wchar_t buffer[MAX_PATH];
  UINT length = query(buffer, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return {};
  return narrow(buffer, length);
}

UINT windowsFolder(LPWSTR buffer, UINT size) {
  return GetSystemWindowsDirectoryW(buffer, size);
}
UINT systemDirectory(LPWSTR buffer, UINT size) {
  return GetSystemDirectoryW(buffer, size);
}

struct HandleCloser {
  void operator()(void* handle) const { CloseHandle(static_cast<HANDLE>(handle)); }
};

class Win32Process : public Process {
 public:
  explicit Win32Process(HANDLE process) : process_(process) {}
  ~Win32Process() override { CloseHandle(process_); }
  void wait() override { WaitForSingleObject(process_, INFINITE); }
  bool exitedWithZero() {
    DWORD status = 1;
    return GetExitCodeProcess(process_, &status) && status == 0;
  }

 private:
  HANDLE process_;
};

// Shared by startProcess and runAndCollect. `attributes` carries the one handle a
// child may inherit; without it the child inherits nothing (in particular not the
// server's listening socket).
std::unique_ptr<Win32Process> createProcess(const std::string& program,
                                            const std::vector<std::string>& args,
                                            const std::string& workingFolder, DWORD flags,
                                            STARTUPINFOEXW& startup, bool inherit,
                                            std::string& error) {
  std::wstring application = widen(program);
  std::wstring commandLine = widen(windowsCommandLine(program, args));
  std::wstring folder = widen(workingFolder);
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr,
                      inherit ? TRUE : FALSE, flags | CREATE_UNICODE_ENVIRONMENT, nullptr,
                      folder.empty() ? nullptr : folder.c_str(), &startup.StartupInfo, &info)) {
    error = errorText(GetLastError());
    return nullptr;
  }
  CloseHandle(info.hThread);
  return std::make_unique<Win32Process>(info.hProcess);
}

// Desktop folder as the shell reports it (it may be redirected, e.g. to OneDrive).
std::string desktopFolder() {
  PWSTR path = nullptr;
  std::string folder;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Desktop, 0, nullptr, &path)))
    folder = narrow(path, wcslen(path));
  CoTaskMemFree(path);
  return folder;
}

// Writes one shortcut file. An existing shortcut is loaded first so that the fields
// set here are refreshed and any others (arguments, say) keep what it held.
void saveShortcut(const std::string& linkPath, const Shortcut& shortcut) {
  IShellLinkW* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link))))
    return;
  IPersistFile* file = nullptr;
  if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
    std::wstring wideLink = widen(linkPath);
    if (isFile(wideLink)) file->Load(wideLink.c_str(), STGM_READWRITE);
    link->SetPath(widen(shortcut.target).c_str());
    link->SetWorkingDirectory(widen(shortcut.workingFolder).c_str());
    link->SetDescription(widen(shortcut.description).c_str());
    if (!shortcut.iconPath.empty()) link->SetIconLocation(widen(shortcut.iconPath).c_str(), 0);
    file->Save(wideLink.c_str(), TRUE);
    file->Release();
  }
  link->Release();
}

// Errors that an open handle on the target causes, and that go away once it closes.
// A folder or a read-only file in the target's place gives "access denied" for good.
bool retryableRenameError(DWORD code, const std::wstring& target) {
  if (code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION) return true;
  if (code != ERROR_ACCESS_DENIED) return false;
  DWORD attributes = GetFileAttributesW(target.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY));
}

// The system's table of the TCP connections of one address family with their owning
// processes; empty when it cannot be had. Its size is asked first, and grown when
// connections come meanwhile.
std::vector<unsigned char> tcpOwnerTable(ULONG family) {
  std::vector<unsigned char> buffer(16 * 1024);
  for (int attempt = 0; attempt < 8; ++attempt) {
    DWORD size = static_cast<DWORD>(buffer.size());
    DWORD code =
        GetExtendedTcpTable(buffer.data(), &size, FALSE, family, TCP_TABLE_OWNER_PID_ALL, 0);
    if (code == NO_ERROR) return buffer;
    if (code != ERROR_INSUFFICIENT_BUFFER) break;
    buffer.resize(size + 4096);
  }
  return {};
}

// The TOKEN_USER of a process's token (the SID it points at lies in the same
// buffer); empty when the token cannot be read.
std::vector<unsigned char> tokenUser(HANDLE process) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(process, TOKEN_QUERY, &token)) return {};
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> user(size);
  const bool read = size > 0 && GetTokenInformation(token, TokenUser, user.data(), size, &size);
  CloseHandle(token);
  if (!read) user.clear();
  return user;
}

PSID sidOf(std::vector<unsigned char>& user) {
  return reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
}

// True when process `pid` runs as the user this process runs as.
bool runsAsUs(DWORD pid) {
  if (pid == GetCurrentProcessId()) return true;
  static std::vector<unsigned char> ours = tokenUser(GetCurrentProcess());
  if (ours.empty()) return false;
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (process == nullptr) return false;
  std::vector<unsigned char> theirs = tokenUser(process);
  CloseHandle(process);
  return !theirs.empty() && EqualSid(sidOf(ours), sidOf(theirs));
}

// Under Wine every program, Windows or not, is a Unix process, and programs of the Unix
// system reach the host too (listed without a Windows process). Wine shows that system
// as drive Z:, whose /proc tables name each socket's Unix user.
bool underWine() {
  static const bool wine =
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
  return wine;
}

std::string readUnixFile(const wchar_t* path) {
  std::string text;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return text;
  char buffer[64 * 1024];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
  CloseHandle(file);
  return text;
}

// The peer's Unix user must be the one that owns our own end of the connection: Wine's
// server makes and accepts the sockets of every program it runs, as the user who runs
// Wine. (That server also opens the files, so /proc/self would be the server, not us.)
bool unixPeerIsUs(const TcpEndpoint& theirs, const TcpEndpoint& ours) {
  const std::string tcp = readUnixFile(L"Z:\\proc\\net\\tcp");
  const std::string tcp6 = readUnixFile(L"Z:\\proc\\net\\tcp6");
  return bothEndsSameOwner({tcp, tcp6}, ours, theirs);
}

}  // namespace

// --- identity of the platform ------------------------------------------------------

const char* name() {
  return "windows";
}
char separator() {
  return '\\';
}
const char* installedExecutableName() {
  return "Zarto-Kelpin-Pro.exe";
}

// --- environment and well-known folders --------------------------------------------

std::string environmentVariable(const std::string& variable) {
  std::wstring wideName = widen(variable);
  DWORD size = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
  if (size == 0) return {};
  std::wstring value(size, L'\0');
  DWORD length = GetEnvironmentVariableW(wideName.c_str(), value.data(), size);
  if (length == 0 || length >= size) return {};
  value.resize(length);
  return narrow(value);
}

std::string temporaryFolder() {
  wchar_t buffer[MAX_PATH + 2];
  DWORD length = GetTempPathW(MAX_PATH + 2, buffer);
  if (length == 0 || length > MAX_PATH + 1) return "C:\\Windows\\Temp";
  return cleanPath(narrow(buffer, length), '\\');
}

std::string baseFolder() {
  std::string local = environmentVariable("LOCALAPPDATA");
  return local.empty() ? temporaryFolder() : local;
}

std::string homeFolder() {
  return environmentVariable("USERPROFILE");
}

std::string runningExecutable() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    if (length < buffer.size()) {
      buffer.resize(length);
      return narrow(buffer);
    }
    if (buffer.size() >= 32768) return {};
    buffer.resize(buffer.size() * 2);
  }
}

bool samePath(const std::string& a, const std::string& b) {
  std::wstring wideA = widen(a), wideB = widen(b);
  return CompareStringOrdinal(wideA.data(), static_cast<int>(wideA.size()), wideB.data(),
                              static_cast<int>(wideB.size()), TRUE) == CSTR_EQUAL;
}

std::string nameKey(const std::string& path) {
  // The invariant upper case, as the file system folds names: "B.pdf" and "b.pdf" are one.
  std::wstring wide = widen(path);
  if (wide.empty()) return path;
  const int size = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.data(),
                                 static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr, 0);
  if (size <= 0) return path;
  std::wstring upper(static_cast<std::size_t>(size), L'\0');
  LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.data(), static_cast<int>(wide.size()),
                upper.data(), size, nullptr, nullptr, 0);
  return narrow(upper);
}

void stopNow() {
  TerminateProcess(GetCurrentProcess(), 137);
  std::_Exit(137);  // not reached: the process ends within the call above
}

// --- single instance ---------------------------------------------------------------

InstanceMarker acquireSingleInstance(const std::string&) {
  // Only the mutex's existence counts: it is never owned, waited on or released. The
  // "Local\" namespace limits it to this logon session.
  SetLastError(ERROR_SUCCESS);
  HANDLE mutex = CreateMutexW(nullptr, FALSE, L"Local\\QuendroSoft_ZartoKelpinPro_SingleInstance");
  DWORD code = GetLastError();
  if (mutex == nullptr) return {false, nullptr};
  if (code == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    return {false, nullptr};
  }
  return {true, std::shared_ptr<void>(mutex, HandleCloser{})};
}

// --- folders and files -------------------------------------------------------------

bool makePrivateFolder(const std::string& path) {
  // Windows has no modes to narrow: a folder in the user's profile is the user's.
  const std::wstring name = widen(path);
  if (CreateDirectoryW(name.c_str(), nullptr)) return true;
  const DWORD attributes = GetFileAttributesW(name.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool removeFile(const std::string& path, std::string& error) {
  const std::wstring name = widen(path);
  auto gone = [] {
    const DWORD code = GetLastError();
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
  };
  // Opened sharing everything, so that a reader that shares deletion does not stand in
  // the way; one that does not (a C runtime stream) makes this fail, and that is said.
  HANDLE file = CreateFileW(
      name.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    if (gone()) return true;
    error = lastErrorText("remove", path);
    return false;
  }
  // POSIX semantics take the name away at once, even while a reader holds the file;
  // systems without them mark the file to go when its last reader closes it.
  FILE_DISPOSITION_INFO_EX posix{FILE_DISPOSITION_FLAG_DELETE |
                                 FILE_DISPOSITION_FLAG_POSIX_SEMANTICS |
                                 FILE_DISPOSITION_FLAG_IGNORE_READONLY_ATTRIBUTE};
  // The information class that takes them (Windows 10 1607 on); the headers name it
  // only for newer targets than ours, and older systems refuse it.
  constexpr auto kDispositionInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
  BOOL marked = SetFileInformationByHandle(file, kDispositionInfoEx, &posix, sizeof posix);
  if (!marked) {
    FILE_DISPOSITION_INFO plain{TRUE};
    marked = SetFileInformationByHandle(file, FileDispositionInfo, &plain, sizeof plain);
  }
  const DWORD code = marked ? ERROR_SUCCESS : GetLastError();
  CloseHandle(file);
  if (!marked) {
    error = "remove " + path + ": " + errorText(code);
    return false;
  }
  if (GetFileAttributesW(name.c_str()) == INVALID_FILE_ATTRIBUTES && gone()) return true;
  error = "remove " + path + ": the file is still open in another program";
  return false;
}

// --- desktop integration -----------------------------------------------------------

void messageBox(const std::string& title, const std::string& text) {
  MessageBoxW(nullptr, widen(text).c_str(), widen(title).c_str(),
              MB_OK | MB_SETFOREGROUND | MB_TASKMODAL);
}

FolderChoice chooseFolder(const std::string& title) {
  FolderChoice choice;
  // Each request runs on a thread of its own, which the dialog needs in a
  // single-threaded apartment.
  HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  IFileOpenDialog* dialog = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                 IID_PPV_ARGS(&dialog)))) {
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
    dialog->SetTitle(widen(title).c_str());
    const HRESULT shown = dialog->Show(nullptr);
    if (shown == HRESULT_FROM_WIN32(ERROR_CANCELLED)) {
      choice.outcome = FolderChoice::cancelled;
    } else if (SUCCEEDED(shown)) {
      IShellItem* item = nullptr;
      PWSTR path = nullptr;
      if (SUCCEEDED(dialog->GetResult(&item)) &&
          SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
        choice.outcome = FolderChoice::chosen;
        choice.folder = narrow(path, wcslen(path));
        CoTaskMemFree(path);
      }
      if (item) item->Release();
    }
    dialog->Release();
  }
  if (SUCCEEDED(init)) CoUninitialize();
  return choice;
}

bool onSameVolume(const std::string& a, const std::string& b) {
  auto volumeOf = [](const std::string& path, std::wstring& volume) {
    wchar_t buffer[MAX_PATH + 1] = {};
    if (!GetVolumePathNameW(widen(path).c_str(), buffer, MAX_PATH)) return false;
    wchar_t name[64] = {};
    // The volume's own name, so that a folder mounted into another drive counts as its
    // own volume and one drive reached by two letters as the same.
    volume = GetVolumeNameForVolumeMountPointW(buffer, name, 64) ? name : buffer;
    return true;
  };
  std::wstring first, second;
  if (GetFileAttributesW(widen(a).c_str()) == INVALID_FILE_ATTRIBUTES ||
      GetFileAttributesW(widen(b).c_str()) == INVALID_FILE_ATTRIBUTES) {
    return false;
  }
  return volumeOf(a, first) && volumeOf(b, second) && _wcsicmp(first.c_str(), second.c_str()) == 0;
}

std::optional<WorkArea> queryWorkArea() {
  RECT area{};
  if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0)) return std::nullopt;
  WorkArea result{area.left, area.top, area.right - area.left, area.bottom - area.top};
  if (result.width <= 0 || result.height <= 0) return std::nullopt;
  return result;
}

void createShortcuts(const Shortcut& shortcut) {
  HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  const std::string linkName = "Zarto Kelpin.lnk";
  std::string desktop = desktopFolder();
  if (!desktop.empty()) saveShortcut(joinPath({desktop, linkName}, '\\'), shortcut);
  std::string roaming = environmentVariable("APPDATA");
  if (!roaming.empty()) {
    std::string programs =
        joinPath({roaming, "Microsoft", "Windows", "Start Menu", "Programs"}, '\\');
    makeFolders(programs);
    saveShortcut(joinPath({programs, linkName}, '\\'), shortcut);
  }
  // A thread that was already initialised in another mode keeps its own setting.
  if (SUCCEEDED(init)) CoUninitialize();
}

bool openInExplorer(const std::string& folder) {
  std::string explorer = findOnSearchPath("explorer.exe");
  if (explorer.empty()) return false;
  std::string error;
  return startProcess(explorer, {folder}, "", error) != nullptr;
}

std::vector<std::string> browserCandidates() {
  struct Candidate {
    const char* variable;
    const char* vendor;
    const char* product;
    const char* program;
  };
  static const Candidate candidates[] = {
      {"PROGRAMFILES", "Google", "Chrome", "chrome.exe"},
      {"PROGRAMFILES(X86)", "Google", "Chrome", "chrome.exe"},
      {"LOCALAPPDATA", "Google", "Chrome", "chrome.exe"},
      {"PROGRAMFILES(X86)", "Microsoft", "Edge", "msedge.exe"},
      {"PROGRAMFILES", "Microsoft", "Edge", "msedge.exe"},
      {"LOCALAPPDATA", "Microsoft", "Edge", "msedge.exe"},
  };
  std::vector<std::string> paths;
  for (const Candidate& candidate : candidates) {
    // An unset variable leaves its candidates out: never a path relative to the
    // current folder.
    std::string root = environmentVariable(candidate.variable);
    if (root.empty()) continue;
    paths.push_back(joinPath(
        {root, candidate.vendor, candidate.product, "Application", candidate.program}, '\\'));
  }
  return paths;
}

// --- processes ---------------------------------------------------------------------

std::string findOnSearchPath(const std::string& program) {
  // The system folders first, as the safe search order has it, then the absolute
  // entries of PATH; the current folder is never searched.
  std::vector<std::string> folders = {systemFolder(systemDirectory), systemFolder(windowsFolder)};
  std::string searchPath = environmentVariable("PATH");
  std::size_t start = 0;
  while (start <= searchPath.size()) {
    std::size_t end = searchPath.find(';', start);
    if (end == std::string::npos) end = searchPath.size();
    std::string entry = searchPath.substr(start, end - start);
    if (entry.size() >= 2 && entry.front() == '"' && entry.back() == '"')
      entry = entry.substr(1, entry.size() - 2);
    folders.push_back(entry);
    start = end + 1;
  }
  for (const std::string& folder : folders) {
    if (!isAbsoluteFolder(folder)) continue;
    std::string candidate = joinPath({folder, program}, '\\');
    if (isFile(widen(candidate))) return candidate;
  }
  return {};
}

std::unique_ptr<Process> startProcess(const std::string& program,
                                      const std::vector<std::string>& args,
                                      const std::string& workingFolder, std::string& error) {
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof(STARTUPINFOW);
  return createProcess(program, args, workingFolder, 0, startup, false, error);
}

bool runAndCollect(const std::string& program, const std::vector<std::string>& args,
                   std::string& output) {
  output.clear();
  std::string path = findOnSearchPath(program);
  if (path.empty()) return false;

  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) return false;
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);

  // Only the pipe's write end is handed down; nothing else of ours leaks into the child.
  SIZE_T listSize = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &listSize);
  std::vector<unsigned char> listBuffer(listSize);
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(listBuffer.data());
  bool ok = InitializeProcThreadAttributeList(list, 1, 0, &listSize) &&
            UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, &writeEnd,
                                      sizeof(HANDLE), nullptr, nullptr);
  std::unique_ptr<Win32Process> process;
  if (ok) {
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof(STARTUPINFOEXW);
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdOutput = writeEnd;
    startup.StartupInfo.hStdError = writeEnd;
    startup.StartupInfo.hStdInput = nullptr;
    startup.lpAttributeList = list;
    std::string error;
    process = createProcess(path, args, "", EXTENDED_STARTUPINFO_PRESENT | CREATE_NO_WINDOW,
                            startup, true, error);
    DeleteProcThreadAttributeList(list);
  }
  CloseHandle(writeEnd);  // the child holds its own copy; reads end when it exits
  if (process) {
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0)
      output.append(buffer, got);
    process->wait();
  }
  CloseHandle(readEnd);
  return process && process->exitedWithZero();
}

// --- callers -----------------------------------------------------------------------

bool peerIsSameUser(std::intptr_t socket) {
  const auto handle = static_cast<SOCKET>(socket);
  sockaddr_storage local{}, remote{};
  int size = sizeof local;
  if (getsockname(handle, reinterpret_cast<sockaddr*>(&local), &size) != 0) return false;
  size = sizeof remote;
  if (getpeername(handle, reinterpret_cast<sockaddr*>(&remote), &size) != 0) return false;
  auto ours = endpointOf(local), theirs = endpointOf(remote);
  if (!ours || !theirs) return false;
  // Under Wine the Unix tables decide for every peer, without asking for owning
  // processes. Wine finds those by reading the open files of each of its programs for
  // every row of the table (a few thousand closed connections listed make that seconds
  // per connection), and through the Unix process ids it keeps for Windows processes
  // that have exited while a handle to them is open: the system gives such an id to the
  // next process it starts, of any user, whose socket would then pass as ours.
  if (underWine()) return unixPeerIsUs(*theirs, *ours);
  // The peer's row has our remote end as its local one. An IPv4 client is in the IPv4
  // table, one on an IPv6 socket in the other, which is asked for only when needed.
  std::optional<DWORD> owner;
  std::vector<unsigned char> table = tcpOwnerTable(AF_INET);
  if (!table.empty())
    owner = owningProcess(*reinterpret_cast<MIB_TCPTABLE_OWNER_PID*>(table.data()), *theirs, *ours);
  if (!owner) {
    table = tcpOwnerTable(AF_INET6);
    if (!table.empty())
      owner =
          owningProcess(*reinterpret_cast<MIB_TCP6TABLE_OWNER_PID*>(table.data()), *theirs, *ours);
  }
  // Process 0 is the system's idle process: the row names no program.
  return owner && *owner != 0 && runsAsUs(*owner);
}

// --- randomness and durable files ----------------------------------------------------

bool secureRandom(void* out, std::size_t size) {
  auto* bytes = static_cast<unsigned char*>(out);
  while (size > 0) {
    ULONG chunk = size > 0x10000000 ? 0x10000000 : static_cast<ULONG>(size);
    if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, bytes, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
      return false;
    bytes += chunk;
    size -= chunk;
  }
  return true;
}

SharedReadFile::~SharedReadFile() {
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

bool SharedReadFile::open(const std::string& path, std::string& error) {
  std::wstring name = widen(path);
  // While a save renames over the file, opening it may briefly be refused; a load
  // waits for the new file rather than failing.
  using Clock = std::chrono::steady_clock;
  const auto giveUp = Clock::now() + std::chrono::seconds(1);
  for (;;) {
    HANDLE file = CreateFileW(
        name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      handle_ = reinterpret_cast<std::intptr_t>(file);
      return true;
    }
    DWORD code = GetLastError();
    bool passing = code == ERROR_SHARING_VIOLATION || code == ERROR_ACCESS_DENIED ||
                   code == ERROR_DELETE_PENDING;
    if (!passing || Clock::now() >= giveUp) {
      error = "open " + path + ": " + errorText(code);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

bool SharedReadFile::read(void* out, std::size_t size, std::size_t& got, std::string& error) {
  DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
  DWORD done = 0;
  if (!ReadFile(reinterpret_cast<HANDLE>(handle_), out, chunk, &done, nullptr)) {
    error = "read: " + errorText(GetLastError());
    return false;
  }
  got = done;
  return true;
}

bool SharedReadFile::sendTo(std::intptr_t, std::uint64_t, bool& unsupported, std::string&) {
  // The server's reads and writes serve here; a send straight from the file would need
  // the socket in a mode the server does not use.
  unsupported = true;
  return false;
}

bool SharedReadFile::seek(std::uint64_t offset, std::string& error) {
  LARGE_INTEGER distance{};
  distance.QuadPart = static_cast<LONGLONG>(offset);
  if (handle_ == -1 ||
      !SetFilePointerEx(reinterpret_cast<HANDLE>(handle_), distance, nullptr, FILE_BEGIN)) {
    error =
        "seek: " + (handle_ == -1 ? std::string("file is not open") : errorText(GetLastError()));
    return false;
  }
  return true;
}

long long SharedReadFile::size() const {
  LARGE_INTEGER size{};
  if (handle_ == -1 || !GetFileSizeEx(reinterpret_cast<HANDLE>(handle_), &size)) return -1;
  return size.QuadPart;
}

DurableFile::~DurableFile() {
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

bool DurableFile::create(const std::string& path, unsigned mode, std::string& error) {
  if (handle_ != -1) {
    CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = -1;
  }
  // Windows knows only one permission bit: a mode without owner-write makes a
  // read-only file. Others may read or rename it meanwhile, which is harmless for a
  // file that is only put in place by a rename.
  DWORD attributes = (mode & 0200) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
  HANDLE file = CreateFileW(widen(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                            nullptr, CREATE_ALWAYS, attributes, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = lastErrorText("open", path);
    return false;
  }
  handle_ = reinterpret_cast<std::intptr_t>(file);
  return true;
}

bool DurableFile::write(const void* data, std::size_t size, std::string& error) {
  if (handle_ == -1) {
    error = "write: file is not open";
    return false;
  }
  auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteFile(reinterpret_cast<HANDLE>(handle_), bytes, chunk, &written, nullptr)) {
      error = "write: " + errorText(GetLastError());
      return false;
    }
    bytes += written;
    size -= written;
  }
  return true;
}

bool DurableFile::copyFrom(SharedReadFile&, std::size_t, std::size_t& copied, bool& unsupported,
                           std::string&) {
  // Large reads and writes through the cache come close to the system's own copy, and
  // unlike it can stop between two of them.
  copied = 0;
  unsupported = true;
  return false;
}

bool DurableFile::sync(std::string& error) {
  if (handle_ == -1 || !FlushFileBuffers(reinterpret_cast<HANDLE>(handle_))) {
    error =
        "flush: " + (handle_ == -1 ? std::string("file is not open") : errorText(GetLastError()));
    return false;
  }
  return true;
}

void DurableFile::startWriteback() {
  // The cache manager writes behind on its own; there is nothing to ask for.
}

bool DurableFile::close(std::string& error) {
  if (handle_ == -1) return true;
  HANDLE file = reinterpret_cast<HANDLE>(handle_);
  handle_ = -1;
  if (!CloseHandle(file)) {
    error = "close: " + errorText(GetLastError());
    return false;
  }
  return true;
}

bool replaceFile(const std::string& from, const std::string& to, std::string& error,
                 int* attempts) {
  std::wstring source = widen(from), target = widen(to);
  // A reader that has the target open without sharing deletion (any C runtime
  // stream does so) makes the rename fail until it closes the file. Loads are short,
  // so wait for them instead of failing the save: up to about three seconds.
  using Clock = std::chrono::steady_clock;
  const auto giveUp = Clock::now() + std::chrono::seconds(3);
  auto pause = std::chrono::milliseconds(2);
  int tried = 0;
  for (;;) {
    if (attempts) *attempts = ++tried;
    if (MoveFileExW(source.c_str(), target.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return true;
    DWORD code = GetLastError();
    if (!retryableRenameError(code, target) || Clock::now() >= giveUp || !exists(source)) {
      error = "rename " + from + " " + to + ": " + errorText(code);
      return false;
    }
    std::this_thread::sleep_for(pause);
    if (pause < std::chrono::milliseconds(50)) pause *= 2;
  }
}

bool renameDurably(const std::string& from, const std::string& to, std::string& error) {
  // No replacing: a folder cannot be renamed over another, and the target is new.
  if (MoveFileExW(widen(from).c_str(), widen(to).c_str(), MOVEFILE_WRITE_THROUGH)) return true;
  error = errorText(GetLastError());
  return false;
}

void syncFolder(const std::string& folder) {
  // A folder opened for writing (backup semantics) can be flushed like a file; NTFS
  // then writes its entries through. File systems that refuse are passed over.
  HANDLE handle = CreateFileW(widen(folder).c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return;
  FlushFileBuffers(handle);
  CloseHandle(handle);
}

std::optional<std::uint64_t> freeDiskSpace(const std::string& path) {
  ULARGE_INTEGER available{};
  if (!GetDiskFreeSpaceExW(widen(path).c_str(), &available, nullptr, nullptr)) return std::nullopt;
  return available.QuadPart;
}

}  // namespace zk::platform
