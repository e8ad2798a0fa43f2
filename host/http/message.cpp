#include "http/message.hpp"

#include <algorithm>

#include "util/text.hpp"

namespace zk::http {
namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string Headers::get(std::string_view name) const {
  for (const auto& [n, v] : fields_)
    if (equalsIgnoringAsciiCase(n, name)) return v;
  return {};
}

bool Headers::has(std::string_view name) const {
  return std::any_of(fields_.begin(), fields_.end(),
                     [&](const auto& f) { return equalsIgnoringAsciiCase(f.first, name); });
}

void Headers::set(std::string_view name, std::string value) {
  remove(name);
  add(name, std::move(value));
}

void Headers::add(std::string_view name, std::string value) {
  fields_.emplace_back(std::string(name), std::move(value));
}

void Headers::remove(std::string_view name) {
  std::erase_if(fields_, [&](const auto& f) { return equalsIgnoringAsciiCase(f.first, name); });
}

std::optional<std::string> percentDecode(std::string_view text, bool plusAsSpace) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%') {
      if (i + 2 >= text.size()) return std::nullopt;
      int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      out.push_back(char(hi * 16 + lo));
      i += 2;
    } else if (c == '+' && plusAsSpace) {
      out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string Request::queryValue(std::string_view name) const {
  std::string_view rest = rawQuery;
  while (!rest.empty()) {
    std::size_t amp = rest.find('&');
    std::string_view pair = rest.substr(0, amp);
    rest = amp == std::string_view::npos ? std::string_view{} : rest.substr(amp + 1);
    std::size_t eq = pair.find('=');
    auto key = percentDecode(pair.substr(0, eq), true);
    if (!key || *key != name) continue;
    if (eq == std::string_view::npos) return {};
    auto value = percentDecode(pair.substr(eq + 1), true);
    if (value) return *value;
  }
  return {};
}

bool Request::readBody(std::string& out, std::uint64_t limit, std::string& error) {
  out.clear();
  body->setLimit(limit);
  char buffer[64 * 1024];
  for (;;) {
    error.clear();
    std::size_t n = body->read(buffer, sizeof buffer, error);
    if (n == 0) return error.empty();
    out.append(buffer, n);
  }
}

Response emptyReply(int status) {
  Response reply;
  reply.status = status;
  return reply;
}

void setError(Response& reply, int status, std::string_view message) {
  reply.status = status;
  reply.headers.remove("Content-Length");
  reply.headers.set("Content-Type", "text/plain; charset=utf-8");
  reply.headers.set("X-Content-Type-Options", "nosniff");
  reply.stream.reset();
  reply.file.reset();
  reply.streamLength = 0;
  reply.body.assign(message);
  reply.body.push_back('\n');
}

Response errorReply(int status, std::string_view message) {
  Response reply;
  setError(reply, status, message);
  return reply;
}

}  // namespace zk::http
