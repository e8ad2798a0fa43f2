// Stands in for the browser in the black-box tests.
//
// It records how it was started in $FAKE_BROWSER_DIR/launch.json:
//   {"argv":[every argument after the program name],"program":"...","cwd":"..."}
// written under a temporary name and renamed, so a reader never sees half a file.
// Then it stays alive, like a browser window, until a file named "quit" appears in
// that folder (the test "closes the window"); it removes that file and exits 0.
// With FAKE_BROWSER_EXIT_AT_ONCE=1 it exits right after writing launch.json; it also
// exits when the folder itself goes away.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string jsonString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", c);
          out += escape;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::string utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

fs::path pathFromUtf8(const std::string& text) {
  return fs::path(std::u8string(text.begin(), text.end()));
}

int run(const std::vector<std::string>& args, const std::string& folderText, bool exitAtOnce) {
  if (folderText.empty()) {
    std::fprintf(stderr, "fake-browser: FAKE_BROWSER_DIR is not set\n");
    return 2;
  }
  const fs::path folder = pathFromUtf8(folderText);
  std::error_code ec;
  fs::create_directories(folder, ec);

  std::string json = "{\"argv\":[";
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (i > 1) json += ",";
    json += jsonString(args[i]);
  }
  json += "],\"program\":" + jsonString(args.empty() ? "" : args[0]);
  json += ",\"cwd\":" + jsonString(utf8(fs::current_path(ec))) + "}\n";

  const fs::path temporary = folder / "launch.json.tmp";
  const fs::path target = folder / "launch.json";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << json;
    if (!out.flush()) {
      std::fprintf(stderr, "fake-browser: cannot write %s\n", utf8(temporary).c_str());
      return 2;
    }
  }
  fs::rename(temporary, target, ec);
  if (ec) {  // a rename onto an existing file is refused on some systems
    fs::remove(target, ec);
    fs::rename(temporary, target, ec);
    if (ec) return 2;
  }
  if (exitAtOnce) return 0;

  // A test that gave up and removed its folder leaves no stand-in running for ever.
  const fs::path quit = folder / "quit";
  while (!fs::exists(quit, ec)) {
    if (!fs::exists(folder, ec)) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  fs::remove(quit, ec);
  return 0;
}

}  // namespace

#ifdef _WIN32
// UTF-16 -> UTF-8 by hand, to stay with the standard library.
static std::string narrow(const wchar_t* text) {
  std::string out;
  for (const wchar_t* p = text; *p; ++p) {
    unsigned long c = static_cast<unsigned short>(*p);
    if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<unsigned short>(p[1]) - 0xDC00);
      ++p;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.push_back(narrow(argv[i]));
  const wchar_t* folder = _wgetenv(L"FAKE_BROWSER_DIR");
  const wchar_t* atOnce = _wgetenv(L"FAKE_BROWSER_EXIT_AT_ONCE");
  return run(args, folder ? narrow(folder) : "", atOnce && std::wstring(atOnce) == L"1");
}
#else
int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  const char* folder = std::getenv("FAKE_BROWSER_DIR");
  const char* atOnce = std::getenv("FAKE_BROWSER_EXIT_AT_ONCE");
  return run(args, folder ? folder : "", atOnce && std::string(atOnce) == "1");
}
#endif
