// Lexer of zovscript. One pass over the bytes; line and column are tracked for
// error messages. Number literals: integers that fit in 32 bits stay integers,
// anything larger becomes a double; "&H" literals are 32-bit patterns.
#include "tools/zovscript/lexer.h"

#include <cctype>
#include <cstdlib>

namespace zovscript {
namespace {

bool IsWordStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

class Lexer {
 public:
  explicit Lexer(std::string_view text) : s_(text) {}

  std::vector<Token> Run() {
    while (true) {
      bool space = SkipBlanks();
      if (pos_ >= s_.size()) break;
      Token t;
      t.line = line_;
      t.column = Column();
      t.space_before = space;
      char c = s_[pos_];
      if (c == '\'') {
        SkipToLineEnd();
        continue;
      }
      if (c == '\r' || c == '\n') {
        EatNewline();
        t.kind = Tok::kNewline;
        Push(std::move(t));
        continue;
      }
      if (c == '_') {
        if (!Continuation()) throw SyntaxError(t.line, t.column, "invalid character '_'");
        continue;
      }
      if (IsWordStart(c)) {
        Word(t);
        if (t.lower == "rem" && !AfterDot()) {
          SkipToLineEnd();
          continue;
        }
      } else if (IsDigit(c) || (c == '.' && pos_ + 1 < s_.size() && IsDigit(s_[pos_ + 1]) && !AfterOperand())) {
        Number(t);
      } else if (c == '"') {
        String(t);
      } else if (c == '&' && pos_ + 1 < s_.size() && (s_[pos_ + 1] == 'h' || s_[pos_ + 1] == 'H')) {
        Hex(t);
      } else if (c == ':') {
        ++pos_;
        t.kind = Tok::kColon;
      } else {
        Operator(t);
      }
      Push(std::move(t));
    }
    Token end;
    end.kind = Tok::kEnd;
    end.line = line_;
    end.column = Column();
    Push(std::move(end));
    return std::move(out_);
  }

 private:
  int Column() const { return static_cast<int>(pos_ - line_start_) + 1; }

  void Push(Token t) { out_.push_back(std::move(t)); }

  bool AfterDot() const { return !out_.empty() && out_.back().IsOp("."); }

  // Whether the previous token ends an operand, so that "." is member access.
  bool AfterOperand() const {
    if (out_.empty()) return false;
    const Token& p = out_.back();
    return p.kind == Tok::kWord || p.IsOp(")");
  }

  // Spaces and tabs; true when any were skipped.
  bool SkipBlanks() {
    size_t start = pos_;
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t')) ++pos_;
    return pos_ != start;
  }

  void SkipToLineEnd() {
    while (pos_ < s_.size() && s_[pos_] != '\n' && s_[pos_] != '\r') ++pos_;
  }

  void EatNewline() {
    if (s_[pos_] == '\r' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '\n') ++pos_;
    ++pos_;
    ++line_;
    line_start_ = pos_;
  }

  // "_" followed only by blanks up to the line end joins the next line.
  bool Continuation() {
    size_t p = pos_ + 1;
    while (p < s_.size() && (s_[p] == ' ' || s_[p] == '\t')) ++p;
    if (p < s_.size() && s_[p] != '\r' && s_[p] != '\n') return false;
    pos_ = p;
    if (pos_ < s_.size()) EatNewline();
    return true;
  }

  void Word(Token& t) {
    size_t start = pos_;
    while (pos_ < s_.size() && IsWordChar(s_[pos_])) ++pos_;
    t.kind = Tok::kWord;
    t.text = std::string(s_.substr(start, pos_ - start));
    t.lower = t.text;
    for (char& ch : t.lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  }

  void Number(Token& t) {
    size_t start = pos_;
    bool integral = true;
    while (pos_ < s_.size() && IsDigit(s_[pos_])) ++pos_;
    if (pos_ < s_.size() && s_[pos_] == '.') {
      integral = false;
      ++pos_;
      while (pos_ < s_.size() && IsDigit(s_[pos_])) ++pos_;
    }
    if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
      size_t p = pos_ + 1;
      if (p < s_.size() && (s_[p] == '+' || s_[p] == '-')) ++p;
      if (p < s_.size() && IsDigit(s_[p])) {
        integral = false;
        pos_ = p;
        while (pos_ < s_.size() && IsDigit(s_[pos_])) ++pos_;
      }
    }
    if (pos_ < s_.size() && IsWordChar(s_[pos_]))
      throw SyntaxError(t.line, t.column, "invalid number");
    t.text = std::string(s_.substr(start, pos_ - start));
    t.number = std::strtod(t.text.c_str(), nullptr);
    if (integral && t.number <= 2147483647.0) {
      t.kind = Tok::kInteger;
      t.integer = static_cast<int32_t>(std::strtol(t.text.c_str(), nullptr, 10));
    } else {
      t.kind = Tok::kDouble;
    }
  }

  void Hex(Token& t) {
    pos_ += 2;
    size_t start = pos_;
    while (pos_ < s_.size() && std::isxdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
    size_t digits = pos_ - start;
    if (digits == 0) throw SyntaxError(t.line, t.column, "expected hexadecimal digits after '&H'");
    if (digits > 8) throw SyntaxError(t.line, t.column, "hexadecimal number too large");
    if (pos_ < s_.size() && s_[pos_] == '&') ++pos_;  // optional type suffix
    if (pos_ < s_.size() && IsWordChar(s_[pos_])) throw SyntaxError(t.line, t.column, "invalid number");
    t.text = std::string(s_.substr(start, digits));
    t.kind = Tok::kInteger;
    t.integer = static_cast<int32_t>(static_cast<uint32_t>(std::strtoul(t.text.c_str(), nullptr, 16)));
  }

  void String(Token& t) {
    ++pos_;
    t.kind = Tok::kString;
    while (true) {
      if (pos_ >= s_.size() || s_[pos_] == '\n' || s_[pos_] == '\r')
        throw SyntaxError(t.line, t.column, "unterminated string");
      char c = s_[pos_++];
      if (c == '"') {
        if (pos_ < s_.size() && s_[pos_] == '"') {
          t.text += '"';
          ++pos_;
          continue;
        }
        return;
      }
      t.text += c;
    }
  }

  void Operator(Token& t) {
    static constexpr std::string_view kTwo[] = {"<=", ">=", "<>"};
    for (std::string_view op : kTwo) {
      if (s_.substr(pos_, 2) == op) {
        t.kind = Tok::kOp;
        t.text = std::string(op);
        pos_ += 2;
        return;
      }
    }
    static constexpr std::string_view kOne = "+-*/\\^&=<>(),.";
    char c = s_[pos_];
    if (kOne.find(c) == std::string_view::npos) {
      std::string shown = std::isprint(static_cast<unsigned char>(c)) ? std::string(1, c) : "?";
      throw SyntaxError(t.line, t.column, "invalid character '" + shown + "'");
    }
    t.kind = Tok::kOp;
    t.text = std::string(1, c);
    ++pos_;
  }

  std::string_view s_;
  size_t pos_ = 0;
  size_t line_start_ = 0;
  int line_ = 1;
  std::vector<Token> out_;
};

}  // namespace

std::vector<Token> Tokenize(std::string_view text) { return Lexer(text).Run(); }

}  // namespace zovscript
