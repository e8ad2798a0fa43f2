/*
 * Checks how the program prepares a browser launch: placing a 940 by 690 window in a work area,
 * reading such an area from text, building the argument list and picking the program to run. The
 * pieces feed each other: a work area becomes a position, which ends up as the last argument, and
 * the choice of program returns those arguments with it. Most checks are tables of literal cases,
 * while the last test uses real files in the temporary directory.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "browser.hpp"
#include "paths.hpp"
#include "platform/work_area.hpp"

namespace {

using zk::platform::WorkArea;

// Half of the space left over is added to the area's origin: (1920 - 940) / 2 gives 490, and -200
// + (1080 - 690) / 2 gives -5. When the window doesn't fit, the origin itself is used, so the
// right and bottom edges may run past the area.
TEST(WindowPosition, CentresInTheWorkAreaAndClampsOnlyLeftAndTop) {
  struct Case {
    WorkArea area;
    long long left, top;
  } const cases[] = {
      {{0, 0, 1920, 1040}, 490, 175},
      {zk::kFallbackWorkArea, 213, 39},
      {{0, 0, 800, 600}, 0, 0},                // smaller than the window: its top-left corner
      {{0, 0, 1367, 768}, 213, 39},            // half of 427 rounds down
      {{100, 0, 1820, 1040}, 540, 175},        // taskbar on the left
      {{50, 30, 900, 600}, 50, 30},            // clamped to the area, not to 0
      {{-1920, -200, 1920, 1080}, -1430, -5},  // a primary screen left of and above 0,0
      {{0, 0, 939, 689}, 0, 0},
  };
  for (const auto& c : cases) {
    const auto position = zk::windowPosition(c.area);
    EXPECT_EQ(position.left, c.left) << c.area.x << "," << c.area.width;
    EXPECT_EQ(position.top, c.top) << c.area.y << "," << c.area.height;
  }
}

// Spaces before a number and an explicit plus sign are accepted, but a space before a comma is
// not. Text after the fourth number is ignored. Width and height must be above zero, and a number
// too large for 32 bits rejects the whole text.
TEST(ParseWorkArea, ReadsFourSignedIntegers) {
  struct Case {
    const char* text;
    bool valid;
    WorkArea expected;
  } const cases[] = {
      {"0,0,1920,1040", true, {0, 0, 1920, 1040}},
      {" 0, 27, 1920, 1053, 0, 27, 1920, 1053", true, {0, 27, 1920, 1053}},  // xprop's form
      {"-1920,+0,1920,1080", true, {-1920, 0, 1920, 1080}},
      {"1,2,3,4 and more", true, {1, 2, 3, 4}},
      {"1,2,3,4x", true, {1, 2, 3, 4}},
      {"0,0", false, {}},
      {"0,0,0,768", false, {}},
      {"0,0,1366,-768", false, {}},
      {"1 ,2,3,4", false, {}},
      {"a,b,c,d", false, {}},
      {"-,1,2,3", false, {}},
      {"", false, {}},
      {"99999999999,0,1366,768", false, {}},
  };
  for (const auto& c : cases) {
    const auto area = zk::parseWorkArea(c.text);
    ASSERT_EQ(area.has_value(), c.valid) << c.text;
    // A rejected text has no value, so the field checks below must not dereference it.
    if (!area) continue;
    EXPECT_EQ(area->x, c.expected.x) << c.text;
    EXPECT_EQ(area->y, c.expected.y) << c.text;
    EXPECT_EQ(area->width, c.expected.width) << c.text;
    EXPECT_EQ(area->height, c.expected.height) << c.text;
  }
}

// Each element is one complete argument, so the space and apostrophe in the profile path stay as
// they are. The two adjacent feature literals join into one element; a comma between them would
// make twelve.
TEST(BrowserArguments, AreTheElevenInOrderWithNothingQuoted) {
  const std::vector<std::string> expected = {
      "--app=http://127.0.0.1:4321/?desktop=1&key=abc",
      "--user-data-dir=/home/o'neil/My Data/BrowserProfile",
      "--no-first-run",
      "--no-default-browser-check",
      "--disable-background-mode",
      "--disable-sync",
      "--disable-signin",
      "--disable-translate",
      "--disable-features=Translate,TranslateUI,msEdgeTranslate,msEdgeImplicitSignin,"
      "msEdgeIdentityConsistency,EdgeFirstRunExperience",
      "--window-size=940,690",
      "--window-position=-1430,-5",
  };
  EXPECT_EQ(zk::browserArguments("http://127.0.0.1:4321/?desktop=1&key=abc",
                                 "/home/o'neil/My Data/BrowserProfile",
                                 zk::windowPosition({-1920, -200, 1920, 1080})),
            expected);
}

TEST(ChooseBrowser, TakesTheFirstCandidateThatExists) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / "zk-browser-test";
  // Clears what an interrupted earlier run may have left, so that "missing" really is missing.
  fs::remove_all(root);
  fs::create_directories(root / "folder-counts-too");
  std::ofstream(root / "chrome") << "x";
  const std::string missing = zk::utf8Path(root / "missing");
  const std::string folder = zk::utf8Path(root / "folder-counts-too");
  const std::string chrome = zk::utf8Path(root / "chrome");

  // The empty and missing entries are passed over, and the folder wins over the later file because
  // existence is enough.
  auto found =
      zk::chooseBrowser({"", missing, folder, chrome}, "http://a/", "p", zk::kFallbackWorkArea);
  EXPECT_EQ(found.program, folder);
  // Stops the test before index 10 is read from a shorter list.
  ASSERT_EQ(found.args.size(), 11u);
  EXPECT_EQ(found.args[10], "--window-position=213,39");

  // With no candidate found, both the program and its arguments come back empty.
  found = zk::chooseBrowser({missing}, "http://a/", "p", zk::kFallbackWorkArea);
  EXPECT_EQ(found.program, "");
  EXPECT_TRUE(found.args.empty());
  fs::remove_all(root);
}

}  // namespace
