#include "browser.hpp"

#include <climits>
#include <filesystem>
#include <system_error>

#include "paths.hpp"

namespace zk {

namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// One decimal integer with an optional sign, after optional blanks; advances `pos`.
std::optional<int> readInteger(std::string_view text, std::size_t& pos) {
  while (pos < text.size() && isBlank(text[pos])) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  const std::size_t digitsStart = pos;
  long long value = 0;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    value = value * 10 + (text[pos] - '0');
    // A screen coordinate beyond the int range is garbage, not a work area.
    if (value > static_cast<long long>(INT_MAX) + 1) return std::nullopt;
    ++pos;
  }
  if (pos == digitsStart) return std::nullopt;
  if (negative) value = -value;
  if (value > INT_MAX || value < INT_MIN) return std::nullopt;
  return static_cast<int>(value);
}

}  // namespace

std::optional<platform::WorkArea> parseWorkArea(std::string_view text) {
  int numbers[4];
  std::size_t pos = 0;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      if (pos >= text.size() || text[pos] != ',') return std::nullopt;
      ++pos;
    }
    auto number = readInteger(text, pos);
    if (!number) return std::nullopt;
    numbers[i] = *number;
  }
  if (numbers[2] <= 0 || numbers[3] <= 0) return std::nullopt;
  return platform::WorkArea{numbers[0], numbers[1], numbers[2], numbers[3]};
}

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
