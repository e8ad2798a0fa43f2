// Small text rules the host applies in many places: ASCII letter case, well-formed
// UTF-8 and hexadecimal digits. Plain code over bytes; it knows no operating system
// and nothing else of the host, so every layer may use it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zk {

// The text with A-Z turned to a-z and every other byte as it was. Protocol names
// (header fields, media types, charsets, host names) compare this way, whatever the
// locale; letters outside ASCII are never touched.
std::string asciiLower(std::string_view text);

// Whether two texts are equal once both are ASCII lower-cased.
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);

// The length of the well-formed UTF-8 sequence starting at `text[at]`, or 0 when the
// bytes there do not form one: a stray continuation byte, an overlong form, a UTF-16
// surrogate, a value past U+10FFFF or a sequence cut off by the end of the text.
std::size_t utf8SequenceLength(std::string_view text, std::size_t at);

// Lower-case hexadecimal digits, two per byte.
std::string hexDigits(const unsigned char* bytes, std::size_t size);

}  // namespace zk
