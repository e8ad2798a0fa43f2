#include "platform/windows_command_line.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using zk::platform::quoteWindowsArgument;
using zk::platform::windowsCommandLine;

TEST(WindowsCommandLine, QuotesOnlyWhereNeededAndEscapesQuotesAndBackslashes) {
  struct Case {
    std::string argument;
    std::string expected;
  };
  const Case cases[] = {
      {"--no-first-run", "--no-first-run"},
      {"", R"("")"},
      {R"(C:\Data\x)", R"(C:\Data\x)"},  // backslashes alone stay literal
      {R"(--user-data-dir=C:\Users\A B\BrowserProfile)",
       R"("--user-data-dir=C:\Users\A B\BrowserProfile")"},
      {R"(C:\Program Files\)", R"("C:\Program Files\\")"},  // trailing run doubled
      {R"(say "hi")", R"("say \"hi\"")"},
      {R"(a\"b)", R"("a\\\"b")"},  // backslash before a quote: doubled, quote escaped
      {R"(a\\"b)", R"("a\\\\\"b")"},
      {"tab\there", "\"tab\there\""},
      {"line\nbreak", "\"line\nbreak\""},
      {"\xE0\xA6\xA8\xE0\xA6\xA5\xE0\xA6\xBF", "\xE0\xA6\xA8\xE0\xA6\xA5\xE0\xA6\xBF"},
      {"\xE0\xA6\xA8 \xE0\xA6\xA5", "\"\xE0\xA6\xA8 \xE0\xA6\xA5\""},
  };
  for (const Case& c : cases) EXPECT_EQ(quoteWindowsArgument(c.argument), c.expected) << c.argument;
}

TEST(WindowsCommandLine, ProgramPathQuotedWholeThenEachArgument) {
  EXPECT_EQ(windowsCommandLine(R"(C:\Program Files\Google\Chrome\Application\chrome.exe)",
                               {"--app=http://127.0.0.1:5000/?desktop=1", "a b", ""}),
            R"("C:\Program Files\Google\Chrome\Application\chrome.exe" )"
            R"(--app=http://127.0.0.1:5000/?desktop=1 "a b" "")");
  EXPECT_EQ(windowsCommandLine(R"(C:\Windows\explorer.exe)", {}), R"(C:\Windows\explorer.exe)");
}

}  // namespace
