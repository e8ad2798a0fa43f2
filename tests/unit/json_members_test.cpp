#include "store/json_members.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using zk::MemberScanner;
using zk::MemberSpan;

// Each member as "key=value text", from spans over `text`.
std::vector<std::string> described(const std::string& text, const std::vector<MemberSpan>& spans) {
  std::vector<std::string> out;
  for (const MemberSpan& m : spans) {
    EXPECT_EQ(text[m.keyStart], '"');
    out.push_back(m.key + "=" + text.substr(m.valueStart, m.valueEnd - m.valueStart));
  }
  return out;
}

TEST(JsonMembers, SpansOfEveryKindOfValueWhereverThePiecesAreCut) {
  // Strings holding the bytes that end a value outside one, escapes before a quote, a
  // key with an escape, nesting, blanks everywhere they may be, and text long enough to
  // cross the scanner's block-at-a-time path.
  const std::string longText(100, 'x');
  const std::string text =
      " {\n \"a\" : \"}],{\\\"\" ,\"b\":[1,{\"c\":\"]\"},[]]\t,\"k\\\"y\":-1.5e3 ,\"d\":{\"" +
      longText + "\":null}, \"e\":true,\"f\":\"\\\\\"}\r\n";
  const std::vector<std::string> expected = {"a=\"}],{\\\"\"", "b=[1,{\"c\":\"]\"},[]]",
                                             "k\\\"y=-1.5e3",  "d={\"" + longText + "\":null}",
                                             "e=true",         "f=\"\\\\\""};
  for (std::size_t size :
       {text.size(), std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}}) {
    MemberScanner scanner;
    for (std::size_t at = 0; at < text.size(); at += size)
      scanner.feed(std::string_view(text).substr(at, size));
    std::vector<MemberSpan> spans;
    ASSERT_TRUE(scanner.finish(spans)) << "pieces of " << size;
    EXPECT_EQ(described(text, spans), expected) << "pieces of " << size;
  }
}

TEST(JsonMembers, WhatIsNoObject) {
  std::vector<MemberSpan> spans;
  EXPECT_TRUE(zk::membersOf("{}", spans));
  EXPECT_TRUE(spans.empty());
  for (const char* text :
       {"", "[1]", "\"a\"", "{\"a\":1", "{\"a\":1}}", "{\"a\" 1}", "{1:2}", "{\"a\":\"1}"}) {
    EXPECT_FALSE(zk::membersOf(text, spans)) << text;
  }
}

}  // namespace
