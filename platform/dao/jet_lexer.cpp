// Tokenizing Jet SQL text.
#include "platform/dao/jet_lexer.h"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "platform/dao/jet_date.h"

namespace zov::dao::jet {

namespace {

bool IsNameStart(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
bool IsNameChar(unsigned char c) { return std::isalnum(c) || c == '_' || c >= 0x80; }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool Token::IsWord(std::string_view kw) const {
  if (kind != TokenKind::kWord || text.size() != kw.size()) return false;
  for (size_t i = 0; i < kw.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(text[i])) != kw[i]) return false;
  return true;
}

std::vector<Token> Tokenize(std::string_view s) {
  std::vector<Token> out;
  size_t i = 0;
  auto previousEndsOperand = [&out]() {
    if (out.empty()) return false;
    const Token& t = out.back();
    return t.kind == TokenKind::kWord || t.kind == TokenKind::kBracketName || t.IsOp(")");
  };
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++i;
      continue;
    }
    Token t;
    t.pos = i;
    if (IsNameStart(c)) {
      size_t j = i;
      while (j < s.size() && IsNameChar(static_cast<unsigned char>(s[j]))) ++j;
      t.kind = TokenKind::kWord;
      t.text = s.substr(i, j - i);
      i = j;
    } else if (IsDigit(c) || (c == '.' && i + 1 < s.size() && IsDigit(static_cast<unsigned char>(s[i + 1])) &&
                              !previousEndsOperand())) {
      size_t j = i;
      while (j < s.size() && IsDigit(static_cast<unsigned char>(s[j]))) ++j;
      if (j < s.size() && s[j] == '.') {
        ++j;
        while (j < s.size() && IsDigit(static_cast<unsigned char>(s[j]))) ++j;
      }
      if (j < s.size() && (s[j] == 'e' || s[j] == 'E')) {
        size_t k = j + 1;
        if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
        if (k < s.size() && IsDigit(static_cast<unsigned char>(s[k]))) {
          while (k < s.size() && IsDigit(static_cast<unsigned char>(s[k]))) ++k;
          j = k;
        }
      }
      if (j < s.size() && IsNameChar(static_cast<unsigned char>(s[j]))) throw SyntaxError{"malformed number", i};
      t.kind = TokenKind::kNumber;
      t.text = s.substr(i, j - i);
      i = j;
    } else if (c == '\'' || c == '"') {
      size_t j = i + 1;
      std::string value;
      bool closed = false;
      while (j < s.size()) {
        if (s[j] == static_cast<char>(c)) {
          if (j + 1 < s.size() && s[j + 1] == static_cast<char>(c)) {
            value.push_back(static_cast<char>(c));
            j += 2;
            continue;
          }
          closed = true;
          ++j;
          break;
        }
        if (s[j] == '\0') throw SyntaxError{"NUL character in a text literal", j};
        value.push_back(s[j++]);
      }
      if (!closed) throw SyntaxError{"unterminated text literal", i};
      t.kind = TokenKind::kString;
      t.text = std::move(value);
      i = j;
    } else if (c == '[') {
      size_t close = s.find(']', i + 1);
      if (close == std::string_view::npos) throw SyntaxError{"unterminated bracketed name", i};
      if (close == i + 1) throw SyntaxError{"empty bracketed name", i};
      t.kind = TokenKind::kBracketName;
      t.text = s.substr(i + 1, close - i - 1);
      if (t.text.find('[') != std::string::npos) throw SyntaxError{"'[' inside a bracketed name", i};
      i = close + 1;
    } else if (c == '#') {
      size_t close = s.find('#', i + 1);
      if (close == std::string_view::npos) throw SyntaxError{"unterminated date literal", i};
      std::string_view body = s.substr(i + 1, close - i - 1);
      if (!ParseDateText(body, &t.date)) throw SyntaxError{"invalid date literal #" + std::string(body) + "#", i};
      t.kind = TokenKind::kDate;
      t.text = s.substr(i, close - i + 1);
      i = close + 1;
    } else {
      static constexpr std::string_view kTwo[] = {"<>", "<=", ">="};
      static constexpr std::string_view kOne = "=<>+-*/\\&^(),.!;";
      t.kind = TokenKind::kOperator;
      const std::string_view two = s.substr(i, 2);
      if (std::find(std::begin(kTwo), std::end(kTwo), two) != std::end(kTwo)) t.text = std::string(two);
      if (t.text.empty()) {
        if (kOne.find(static_cast<char>(c)) == std::string_view::npos)
          throw SyntaxError{std::string("unexpected character '") + static_cast<char>(c) + "'", i};
        t.text = std::string(1, static_cast<char>(c));
      }
      i += t.text.size();
    }
    out.push_back(std::move(t));
  }
  Token end;
  end.kind = TokenKind::kEnd;
  end.pos = s.size();
  out.push_back(end);
  return out;
}

}  // namespace zov::dao::jet
