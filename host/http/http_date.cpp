#include "http/http_date.hpp"

#include <array>
#include <cstdio>

namespace zk::http {
namespace {

using std::chrono::floor;
using std::chrono::seconds;
using SysSeconds = std::chrono::sys_seconds;

constexpr std::array<const char*, 7> kDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<const char*, 7> kLongDayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                      "Thursday", "Friday", "Saturday"};
constexpr std::array<const char*, 12> kMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

struct TimeOfDay {
  int hour = 0, minute = 0, second = 0;
};

// A cursor over a date text; every step fails once anything does not fit.
struct DateReader {
  std::string_view text;
  bool ok = true;

  void literal(std::string_view expected) {
    if (ok && text.substr(0, expected.size()) == expected) {
      text.remove_prefix(expected.size());
    } else {
      ok = false;
    }
  }
  template <std::size_t N>
  int name(const std::array<const char*, N>& names) {
    for (std::size_t i = 0; ok && i < N; ++i) {
      std::string_view candidate = names[i];
      if (text.substr(0, candidate.size()) == candidate) {
        text.remove_prefix(candidate.size());
        return int(i);
      }
    }
    ok = false;
    return 0;
  }
  int digits(std::size_t count) {
    int value = 0;
    for (std::size_t i = 0; i < count && ok; ++i) {
      if (text.empty() || text[0] < '0' || text[0] > '9') {
        ok = false;
      } else {
        value = value * 10 + (text[0] - '0');
        text.remove_prefix(1);
      }
    }
    return value;
  }
  // "08:49:37", as all three forms write it.
  TimeOfDay timeOfDay() {
    TimeOfDay time;
    time.hour = digits(2);
    literal(":");
    time.minute = digits(2);
    literal(":");
    time.second = digits(2);
    return time;
  }
};

std::optional<SysSeconds> makeTime(int year, int month, int day, const TimeOfDay& time) {
  const auto [hour, minute, second] = time;
  std::chrono::year_month_day date{std::chrono::year{year}, std::chrono::month{unsigned(month)},
                                   std::chrono::day{unsigned(day)}};
  if (!date.ok() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
  return std::chrono::sys_days{date} + std::chrono::hours{hour} + std::chrono::minutes{minute} +
         seconds{second};
}

}  // namespace

std::string formatHttpDate(std::chrono::system_clock::time_point when) {
  auto secs = floor<seconds>(when);
  auto days = floor<std::chrono::days>(secs);
  std::chrono::year_month_day date{days};
  std::chrono::hh_mm_ss time{secs - days};
  std::chrono::weekday weekday{days};
  char text[40];
  std::snprintf(
      text, sizeof text, "%s, %02u %s %04d %02d:%02d:%02d GMT", kDayNames[weekday.c_encoding()],
      unsigned(date.day()), kMonthNames[unsigned(date.month()) - 1], int(date.year()),
      int(time.hours().count()), int(time.minutes().count()), int(time.seconds().count()));
  return text;
}

// The three date forms HTTP/1.1 accepts: IMF-fixdate, the obsolete RFC 850 form and
// the asctime form.
std::optional<std::chrono::sys_seconds> parseHttpDate(std::string_view text) {
  {  // Sun, 06 Nov 1994 08:49:37 GMT
    DateReader r{text};
    r.name(kDayNames);
    r.literal(", ");
    int day = r.digits(2);
    r.literal(" ");
    int month = r.name(kMonthNames) + 1;
    r.literal(" ");
    int year = r.digits(4);
    r.literal(" ");
    const TimeOfDay time = r.timeOfDay();
    r.literal(" GMT");
    if (r.ok && r.text.empty()) return makeTime(year, month, day, time);
  }
  {  // Sunday, 06-Nov-94 08:49:37 GMT
    DateReader r{text};
    r.name(kLongDayNames);
    r.literal(", ");
    int day = r.digits(2);
    r.literal("-");
    int month = r.name(kMonthNames) + 1;
    r.literal("-");
    int year = r.digits(2);
    year += year >= 69 ? 1900 : 2000;
    r.literal(" ");
    const TimeOfDay time = r.timeOfDay();
    r.literal(" GMT");
    if (r.ok && r.text.empty()) return makeTime(year, month, day, time);
  }
  {  // Sun Nov  6 08:49:37 1994
    DateReader r{text};
    r.name(kDayNames);
    r.literal(" ");
    int month = r.name(kMonthNames) + 1;
    r.literal(" ");
    if (!r.text.empty() && r.text[0] == ' ') r.literal(" ");
    int day = 0;
    if (r.text.size() > 1 && r.text[1] == ' ') {
      day = r.digits(1);
    } else {
      day = r.digits(2);
    }
    r.literal(" ");
    const TimeOfDay time = r.timeOfDay();
    r.literal(" ");
    int year = r.digits(4);
    if (r.ok && r.text.empty()) return makeTime(year, month, day, time);
  }
  return std::nullopt;
}

}  // namespace zk::http
