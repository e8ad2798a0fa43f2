// The Windows platform layer against the real system (run under Wine in `make test`).
#ifdef _WIN32

#include <windows.h>
// windows.h first: the headers below rely on its definitions.
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "paths.hpp"
#include "platform/platform.hpp"
#include "platform/win32_tcp_table.hpp"
#include "platform/windows_command_line.hpp"

namespace {

namespace platform = zk::platform;
namespace fs = std::filesystem;

// "নথি ফোল্ডার" (document folder): Bengali and a blank in every path under test.
const std::string kBengaliFolder =
    "\xE0\xA6\xA8\xE0\xA6\xA5\xE0\xA6\xBF \xE0\xA6\xAB\xE0\xA7\x8B\xE0\xA6\xB2\xE0\xA7\x8D"
    "\xE0\xA6\xA1\xE0\xA6\xBE\xE0\xA6\xB0";

// Serves for any UTF-8 text, not just paths: variable names, values and arguments go through it
// too. It returns a temporary, so a c_str() taken from it is valid only within the same full
// expression.
std::wstring wide(const std::string& utf8) {
  return zk::fsPath(utf8).wstring();
}

// A fresh folder under the temporary folder, removed when the test ends.
class ScratchFolder {
 public:
  ScratchFolder() {
    // The process id separates test programs running at once, the tick count separates runs that
    // reuse an id, and the counter separates folders made by one process within the same tick.
    std::string unique = std::to_string(GetCurrentProcessId()) + "-" +
                         std::to_string(GetTickCount64()) + "-" + std::to_string(counter_++);
    // Two levels are created: a "zk-..." folder and the Bengali one inside it. Tests work in the
    // inner one; asciiParent() gives the outer one.
    path_ = zk::joinPath({platform::temporaryFolder(), "zk-" + unique, kBengaliFolder}, '\\');
    fs::create_directories(zk::fsPath(path_));
  }
  ~ScratchFolder() {
    std::error_code ignored;
    // Removes the outer folder, which takes the inner one with it. The overload with an error code
    // keeps the destructor from throwing when a file is still held open.
    fs::remove_all(zk::fsPath(path_).parent_path(), ignored);
  }
  const std::string& path() const { return path_; }
  std::string asciiParent() const { return zk::parentFolder(path_); }
  std::string file(const std::string& name) const { return zk::joinPath({path_, name}, '\\'); }

 private:
  static inline int counter_ = 0;
  std::string path_;
};

// Sets an environment variable for one scope and puts the old value back.
class ScopedVariable {
 public:
  // old_ is filled in the initializer list, before the body changes the variable; reading it later
  // would save the new value. A null value removes the variable.
  ScopedVariable(const std::string& name, const std::string* value)
      : name_(wide(name)), old_(platform::environmentVariable(name)) {
    SetEnvironmentVariableW(name_.c_str(), value ? wide(*value).c_str() : nullptr);
  }
  ~ScopedVariable() {
    // old_ doesn't tell an empty variable from a missing one, so both are put back as missing.
    SetEnvironmentVariableW(name_.c_str(), old_.empty() ? nullptr : wide(old_).c_str());
  }

 private:
  std::wstring name_;
  std::string old_;
};

// Binary mode keeps line ends as they are on disk. A file that can't be opened reads as an empty
// string, so a comparison with expected content fails.
std::string readAll(const std::string& path) {
  std::ifstream in(zk::fsPath(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The steps run in this order and stop at the first failure: data is synced before the file is
// closed. Only success or failure comes back; the error text is dropped.
bool writeDurably(const std::string& path, const std::string& content) {
  platform::DurableFile file;
  std::string error;
  return file.create(path, 0600, error) && file.write(content.data(), content.size(), error) &&
         file.sync(error) && file.close(error);
}

TEST(Win32Platform, IdentityAndFolders) {
  EXPECT_STREQ(platform::name(), "windows");
  EXPECT_EQ(platform::separator(), '\\');
  EXPECT_STREQ(platform::installedExecutableName(), "Zarto-Kelpin-Pro.exe");

  const std::string local = "C:\\" + kBengaliFolder + "\\Local";
  {
    ScopedVariable set("LOCALAPPDATA", &local);
    EXPECT_EQ(platform::baseFolder(), local);
  }
  const std::string empty;
  // Covers a variable that is set but empty and one that is missing; both must fall back to the
  // temporary folder. The cast is needed because a bare nullptr has another type than &empty, and
  // the list's element type could not be deduced.
  for (const std::string* value : {&empty, static_cast<const std::string*>(nullptr)}) {
    ScopedVariable unset("LOCALAPPDATA", value);
    EXPECT_EQ(platform::baseFolder(), platform::temporaryFolder());
  }
  EXPECT_FALSE(platform::temporaryFolder().empty());
  // Other paths are joined onto this folder, so it must come without a trailing separator.
  EXPECT_NE(platform::temporaryFolder().back(), '\\');

  std::string running = platform::runningExecutable();
  EXPECT_TRUE(running.ends_with(".exe") && fs::is_regular_file(zk::fsPath(running))) << running;
}

// The name key groups paths exactly as samePath compares them (a restore relies on it to
// unpack one file once when an archive names it in two cases).
TEST(Win32Platform, SamePathAndNameKeyIgnoreLetterCaseOnly) {
  struct Case {
    std::string a, b;
    bool same;
  };
  const Case cases[] = {
      {"C:\\Users\\Ana\\AppData\\Local\\Zarto-Kelpin-Pro.exe",
       "c:\\users\\ana\\appdata\\local\\zarto-kelpin-pro.EXE", true},
      {"C:\\" + kBengaliFolder + "\\X.exe", "c:\\" + kBengaliFolder + "\\x.exe", true},
      {"C:\\\xC3\x84RGER\\\xCE\xA3.exe", "C:\\\xC3\xA4rger\\\xCF\x83.exe", true},  // Ä/ä, Σ/σ
      {"C:\\a\\b.exe", "C:\\a\\b.ex", false},
      {"C:\\a\\b.exe", "D:\\a\\b.exe", false},
      {"C:\\" + kBengaliFolder + "\\x.exe", "C:\\x.exe", false},
  };
  // The pairs that differ catch a comparison that stops at the end of the shorter path, ignores
  // the drive, or looks at the file name alone. The pairs that match include letters outside
  // ASCII, so folding A to Z is not enough.
  for (const Case& c : cases) {
    EXPECT_EQ(platform::samePath(c.a, c.b), c.same) << c.a << " | " << c.b;
    EXPECT_EQ(platform::nameKey(c.a) == platform::nameKey(c.b), c.same) << c.a << " | " << c.b;
  }
}

TEST(Win32Platform, SecondInstanceRefusedUntilFirstMarkerClosed) {
  platform::InstanceMarker first = platform::acquireSingleInstance("");
  ASSERT_TRUE(first.proceed);
  ASSERT_TRUE(first.handle);
  platform::InstanceMarker second = platform::acquireSingleInstance("");
  EXPECT_FALSE(second.proceed);
  // A refused attempt must not hold the marker itself. "second" is still in scope when the third
  // attempt is made, so a handle kept there could block it.
  EXPECT_FALSE(second.handle);
  // Giving up the handle is what ends the instance; the third attempt succeeds although the
  // process is still running.
  first.handle.reset();
  platform::InstanceMarker third = platform::acquireSingleInstance("");
  EXPECT_TRUE(third.proceed);
}

TEST(Win32Platform, SecureRandomFillsWithFreshBytes) {
  unsigned char a[32] = {}, b[32] = {};
  ASSERT_TRUE(platform::secureRandom(a, sizeof a));
  ASSERT_TRUE(platform::secureRandom(b, sizeof b));
  // Two draws of 32 bytes are equal by chance once in 2^256, so a match means the source repeats
  // itself.
  EXPECT_NE(std::string(a, a + 32), std::string(b, b + 32));
  EXPECT_NE(std::string(a, a + 32), std::string(32, '\0'));
}

TEST(Win32Platform, DurableWriteAndReplaceUnderBengaliNames) {
  ScratchFolder folder;
  const std::string target = folder.file("zarto-data.json");
  const std::string temporary = target + ".tmp";
  ASSERT_TRUE(writeDurably(target, "old"));
  ASSERT_TRUE(writeDurably(temporary, "\xE0\xA6\xA8\xE0\xA6\xA5\xE0\xA6\xBF new"));
  std::string error;
  ASSERT_TRUE(platform::replaceFile(temporary, target, error)) << error;
  EXPECT_EQ(readAll(target), "\xE0\xA6\xA8\xE0\xA6\xA5\xE0\xA6\xBF new");
  // The replacement is a move: the temporary name is gone afterwards, which also sets up the
  // missing source for the next call.
  EXPECT_FALSE(fs::exists(zk::fsPath(temporary)));

  // Missing source: an error naming the operation, not a success.
  EXPECT_FALSE(platform::replaceFile(temporary, target, error));
  EXPECT_NE(error.find("rename"), std::string::npos);
  // A failed replacement must leave the earlier content in place.
  EXPECT_EQ(readAll(target), "\xE0\xA6\xA8\xE0\xA6\xA5\xE0\xA6\xBF new");
}

TEST(Win32Platform, ReplaceWaitsForAReaderInsteadOfFailing) {
  ScratchFolder folder;
  const std::string target = folder.file("data.json");
  const std::string temporary = target + ".tmp";
  ASSERT_TRUE(writeDurably(target, "old"));
  ASSERT_TRUE(writeDurably(temporary, "new"));

  // A C runtime stream opens without sharing deletion, which blocks a rename onto the
  // file on Windows until the reader closes it.
  FILE* reader = _wfopen(wide(target).c_str(), L"rb");
  ASSERT_NE(reader, nullptr);
  // The file is released from a second thread while replaceFile is at work on this one. It has to
  // keep trying for longer than these 300 ms; a shorter limit on its waiting would fail here.
  std::thread closeLater([reader] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    fclose(reader);
  });
  std::string error;
  bool replaced = platform::replaceFile(temporary, target, error);
  // Joined before anything else, because destroying a thread that is still joinable ends the whole
  // program.
  closeLater.join();
  EXPECT_TRUE(replaced) << error;
  EXPECT_EQ(readAll(target), "new");
}

TEST(Win32Platform, ReplaceOntoAFolderFailsPromptly) {
  ScratchFolder folder;
  const std::string target = folder.file("occupied");
  fs::create_directories(zk::fsPath(target));
  ASSERT_TRUE(writeDurably(target + ".tmp", "x"));
  std::string error;
  // Filled in by replaceFile with the number of tries it made.
  int attempts = 0;
  EXPECT_FALSE(platform::replaceFile(target + ".tmp", target, error, &attempts));
  EXPECT_FALSE(error.empty());
  // A folder stays a folder: waiting for it to go would only hold the save up.
  EXPECT_EQ(attempts, 1);
  // The new content must still be there under its temporary name, since it reached no other place.
  EXPECT_TRUE(fs::exists(zk::fsPath(target + ".tmp")));
}

TEST(Win32Platform, RemovingAFileBeingReadNeverReportsSuccessWhileItStays) {
  ScratchFolder folder;
  const std::string shared = folder.file("shared.pdf");
  ASSERT_TRUE(writeDurably(shared, "deed"));
  platform::SharedReadFile reader;
  std::string error;
  ASSERT_TRUE(reader.open(shared, error)) << error;
  // Either the name is gone at once, or the removal says it could not be done.
  const bool removed = platform::removeFile(shared, error);
  // Windows may keep the name of a deleted file until its last handle closes. Either result is
  // accepted, but the answer must match what is on disk.
  EXPECT_EQ(removed, !fs::exists(zk::fsPath(shared))) << error;
  char byte = 0;
  std::size_t got = 0;
  // The handle opened before the removal must still deliver data, whichever way the removal went.
  EXPECT_TRUE(reader.read(&byte, 1, got, error));  // the reader reads on meanwhile
  EXPECT_EQ(got, 1u);

  // A C runtime stream does not share deletion: the file stays and that is said.
  const std::string held = folder.file("held.pdf");
  ASSERT_TRUE(writeDurably(held, "deed"));
  FILE* stream = _wfopen(wide(held).c_str(), L"rb");
  ASSERT_NE(stream, nullptr);
  EXPECT_FALSE(platform::removeFile(held, error));
  EXPECT_NE(error.find("held.pdf"), std::string::npos) << error;
  // The stream has to be closed before the second removal, which is expected to succeed only
  // because nothing holds the file any more.
  fclose(stream);
  EXPECT_TRUE(fs::exists(zk::fsPath(held)));
  // Once nobody holds it, it goes; a name already gone is no failure.
  EXPECT_TRUE(platform::removeFile(held, error)) << error;
  EXPECT_FALSE(fs::exists(zk::fsPath(held)));
  EXPECT_TRUE(platform::removeFile(held, error)) << error;
}

TEST(Win32Platform, OwnerTablesFindThePeersRow) {
  // Built as GetExtendedTcpTable lays them out: addresses and ports in network order.
  const auto v4 = [](std::uint8_t last) {
    // The first octet sits in the lowest byte: v4(2) is 0x0200007F, stored on a little-endian
    // machine as 7F 00 00 02, which is 127.0.0.2.
    return static_cast<DWORD>(127 | (last << 24));  // 127.0.0.last in memory order
  };
  // 8080 is 0x1F90 and becomes 0x901F, the swapped form the table keeps in the low 16 bits of its
  // field.
  const auto port = [](std::uint16_t p) { return static_cast<DWORD>(htons(p)); };
  // The table type already contains one row, so three more make room for the four filled in below.
  std::vector<unsigned char> buffer(sizeof(MIB_TCPTABLE_OWNER_PID) +
                                    3 * sizeof(MIB_TCPROW_OWNER_PID));
  auto* table = reinterpret_cast<MIB_TCPTABLE_OWNER_PID*>(buffer.data());
  table->dwNumEntries = 4;
  // The fields are state, local address and port, remote address and port, and process id. A
  // connection within one machine has a row for each end: row 0 is the server's side of port
  // 40000, owned by 100, and row 1 the client's side, owned by 200.
  table->table[0] = {MIB_TCP_STATE_ESTAB, v4(1), port(8080), v4(1), port(40000), 100};
  table->table[1] = {MIB_TCP_STATE_ESTAB, v4(1), port(40000), v4(1), port(8080), 200};
  table->table[2] = {MIB_TCP_STATE_TIME_WAIT, v4(1), port(40001), v4(1), port(8080), 0};
  table->table[3] = {MIB_TCP_STATE_ESTAB, v4(2), port(40002), v4(1), port(8080), 300};
  const auto server = platform::ipv4Endpoint({127, 0, 0, 1}, 8080);
  const auto client = [](std::uint8_t last, std::uint16_t p) {
    return platform::ipv4Endpoint({127, 0, 0, last}, p);
  };
  // The first endpoint is matched against the local side and the second against the remote side,
  // so swapping them in the next check finds the other end's process.
  EXPECT_EQ(platform::owningProcess(*table, client(1, 40000), server), 200u);
  EXPECT_EQ(platform::owningProcess(*table, server, client(1, 40000)), 100u);
  EXPECT_EQ(platform::owningProcess(*table, client(2, 40002), server), 300u);
  // This row matches on addresses and ports, but a connection in TIME_WAIT belongs to no process
  // and has id 0; the answer must be "none", not process 0.
  EXPECT_EQ(platform::owningProcess(*table, client(1, 40001), server), std::nullopt);
  EXPECT_EQ(platform::owningProcess(*table, client(1, 40009), server), std::nullopt);

  // A client on an IPv6 socket reaching the IPv4 listener: IPv4-mapped addresses.
  MIB_TCP6TABLE_OWNER_PID table6{};
  table6.dwNumEntries = 1;
  MIB_TCP6ROW_OWNER_PID& row = table6.table[0];
  // This is ::ffff:127.0.0.1. The lookup below still passes plain IPv4 endpoints, so the two forms
  // must compare as equal.
  const UCHAR mapped[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 127, 0, 0, 1};
  std::memcpy(row.ucLocalAddr, mapped, 16);
  std::memcpy(row.ucRemoteAddr, mapped, 16);
  row.dwLocalPort = port(40003);
  row.dwRemotePort = port(8080);
  row.dwState = MIB_TCP_STATE_ESTAB;
  row.dwOwningPid = 400;
  EXPECT_EQ(platform::owningProcess(table6, client(1, 40003), server), 400u);
  EXPECT_EQ(platform::owningProcess(table6, client(1, 40004), server), std::nullopt);
}

TEST(Win32Platform, SearchPathNeverUsesTheCurrentFolder) {
  ScratchFolder folder;
  // The process id makes it very unlikely that a program of this name exists elsewhere on the
  // search path.
  const std::string program = "zk-probe-" + std::to_string(GetCurrentProcessId()) + ".exe";
  ASSERT_TRUE(writeDurably(folder.file(program), "MZ"));
  wchar_t previous[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, previous);
  ASSERT_TRUE(SetCurrentDirectoryW(wide(folder.path()).c_str()));

  // Four entries that lead to or start from the current folder: a dot, an empty entry, a bare
  // folder name and a dot with a separator. None may be used, although the program lies right
  // there.
  const std::string relativeEntries = ".;;" + kBengaliFolder + ";.\\";
  {
    ScopedVariable path("PATH", &relativeEntries);
    EXPECT_EQ(platform::findOnSearchPath(program), "");
  }
  // The entry is in quotes, which PATH allows, so they must be stripped before the folder is used.
  // The missing folder ahead of it must be passed over without ending the search.
  const std::string absoluteEntry = "C:\\nowhere;\"" + folder.path() + "\"";
  {
    ScopedVariable path("PATH", &absoluteEntry);
    EXPECT_TRUE(platform::samePath(platform::findOnSearchPath(program), folder.file(program)));
  }
  // Windows doesn't delete a folder that is a process's current one, so this must happen before
  // ScratchFolder cleans up; its errors are ignored and the folder would stay behind.
  SetCurrentDirectoryW(previous);
  // The system folders are searched whatever PATH holds.
  const std::string empty;
  ScopedVariable path("PATH", &empty);
  EXPECT_FALSE(platform::findOnSearchPath("cmd.exe").empty());
}

TEST(Win32Platform, RunAndCollectReportsOutputAndStatus) {
  std::string output;
  ASSERT_TRUE(platform::runAndCollect("cmd.exe", {"/c", "echo", "ok"}, output));
  EXPECT_NE(output.find("ok"), std::string::npos);
  // A program that ran but exited with 3 and one that could not be started both give false; only
  // exit status 0 counts as success.
  EXPECT_FALSE(platform::runAndCollect("cmd.exe", {"/c", "exit", "3"}, output));
  EXPECT_FALSE(platform::runAndCollect("zk-no-such-program.exe", {}, output));
}

TEST(Win32Platform, CommandLineSplitsBackIntoTheSameArguments) {
  // CommandLineToArgvW applies the rules a child's C runtime applies to its line.
  const std::vector<std::string> arguments = {
      "plain", "two words", "", "quote \"inside\"", "C:\\trailing\\", kBengaliFolder, "a\\\\\"b"};

  // The arguments include the hard cases of quoting. An empty one needs a pair of quotes or it
  // vanishes, and in the last one two backslashes before a quote must be written as five, because
  // backslashes are halved in front of a quote.
  std::wstring line = wide(platform::windowsCommandLine("C:\\Program Files\\x.exe", arguments));
  int count = 0;
  LPWSTR* split = CommandLineToArgvW(line.c_str(), &count);
  ASSERT_NE(split, nullptr);
  // Seven arguments and the program make eight. The count is checked first so that the loop never
  // reads past the end of split.
  ASSERT_EQ(count, static_cast<int>(arguments.size()) + 1);
  EXPECT_EQ(std::wstring(split[0]), L"C:\\Program Files\\x.exe");
  for (std::size_t i = 0; i < arguments.size(); ++i)
    EXPECT_EQ(std::wstring(split[i + 1]), wide(arguments[i])) << arguments[i];
  // CommandLineToArgvW returns the array and its strings as one block, which the caller frees with
  // LocalFree.
  LocalFree(split);
}

TEST(Win32Platform, StartProcessReportsTheSystemError) {
  std::string error;
  EXPECT_EQ(platform::startProcess("C:\\zk-missing\\none.exe", {}, "", error), nullptr);
  EXPECT_FALSE(error.empty());
  auto child = platform::startProcess(platform::findOnSearchPath("cmd.exe"), {"/c", "exit"},
                                      platform::temporaryFolder(), error);
  ASSERT_NE(child, nullptr) << error;
  // Waits for the child to end, so it doesn't outlive the test.
  child->wait();
}

struct LinkFields {
  std::wstring target, folder, description, icon, arguments;
  // Starts at -1 so that a link that could not be read differs from the index 0 the test expects.
  int iconIndex = -1;
};

// COM must already be initialized on the calling thread. Failures are not reported here: fields
// that could not be read stay empty, and the caller's comparisons then fail.
LinkFields readLink(const std::string& path) {
  LinkFields fields;
  IShellLinkW* link = nullptr;
  IPersistFile* file = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link))))
    return fields;
  if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
      SUCCEEDED(file->Load(wide(path).c_str(), STGM_READ))) {
    // Shared by all the reads below; each result is copied into its field before the next call
    // overwrites it.
    wchar_t buffer[MAX_PATH * 2];
    if (SUCCEEDED(link->GetPath(buffer, MAX_PATH * 2, nullptr, 0))) fields.target = buffer;
    if (SUCCEEDED(link->GetWorkingDirectory(buffer, MAX_PATH * 2))) fields.folder = buffer;
    if (SUCCEEDED(link->GetDescription(buffer, MAX_PATH * 2))) fields.description = buffer;
    if (SUCCEEDED(link->GetArguments(buffer, MAX_PATH * 2))) fields.arguments = buffer;
    if (SUCCEEDED(link->GetIconLocation(buffer, MAX_PATH * 2, &fields.iconIndex)))
      fields.icon = buffer;
  }
  // Stays null if the shell link didn't hand out its file interface, while link is valid from here
  // on in any case.
  if (file) file->Release();
  link->Release();
  return fields;
}

void setLinkArguments(const std::string& path, const std::wstring& arguments) {
  IShellLinkW* link = nullptr;
  IPersistFile* file = nullptr;
  // A failed ASSERT leaves only this helper, not the test that called it. The macro also requires
  // a function that returns void.
  ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                         IID_IShellLinkW, reinterpret_cast<void**>(&link))));
  ASSERT_TRUE(SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))));
  // The existing link is loaded first, since saving writes out the whole object and would
  // otherwise lose the fields that aren't set here.
  file->Load(wide(path).c_str(), STGM_READWRITE);
  link->SetArguments(arguments.c_str());
  file->Save(wide(path).c_str(), TRUE);
  file->Release();
  link->Release();
}

TEST(Win32Platform, ShortcutsCarryTheFieldsAndKeepForeignOnes) {
  // readLink and setLinkArguments create COM objects on this thread, so this comes before them,
  // and CoUninitialize follows after their interfaces have been released.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  ScratchFolder folder;
  const std::string roaming = folder.file("Roaming");
  // Sends the Start menu shortcut into the scratch folder. This folder isn't created here, so
  // createShortcuts has to make the whole chain of folders itself.
  ScopedVariable appData("APPDATA", &roaming);
  // Wine keeps a shortcut's target only in the ANSI code page, so the target sits
  // under an ASCII folder here; the working folder and icon carry Bengali.
  const std::string dataFolder = folder.file("O'Brien data");
  const std::string targetFolder = zk::joinPath({folder.asciiParent(), "O'Brien app"}, '\\');
  platform::Shortcut shortcut{zk::joinPath({targetFolder, "Zarto-Kelpin-Pro.exe"}, '\\'),
                              dataFolder, "QuendroSoft Zarto Kelpin",
                              zk::joinPath({dataFolder, "ZartoKelpin.ico"}, '\\')};
  fs::create_directories(zk::fsPath(targetFolder));
  ASSERT_TRUE(writeDurably(shortcut.target, "MZ"));
  platform::createShortcuts(shortcut);

  const std::string startMenuLink = zk::joinPath(
      {roaming, "Microsoft", "Windows", "Start Menu", "Programs", "Zarto Kelpin.lnk"}, '\\');
  PWSTR desktop = nullptr;
  // The desktop is not redirected by APPDATA, so that shortcut lands on the real one and has to be
  // deleted by hand at the end.
  ASSERT_TRUE(SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Desktop, 0, nullptr, &desktop)));
  const std::string desktopLink = zk::utf8Path(fs::path(desktop) / L"Zarto Kelpin.lnk");
  // The string belongs to the caller, and it is freed only after desktopLink has taken its copy.
  CoTaskMemFree(desktop);

  for (const std::string& link : {startMenuLink, desktopLink}) {
    LinkFields fields = readLink(link);
    EXPECT_EQ(fields.target, wide(shortcut.target)) << link;
    EXPECT_EQ(fields.folder, wide(dataFolder));
    EXPECT_EQ(fields.description, L"QuendroSoft Zarto Kelpin");
    EXPECT_EQ(fields.icon, wide(shortcut.iconPath));
    EXPECT_EQ(fields.iconIndex, 0);
  }

  // A refresh rewrites our fields and leaves the ones it does not set alone.
  setLinkArguments(startMenuLink, L"--kept");
  // An empty icon path means "leave the icon alone": the link must still show the earlier icon
  // after the refresh, while the target changes to Other.exe.
  shortcut.iconPath.clear();
  shortcut.description = "QuendroSoft Zarto Kelpin";
  shortcut.target = zk::joinPath({targetFolder, "Other.exe"}, '\\');
  ASSERT_TRUE(writeDurably(shortcut.target, "MZ"));
  platform::createShortcuts(shortcut);
  LinkFields refreshed = readLink(startMenuLink);
  EXPECT_EQ(refreshed.target, wide(shortcut.target));
  EXPECT_EQ(refreshed.arguments, L"--kept");
  EXPECT_EQ(refreshed.icon, wide(zk::joinPath({dataFolder, "ZartoKelpin.ico"}, '\\')));
  DeleteFileW(wide(desktopLink).c_str());
  CoUninitialize();
}

}  // namespace

#endif  // _WIN32
