// A single pass over the text with an explicit stack of open containers: no recursion,
// no allocation beyond that stack, no copy of the text. Strings, which make up most of
// a document, are skipped by a table lookup per byte.
#include "json_outline.hpp"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace zk {
namespace {

constexpr std::array<std::string_view, 9> kRecordCollections = {
    "clients", "lands", "records",   "deeds",        "mutations",
    "taxes",   "tasks", "documents", "incomeExpense"};

// Bytes that end the plain run of a string: the quote, the backslash, control bytes.
constexpr std::array<bool, 256> makeStringStops() {
  std::array<bool, 256> stops{};
  for (int c = 0; c < 0x20; ++c) stops[c] = true;
  stops['"'] = true;
  stops['\\'] = true;
  return stops;
}
constexpr std::array<bool, 256> kStringStops = makeStringStops();

// True when one of eight bytes is a quote, a backslash or a control byte. Exact for "none
// of them", which is what lets a whole word of a long string be skipped at once.
bool hasStringStop(std::uint64_t word) {
  constexpr std::uint64_t ones = 0x0101010101010101ULL;
  constexpr std::uint64_t highs = 0x8080808080808080ULL;
  const auto hasZeroByte = [&](std::uint64_t v) { return (v - ones) & ~v & highs; };
  const std::uint64_t below20 = (word - ones * 0x20) & ~word & highs;
  return (hasZeroByte(word ^ (ones * '"')) | hasZeroByte(word ^ (ones * '\\')) | below20) != 0;
}

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
bool isHex(char c) {
  return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
int hexValue(char c) {
  return isDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
}

class Scanner {
 public:
  explicit Scanner(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  DocumentOutline run() {
    DocumentOutline outline;
    skipBlanks();
    if (p_ < end_ && *p_ == '{') outline.isObject = true;
    if (!document()) return {};
    skipBlanks();
    if (p_ != end_) return {};
    outline.wellFormed = true;
    if (!outline.isObject) return outline;
    for (bool counts : counts_) outline.hasRecords = outline.hasRecords || counts;
    return outline;
  }

 private:
  enum class Next { Value, ValueOrClose, Key, KeyOrClose, Colon, CommaOrClose };

  bool document() {
    Next next = Next::Value;
    for (;;) {
      skipBlanks();
      if (p_ == end_) return false;
      const char c = *p_;
      switch (next) {
        case Next::ValueOrClose:
          if (c == ']') {
            ++p_;
            if (close()) return true;
            next = Next::CommaOrClose;
            break;
          }
          [[fallthrough]];
        case Next::Value:
          valueStarts();
          if (c == '{' || c == '[') {
            if (stack_.size() == kMaxJsonDepth) return false;
            if (c == '[' && stack_.size() == 1 && currentKey_ >= 0) watched_ = currentKey_;
            stack_.push_back(c);
            ++p_;
            next = c == '{' ? Next::KeyOrClose : Next::ValueOrClose;
            break;
          }
          if (!scalar()) return false;
          if (stack_.empty()) return true;
          next = Next::CommaOrClose;
          break;
        case Next::KeyOrClose:
          if (c == '}') {
            ++p_;
            if (close()) return true;
            next = Next::CommaOrClose;
            break;
          }
          [[fallthrough]];
        case Next::Key:
          if (c != '"' || !key()) return false;
          next = Next::Colon;
          break;
        case Next::Colon:
          if (c != ':') return false;
          ++p_;
          next = Next::Value;
          break;
        case Next::CommaOrClose:
          ++p_;
          if (c == ',') {
            next = stack_.back() == '{' ? Next::Key : Next::Value;
          } else if ((c == '}' && stack_.back() == '{') || (c == ']' && stack_.back() == '[')) {
            if (close()) return true;
          } else {
            return false;
          }
          break;
      }
    }
  }

  // Pops the container just closed; true when it was the top-level value.
  bool close() {
    stack_.pop_back();
    if (stack_.size() == 1) watched_ = -1;
    return stack_.empty();
  }

  // An element directly inside a watched collection array makes that collection count.
  void valueStarts() {
    if (watched_ >= 0 && stack_.size() == 2) counts_[static_cast<std::size_t>(watched_)] = true;
  }

  bool scalar() {
    const char c = *p_;
    if (c == '"') return string(nullptr);
    if (c == '-' || isDigit(c)) return number();
    return literal("true") || literal("false") || literal("null");
  }

  bool literal(std::string_view word) {
    if (static_cast<std::size_t>(end_ - p_) < word.size() ||
        std::string_view(p_, word.size()) != word) {
      return false;
    }
    p_ += word.size();
    return true;
  }

  bool number() {
    if (*p_ == '-') ++p_;
    if (p_ == end_) return false;
    if (*p_ == '0') {
      ++p_;
    } else if (!digits()) {
      return false;
    }
    if (p_ < end_ && *p_ == '.') {
      ++p_;
      if (!digits()) return false;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (!digits()) return false;
    }
    return true;
  }

  bool digits() {
    const char* start = p_;
    while (p_ < end_ && isDigit(*p_)) ++p_;
    return p_ != start;
  }

  // A member name. Only names directly in the top-level object are looked at.
  bool key() {
    if (stack_.size() != 1) return string(nullptr);
    std::string name;
    if (!string(&name)) return false;
    currentKey_ = -1;
    for (std::size_t i = 0; i < kRecordCollections.size() && !nameSpoiled_; ++i) {
      if (name == kRecordCollections[i]) currentKey_ = static_cast<int>(i);
    }
    // A later member of the same name replaces the earlier one.
    if (currentKey_ >= 0) counts_[static_cast<std::size_t>(currentKey_)] = false;
    return true;
  }

  // Skips a string starting at the quote. With `decoded`, also collects its text as far
  // as the names compared need: escapes of ASCII characters are decoded, and anything
  // else escaped marks the name as one no collection name equals.
  bool string(std::string* decoded) {
    ++p_;
    bool spoiled = false;
    for (;;) {
      const char* run = p_;
      std::uint64_t word;
      while (end_ - p_ >= 8 && (std::memcpy(&word, p_, 8), !hasStringStop(word))) p_ += 8;
      while (p_ < end_ && !kStringStops[static_cast<unsigned char>(*p_)]) ++p_;
      if (decoded && decoded->size() < 64) decoded->append(run, p_);
      if (p_ == end_) return false;
      const char c = *p_++;
      if (c == '"') break;
      if (c != '\\' || p_ == end_) return false;  // a raw control byte, or a cut escape
      const char e = *p_++;
      int plain = -1;  // the escaped character when it is ASCII
      switch (e) {
        case '"':
          plain = '"';
          break;
        case '\\':
          plain = '\\';
          break;
        case '/':
          plain = '/';
          break;
        case 'b':
          plain = '\b';
          break;
        case 'f':
          plain = '\f';
          break;
        case 'n':
          plain = '\n';
          break;
        case 'r':
          plain = '\r';
          break;
        case 't':
          plain = '\t';
          break;
        case 'u': {
          if (end_ - p_ < 4) return false;
          int code = 0;
          for (int i = 0; i < 4; ++i) {
            if (!isHex(p_[i])) return false;
            code = code * 16 + hexValue(p_[i]);
          }
          p_ += 4;
          if (code < 0x80) {
            plain = code;
          } else {
            spoiled = true;
          }
          break;
        }
        default:
          return false;
      }
      if (decoded && plain >= 0) decoded->push_back(static_cast<char>(plain));
    }
    if (decoded) nameSpoiled_ = spoiled;
    return true;
  }

  void skipBlanks() {
    while (p_ < end_ && isBlank(*p_)) ++p_;
  }

  const char* p_;
  const char* end_;
  std::vector<char> stack_;   // '{' or '[' for each open container
  int currentKey_ = -1;       // record collection named by the latest top-level key
  int watched_ = -1;          // record collection whose array is open
  bool nameSpoiled_ = false;  // the latest decoded name held a non-ASCII escape
  std::array<bool, kRecordCollections.size()> counts_{};
};

}  // namespace

DocumentOutline inspectDocument(std::string_view text) {
  return Scanner(text).run();
}

}  // namespace zk
