// The Linux platform layer against the real system: where it looks for programs and
// where it keeps the instance marker.
#ifndef _WIN32

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "paths.hpp"
#include "platform/platform.hpp"

namespace {

namespace platform = zk::platform;
namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed when the test ends.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (fs::temp_directory_path() / "zk-posix-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  std::string path(const std::string& name = "") const {
    return name.empty() ? path_ : zk::joinPath({path_, name});
  }

 private:
  std::string path_;
};

// Sets (or with nothing, unsets) an environment variable for one scope.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  ~ScopedVariable() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

void makeFile(const std::string& path, fs::perms perms) {
  std::ofstream(path) << "#!/bin/sh\n";
  fs::permissions(path, perms);
}

TEST(PosixPlatform, SearchPathTakesOnlyAbsoluteFoldersAndExecutableFiles) {
  ScratchFolder scratch;
  const std::string program = "zk-tool";
  for (const char* folder : {"plain", "folder", "good", "later"})
    fs::create_directory(scratch.path(folder));
  makeFile(zk::joinPath({scratch.path("plain"), program}),
           fs::perms::owner_read);                                        // not executable
  fs::create_directory(zk::joinPath({scratch.path("folder"), program}));  // a folder
  makeFile(zk::joinPath({scratch.path("good"), program}), fs::perms::owner_all);
  makeFile(zk::joinPath({scratch.path("later"), program}), fs::perms::owner_all);
  // The current folder holds a program of that name, which must never be found.
  makeFile(scratch.path(program), fs::perms::owner_all);
  const fs::path previous = fs::current_path();
  fs::current_path(scratch.path());

  const std::string good = zk::joinPath({scratch.path("good"), program});
  struct Case {
    std::string path;
    std::string found;
  };
  const Case cases[] = {
      {scratch.path("plain") + ":" + scratch.path("folder") + ":" + scratch.path("good") + ":" +
           scratch.path("later"),
       good},
      // Empty and relative entries stand for the current folder: skipped.
      {"::.:good:" + scratch.path("good"), good},
      {":.", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    ScopedVariable path("PATH", c.path);
    EXPECT_EQ(platform::findOnSearchPath(program), c.found) << "PATH=" << c.path;
  }
  {
    ScopedVariable path("PATH", std::nullopt);
    EXPECT_EQ(platform::findOnSearchPath(program), "");
  }
  // A name with a slash is taken as given, but only when absolute and executable.
  ScopedVariable path("PATH", scratch.path("good"));
  EXPECT_EQ(platform::findOnSearchPath(good), good);
  EXPECT_EQ(platform::findOnSearchPath("./" + program), "");
  EXPECT_EQ(platform::findOnSearchPath("good/" + program), "");
  EXPECT_EQ(platform::findOnSearchPath(zk::joinPath({scratch.path("plain"), program})), "");
  EXPECT_EQ(platform::findOnSearchPath(""), "");
  fs::current_path(previous);
}

TEST(PosixPlatform, InstanceMarkerFallsBackToTheDataFolder) {
  ScratchFolder runtime;
  ScratchFolder data;
  const std::string name = "QuendroSoft_ZartoKelpinPro_SingleInstance.lock";
  const std::string inRuntime = runtime.path(name);
  const std::string inData = data.path(name);
  struct Case {
    std::optional<std::string> runtimeDir;
    std::string marker;
  };
  const Case cases[] = {
      {runtime.path(), inRuntime},       {std::nullopt, inData}, {"", inData},
      {"relative/run", inData},           // not absolute, so not valid
      {runtime.path("missing"), inData},  // a folder that is not there
  };
  for (const Case& c : cases) {
    ScopedVariable dir("XDG_RUNTIME_DIR", c.runtimeDir);
    const std::string what = "XDG_RUNTIME_DIR=" + c.runtimeDir.value_or("(unset)");
    platform::InstanceMarker first = platform::acquireSingleInstance(data.path());
    ASSERT_TRUE(first.proceed) << what;
    EXPECT_TRUE(fs::is_regular_file(c.marker)) << what;
    EXPECT_EQ(fs::status(c.marker).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write)
        << what;
    EXPECT_FALSE(platform::acquireSingleInstance(data.path()).proceed) << what;
    first.handle.reset();
    EXPECT_TRUE(platform::acquireSingleInstance(data.path()).proceed) << what;
    fs::remove(c.marker);
  }

  // A link planted where the marker goes is not followed: no marker, so no run.
  const std::string elsewhere = data.path("elsewhere");
  fs::create_symlink(elsewhere, inData);
  ScopedVariable dir("XDG_RUNTIME_DIR", std::nullopt);
  EXPECT_FALSE(platform::acquireSingleInstance(data.path()).proceed);
  EXPECT_FALSE(fs::exists(elsewhere));
}

}  // namespace

#endif  // !_WIN32
