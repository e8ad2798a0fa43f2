// A single pass over the text with an explicit stack of open containers: no recursion,
// no allocation beyond that stack, no copy of the text. The text may come in pieces of
// any size, so every token can stop part way and carry on with the next piece. Strings,
// which make up most of a document, are skipped a block of bytes at a time.
#include "store/json_outline.hpp"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zk {
namespace {

// The client's record kinds (web/schema.js) keep their own list of these: change both together.
constexpr std::array<std::string_view, 9> kRecordCollections = {
    "clients", "lands", "records",   "deeds",        "mutations",
    "taxes",   "tasks", "documents", "incomeExpense"};

// The longest top-level name compared; every collection name is shorter.
constexpr std::size_t kKeyKept = 64;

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

}  // namespace

const char* findStringStop(const char* p, const char* end) {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i lastControl = _mm_set1_epi8(0x1F);
  const auto stopsIn = [&](const char* at) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    // A byte is a control byte when the unsigned minimum with 0x1F leaves it unchanged.
    const __m128i stops =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)),
                     _mm_cmpeq_epi8(_mm_min_epu8(bytes, lastControl), bytes));
    return static_cast<unsigned>(_mm_movemask_epi8(stops));
  };
  while (end - p >= 32) {
    const unsigned low = stopsIn(p);
    const unsigned high = stopsIn(p + 16);
    if ((low | high) != 0) return p + __builtin_ctz(low | (high << 16));
    p += 32;
  }
  while (end - p >= 16) {
    if (const unsigned found = stopsIn(p)) return p + __builtin_ctz(found);
    p += 16;
  }
#endif
  std::uint64_t word;
  while (end - p >= 8 && (std::memcpy(&word, p, 8), !hasStringStop(word))) p += 8;
  while (p < end && !kStringStops[static_cast<unsigned char>(*p)]) ++p;
  return p;
}

namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
bool isHex(char c) {
  return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
unsigned hexValue(char c) {
  return static_cast<unsigned>(isDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10);
}

}  // namespace

bool OutlineScanner::feed(std::string_view piece) {
  const char* p = piece.data();
  const char* end = p + piece.size();
  while (!failed_ && p < end) {
    bool ok = true;
    switch (token_) {
      case Token::None:
        ok = between(p, end);
        break;
      case Token::String:
        ok = string(p, end);
        break;
      case Token::Number:
        ok = number(p, end);
        break;
      case Token::Literal:
        ok = literal(p, end);
        break;
    }
    if (!ok) fail();
  }
  return !failed_;
}

DocumentOutline OutlineScanner::finish() {
  if (token_ == Token::Number) {
    // A number ends with the text only after a digit.
    const bool complete = number_ == NumberPart::Zero || number_ == NumberPart::Integer ||
                          number_ == NumberPart::Fraction || number_ == NumberPart::Exponent;
    if (!complete || !valueEnded()) fail();
    token_ = Token::None;
  }
  if (failed_ || token_ != Token::None || expect_ != Expect::End) return {};
  DocumentOutline outline;
  outline.wellFormed = true;
  outline.isObject = isObject_;
  if (!isObject_) return outline;
  for (bool counts : counts_) outline.hasRecords = outline.hasRecords || counts;
  return outline;
}

bool OutlineScanner::fail() {
  failed_ = true;
  return false;
}

// Outside any token: blanks, then the structural byte or the first byte of a token.
bool OutlineScanner::between(const char*& p, const char* end) {
  while (p < end && isBlank(*p)) ++p;
  if (p == end) return true;
  const char c = *p;
  switch (expect_) {
    case Expect::End:
      return false;
    case Expect::ValueOrClose:
      if (c == ']') {
        ++p;
        close();
        return valueEnded();
      }
      [[fallthrough]];
    case Expect::Value:
      if (!sawValue_) {
        sawValue_ = true;
        isObject_ = c == '{';
      }
      valueStarts();
      ++p;
      if (c == '{' || c == '[') {
        if (stack_.size() == kMaxJsonDepth) return false;
        if (c == '[' && stack_.size() == 1 && currentKey_ >= 0) watched_ = currentKey_;
        stack_.push_back(c);
        expect_ = c == '{' ? Expect::KeyOrClose : Expect::ValueOrClose;
        return true;
      }
      if (c == '"') {
        token_ = Token::String;
        stringIsKey_ = stringIsTopKey_ = false;
        return true;
      }
      if (c == '-' || isDigit(c)) {
        token_ = Token::Number;
        number_ = c == '-' ? NumberPart::Minus : c == '0' ? NumberPart::Zero : NumberPart::Integer;
        return true;
      }
      literal_ = c == 't' ? "true" : c == 'f' ? "false" : c == 'n' ? "null" : "";
      if (literal_.empty()) return false;
      token_ = Token::Literal;
      literalMatched_ = 1;
      return true;
    case Expect::KeyOrClose:
      if (c == '}') {
        ++p;
        close();
        return valueEnded();
      }
      [[fallthrough]];
    case Expect::Key:
      if (c != '"') return false;
      ++p;
      token_ = Token::String;
      stringIsKey_ = true;
      stringIsTopKey_ = stack_.size() == 1;
      keyText_.clear();
      keySpoiled_ = false;
      return true;
    case Expect::Colon:
      if (c != ':') return false;
      ++p;
      expect_ = Expect::Value;
      return true;
    case Expect::CommaOrClose:
      ++p;
      if (c == ',') {
        expect_ = stack_.back() == '{' ? Expect::Key : Expect::Value;
        return true;
      }
      if ((c == '}' && stack_.back() == '{') || (c == ']' && stack_.back() == '[')) {
        close();
        return valueEnded();
      }
      return false;
  }
  return false;
}

// Inside a string, after its opening quote.
bool OutlineScanner::string(const char*& p, const char* end) {
  while (p < end) {
    if (escapeState_ != 0) {
      if (!escape(p, end)) return false;
      continue;
    }
    const char* run = p;
    p = findStringStop(p, end);
    if (stringIsTopKey_ && keyText_.size() < kKeyKept) {
      keyText_.append(run, std::min<std::size_t>(static_cast<std::size_t>(p - run), kKeyKept));
    }
    if (p == end) return true;
    const char c = *p++;
    if (c == '"') {
      token_ = Token::None;
      if (!stringIsKey_) return valueEnded();
      if (stringIsTopKey_) keyEnded();
      expect_ = Expect::Colon;
      return true;
    }
    if (c != '\\') return false;  // a raw control byte
    escapeState_ = 1;
  }
  return true;
}

// One byte of an escape sequence, after the backslash.
bool OutlineScanner::escape(const char*& p, const char*) {
  const char c = *p++;
  int plain = -1;  // the escaped character when it is ASCII
  if (escapeState_ == 1) {
    switch (c) {
      case '"':
      case '\\':
      case '/':
        plain = c;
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
      case 'u':
        escapeState_ = 2;
        escapeCode_ = 0;
        return true;
      default:
        return false;
    }
    escapeState_ = 0;
  } else {
    if (!isHex(c)) return false;
    escapeCode_ = escapeCode_ * 16 + hexValue(c);
    if (++escapeState_ < 6) return true;
    escapeState_ = 0;
    if (escapeCode_ < 0x80) {
      plain = static_cast<int>(escapeCode_);
    } else {
      keySpoiled_ = true;
    }
  }
  if (stringIsTopKey_ && plain >= 0 && keyText_.size() < kKeyKept) {
    keyText_.push_back(static_cast<char>(plain));
  }
  return true;
}

bool OutlineScanner::number(const char*& p, const char* end) {
  while (p < end) {
    const char c = *p;
    const bool digit = isDigit(c);
    switch (number_) {
      case NumberPart::Minus:
        if (!digit) return false;
        number_ = c == '0' ? NumberPart::Zero : NumberPart::Integer;
        break;
      case NumberPart::Zero:
      case NumberPart::Integer:
      case NumberPart::Fraction:
        if (digit && number_ != NumberPart::Zero) {
          break;
        } else if (c == '.' && number_ != NumberPart::Fraction) {
          number_ = NumberPart::Dot;
        } else if (c == 'e' || c == 'E') {
          number_ = NumberPart::E;
        } else {
          token_ = Token::None;  // the byte belongs to what follows the number
          return valueEnded();
        }
        break;
      case NumberPart::Dot:
        if (!digit) return false;
        number_ = NumberPart::Fraction;
        break;
      case NumberPart::E:
        if (c == '+' || c == '-') {
          number_ = NumberPart::ESign;
          break;
        }
        [[fallthrough]];
      case NumberPart::ESign:
        if (!digit) return false;
        number_ = NumberPart::Exponent;
        break;
      case NumberPart::Exponent:
        if (!digit) {
          token_ = Token::None;
          return valueEnded();
        }
        break;
    }
    ++p;
  }
  return true;
}

bool OutlineScanner::literal(const char*& p, const char* end) {
  while (p < end && literalMatched_ < literal_.size()) {
    if (*p++ != literal_[literalMatched_++]) return false;
  }
  if (literalMatched_ < literal_.size()) return true;
  token_ = Token::None;
  return valueEnded();
}

bool OutlineScanner::valueEnded() {
  expect_ = stack_.empty() ? Expect::End : Expect::CommaOrClose;
  return true;
}

// An element directly inside a watched collection array makes that collection count.
void OutlineScanner::valueStarts() {
  if (watched_ >= 0 && stack_.size() == 2) counts_[static_cast<std::size_t>(watched_)] = true;
}

// A member name of the top-level object has been read.
void OutlineScanner::keyEnded() {
  currentKey_ = -1;
  for (std::size_t i = 0; i < kRecordCollections.size() && !keySpoiled_; ++i) {
    if (keyText_ == kRecordCollections[i]) currentKey_ = static_cast<int>(i);
  }
  // A later member of the same name replaces the earlier one.
  if (currentKey_ >= 0) counts_[static_cast<std::size_t>(currentKey_)] = false;
}

// Pops the container just closed.
void OutlineScanner::close() {
  stack_.pop_back();
  if (stack_.size() == 1) watched_ = -1;
}

bool isRecordCollection(std::string_view name) {
  return std::find(kRecordCollections.begin(), kRecordCollections.end(), name) !=
         kRecordCollections.end();
}

bool startsNonEmptyArray(std::string_view value) {
  const std::size_t first = value.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos || value[first] != '[') return false;
  const std::size_t next = value.find_first_not_of(" \t\r\n", first + 1);
  return next != std::string_view::npos && value[next] != ']';
}

DocumentOutline inspectDocument(std::string_view text) {
  OutlineScanner scanner;
  scanner.feed(text);
  return scanner.finish();
}

}  // namespace zk
