// The IDL reader: a lexer with a raw mode for attribute arguments (a uuid is
// not a sequence of tokens), a recursive-descent parser that builds the model,
// and the resolution pass that checks meaning, maps types and numbers members.
#include "tools/idlgen/idl_parser.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <unordered_map>

namespace zov::idl {
namespace {

// ---- Lexer --------------------------------------------------------------------

struct Token {
  enum Kind { kEnd, kIdent, kNumber, kString, kPunct } kind = kEnd;
  std::string text;  // strings: the text with escapes resolved
  int line = 0;

  bool Is(Kind k, const char* t) const { return kind == k && text == t; }
  bool IsPunct(char c) const { return kind == kPunct && text.size() == 1 && text[0] == c; }
  std::string Describe() const {
    switch (kind) {
      case kEnd: return "end of file";
      case kString: return "\"" + text + "\"";
      default: return "'" + text + "'";
    }
  }
};

class Lexer {
 public:
  Lexer(const std::string& text, const std::string& file) : text_(text), file_(file) {}

  [[noreturn]] void Fail(int line, const std::string& message) const { throw Error(file_, line, message); }
  const std::string& file() const { return file_; }

  const Token& Peek() {
    if (!peeked_) peeked_ = Lex();
    return *peeked_;
  }
  Token Next() {
    if (peeked_) {
      Token t = std::move(*peeked_);
      peeked_.reset();
      return t;
    }
    return Lex();
  }

  // When the next character after blanks is '(', consumes up to the matching
  // ')' and gives back the text inside (nested parentheses and quoted strings
  // kept whole). Must not be called with a token peeked.
  bool TakeParenthesised(std::string* inside, int* line) {
    if (peeked_) {
      if (!peeked_->IsPunct('(')) return false;
      Fail(peeked_->line, "internal error: parenthesised text after a peeked token");
    }
    SkipBlanks();
    if (pos_ >= text_.size() || text_[pos_] != '(') return false;
    *line = line_;
    ++pos_;
    size_t start = pos_;
    int nesting = 0;
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if (c == '\n') ++line_;
      if (c == '"' || c == '\'') {
        SkipQuoted(c);
        continue;
      }
      if (c == '(') ++nesting;
      if (c == ')') {
        if (nesting == 0) {
          *inside = text_.substr(start, pos_ - start);
          ++pos_;
          return true;
        }
        --nesting;
      }
      ++pos_;
    }
    Fail(*line, "missing ')'");
  }

 private:
  void SkipQuoted(char quote) {
    int startLine = line_;
    ++pos_;
    while (pos_ < text_.size() && text_[pos_] != quote) {
      if (text_[pos_] == '\n') Fail(startLine, "unterminated string");
      if (text_[pos_] == '\\') ++pos_;
      ++pos_;
    }
    if (pos_ >= text_.size()) Fail(startLine, "unterminated string");
    ++pos_;
  }

  void SkipBlanks() {
    bool lineStart = pos_ == 0 || text_[pos_ - 1] == '\n';
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if (c == '\n') {
        ++line_;
        ++pos_;
        lineStart = true;
      } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
        ++pos_;
      } else if (c == '#' && lineStart) {
        // Preprocessor lines (#include, #pragma) carry nothing we need.
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else if (text_.compare(pos_, 2, "//") == 0) {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else if (text_.compare(pos_, 2, "/*") == 0) {
        int startLine = line_;
        size_t end = text_.find("*/", pos_ + 2);
        if (end == std::string::npos) Fail(startLine, "unterminated comment");
        for (size_t i = pos_; i < end; ++i)
          if (text_[i] == '\n') ++line_;
        pos_ = end + 2;
        lineStart = false;
      } else {
        return;
      }
    }
  }

  Token Lex() {
    SkipBlanks();
    Token t;
    t.line = line_;
    if (pos_ >= text_.size()) return t;
    char c = text_[pos_];
    auto isWord = [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_'; };
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      size_t start = pos_;
      while (pos_ < text_.size() && isWord(text_[pos_])) ++pos_;
      t.kind = Token::kIdent;
      t.text = text_.substr(start, pos_ - start);
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      size_t start = pos_;
      while (pos_ < text_.size() && (isWord(text_[pos_]) || text_[pos_] == '.')) ++pos_;
      t.kind = Token::kNumber;
      t.text = text_.substr(start, pos_ - start);
    } else if (c == '"') {
      size_t start = pos_;
      SkipQuoted('"');
      t.kind = Token::kString;
      t.text = Unescape(text_.substr(start + 1, pos_ - start - 2), t.line);
    } else {
      ++pos_;
      t.kind = Token::kPunct;
      t.text = std::string(1, c);
    }
    return t;
  }

 public:
  // Resolves the escapes of a C string literal's body.
  std::string Unescape(const std::string& body, int line) const {
    std::string out;
    for (size_t i = 0; i < body.size(); ++i) {
      char c = body[i];
      if (c != '\\') {
        out += c;
        continue;
      }
      if (++i >= body.size()) Fail(line, "bad escape in string");
      switch (body[i]) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case '0': out += '\0'; break;
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        case '\'': out += '\''; break;
        default: Fail(line, std::string("unknown escape '\\") + body[i] + "' in string");
      }
    }
    return out;
  }

 private:
  const std::string& text_;
  std::string file_;
  size_t pos_ = 0;
  int line_ = 1;
  std::optional<Token> peeked_;
};

// ---- Attribute values ------------------------------------------------------------

struct Attribute {
  std::string name;
  bool hasArgs = false;
  std::string args;
  int line = 0;
};
using Attributes = std::vector<Attribute>;

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

bool ParseHex(const std::string& s, uint64_t* out) {
  if (s.empty()) return false;
  uint64_t v = 0;
  for (char c : s) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    v = v * 16 + (std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::tolower(c) - 'a' + 10));
  }
  *out = v;
  return true;
}

bool ParseGuid(std::string text, Guid* g) {
  text = Trim(text);
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-') return false;
  uint64_t a, b, c, d, e;
  if (!ParseHex(text.substr(0, 8), &a) || !ParseHex(text.substr(9, 4), &b) || !ParseHex(text.substr(14, 4), &c) ||
      !ParseHex(text.substr(19, 4), &d) || !ParseHex(text.substr(24, 12), &e))
    return false;
  g->data1 = static_cast<uint32_t>(a);
  g->data2 = static_cast<uint16_t>(b);
  g->data3 = static_cast<uint16_t>(c);
  g->data4[0] = static_cast<uint8_t>(d >> 8);
  g->data4[1] = static_cast<uint8_t>(d);
  for (int i = 0; i < 6; ++i) g->data4[2 + i] = static_cast<uint8_t>(e >> (8 * (5 - i)));
  return true;
}

// An integer literal in C's forms (decimal, 0x hex, leading 0 octal), with an
// optional sign; false when the text is anything else or does not fit 64 bits.
bool ParseInteger(std::string text, int64_t* out) {
  text = Trim(text);
  while (text.size() >= 2 && text.front() == '(' && text.back() == ')') text = Trim(text.substr(1, text.size() - 2));
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    text = Trim(text.substr(1));
  }
  while (!text.empty() && (text.back() == 'L' || text.back() == 'l' || text.back() == 'U' || text.back() == 'u'))
    text.pop_back();
  if (text.empty()) return false;
  uint64_t v = 0;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    if (text.size() > 18 || !ParseHex(text.substr(2), &v)) return false;
  } else {
    int base = text.size() > 1 && text[0] == '0' ? 8 : 10;
    for (char c : text) {
      if (c < '0' || c >= '0' + base) return false;
      if (v > (UINT64_MAX - (c - '0')) / base) return false;
      v = v * base + (c - '0');
    }
  }
  if (v > static_cast<uint64_t>(INT64_MAX)) return false;
  *out = negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
  return true;
}

bool ParseReal(std::string text, double* out) {
  text = Trim(text);
  if (text.empty()) return false;
  const char* begin = text.c_str();
  char* end = nullptr;
  double v = std::strtod(begin, &end);
  if (end == begin) return false;
  std::string rest = Trim(end);
  if (!rest.empty() && rest != "f" && rest != "F") return false;
  *out = v;
  return true;
}

// ---- Parser ----------------------------------------------------------------------

class Parser {
 public:
  Parser(const std::string& text, const std::string& file) : lex_(text, file) { file_.path = file; }

  File Run() {
    ParseDefinitions(false);
    return std::move(file_);
  }

  struct Import {
    std::string name;
    int line;
  };
  // The file names of the import statements read by Run, in order.
  const std::vector<Import>& Imports() const { return imports_; }

 private:
  [[noreturn]] void Fail(int line, const std::string& message) const { lex_.Fail(line, message); }

  Token Expect(char punct, const char* what) {
    Token t = lex_.Next();
    if (!t.IsPunct(punct)) Fail(t.line, std::string("expected ") + what + ", found " + t.Describe());
    return t;
  }
  Token ExpectIdent(const char* what) {
    Token t = lex_.Next();
    if (t.kind != Token::kIdent) Fail(t.line, std::string("expected ") + what + ", found " + t.Describe());
    return t;
  }
  bool Accept(char punct) {
    if (!lex_.Peek().IsPunct(punct)) return false;
    lex_.Next();
    return true;
  }
  bool AcceptIdent(const char* word) {
    if (!lex_.Peek().Is(Token::kIdent, word)) return false;
    lex_.Next();
    return true;
  }

  // '[' has been read.
  Attributes ParseAttributes() {
    Attributes attrs;
    if (Accept(']')) return attrs;
    for (;;) {
      Token name = ExpectIdent("an attribute");
      Attribute a;
      a.name = name.text;
      a.line = name.line;
      int line = 0;
      a.hasArgs = lex_.TakeParenthesised(&a.args, &line);
      attrs.push_back(std::move(a));
      Token sep = lex_.Next();
      if (sep.IsPunct(']')) break;
      if (!sep.IsPunct(',')) Fail(sep.line, "expected ',' or ']' in attributes, found " + sep.Describe());
    }
    return attrs;
  }

  Attributes MaybeAttributes() {
    if (!Accept('[')) return {};
    return ParseAttributes();
  }

  static const Attribute* Find(const Attributes& attrs, const char* name) {
    for (const Attribute& a : attrs)
      if (a.name == name) return &a;
    return nullptr;
  }

  std::string StringArg(const Attribute& a) const {
    if (!a.hasArgs) Fail(a.line, a.name + " needs a string");
    // Adjacent literals are joined as in C.
    std::string text = Trim(a.args), out;
    size_t i = 0;
    while (i < text.size()) {
      if (text[i] != '"') Fail(a.line, a.name + " needs a string");
      size_t j = i + 1;
      while (j < text.size() && text[j] != '"') j += text[j] == '\\' ? 2 : 1;
      if (j >= text.size()) Fail(a.line, "unterminated string");
      out += lex_.Unescape(text.substr(i + 1, j - i - 1), a.line);
      i = text.find_first_not_of(" \t\r\n", j + 1);
      if (i == std::string::npos) break;
    }
    return out;
  }

  Guid GuidArg(const Attribute& a) const {
    Guid g;
    if (!a.hasArgs || !ParseGuid(a.args, &g)) Fail(a.line, "malformed uuid '" + Trim(a.args) + "'");
    return g;
  }

  std::vector<Import> imports_;

  void ParseDefinitions(bool inLibrary) {
    for (;;) {
      const Token& peek = lex_.Peek();
      if (peek.kind == Token::kEnd) {
        if (inLibrary) Fail(peek.line, "missing '}' at the end of the library");
        return;
      }
      if (inLibrary && peek.IsPunct('}')) return;
      if (Accept(';')) continue;
      Attributes attrs = MaybeAttributes();
      Token t = lex_.Next();
      if (t.Is(Token::kIdent, "import")) {
        // Recorded here and read by ParseFile: system files (which declare
        // IUnknown and IDispatch, known already) are not found and ignored.
        do {
          Token s = lex_.Next();
          if (s.kind != Token::kString) Fail(s.line, "expected a file name after import, found " + s.Describe());
          imports_.push_back({s.text, s.line});
        } while (Accept(','));
        Expect(';', "';' after import");
      } else if (t.Is(Token::kIdent, "importlib")) {
        Expect('(', "'(' after importlib");
        Token s = lex_.Next();
        if (s.kind != Token::kString) Fail(s.line, "expected a file name in importlib, found " + s.Describe());
        Expect(')', "')' after the importlib file name");
        Expect(';', "';' after importlib");
      } else if (t.Is(Token::kIdent, "cpp_quote")) {
        std::string skipped;
        int line = 0;
        if (!lex_.TakeParenthesised(&skipped, &line)) Fail(t.line, "expected '(' after cpp_quote");
      } else if (t.Is(Token::kIdent, "library")) {
        if (inLibrary) Fail(t.line, "a library cannot hold another library");
        ParseLibrary(attrs, t.line);
      } else if (t.Is(Token::kIdent, "interface")) {
        ParseInterface(attrs, t.line);
      } else if (t.Is(Token::kIdent, "coclass")) {
        ParseCoClass(attrs, t.line);
      } else if (t.kind == Token::kIdent &&
                 (t.text == "dispinterface" || t.text == "typedef" || t.text == "enum" || t.text == "struct" ||
                  t.text == "module" || t.text == "union" || t.text == "const")) {
        Fail(t.line, "'" + t.text + "' is not supported");
      } else {
        Fail(t.line, "unexpected " + t.Describe());
      }
    }
  }

  void ParseLibrary(const Attributes& attrs, int line) {
    if (file_.hasLibrary) Fail(line, "a second library block");
    Library& lib = file_.library;
    lib.line = line;
    lib.name = ExpectIdent("the library name").text;
    const Attribute* uuid = Find(attrs, "uuid");
    if (!uuid) Fail(line, "library " + lib.name + " has no uuid");
    lib.libid = GuidArg(*uuid);
    if (const Attribute* v = Find(attrs, "version")) {
      std::string text = Trim(v->args);
      size_t dot = text.find('.');
      int64_t major = 0, minor = 0;
      if (!v->hasArgs || !ParseInteger(text.substr(0, dot), &major) ||
          (dot != std::string::npos && !ParseInteger(text.substr(dot + 1), &minor)) || major < 0 || major > 0xFFFF ||
          minor < 0 || minor > 0xFFFF)
        Fail(v->line, "malformed version '" + text + "'");
      lib.major = static_cast<uint16_t>(major);
      lib.minor = static_cast<uint16_t>(minor);
    }
    if (const Attribute* h = Find(attrs, "helpstring")) lib.helpString = StringArg(*h);
    file_.hasLibrary = true;
    Expect('{', "'{' after the library name");
    ParseDefinitions(true);
    Expect('}', "'}'");
    Accept(';');
  }

  void ParseInterface(const Attributes& attrs, int line) {
    Token name = ExpectIdent("the interface name");
    if (Accept(';')) return;  // a forward declaration
    Interface iface;
    iface.name = name.text;
    iface.line = line;
    const Attribute* uuid = Find(attrs, "uuid");
    if (!uuid) Fail(line, "interface " + iface.name + " has no uuid");
    iface.iid = GuidArg(*uuid);
    iface.dual = Find(attrs, "dual") != nullptr;
    iface.oleautomation = Find(attrs, "oleautomation") != nullptr;
    iface.hidden = Find(attrs, "hidden") != nullptr;
    iface.nonextensible = Find(attrs, "nonextensible") != nullptr;
    if (const Attribute* h = Find(attrs, "helpstring")) iface.helpString = StringArg(*h);
    Token colon = lex_.Next();
    if (!colon.IsPunct(':')) Fail(colon.line, "interface " + iface.name + " needs a base interface (': IDispatch')");
    iface.baseName = ExpectIdent("the base interface").text;
    Expect('{', "'{' after the interface's base");
    while (!Accept('}')) {
      if (lex_.Peek().kind == Token::kEnd) Fail(lex_.Peek().line, "missing '}' at the end of interface " + iface.name);
      iface.members.push_back(ParseMember());
    }
    Accept(';');
    file_.interfaces.push_back(std::move(iface));
  }

  Member ParseMember() {
    Member m;
    Attributes attrs = MaybeAttributes();
    m.line = lex_.Peek().line;
    int kinds = 0;
    for (const Attribute& a : attrs) {
      if (a.name == "propget") {
        m.kind = kPropGet;
        ++kinds;
      } else if (a.name == "propput") {
        m.kind = kPropPut;
        ++kinds;
      } else if (a.name == "propputref") {
        m.kind = kPropPutRef;
        ++kinds;
      } else if (a.name == "id") {
        m.hasExplicitId = true;
        m.explicitId = IdArg(a);
      } else if (a.name == "helpstring") {
        m.helpString = StringArg(a);
      } else if (a.name == "hidden") {
        m.hidden = true;
      }
    }
    if (kinds > 1) Fail(m.line, "a member can be only one of propget, propput and propputref");
    m.returnType = ParseType();
    m.name = ExpectIdent("the member name").text;
    Expect('(', "'(' after the member name");
    if (!Accept(')')) {
      if (lex_.Peek().Is(Token::kIdent, "void")) {
        lex_.Next();
        if (!Accept(')')) Fail(lex_.Peek().line, "a parameter cannot be void");
      } else {
        do m.params.push_back(ParseParam());
        while (Accept(','));
        Expect(')', "',' or ')' after a parameter");
      }
    }
    Expect(';', "';' after the member");
    return m;
  }

  int32_t IdArg(const Attribute& a) const {
    std::string text = Trim(a.args);
    static const std::map<std::string, int32_t> named = {
        {"DISPID_VALUE", 0}, {"DISPID_UNKNOWN", -1}, {"DISPID_NEWENUM", -4}, {"DISPID_EVALUATE", -5}};
    if (auto it = named.find(text); it != named.end()) return it->second;
    int64_t v = 0;
    if (!a.hasArgs || !ParseInteger(text, &v) || v < INT32_MIN || v > UINT32_MAX) Fail(a.line, "malformed id '" + text + "'");
    return static_cast<int32_t>(static_cast<uint32_t>(v));
  }

  Param ParseParam() {
    Param p;
    Attributes attrs = MaybeAttributes();
    p.line = lex_.Peek().line;
    for (const Attribute& a : attrs) {
      if (a.name == "in") p.flags |= kParamIn;
      else if (a.name == "out") p.flags |= kParamOut;
      else if (a.name == "retval") p.flags |= kParamRetval;
      else if (a.name == "optional") p.flags |= kParamOptional;
      else if (a.name == "defaultvalue") {
        p.flags |= kParamOptional | kParamHasDefault;
        p.defaultValue = DefaultArg(a);
      }
    }
    if (!(p.flags & (kParamIn | kParamOut))) p.flags |= kParamIn;
    p.type = ParseType();
    p.name = ExpectIdent("a parameter name").text;
    if (lex_.Peek().IsPunct('[')) Fail(lex_.Peek().line, "array parameters are not supported; use SAFEARRAY(type)");
    return p;
  }

  DefaultValue DefaultArg(const Attribute& a) const {
    DefaultValue d;
    std::string text = Trim(a.args);
    if (!a.hasArgs || text.empty()) Fail(a.line, "defaultvalue needs a value");
    int64_t i = 0;
    double r = 0;
    if (text[0] == '"') {
      d.kind = DefaultValue::kString;
      d.text = StringArg(a);
    } else if (ParseInteger(text, &i)) {
      if (i >= INT32_MIN && i <= INT32_MAX) {
        d.kind = DefaultValue::kInt;
        d.intValue = static_cast<int32_t>(i);
      } else {
        d.kind = DefaultValue::kReal;
        d.realValue = static_cast<double>(i);
      }
    } else if (ParseReal(text, &r) && std::isfinite(r)) {
      d.kind = DefaultValue::kReal;
      d.realValue = r;
    } else if (text == "VARIANT_TRUE" || text == "TRUE" || text == "true") {
      d.kind = DefaultValue::kInt;
      d.intValue = text == "VARIANT_TRUE" ? -1 : 1;
    } else if (text == "VARIANT_FALSE" || text == "FALSE" || text == "false" || text == "NULL") {
      d.kind = DefaultValue::kInt;
    } else {
      Fail(a.line, "unsupported default value '" + text + "'");
    }
    return d;
  }

  // `arrayElement`: the type is a SAFEARRAY's element. An array of arrays is
  // refused before its element is read, so that no nesting of SAFEARRAY can
  // run the parser out of stack.
  Type ParseType(bool arrayElement = false) {
    Type t;
    if (AcceptIdent("const")) t.isConst = true;
    Token base = ExpectIdent("a type");
    t.spelling = base.text;
    if (base.text == "unsigned" || base.text == "signed") {
      const Token& next = lex_.Peek();
      if (next.kind == Token::kIdent && (next.text == "char" || next.text == "short" || next.text == "long" ||
                                         next.text == "int" || next.text == "hyper" || next.text == "__int64")) {
        t.spelling += " " + lex_.Next().text;
        // "unsigned short int", "unsigned long int"
        if (t.spelling != base.text + " int" && lex_.Peek().Is(Token::kIdent, "int")) lex_.Next();
      }
    } else if ((base.text == "short" || base.text == "long") && lex_.Peek().Is(Token::kIdent, "int")) {
      lex_.Next();
    } else if (base.text == "SAFEARRAY") {
      if (arrayElement) Fail(base.line, "unsupported SAFEARRAY element type SAFEARRAY");
      Expect('(', "'(' after SAFEARRAY");
      t.element.push_back(ParseType(true));
      Expect(')', "')' after the SAFEARRAY element type");
      t.spelling = "SAFEARRAY(" + t.element[0].Written() + ")";
    }
    if (AcceptIdent("const")) t.isConst = true;
    while (Accept('*')) ++t.stars;
    return t;
  }

  void ParseCoClass(const Attributes& attrs, int line) {
    CoClass c;
    c.line = line;
    c.name = ExpectIdent("the coclass name").text;
    const Attribute* uuid = Find(attrs, "uuid");
    if (!uuid) Fail(line, "coclass " + c.name + " has no uuid");
    c.clsid = GuidArg(*uuid);
    if (const Attribute* h = Find(attrs, "helpstring")) c.helpString = StringArg(*h);
    c.noncreatable = Find(attrs, "noncreatable") != nullptr;
    c.hidden = Find(attrs, "hidden") != nullptr;
    Expect('{', "'{' after the coclass name");
    while (!Accept('}')) {
      Attributes entryAttrs = MaybeAttributes();
      Token kw = lex_.Next();
      if (!kw.Is(Token::kIdent, "interface") && !kw.Is(Token::kIdent, "dispinterface"))
        Fail(kw.line, "expected 'interface' in coclass " + c.name + ", found " + kw.Describe());
      CoClassEntry e;
      e.line = kw.line;
      e.interfaceName = ExpectIdent("an interface name").text;
      e.isDefault = Find(entryAttrs, "default") != nullptr;
      Expect(';', "';' after the coclass entry");
      // Outgoing (event) interfaces are not implemented by the class.
      if (Find(entryAttrs, "source")) continue;
      c.interfaces.push_back(std::move(e));
    }
    Accept(';');
    file_.coclasses.push_back(std::move(c));
  }

  Lexer lex_;
  File file_;
};

// ---- Resolution --------------------------------------------------------------------

struct BuiltinType {
  const char* spelling;
  const char* cpp;
  uint16_t vt;
};

// IDL spellings of the automation types. IDL `long` is 32 bits; so is LONG here.
const BuiltinType kBuiltins[] = {
    {"BSTR", "BSTR", kVtBstr},
    {"long", "LONG", kVtI4},
    {"LONG", "LONG", kVtI4},
    {"signed long", "LONG", kVtI4},
    {"short", "SHORT", kVtI2},
    {"SHORT", "SHORT", kVtI2},
    {"signed short", "SHORT", kVtI2},
    {"int", "INT", kVtInt},
    {"INT", "INT", kVtInt},
    {"signed int", "INT", kVtInt},
    {"signed", "INT", kVtInt},
    {"char", "CHAR", kVtI1},
    {"CHAR", "CHAR", kVtI1},
    {"signed char", "CHAR", kVtI1},
    {"unsigned char", "BYTE", kVtUi1},
    {"BYTE", "BYTE", kVtUi1},
    {"byte", "BYTE", kVtUi1},
    {"unsigned short", "USHORT", kVtUi2},
    {"USHORT", "USHORT", kVtUi2},
    {"WORD", "WORD", kVtUi2},
    {"unsigned long", "ULONG", kVtUi4},
    {"ULONG", "ULONG", kVtUi4},
    {"DWORD", "DWORD", kVtUi4},
    {"unsigned int", "UINT", kVtUint},
    {"unsigned", "UINT", kVtUint},
    {"UINT", "UINT", kVtUint},
    {"hyper", "LONGLONG", kVtI8},
    {"__int64", "LONGLONG", kVtI8},
    {"LONGLONG", "LONGLONG", kVtI8},
    {"unsigned hyper", "ULONGLONG", kVtUi8},
    {"unsigned __int64", "ULONGLONG", kVtUi8},
    {"ULONGLONG", "ULONGLONG", kVtUi8},
    {"double", "DOUBLE", kVtR8},
    {"DOUBLE", "DOUBLE", kVtR8},
    {"float", "FLOAT", kVtR4},
    {"FLOAT", "FLOAT", kVtR4},
    {"VARIANT_BOOL", "VARIANT_BOOL", kVtBool},
    {"BOOL", "BOOL", kVtI4},  // a 32-bit integer, as automation sees it
    {"DATE", "DATE", kVtDate},
    {"CURRENCY", "CY", kVtCy},
    {"CY", "CY", kVtCy},
    {"DECIMAL", "DECIMAL", kVtDecimal},
    {"VARIANT", "VARIANT", kVtVariant},
    {"VARIANTARG", "VARIANTARG", kVtVariant},
    {"SCODE", "SCODE", kVtError},
    {"HRESULT", "HRESULT", kVtHresult},
    {"void", "void", kVtVoid},
};

// The deepest interface: its default DISPIDs, 0x60000000 plus the depth
// shifted above the position, still start with 0x6.
constexpr int kMaxInterfaceDepth = 0xFFF;

class Resolver {
 public:
  explicit Resolver(File& file) : file_(file) {}

  void Run() {
    for (Interface& i : file_.interfaces)
      if (!byName_.emplace(i.name, &i).second) Fail(i.line, "interface " + i.name + " is declared twice");
    for (Interface& i : file_.interfaces) ResolveBase(i, 0);
    for (Interface& i : file_.interfaces) ResolveMembers(i);
    for (Interface& i : file_.interfaces) AssignDispids(i);
    for (Interface& i : file_.interfaces) CheckDispids(i);
    std::set<std::string> classNames;
    for (CoClass& c : file_.coclasses) {
      if (!classNames.insert(c.name).second) Fail(c.line, "coclass " + c.name + " is declared twice");
      int defaults = 0;
      for (const CoClassEntry& e : c.interfaces) {
        if (e.interfaceName != "IUnknown" && e.interfaceName != "IDispatch" && !FindMutable(e.interfaceName))
          Fail(e.line, "unknown interface " + e.interfaceName + " in coclass " + c.name);
        if (e.isDefault) ++defaults;
      }
      if (defaults > 1) Fail(c.line, "coclass " + c.name + " has more than one default interface");
    }
  }

 private:
  [[noreturn]] void Fail(int line, const std::string& message) const { throw Error(file_.path, line, message); }

  // Looked up by name for every base and every interface type, so through
  // the index: a file of many interfaces stays linear to resolve.
  Interface* FindMutable(const std::string& name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
  }

  void ResolveBase(Interface& i, int guard) {
    if (i.depth) return;
    if (guard > static_cast<int>(file_.interfaces.size())) Fail(i.line, "interface " + i.name + " derives from itself");
    if (guard >= kMaxInterfaceDepth) Fail(i.line, "interface " + i.name + " derives too deeply");
    if (i.baseName == "IUnknown") {
      i.depth = 1;
    } else if (i.baseName == "IDispatch") {
      i.depth = 2;
      i.dispatchBased = true;
    } else {
      Interface* base = FindMutable(i.baseName);
      if (!base) Fail(i.line, "unknown base interface " + i.baseName + " of " + i.name);
      ResolveBase(*base, guard + 1);
      if (base->depth >= kMaxInterfaceDepth) Fail(i.line, "interface " + i.name + " derives too deeply");
      i.depth = base->depth + 1;
      i.dispatchBased = base->dispatchBased;
    }
    if (i.dual && !i.dispatchBased) Fail(i.line, "dual interface " + i.name + " must derive from IDispatch");
  }

  void ResolveType(Type& t, int line, bool isReturn) {
    if (!t.element.empty()) {
      Type& e = t.element[0];
      ResolveType(e, line, false);
      if (e.Indirection() != 0 || e.vt == kVtVoid || e.vt == kVtHresult || (e.vt & kVtArray))
        Fail(line, "unsupported SAFEARRAY element type " + e.Written());
      t.cppName = "SAFEARRAY*";  // SAFEARRAY(type) is a pointer without a written '*'
      t.vt = kVtArray | e.vt;
    } else if (t.spelling == "IUnknown" || t.spelling == "IDispatch") {
      t.cppName = t.spelling;
      t.isInterface = true;
      t.vt = t.spelling == "IUnknown" ? kVtUnknown : kVtDispatch;
    } else if (const Interface* i = FindMutable(t.spelling)) {
      t.cppName = t.spelling;
      t.isInterface = true;
      t.interfaceName = i->name;
      t.vt = i->dual ? kVtDispatch : kVtUnknown;
    } else {
      const BuiltinType* found = nullptr;
      for (const BuiltinType& b : kBuiltins)
        if (t.spelling == b.spelling) found = &b;
      if (!found) Fail(line, "unknown type " + t.spelling);
      t.cppName = found->cpp;
      t.vt = found->vt;
    }
    if (t.isInterface && t.stars == 0) Fail(line, "interface type " + t.spelling + " must be used through a pointer");
    if (!isReturn && t.vt == kVtHresult) Fail(line, "HRESULT is a return type only");
    if (!isReturn && t.vt == kVtVoid) Fail(line, "a parameter cannot be void");
  }

  void ResolveMembers(Interface& iface) {
    for (Member& m : iface.members) {
      ResolveType(m.returnType, m.line, true);
      if (m.returnType.stars != 0 && !m.returnType.isInterface)
        Fail(m.line, "member " + m.name + " returns a pointer; return HRESULT and use [out, retval]");
      if ((iface.dual || iface.oleautomation) && m.returnType.vt != kVtHresult)
        Fail(m.line, "member " + m.name + " of an automation interface must return HRESULT");
      std::set<std::string> paramNames;
      bool seenOptional = false;
      for (size_t k = 0; k < m.params.size(); ++k) {
        Param& p = m.params[k];
        ResolveType(p.type, p.line, false);
        if (!paramNames.insert(p.name).second) Fail(p.line, "parameter " + p.name + " is declared twice");
        int ind = p.type.Indirection();
        if (ind > 1) Fail(p.line, "parameter " + p.name + ": pointers to pointers are not supported");
        if ((p.flags & kParamOut) && ind != 1) Fail(p.line, "[out] parameter " + p.name + " must be a pointer");
        if (p.flags & kParamRetval) {
          if (!(p.flags & kParamOut)) Fail(p.line, "[retval] parameter " + p.name + " must also be [out]");
          if (k + 1 != m.params.size()) Fail(p.line, "[retval] parameter " + p.name + " must be the last");
          if (p.flags & kParamOptional) Fail(p.line, "[retval] parameter " + p.name + " cannot be optional");
          continue;
        }
        if ((p.flags & kParamHasDefault) && (p.flags & kParamOut) && !(p.flags & kParamIn))
          Fail(p.line, "[out] parameter " + p.name + " cannot have a default value");
        if (p.flags & kParamOptional) {
          seenOptional = true;
        } else if (seenOptional) {
          Fail(p.line, "required parameter " + p.name + " follows an optional one");
        }
      }
      if (m.kind == kPropPut || m.kind == kPropPutRef) {
        const Param* value = nullptr;
        for (const Param& p : m.params)
          if (!(p.flags & kParamRetval)) value = &p;
        if (!value) Fail(m.line, "property put " + m.name + " needs a value parameter");
        if ((value->flags & kParamOut) || (value->flags & kParamOptional))
          Fail(value->line, "the value of property put " + m.name + " must be a required [in] parameter");
      }
    }
    // One entry per name and kind; a method may not share its name with a property.
    for (size_t a = 0; a < iface.members.size(); ++a)
      for (size_t b = 0; b < a; ++b) {
        const Member& x = iface.members[a];
        const Member& y = iface.members[b];
        if (x.name != y.name) continue;
        if (x.kind == y.kind) Fail(x.line, "member " + x.name + " is declared twice");
        if (x.kind == kFunc || y.kind == kFunc) Fail(x.line, "method " + x.name + " has the name of a property");
      }
  }

  // Default numbering: every entry takes base + its position among all the
  // interface's entries; the accessors of one property share the identifier
  // of its first accessor; an explicit id(n) wins but still takes a position.
  void AssignDispids(Interface& iface) {
    int32_t base = DefaultDispidBase(iface.depth);
    for (size_t pos = 0; pos < iface.members.size(); ++pos) {
      Member& m = iface.members[pos];
      if (m.hasExplicitId) {
        m.dispid = m.explicitId;
        continue;
      }
      m.dispid = base + static_cast<int32_t>(pos);
      if (m.kind == kFunc) continue;
      for (size_t prev = 0; prev < pos; ++prev)
        if (iface.members[prev].kind != kFunc && iface.members[prev].name == m.name) {
          m.dispid = iface.members[prev].dispid;
          break;
        }
    }
  }

  // Two names may not share an identifier, in the interface or along its bases.
  void CheckDispids(const Interface& iface) {
    std::map<int32_t, std::string> seen;
    for (const Interface* i = &iface; i; i = FindMutable(i->baseName))
      for (const Member& m : i->members) {
        auto [it, inserted] = seen.emplace(m.dispid, m.name);
        if (!inserted && it->second != m.name && i == &iface)
          Fail(m.line, "member " + m.name + " has the id of " + it->second);
        if (!inserted && it->second != m.name)
          Fail(iface.line, "interface " + iface.name + ": member " + it->second + " has the id of inherited " + m.name);
      }
  }

  File& file_;
  std::unordered_map<std::string, Interface*> byName_;
};

}  // namespace

int32_t DefaultDispidBase(int depth) { return static_cast<int32_t>(0x60000000u + (static_cast<uint32_t>(depth) << 16)); }

File Parse(const std::string& text, const std::string& file) {
  File f = Parser(text, file).Run();
  Resolver(f).Run();
  return f;
}

namespace {

std::string ReadText(const std::string& path, const std::string& from, int line) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Error(from.empty() ? path : from, line, "cannot open " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

bool IsFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return static_cast<bool>(in);
}

// Where an imported name is found: beside the importing file, then under
// each include folder; empty when nowhere.
std::string FindImport(const std::string& name, const std::string& importer, const std::vector<std::string>& dirs) {
  if (!name.empty() && name[0] == '/') return IsFile(name) ? name : std::string();
  std::string beside = FolderOf(importer) + "/" + name;
  if (IsFile(beside)) return beside;
  for (const std::string& d : dirs)
    if (IsFile(d + "/" + name)) return d + "/" + name;
  return std::string();
}

// Parses `path` without resolving it, then appends the declarations of
// every project file it imports (depth first, each file once, guarded
// against cycles by `seen`) into `out`, marked imported, before its own.
void ReadTree(const std::string& path, const std::string& from, int line, const std::vector<std::string>& dirs,
              std::set<std::string>& seen, File& out, bool top) {
  char* real = realpath(path.c_str(), nullptr);
  std::string key = real ? real : path;
  std::free(real);
  if (!seen.insert(key).second) return;
  out.filesRead.push_back(path);
  const std::string text = ReadText(path, from, line);  // the lexer reads it in place
  Parser parser(text, path);
  File own = parser.Run();
  for (const Parser::Import& imp : parser.Imports()) {
    std::string found = FindImport(imp.name, path, dirs);
    if (found.empty()) {
      if (imp.name.find('/') != std::string::npos) throw Error(path, imp.line, "cannot find imported file " + imp.name);
      continue;  // a system file
    }
    if (top && std::find(out.imports.begin(), out.imports.end(), imp.name) == out.imports.end())
      out.imports.push_back(imp.name);
    ReadTree(found, path, imp.line, dirs, seen, out, false);
  }
  for (Interface& i : own.interfaces) {
    i.imported = !top;
    out.interfaces.push_back(std::move(i));
  }
  for (CoClass& c : own.coclasses) {
    c.imported = !top;
    out.coclasses.push_back(std::move(c));
  }
  if (own.hasLibrary) {
    if (!top) throw Error(path, own.library.line, "an imported file cannot hold a library block");
    out.hasLibrary = true;
    out.library = own.library;
  }
}

}  // namespace

File ParseFile(const std::string& path, const std::vector<std::string>& includeDirs) {
  File f;
  f.path = path;
  std::set<std::string> seen;
  ReadTree(path, std::string(), 0, includeDirs, seen, f, true);
  Resolver(f).Run();
  return f;
}

}  // namespace zov::idl
