// One pass over the bytes, inside strings a block at a time (see findStringStop).
#include "store/json_members.hpp"

#include "store/json_outline.hpp"

namespace zk {
namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

void MemberScanner::feed(std::string_view piece) {
  const char* const begin = piece.data();
  const char* const end = begin + piece.size();
  const auto at = [&](const char* p) { return offset_ + static_cast<std::uint64_t>(p - begin); };
  for (const char* p = begin; p < end && place_ != Place::Bad;) {
    if (inString_) {
      const char* run = p;
      if (!escaped_) p = findStringStop(p, end);
      if (place_ == Place::InKey) members_.back().key.append(run, p);
      if (p == end) break;
      const char c = *p++;
      if (place_ == Place::InKey && (escaped_ || c != '"')) members_.back().key.push_back(c);
      if (escaped_) {
        escaped_ = false;
      } else if (c == '\\') {
        escaped_ = true;
      } else if (c == '"') {
        inString_ = false;
        if (place_ == Place::InKey) {
          place_ = Place::Colon;
        } else {
          lastByteEnd_ = at(p);
        }
      }
      continue;
    }
    const char c = *p++;
    if (isBlank(c)) continue;
    switch (place_) {
      case Place::BeforeObject:
        place_ = c == '{' ? Place::Key : Place::Bad;
        break;
      case Place::Key:
        if (c == '}') {
          place_ = Place::After;
        } else if (c == '"') {
          members_.push_back({"", at(p) - 1, 0, 0});
          inString_ = true;
          place_ = Place::InKey;
        } else {
          place_ = Place::Bad;
        }
        break;
      case Place::Colon:
        place_ = c == ':' ? Place::BeforeValue : Place::Bad;
        break;
      case Place::BeforeValue:
        members_.back().valueStart = at(p) - 1;
        place_ = Place::InValue;
        [[fallthrough]];
      case Place::InValue:
        if (depth_ == 0 && (c == ',' || c == '}')) {
          members_.back().valueEnd = lastByteEnd_;
          place_ = c == ',' ? Place::Key : Place::After;
          break;
        }
        if (c == '{' || c == '[') ++depth_;
        if (c == '}' || c == ']') --depth_;
        if (c == '"') inString_ = true;
        lastByteEnd_ = at(p);
        break;
      case Place::After:
      case Place::InKey:
      case Place::Bad:
        place_ = Place::Bad;
        break;
    }
  }
  offset_ += piece.size();
}

bool MemberScanner::finish(std::vector<MemberSpan>& members) {
  if (place_ != Place::After || inString_) return false;
  members = std::move(members_);
  return true;
}

bool membersOf(std::string_view text, std::vector<MemberSpan>& members) {
  MemberScanner scanner;
  scanner.feed(text);
  return scanner.finish(members);
}

}  // namespace zk
