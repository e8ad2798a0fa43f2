#include "browser.hpp"

#include <filesystem>
#include <system_error>

#include "paths.hpp"

namespace zk {

platform::WorkArea primaryWorkArea() {
  auto area = platform::queryWorkArea();
  if (area && area->width > 0 && area->height > 0) return *area;
  return kFallbackWorkArea;
}

WindowPosition windowPosition(const platform::WorkArea& area) {
  // C++ integer division truncates toward zero, as the centring rule wants: a work
  // area one pixel narrower than the window still starts the window at its left edge.
  WindowPosition position;
  position.left = area.x + (static_cast<long long>(area.width) - kWindowWidth) / 2;
  position.top = area.y + (static_cast<long long>(area.height) - kWindowHeight) / 2;
  if (position.left < area.x) position.left = area.x;
  if (position.top < area.y) position.top = area.y;
  return position;
}

std::vector<std::string> browserArguments(const std::string& pageAddress,
                                          const std::string& profileFolder,
                                          WindowPosition position) {
  return {
      "--app=" + pageAddress,
      "--user-data-dir=" + profileFolder,
      "--no-first-run",
      "--no-default-browser-check",
      "--disable-background-mode",
      "--disable-sync",
      "--disable-signin",
      "--disable-translate",
      "--disable-features=Translate,TranslateUI,msEdgeTranslate,msEdgeImplicitSignin,"
      "msEdgeIdentityConsistency,EdgeFirstRunExperience",
      "--window-size=" + std::to_string(kWindowWidth) + "," + std::to_string(kWindowHeight),
      "--window-position=" + std::to_string(position.left) + "," + std::to_string(position.top),
  };
}

BrowserLaunch chooseBrowser(const std::vector<std::string>& candidates,
                            const std::string& pageAddress, const std::string& profileFolder,
                            const platform::WorkArea& area) {
  const WindowPosition position = windowPosition(area);
  for (const auto& candidate : candidates) {
    if (candidate.empty()) continue;
    std::error_code ec;
    // Any kind of entry counts; only its existence is asked.
    if (std::filesystem::exists(fsPath(candidate), ec)) {
      return {candidate, browserArguments(pageAddress, profileFolder, position)};
    }
  }
  return {};
}

BrowserLaunch findBrowser(const std::string& pageAddress, const std::string& profileFolder) {
  const auto area = primaryWorkArea();
  return chooseBrowser(platform::browserCandidates(), pageAddress, profileFolder, area);
}

}  // namespace zk
