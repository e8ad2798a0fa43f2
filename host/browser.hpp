// The app window: which browser to start and with which arguments.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.hpp"

namespace zk {

// The program to start and its arguments; an empty program means no browser was found.
struct BrowserLaunch {
  std::string program;
  std::vector<std::string> args;
};

// The window's fixed size.
inline constexpr int kWindowWidth = 940;
inline constexpr int kWindowHeight = 690;

// The work area assumed when the system cannot tell.
inline constexpr platform::WorkArea kFallbackWorkArea{0, 0, 1366, 768};

// The primary screen's work area, or the fallback.
platform::WorkArea primaryWorkArea();

// Top-left corner that centres the window in the work area; the window never starts
// left of or above the area, but may run over its right and bottom edges.
struct WindowPosition {
  long long left = 0;
  long long top = 0;
};
WindowPosition windowPosition(const platform::WorkArea& area);

// The browser's arguments, in the order the browser expects them.
std::vector<std::string> browserArguments(const std::string& pageAddress,
                                          const std::string& profileFolder,
                                          WindowPosition position);

// The first candidate that exists, with its arguments; the work area is taken before
// any candidate is looked at.
BrowserLaunch chooseBrowser(const std::vector<std::string>& candidates,
                            const std::string& pageAddress, const std::string& profileFolder,
                            const platform::WorkArea& area);

// chooseBrowser over this platform's candidates and its primary work area.
BrowserLaunch findBrowser(const std::string& pageAddress, const std::string& profileFolder);

}  // namespace zk
