#include <gtest/gtest.h>

#include "paths.hpp"
#include "platform/platform.hpp"

namespace {

struct CleanCase {
  const char* input;
  char separator;
  const char* expected;
};

TEST(CleanPath, ResolvesDotsSeparatorsAndVolumes) {
  const CleanCase cases[] = {
      // Windows rules: both slashes separate, the output uses "\".
      {"C:\\Users\\a\\..\\b\\.\\c\\", '\\', "C:\\Users\\b\\c"},
      {"C:/Users//a/./b", '\\', "C:\\Users\\a\\b"},
      {"C:\\..\\..\\x", '\\', "C:\\x"},
      {"C:\\", '\\', "C:\\"},
      {"C:", '\\', "C:."},
      {"\\\\server\\share\\a\\..\\b", '\\', "\\\\server\\share\\b"},
      {"..\\a\\..\\..\\b", '\\', "..\\..\\b"},
      {"a\\b\\..\\..", '\\', "."},
      {"", '\\', "."},
      // Elsewhere "\" is an ordinary character of a name.
      {"/home//u/./x/../y/", '/', "/home/u/y"},
      {"/a\\b/c", '/', "/a\\b/c"},
      {"/../..", '/', "/"},
      {"../x/../../y", '/', "../../y"},
      {"C:/x", '/', "C:/x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(zk::cleanPath(c.input, c.separator), c.expected) << c.input;
  }
}

TEST(JoinPath, DropsEmptyElementsAndCleans) {
  EXPECT_EQ(zk::joinPath({"C:\\Users\\u\\AppData\\Local", "", "QuendroSoft", "ZartoKelpin"}, '\\'),
            "C:\\Users\\u\\AppData\\Local\\QuendroSoft\\ZartoKelpin");
  EXPECT_EQ(zk::joinPath({"/home/u/", "/.local/", "share"}, '/'), "/home/u/.local/share");
  EXPECT_EQ(zk::joinPath({"", ""}, '/'), "");
  // A variable that is unset must not turn into a path relative to the current folder
  // with a leading separator: the element is simply left out.
  EXPECT_EQ(zk::joinPath({"", "Google", "chrome.exe"}, '\\'), "Google\\chrome.exe");
}

TEST(ParentFolder, IsEverythingBeforeTheLastSeparator) {
  const std::string sep(1, zk::platform::separator());
  EXPECT_EQ(zk::parentFolder(zk::joinPath({sep + "data", "it's here", "Zarto-Kelpin-Pro"})),
            zk::joinPath({sep + "data", "it's here"}));
  EXPECT_EQ(zk::parentFolder("name-only"), "");
  EXPECT_EQ(zk::parentFolder(sep + "top"), sep);
}

TEST(Utf8Paths, SurviveTheRoundTripThroughFilesystemPaths) {
  const std::string name = "\xE0\xA6\xA6\xE0\xA6\xB2\xE0\xA6\xBF\xE0\xA6\xB2 deed.pdf";  // Bengali
  EXPECT_EQ(zk::utf8Path(zk::fsPath(name)), name);
}

}  // namespace
