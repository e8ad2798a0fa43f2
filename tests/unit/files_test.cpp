#include "platform/files.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "platform/path_rules.hpp"
#include "scratch_folder.hpp"

namespace {

namespace fs = std::filesystem;

using zk::test::readAll;
using zk::test::writeAll;

class FileReplacementTest : public zk::test::ScratchFolderTest {
 protected:
  // Names in the folder other than `keep`: a temporary file left behind shows here.
  std::vector<std::string> othersThan(const std::string& keep) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(root_)) {
      const std::string name = zk::utf8Path(entry.path().filename());
      if (name != keep) names.push_back(name);
    }
    return names;
  }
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
