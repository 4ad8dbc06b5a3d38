// The lexer of Jet SQL: turns statement or criteria text into names, bracketed
// names, text literals in either quote, #date# literals, numbers and operators,
// so that the rewriter never has to guess what a character belongs to.
// Internal to the database layer.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dao/dao_error.h"

namespace zov::dao::jet {

// A text the translator cannot read: what is wrong, where (byte offset into
// the input) and the Jet error number it stands for (kJetSyntaxError inside
// an expression or literal, kJetSqlSyntax for the statement's structure).
// The public functions turn it into a DaoException.
struct SyntaxError {
  std::string message;
  size_t pos = 0;
  LONG jetError = kJetSyntaxError;
};

enum class TokenKind {
  kWord,         // a bare name or keyword, as written
  kBracketName,  // [name]: the text between the brackets
  kString,       // 'text' or "text": the value, quotes undoubled
  kDate,         // #m/d/yyyy hh:mm:ss#: the OLE date in `date`
  kNumber,       // 12, 0.005, .5, 1E3: the text as written
  kOperator,     // = <> < > <= >= + - * / \ & ^ ( ) , . ! ;
  kEnd,
};

struct Token {
  TokenKind kind = TokenKind::kEnd;
  std::string text;
  double date = 0;
  size_t pos = 0;

  bool IsOp(std::string_view op) const { return kind == TokenKind::kOperator && text == op; }
  // A bare word equal to kw, ignoring case (kw in upper case).
  bool IsWord(std::string_view kw) const;
};

// The tokens of text, ending with one kEnd token. Throws SyntaxError for an
// unterminated literal or bracket, an invalid date, or a character Jet SQL
// does not use.
std::vector<Token> Tokenize(std::string_view text);

}  // namespace zov::dao::jet
