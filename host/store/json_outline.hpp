// A fast look at a JSON text that builds nothing: is it one well-formed value, is that
// value an object, and does it hold any record?
//
// This is the host's one rule for what it accepts as a document. Saves and both kinds
// of restore ask it, so whatever a save stored, the backup that holds it restores.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// The outline of a text that arrives in pieces (a request body, a file read in blocks):
// each piece is looked at once, as it comes, and never kept. A token may be cut anywhere.
class OutlineScanner {
 public:
  // Takes the next piece. False once the text can no longer become well formed; the
  // rest need not be fed then.
  bool feed(std::string_view piece);
  // The outline of everything fed, the text having ended.
  DocumentOutline finish();

 private:
  // What the next byte outside a token may be.
  enum class Expect { Value, ValueOrClose, Key, KeyOrClose, Colon, CommaOrClose, End };
  // The token being read, when a piece ended inside it.
  enum class Token { None, String, Number, Literal };
  // How far into a number: after "-", after a leading "0", in the integer digits, after
  // ".", in the fraction, after "e", after its sign, in the exponent digits.
  enum class NumberPart { Minus, Zero, Integer, Dot, Fraction, E, ESign, Exponent };

  bool fail();
  bool between(const char*& p, const char* end);
  bool string(const char*& p, const char* end);
  bool escape(const char*& p, const char* end);
  bool number(const char*& p, const char* end);
  bool literal(const char*& p, const char* end);
  bool valueEnded();
  void valueStarts();
  void keyEnded();
  void close();

  bool failed_ = false;
  bool sawValue_ = false;
  bool isObject_ = false;
  Expect expect_ = Expect::Value;
  Token token_ = Token::None;
  NumberPart number_ = NumberPart::Minus;
  std::string_view literal_;  // the literal being matched, and how much of it is
  std::size_t literalMatched_ = 0;
  // Inside a string: 0 plain, 1 after a backslash, 2 to 5 after "\u" and 0 to 3 digits.
  int escapeState_ = 0;
  unsigned escapeCode_ = 0;
  bool stringIsKey_ = false;     // the string is a member name
  bool stringIsTopKey_ = false;  // ... of the top-level object
  std::string keyText_;          // a top-level name, decoded as far as the comparison needs
  bool keySpoiled_ = false;      // ... it held an escape of a non-ASCII character
  std::vector<char> stack_;      // '{' or '[' for each open container
  int currentKey_ = -1;          // record collection named by the latest top-level key
  int watched_ = -1;             // record collection whose array is open
  std::array<bool, 9> counts_{};
};

// The first quote, backslash or control byte in [p, end), or `end`: where the plain run
// of a string's bytes stops. Searched a block of bytes at a time.
const char* findStringStop(const char* p, const char* end);

// The outline of a whole text.
DocumentOutline inspectDocument(std::string_view text);

// Whether `name`, a top-level name as written (no escapes), is one of the nine record
// collections, and whether `value`, the start of a value's text (at least its first
// non-blank byte after any "["), is an array with at least one element: together what
// hasRecords asks of a member.
bool isRecordCollection(std::string_view name);
bool startsNonEmptyArray(std::string_view value);

}  // namespace zk
