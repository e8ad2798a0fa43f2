// Where each member of a top-level JSON object lies in its text: what a save that sends
// only its changed members needs to take the others from the stored document.
//
// The text must already be known to be a well-formed object (the outline scanner's
// rule): this only follows strings and nesting, and says nothing about bad input beyond
// refusing what is plainly not an object.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zk {

struct MemberSpan {
  std::string key;               // the name as written between its quotes, escapes left as they are
  std::uint64_t keyStart = 0;    // offset of the name's opening quote
  std::uint64_t valueStart = 0;  // offset of the value's first byte
  std::uint64_t valueEnd = 0;    // offset just past the value's last byte
};

// Follows a text given in pieces of any size, as the outline scanner does.
class MemberScanner {
 public:
  void feed(std::string_view piece);
  // The members in the order written; false when the text was no object.
  bool finish(std::vector<MemberSpan>& members);

 private:
  enum class Place { BeforeObject, Key, InKey, Colon, BeforeValue, InValue, After, Bad };

  Place place_ = Place::BeforeObject;
  std::uint64_t offset_ = 0;  // of the piece being fed
  int depth_ = 0;             // containers open inside the member's value
  bool inString_ = false;
  bool escaped_ = false;  // the previous byte of a string was a backslash
  std::uint64_t lastByteEnd_ = 0;
  std::vector<MemberSpan> members_;
};

// The members of a whole text.
bool membersOf(std::string_view text, std::vector<MemberSpan>& members);

}  // namespace zk
