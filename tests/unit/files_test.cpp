#include "platform/files.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/path_rules.hpp"

namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeAll(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

class FileReplacementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("zk-files-" +
             std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  std::string at(const std::string& name) const { return zk::utf8Path(root_ / name); }
  // Names in the folder other than `keep`: a temporary file left behind shows here.
  std::vector<std::string> othersThan(const std::string& keep) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(root_)) {
      const std::string name = zk::utf8Path(entry.path().filename());
      if (name != keep) names.push_back(name);
    }
    return names;
  }

  fs::path root_;
};

TEST_F(FileReplacementTest, ReplacesALongerFileWholeAndLeavesNoTemporary) {
  const std::string name = "\xE0\xA6\xA6\xE0\xA6\xB2\xE0\xA6\xBF\xE0\xA6\xB2.json";  // Bengali
  writeAll(root_ / zk::fsPath(name), "an older and much longer text than the new one");
  std::string error;
  ASSERT_TRUE(zk::replaceFileContents(at(name), "new", 0600, error)) << error;
  EXPECT_EQ(readAll(root_ / zk::fsPath(name)), "new");
  EXPECT_TRUE(othersThan(name).empty());
}

TEST_F(FileReplacementTest, AFailedReplacementLeavesTheDestinationAndRemovesItsTemporary) {
  // A folder holding a file cannot be renamed over.
  fs::create_directories(root_ / "busy");
  writeAll(root_ / "busy" / "inside", "keep me");
  std::string error;
  EXPECT_FALSE(zk::replaceFileContents(at("busy"), "new", 0600, error));
  EXPECT_NE(error.find("busy"), std::string::npos) << error;
  EXPECT_EQ(readAll(root_ / "busy" / "inside"), "keep me");
  EXPECT_TRUE(othersThan("busy").empty());
}

TEST_F(FileReplacementTest, AReplacementNeverPutInPlaceIsRemovedAndChangesNothing) {
  writeAll(root_ / "data.json", "old");
  {
    zk::FileReplacement replacement(zk::temporaryNameFor(at("data.json")));
    std::string error;
    ASSERT_TRUE(replacement.create(0600, error)) << error;
    ASSERT_TRUE(replacement.write("half", 4, error)) << error;
    ASSERT_TRUE(replacement.finish(error)) << error;
    ASSERT_TRUE(fs::exists(zk::fsPath(replacement.temporary())));
  }
  EXPECT_EQ(readAll(root_ / "data.json"), "old");
  EXPECT_TRUE(othersThan("data.json").empty());
}

}  // namespace
