// Tokenizer and splitter for the SELECT statements behind record sets.
#include "platform/dao/sql_shape.h"

#include <cctype>

namespace zov::dao {
namespace {

enum class Tok { Word, Quoted, String, Number, Param, Punct, End };

struct Token {
  Tok kind;
  size_t begin;
  size_t end;
};

bool IsWordChar(unsigned char c) { return std::isalnum(c) || c == '_' || c == '$' || c >= 0x80; }

// Splits SQL text into tokens, skipping blanks and comments.
std::vector<Token> Tokenize(std::string_view s) {
  std::vector<Token> out;
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (std::isspace(c)) {
      ++i;
      continue;
    }
    if (c == '-' && i + 1 < n && s[i + 1] == '-') {
      while (i < n && s[i] != '\n') ++i;
      continue;
    }
    if (c == '/' && i + 1 < n && s[i + 1] == '*') {
      size_t close = s.find("*/", i + 2);
      i = close == std::string_view::npos ? n : close + 2;
      continue;
    }
    size_t start = i;
    if (c == '\'' || c == '"' || c == '`') {
      char q = static_cast<char>(c);
      ++i;
      while (i < n) {
        if (s[i] == q) {
          if (i + 1 < n && s[i + 1] == q) {
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        ++i;
      }
      out.push_back({c == '\'' ? Tok::String : Tok::Quoted, start, i});
      continue;
    }
    if (c == '[') {
      size_t close = s.find(']', i);
      i = close == std::string_view::npos ? n : close + 1;
      out.push_back({Tok::Quoted, start, i});
      continue;
    }
    if (std::isdigit(c) || (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
      while (i < n && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '.' ||
                       ((s[i] == '+' || s[i] == '-') && (s[i - 1] == 'e' || s[i - 1] == 'E'))))
        ++i;
      out.push_back({Tok::Number, start, i});
      continue;
    }
    if (c == '?' || c == ':' || c == '@' || (c == '$' && i + 1 < n && IsWordChar(s[i + 1]))) {
      ++i;
      while (i < n && IsWordChar(static_cast<unsigned char>(s[i]))) ++i;
      out.push_back({Tok::Param, start, i});
      continue;
    }
    if (IsWordChar(c)) {
      while (i < n && IsWordChar(static_cast<unsigned char>(s[i]))) ++i;
      out.push_back({Tok::Word, start, i});
      continue;
    }
    ++i;
    out.push_back({Tok::Punct, start, i});
  }
  out.push_back({Tok::End, n, n});
  return out;
}

bool IsWord(std::string_view s, const Token& t, std::string_view word) {
  return t.kind == Tok::Word && SameName(s.substr(t.begin, t.end - t.begin), word);
}

bool IsPunct(std::string_view s, const Token& t, char c) {
  return t.kind == Tok::Punct && s[t.begin] == c;
}

bool IsAnyWord(std::string_view s, const Token& t, std::initializer_list<std::string_view> words) {
  for (std::string_view w : words)
    if (IsWord(s, t, w)) return true;
  return false;
}

// Functions that fold rows together: their presence makes a result row stand
// for many base rows.
const std::initializer_list<std::string_view> kAggregates = {
    "count", "sum", "avg", "min", "max", "total", "group_concat", "first", "last",
    "stdev", "stdevp", "var", "varp"};

// Words that end a table reference in a FROM clause.
const std::initializer_list<std::string_view> kJoinWords = {
    "join", "left", "right", "full", "inner", "cross", "natural", "outer", "on", "using"};

// Words that may not be an alias.
const std::initializer_list<std::string_view> kNotAlias = {
    "join", "left", "right", "full", "inner", "cross", "natural", "outer", "on", "using", "where",
    "group", "having", "order", "limit", "window", "union", "intersect", "except", "indexed", "not"};

std::string_view Text(std::string_view s, const Token& t) { return s.substr(t.begin, t.end - t.begin); }

std::string Trimmed(std::string_view s, size_t begin, size_t end) {
  while (begin < end && std::isspace(static_cast<unsigned char>(s[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(s[end - 1]))) --end;
  return std::string(s.substr(begin, end - begin));
}

// Reads the table references of tokens [from, to) into shape; false when one
// of them is not a plain base table (a subquery or a table function).
bool ReadTableRefs(std::string_view s, const std::vector<Token>& t, size_t from, size_t to, SelectShape* shape) {
  size_t i = from;
  while (i < to) {
    // Parentheses that open a nested join are transparent; a subquery is not.
    if (IsPunct(s, t[i], '(')) {
      if (i + 1 < to && IsAnyWord(s, t[i + 1], {"select", "with", "values"})) return false;
      ++i;
      continue;
    }
    if (IsPunct(s, t[i], ')') || IsPunct(s, t[i], ',')) {
      ++i;
      continue;
    }
    if (IsAnyWord(s, t[i], {"join", "left", "right", "full", "inner", "cross", "natural", "outer"})) {
      ++i;
      continue;
    }
    if (IsWord(s, t[i], "on")) {
      // The join condition runs to the next join word at the same depth.
      int depth = 0;
      ++i;
      while (i < to) {
        if (IsPunct(s, t[i], '(')) ++depth;
        if (IsPunct(s, t[i], ')')) {
          if (depth == 0) break;
          --depth;
        }
        if (depth == 0 && (IsPunct(s, t[i], ',') ||
                           (IsAnyWord(s, t[i], kJoinWords) && !IsPunct(s, t[i + 1], '('))))
          break;
        ++i;
      }
      continue;
    }
    if (IsWord(s, t[i], "using")) {
      ++i;
      if (i < to && IsPunct(s, t[i], '(')) {
        int depth = 0;
        for (; i < to; ++i) {
          if (IsPunct(s, t[i], '(')) ++depth;
          if (IsPunct(s, t[i], ')') && --depth == 0) {
            ++i;
            break;
          }
        }
      }
      continue;
    }
    if (t[i].kind != Tok::Word && t[i].kind != Tok::Quoted) return false;
    // name [. name]
    size_t nameBegin = t[i].begin;
    std::string table = UnquoteIdentifier(Text(s, t[i]));
    ++i;
    while (i + 1 < to && IsPunct(s, t[i], '.') && (t[i + 1].kind == Tok::Word || t[i + 1].kind == Tok::Quoted)) {
      table = UnquoteIdentifier(Text(s, t[i + 1]));
      i += 2;
    }
    std::string qualifier(s.substr(nameBegin, t[i - 1].end - nameBegin));
    if (i < to && IsPunct(s, t[i], '(')) return false;  // table-valued function
    if (i < to && IsWord(s, t[i], "as")) ++i;
    if (i < to && (t[i].kind == Tok::Quoted || (t[i].kind == Tok::Word && !IsAnyWord(s, t[i], kNotAlias)))) {
      qualifier = std::string(Text(s, t[i]));
      ++i;
    }
    if (i < to && IsWord(s, t[i], "indexed")) i += 2;
    if (i + 1 < to && IsWord(s, t[i], "not") && IsWord(s, t[i + 1], "indexed")) i += 2;
    shape->tables.push_back({table, qualifier});
  }
  return !shape->tables.empty();
}

}  // namespace

std::string QuoteIdentifier(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::string UnquoteIdentifier(std::string_view token) {
  if (token.size() >= 2) {
    char open = token.front(), close = token.back();
    if ((open == '"' && close == '"') || (open == '`' && close == '`')) {
      std::string out;
      for (size_t i = 1; i + 1 < token.size(); ++i) {
        out += token[i];
        if (token[i] == open && i + 2 < token.size() && token[i + 1] == open) ++i;
      }
      return out;
    }
    if (open == '[' && close == ']') return std::string(token.substr(1, token.size() - 2));
  }
  return std::string(token);
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // ASCII letters fold, as SQLite folds names; other bytes compare as they are.
  const auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; };
  for (size_t i = 0; i < a.size(); ++i)
    if (fold(static_cast<unsigned char>(a[i])) != fold(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

bool IsSelectStatement(std::string_view sql) {
  std::string first = FirstKeyword(sql);
  return first == "SELECT" || first == "WITH";
}

std::string FirstKeyword(std::string_view sql) {
  // Only the first token matters: blanks and comments before it skipped,
  // the rest of the text never read.
  size_t i = 0;
  const size_t n = sql.size();
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(sql[i]);
    if (std::isspace(c)) {
      ++i;
    } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      while (i < n && sql[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      const size_t close = sql.find("*/", i + 2);
      i = close == std::string_view::npos ? n : close + 2;
    } else {
      break;
    }
  }
  // A word starts with a word character that is no digit (a number), nor a
  // "$" before a name (a parameter).
  if (i == n || !IsWordChar(static_cast<unsigned char>(sql[i])) || std::isdigit(static_cast<unsigned char>(sql[i])) ||
      (sql[i] == '$' && i + 1 < n && IsWordChar(static_cast<unsigned char>(sql[i + 1]))))
    return "";
  size_t end = i;
  while (end < n && IsWordChar(static_cast<unsigned char>(sql[end]))) ++end;
  std::string out(sql.substr(i, end - i));
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

SelectShape AnalyzeSelect(std::string_view s) {
  SelectShape shape;
  std::vector<Token> t = Tokenize(s);
  size_t last = t.size() - 1;  // the End token
  while (last > 0 && IsPunct(s, t[last - 1], ';')) --last;
  if (!IsWord(s, t[0], "select")) return shape;

  bool combines = false;
  size_t i = 1;
  if (IsWord(s, t[i], "distinct")) {
    combines = true;
    ++i;
  } else if (IsWord(s, t[i], "all")) {
    ++i;
  }
  const size_t listBegin = i;

  // Walk depth 0 and note where each clause starts.
  size_t fromAt = 0, whereAt = 0, groupAt = 0, tailAt = 0, endAt = last;
  int depth = 0;
  for (size_t k = listBegin; k < last; ++k) {
    const Token& tok = t[k];
    if (IsPunct(s, tok, '(')) ++depth;
    if (IsPunct(s, tok, ')')) --depth;
    if (depth != 0 || tok.kind != Tok::Word) continue;
    // An aggregate inside a subquery folds the subquery's rows, not these.
    if (IsAnyWord(s, tok, kAggregates) && IsPunct(s, t[k + 1], '(')) combines = true;
    if (IsWord(s, tok, "over")) combines = true;
    if (!fromAt && IsWord(s, tok, "from")) {
      fromAt = k;
    } else if (fromAt && !whereAt && !tailAt && IsWord(s, tok, "where")) {
      whereAt = k;
    } else if (fromAt && IsAnyWord(s, tok, {"group", "having", "window"})) {
      combines = true;
      if (!groupAt) groupAt = k;
    } else if (IsAnyWord(s, tok, {"union", "intersect", "except"})) {
      combines = true;
      if (!endAt || k < endAt) endAt = k;
      break;
    } else if (fromAt && !tailAt && IsAnyWord(s, tok, {"order", "limit"})) {
      tailAt = k;
    }
  }
  if (depth != 0 || !fromAt) return shape;

  // Each clause runs to the first clause word after it.
  auto firstOf = [](std::initializer_list<size_t> at) {
    size_t best = 0;
    for (size_t a : at)
      if (a && (!best || a < best)) best = a;
    return best;
  };
  size_t fromEnd = firstOf({whereAt, groupAt, tailAt, endAt});
  size_t whereEnd = firstOf({groupAt, tailAt, endAt});
  shape.select = true;
  shape.selectList = Trimmed(s, t[listBegin].begin, t[fromAt].begin);
  shape.from = Trimmed(s, t[fromAt].end, t[fromEnd].begin);
  if (whereAt) shape.where = Trimmed(s, t[whereAt].end, t[whereEnd].begin);
  if (tailAt) {
    shape.tail = Trimmed(s, t[tailAt].begin, t[endAt].begin);
    size_t limitAt = 0;
    depth = 0;
    for (size_t k = tailAt; k < endAt && !limitAt; ++k) {
      if (IsPunct(s, t[k], '(')) ++depth;
      if (IsPunct(s, t[k], ')')) --depth;
      if (depth == 0 && IsWord(s, t[k], "limit")) limitAt = k;
    }
    if (limitAt) shape.limit = Trimmed(s, t[limitAt].begin, t[endAt].begin);
    if (IsWord(s, t[tailAt], "order") && tailAt + 2 < endAt && IsWord(s, t[tailAt + 1], "by"))
      shape.orderBy = Trimmed(s, t[tailAt + 2].begin, t[limitAt ? limitAt : endAt].begin);
  }
  // Fetching a row by its keys drops the WHERE and the tail; parameters
  // anywhere else would lose their numbering.
  for (size_t k = listBegin; k < last; ++k)
    if (t[k].kind == Tok::Param && (k < fromEnd || k >= whereEnd)) shape.hasParametersOutsideWhere = true;

  bool plainTables = ReadTableRefs(s, t, fromAt + 1, fromEnd, &shape);
  shape.keyable = !combines && plainTables && !shape.hasParametersOutsideWhere;
  if (!plainTables) shape.tables.clear();
  return shape;
}

}  // namespace zov::dao
