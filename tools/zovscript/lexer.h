// Lexer of zovscript: turns script text (UTF-8) into tokens. Words are not
// classified here; the parser decides what a word means where it stands, so
// member names after "." may be any word. Comments, "Rem" lines and the " _"
// line continuation never reach the parser.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zovscript {

// A syntax error at a position (lines and columns count from 1).
class SyntaxError : public std::runtime_error {
 public:
  SyntaxError(int line, int column, const std::string& what)
      : std::runtime_error(what), line_(line), column_(column) {}
  int line() const { return line_; }
  int column() const { return column_; }

 private:
  int line_;
  int column_;
};

enum class Tok {
  kWord,      // identifier or keyword; `lower` holds it in lower case
  kInteger,   // fits in 32 bits: `integer`
  kDouble,    // decimal, exponent or too big for 32 bits: `number`
  kString,    // `text` holds the UTF-8 content with "" already undone
  kOp,        // operator or punctuation: `text`, e.g. "<=", "(", "&"
  kNewline,
  kColon,
  kEnd,
};

struct Token {
  Tok kind = Tok::kEnd;
  std::string text;   // as written (words), the content (strings), the operator
  std::string lower;  // words only
  int32_t integer = 0;
  double number = 0;
  int line = 1;
  int column = 1;
  bool space_before = false;  // whitespace right before the token

  bool IsWord(std::string_view w) const { return kind == Tok::kWord && lower == w; }
  bool IsOp(std::string_view op) const { return kind == Tok::kOp && text == op; }
};

// The tokens of a whole script, ending with one kEnd. Throws SyntaxError.
std::vector<Token> Tokenize(std::string_view text);

}  // namespace zovscript
