#include "http/content_types.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include "util/text.hpp"

namespace zk::http {

std::string_view extensionOf(std::string_view path) {
  for (std::size_t i = path.size(); i > 0; --i) {
    char c = path[i - 1];
    if (c == '/' || c == '\\') return {};
    if (c == '.') return path.substr(i - 1);
  }
  return {};
}

namespace {

struct TypeEntry {
  std::string_view extension;
  std::string_view type;
};

// Kept sorted by extension for the binary search below. The client's accepted kinds
// (.pdf .jpg .jpeg .png .webp .doc .docx .xls .xlsx .txt) are all here. ".webmanifest" is
// deliberately absent: the manifest is then typed from its content, as text.
constexpr std::array kTypes{
    TypeEntry{".7z", "application/x-7z-compressed"},
    TypeEntry{".avif", "image/avif"},
    TypeEntry{".bmp", "image/bmp"},
    TypeEntry{".css", "text/css; charset=utf-8"},
    TypeEntry{".csv", "text/csv; charset=utf-8"},
    TypeEntry{".doc", "application/msword"},
    TypeEntry{".docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    TypeEntry{".gif", "image/gif"},
    TypeEntry{".gz", "application/gzip"},
    TypeEntry{".htm", "text/html; charset=utf-8"},
    TypeEntry{".html", "text/html; charset=utf-8"},
    TypeEntry{".ico", "image/x-icon"},
    TypeEntry{".jpeg", "image/jpeg"},
    TypeEntry{".jpg", "image/jpeg"},
    TypeEntry{".js", "text/javascript; charset=utf-8"},
    TypeEntry{".json", "application/json"},
    TypeEntry{".m4a", "audio/mp4"},
    TypeEntry{".mjs", "text/javascript; charset=utf-8"},
    TypeEntry{".mp3", "audio/mpeg"},
    TypeEntry{".mp4", "video/mp4"},
    TypeEntry{".odp", "application/vnd.oasis.opendocument.presentation"},
    TypeEntry{".ods", "application/vnd.oasis.opendocument.spreadsheet"},
    TypeEntry{".odt", "application/vnd.oasis.opendocument.text"},
    TypeEntry{".ogg", "audio/ogg"},
    TypeEntry{".otf", "font/otf"},
    TypeEntry{".pdf", "application/pdf"},
    TypeEntry{".png", "image/png"},
    TypeEntry{".ppt", "application/vnd.ms-powerpoint"},
    TypeEntry{".pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
    TypeEntry{".rar", "application/vnd.rar"},
    TypeEntry{".rtf", "application/rtf"},
    TypeEntry{".svg", "image/svg+xml"},
    TypeEntry{".tif", "image/tiff"},
    TypeEntry{".tiff", "image/tiff"},
    TypeEntry{".ttf", "font/ttf"},
    TypeEntry{".txt", "text/plain; charset=utf-8"},
    TypeEntry{".wasm", "application/wasm"},
    TypeEntry{".wav", "audio/wav"},
    TypeEntry{".webm", "video/webm"},
    TypeEntry{".webp", "image/webp"},
    TypeEntry{".woff", "font/woff"},
    TypeEntry{".woff2", "font/woff2"},
    TypeEntry{".xls", "application/vnd.ms-excel"},
    TypeEntry{".xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    TypeEntry{".xml", "text/xml; charset=utf-8"},
    TypeEntry{".zip", "application/zip"},
};

std::string_view lookUp(std::string_view extension) {
  auto it = std::lower_bound(
      kTypes.begin(), kTypes.end(), extension,
      [](const TypeEntry& entry, std::string_view key) { return entry.extension < key; });
  return it != kTypes.end() && it->extension == extension ? it->type : std::string_view{};
}

}  // namespace

std::string typeForExtension(std::string_view extension) {
  if (extension.empty()) return {};
  if (auto type = lookUp(extension); !type.empty()) return std::string(type);
  return std::string(lookUp(asciiLower(extension)));
}

// --- sniffing -------------------------------------------------------------------------

namespace {

constexpr std::size_t kSniffLength = 512;

bool isWhitespace(unsigned char c) {
  return c == '\t' || c == '\n' || c == '\x0c' || c == '\r' || c == ' ';
}

// Bytes that never occur in text (the "binary data bytes" of the sniffing rules).
bool isBinaryByte(unsigned char c) {
  return c <= 0x08 || c == 0x0b || (c >= 0x0e && c <= 0x1a) || (c >= 0x1c && c <= 0x1f);
}

// A pattern with a mask: each data byte is and-ed with the mask byte before comparing.
struct MaskedSignature {
  std::string_view mask;
  std::string_view pattern;
  std::string_view type;
  bool skipWhitespace;
};

bool matches(std::string_view data, const MaskedSignature& sig) {
  std::size_t at = 0;
  if (sig.skipWhitespace) {
    while (at < data.size() && isWhitespace(static_cast<unsigned char>(data[at]))) ++at;
  }
  if (data.size() - at < sig.pattern.size()) return false;
  for (std::size_t i = 0; i < sig.pattern.size(); ++i) {
    if ((data[at + i] & sig.mask[i]) != sig.pattern[i]) return false;
  }
  return true;
}

// An HTML signature matches case-insensitively after leading whitespace and must be
// followed by a tag-terminating byte (a space or ">").
bool matchesHtml(std::string_view data, std::string_view tag) {
  std::size_t at = 0;
  while (at < data.size() && isWhitespace(static_cast<unsigned char>(data[at]))) ++at;
  if (data.size() - at < tag.size() + 1) return false;
  for (std::size_t i = 0; i < tag.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(data[at + i]);
    if (tag[i] >= 'A' && tag[i] <= 'Z') c &= 0xDF;  // upper-case letters of the data
    if (c != static_cast<unsigned char>(tag[i])) return false;
  }
  char next = data[at + tag.size()];
  return next == ' ' || next == '>';
}

constexpr std::string_view kHtmlTags[] = {"<!DOCTYPE HTML",
                                          "<HTML",
                                          "<HEAD",
                                          "<SCRIPT",
                                          "<IFRAME",
                                          "<H1",
                                          "<DIV",
                                          "<FONT",
                                          "<TABLE",
                                          "<A",
                                          "<STYLE",
                                          "<TITLE",
                                          "<B",
                                          "<BODY",
                                          "<BR",
                                          "<P",
                                          "<!--"};

using namespace std::string_view_literals;

// Exact or masked signatures, tried in order after the HTML ones.
const MaskedSignature kSignatures[] = {
    {"\xFF\xFF\xFF\xFF\xFF"sv, "<?xml"sv, "text/xml; charset=utf-8"sv, true},
    {"\xFF\xFF\xFF\xFF\xFF"sv, "%PDF-"sv, "application/pdf"sv, false},
    {"\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"sv, "%!PS-Adobe-"sv, "application/postscript"sv,
     false},
    // Byte order marks: text in the encoding they announce.
    {"\xFF\xFF"sv, "\xFE\xFF"sv, "text/plain; charset=utf-16be"sv, false},
    {"\xFF\xFF"sv, "\xFF\xFE"sv, "text/plain; charset=utf-16le"sv, false},
    {"\xFF\xFF\xFF"sv, "\xEF\xBB\xBF"sv, "text/plain; charset=utf-8"sv, false},
    // Images.
    {"\xFF\xFF\xFF\xFF"sv, "\x00\x00\x01\x00"sv, "image/x-icon"sv, false},
    {"\xFF\xFF\xFF\xFF"sv, "\x00\x00\x02\x00"sv, "image/x-icon"sv, false},
    {"\xFF\xFF"sv, "BM"sv, "image/bmp"sv, false},
    {"\xFF\xFF\xFF\xFF\xFF\xFF"sv, "GIF87a"sv, "image/gif"sv, false},
    {"\xFF\xFF\xFF\xFF\xFF\xFF"sv, "GIF89a"sv, "image/gif"sv, false},
    {"\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF\xFF\xFF"sv, "RIFF\x00\x00\x00\x00WEBPVP"sv,
     "image/webp"sv, false},
    {"\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"sv, "\x89PNG\x0D\x0A\x1A\x0A"sv, "image/png"sv, false},
    {"\xFF\xFF\xFF"sv, "\xFF\xD8\xFF"sv, "image/jpeg"sv, false},
    // Audio and video.
    {"\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF"sv, "FORM\x00\x00\x00\x00\x41IFF"sv,
     "audio/aiff"sv, false},
    {"\xFF\xFF\xFF"sv, "ID3"sv, "audio/mpeg"sv, false},
    {"\xFF\xFF\xFF\xFF\xFF"sv, "OggS\x00"sv, "application/ogg"sv, false},
    {"\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"sv, "MThd\x00\x00\x00\x06"sv, "audio/midi"sv, false},
    {"\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF"sv, "RIFF\x00\x00\x00\x00\x41VI "sv,
     "video/avi"sv, false},
    {"\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF"sv, "RIFF\x00\x00\x00\x00WAVE"sv,
     "audio/wave"sv, false},
    {"\xFF\xFF\xFF\xFF"sv, "\x1A\x45\xDF\xA3"sv, "video/webm"sv, false},
    // Fonts.
    {"\xFF\xFF\xFF\xFF"sv, "wOFF"sv, "font/woff"sv, false},
    {"\xFF\xFF\xFF\xFF"sv, "wOF2"sv, "font/woff2"sv, false},
    // Archives.
    {"\xFF\xFF\xFF"sv, "\x1F\x8B\x08"sv, "application/x-gzip"sv, false},
    {"\xFF\xFF\xFF\xFF"sv, "PK\x03\x04"sv, "application/zip"sv, false},
    {"\xFF\xFF\xFF\xFF\xFF\xFF\xFF"sv, "Rar!\x1A\x07\x00"sv, "application/x-rar-compressed"sv,
     false},
    {"\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"sv, "Rar!\x1A\x07\x01\x00"sv,
     "application/x-rar-compressed"sv, false},
    {"\xFF\xFF\xFF\xFF"sv, "\x00\x61\x73\x6D"sv, "application/wasm"sv, false},
};

// The MP4 rule: a box of type "ftyp" whose major or compatible brands include "mp4".
bool isMp4(std::string_view data) {
  if (data.size() < 12) return false;
  std::uint32_t boxSize = (std::uint32_t(std::uint8_t(data[0])) << 24) |
                          (std::uint32_t(std::uint8_t(data[1])) << 16) |
                          (std::uint32_t(std::uint8_t(data[2])) << 8) | std::uint8_t(data[3]);
  if (data.size() < boxSize || boxSize % 4 != 0) return false;
  if (data.substr(4, 4) != "ftyp") return false;
  for (std::size_t at = 8; at + 3 <= boxSize; at += 4) {
    if (at == 12) continue;  // the minor version, not a brand
    if (data.substr(at, 3) == "mp4") return true;
  }
  return false;
}

}  // namespace

std::string sniffContentType(std::string_view firstBytes) {
  std::string_view data = firstBytes.substr(0, std::min(firstBytes.size(), kSniffLength));

  for (std::string_view tag : kHtmlTags) {
    if (matchesHtml(data, tag)) return "text/html; charset=utf-8";
  }
  for (const MaskedSignature& sig : kSignatures) {
    if (matches(data, sig)) return std::string(sig.type);
  }
  if (isMp4(data)) return "video/mp4";

  bool binary = std::any_of(data.begin(), data.end(),
                            [](char c) { return isBinaryByte(static_cast<unsigned char>(c)); });
  return binary ? "application/octet-stream" : "text/plain; charset=utf-8";
}

}  // namespace zk::http
