// The host's JSON encoder. Both forms share one writer; only the layout differs.
//
// Keys are sorted so that the same value always gives the same text, whatever order
// its members were inserted in. "<", ">" and "&" are escaped so that the text can be
// embedded in HTML without breaking out of a script element, and U+2028/U+2029 so that
// it stays a valid JavaScript literal.
#include "json_encode.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/string.hpp>

namespace zk {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// Length of the valid UTF-8 sequence starting at text[i], or 0 when the bytes there do
// not form one (overlong forms, surrogates and values past U+10FFFF are invalid).
std::size_t validSequenceLength(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // UTF-16 surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  }
  return length;
}

void appendUnicodeEscape(std::string& out, unsigned code) {
  out += "\\u";
  out += kHexDigits[(code >> 12) & 0xF];
  out += kHexDigits[(code >> 8) & 0xF];
  out += kHexDigits[(code >> 4) & 0xF];
  out += kHexDigits[code & 0xF];
}

void appendString(std::string& out, std::string_view text) {
  out += '"';
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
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
        case '<':
        case '>':
        case '&':
          appendUnicodeEscape(out, c);
          break;
        default:
          if (c < 0x20) {
            appendUnicodeEscape(out, c);
          } else {
            out += static_cast<char>(c);
          }
      }
      ++i;
      continue;
    }
    const std::size_t length = validSequenceLength(text, i);
    if (length == 0) {
      // One replacement character per byte that starts no valid sequence.
      out += "\\ufffd";
      ++i;
      continue;
    }
    // U+2028 and U+2029 are E2 80 A8 / E2 80 A9.
    if (length == 3 && c == 0xE2 && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xA8) {
      appendUnicodeEscape(out, 0x2028 + (static_cast<unsigned char>(text[i + 2]) & 1));
    } else {
      out.append(text.data() + i, length);
    }
    i += length;
  }
  out += '"';
}

// Shortest text that reads back to the same double: plain decimals for magnitudes in
// [1e-6, 1e21), exponent form outside, with "e-07" shortened to "e-7". Numbers that
// JSON cannot hold (NaN, infinities) are written as null, as browsers do.
void appendDouble(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  char buffer[64];
  const double magnitude = std::fabs(value);
  const bool plain = magnitude == 0 || (magnitude >= 1e-6 && magnitude < 1e21);
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value,
                    plain ? std::chars_format::fixed : std::chars_format::scientific);
  std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  std::string number(text);
  const std::size_t n = number.size();
  if (!plain && n >= 4 && number[n - 4] == 'e' && number[n - 3] == '-' && number[n - 2] == '0') {
    number.erase(n - 2, 1);
  }
  out += number;
}

template <typename Integer>
void appendInteger(std::string& out, Integer value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

template <typename Text>
std::string_view view(const Text& text) {
  return std::string_view(text.data(), text.size());
}

class Writer {
 public:
  Writer(std::string& out, bool indented) : out_(out), indented_(indented) {}

  void value(const boost::json::value& v, int depth) {
    switch (v.kind()) {
      case boost::json::kind::null:
        out_ += "null";
        break;
      case boost::json::kind::bool_:
        out_ += v.get_bool() ? "true" : "false";
        break;
      case boost::json::kind::int64:
        appendInteger(out_, v.get_int64());
        break;
      case boost::json::kind::uint64:
        appendInteger(out_, v.get_uint64());
        break;
      case boost::json::kind::double_:
        appendDouble(out_, v.get_double());
        break;
      case boost::json::kind::string:
        appendString(out_, view(v.get_string()));
        break;
      case boost::json::kind::array:
        array(v.get_array(), depth);
        break;
      case boost::json::kind::object:
        object(v.get_object(), depth);
        break;
    }
  }

 private:
  void array(const boost::json::array& items, int depth) {
    if (items.empty()) {
      out_ += "[]";
      return;
    }
    out_ += '[';
    bool first = true;
    for (const auto& item : items) {
      separate(first, depth + 1);
      value(item, depth + 1);
    }
    newline(depth);
    out_ += ']';
  }

  void object(const boost::json::object& members, int depth) {
    if (members.empty()) {
      out_ += "{}";
      return;
    }
    std::vector<const boost::json::key_value_pair*> sorted;
    sorted.reserve(members.size());
    for (const auto& member : members) sorted.push_back(&member);
    // std::string_view compares with char_traits<char>, which orders bytes as unsigned.
    std::sort(sorted.begin(), sorted.end(),
              [](const auto* a, const auto* b) { return view(a->key()) < view(b->key()); });
    out_ += '{';
    bool first = true;
    for (const auto* member : sorted) {
      separate(first, depth + 1);
      appendString(out_, view(member->key()));
      out_ += indented_ ? ": " : ":";
      value(member->value(), depth + 1);
    }
    newline(depth);
    out_ += '}';
  }

  void separate(bool& first, int depth) {
    if (!first) out_ += ',';
    first = false;
    newline(depth);
  }

  void newline(int depth) {
    if (!indented_) return;
    out_ += '\n';
    out_.append(static_cast<std::size_t>(depth) * 2, ' ');
  }

  std::string& out_;
  bool indented_;
};

}  // namespace

std::string encodeJsonCompact(const boost::json::value& value) {
  std::string out;
  Writer(out, false).value(value, 0);
  return out;
}

std::string encodeJsonIndented(const boost::json::value& value) {
  std::string out;
  Writer(out, true).value(value, 0);
  return out;
}

}  // namespace zk
