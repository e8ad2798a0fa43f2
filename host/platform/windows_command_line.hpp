// Building a Windows command line from an argument vector.
//
// A Windows process receives one command-line string, which its C runtime (or
// CommandLineToArgvW) splits back into arguments. These functions produce the string
// that splits back into exactly the arguments given, so outside programs get their
// arguments one by one whatever blanks, quotes or backslashes they hold. Pure string
// work: no operating-system header, so the rules are unit-tested on every platform.
#pragma once

#include <string>
#include <vector>

namespace zk::platform {

// One argument quoted so that the usual splitting rules give it back unchanged:
// left as it is when it is non-empty and holds no blank, tab, line break or quote;
// otherwise enclosed in double quotes, every quote escaped with a backslash and every
// run of backslashes doubled where it precedes a quote or the closing quote.
inline std::string quoteWindowsArgument(const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos)
    return argument;
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      // Backslashes before a quote are escapes: double them, then escape the quote.
      quoted.append(backslashes * 2 + 1, '\\');
    } else {
      quoted.append(backslashes, '\\');
    }
    backslashes = 0;
    quoted += c;
  }
  // Backslashes before the closing quote would escape it: double them.
  quoted.append(backslashes * 2, '\\');
  quoted += '"';
  return quoted;
}

// The whole command line: the program path first, then every argument, each quoted.
// The program path is enclosed in quotes when it holds a blank; a Windows path never
// holds a quote, and its backslashes are taken literally in that first position.
inline std::string windowsCommandLine(const std::string& program,
                                      const std::vector<std::string>& arguments) {
  std::string line = program.find_first_of(" \t") == std::string::npos && !program.empty()
                         ? program
                         : "\"" + program + "\"";
  for (const std::string& argument : arguments) {
    line += ' ';
    line += quoteWindowsArgument(argument);
  }
  return line;
}

}  // namespace zk::platform
