#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "http/router.hpp"
#include "install.hpp"
#include "paths.hpp"
#include "platform/platform.hpp"
#include "scratch_folder.hpp"
#include "web_files.hpp"

namespace {

namespace fs = std::filesystem;

using zk::test::readAll;
using zk::test::writeAll;

using InstallFiles = zk::test::ScratchFolderTest;

TEST_F(InstallFiles, CopyReplacesTheDestinationAndLeavesNoTemporaryCopy) {
  std::string big(300000, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  writeAll(root_ / "new build", big);
  writeAll(root_ / "installed", "old program, longer than nothing");
  writeAll(root_ / "installed.new", "a leftover of an earlier failed install, even longer");

  std::string error;
  ASSERT_TRUE(zk::copyFile(at("new build"), at("installed"), error)) << error;
  EXPECT_EQ(readAll(root_ / "installed"), big);
  EXPECT_FALSE(fs::exists(root_ / "installed.new"));
}

TEST_F(InstallFiles, FailedRenameLeavesTheFullTemporaryCopyAndTheDestinationUntouched) {
  writeAll(root_ / "source", "the new program");
  // A destination that can be neither deleted nor replaced: a folder that holds a file.
  fs::create_directories(root_ / "busy");
  writeAll(root_ / "busy" / "inside", "keep me");

  std::string error;
  EXPECT_FALSE(zk::copyFile(at("source"), at("busy"), error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(readAll(root_ / "busy.new"), "the new program");
  EXPECT_EQ(readAll(root_ / "busy" / "inside"), "keep me");
}

TEST_F(InstallFiles, UnreadableSourceFailsBeforeAnythingIsWritten) {
  writeAll(root_ / "dest", "installed");
  std::string error;
  EXPECT_FALSE(zk::copyFile(at("no such program"), at("dest"), error));
  EXPECT_NE(error.find("no such program"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(root_ / "dest.new"));
  EXPECT_EQ(readAll(root_ / "dest"), "installed");
}

TEST_F(InstallFiles, AppIconIsTheClientFaviconWrittenAfresh) {
  const zk::WebFile* favicon = zk::findWebFile("favicon.ico");
  ASSERT_NE(favicon, nullptr);
  writeAll(root_ / "ZartoKelpin.ico", std::string(100000, 'x'));  // a longer old file

  const std::string path = zk::writeAppIcon(zk::utf8Path(root_));
  EXPECT_EQ(path, at("ZartoKelpin.ico"));
  EXPECT_EQ(readAll(root_ / "ZartoKelpin.ico"), std::string(favicon->bytes));

  // No folder to write into: no icon, and the shortcuts go without one.
  EXPECT_EQ(zk::writeAppIcon(at("missing folder")), "");
}

TEST(DownloadRoute, SendsTheRunningProgramWithItsHeaders) {
  zk::http::Router router;
  zk::addDownloadRoute(router);
  const std::string exe = zk::platform::runningExecutable();
  ASSERT_FALSE(exe.empty());
  const std::string bytes = readAll(zk::fsPath(exe));

  zk::http::Request get;
  get.method = "GET";
  get.path = "/downloads/Zarto-Kelpin-Pro.exe";
  auto reply = router.dispatch(get);
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.headers.get("Content-Type"), "application/vnd.microsoft.portable-executable");
  EXPECT_EQ(reply.headers.get("Content-Disposition"),
            "attachment; filename=\"Zarto-Kelpin-Pro.exe\"");
  EXPECT_EQ(reply.headers.get("Content-Length"), std::to_string(bytes.size()));
  EXPECT_FALSE(reply.headers.has("Cache-Control"));
  ASSERT_TRUE(reply.stream);
  ASSERT_EQ(reply.streamLength, bytes.size());
  std::ostringstream sent;
  sent << reply.stream->rdbuf();
  EXPECT_TRUE(sent.str() == bytes);

  zk::http::Request head = get;
  head.method = "HEAD";
  reply = router.dispatch(head);
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.headers.get("Content-Length"), std::to_string(bytes.size()));

  zk::http::Request post = get;
  post.method = "POST";
  EXPECT_EQ(router.dispatch(post).status, 405);
}

}  // namespace
