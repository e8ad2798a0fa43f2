// A fast look at a JSON text that builds nothing: is it one well-formed value, is that
// value an object, and does it hold any record?
#pragma once

#include <string_view>

namespace zk {

struct DocumentOutline {
  // One complete JSON value (RFC 8259 grammar), blanks around it allowed. Like the
  // browser's JSON.stringify, which writes an unpaired surrogate as a \udXXX escape, any
  // \u escape is accepted; bytes of strings are taken as they are.
  bool wellFormed = false;
  bool isObject = false;  // ... and that value is an object
  // ... whose last member of one of the nine record collection names ("clients",
  // "lands", "records", "deeds", "mutations", "taxes", "tasks", "documents",
  // "incomeExpense") is an array with at least one element.
  bool hasRecords = false;
};

// Nesting deeper than this is refused (the scan itself does not recurse).
inline constexpr std::size_t kMaxJsonDepth = 10'000;

DocumentOutline inspectDocument(std::string_view text);

}  // namespace zk
