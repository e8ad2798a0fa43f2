/*
 * Parses the text in one left-to-right pass: parseWorkArea checks commas and size, readInteger
 * consumes each number, and both advance one shared position. The first failure abandons the whole
 * result.
 */
#include "platform/work_area.hpp"

#include <climits>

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
    // Checking after each digit keeps the value small enough that the next multiplication cannot
    // overflow. 2147483648 passes here because "-2147483648" is a valid int; without the minus,
    // the range check below rejects it.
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
      // Blanks are skipped only before a number, so "0, 27" reads on but "0 ,27" fails here.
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

}  // namespace zk
