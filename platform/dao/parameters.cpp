// "?" placeholders carried through the Jet translator.
#include "platform/dao/parameters.h"

#include <cctype>
#include <mutex>
#include <unordered_map>

#include "platform/dao/jet_sql.h"
#include "platform/dao/sql_shape.h"

namespace zov::dao {
namespace {

constexpr std::string_view kMarker = "zov_parameter_";

// Jet text with each "?" outside literals, brackets and #dates# replaced by
// a marker name.
std::string MarkPlaceholders(std::string_view jet, int* count) {
  std::string out;
  size_t i = 0;
  while (i < jet.size()) {
    char c = jet[i];
    if (c == '\'' || c == '"' || c == '[' || c == '#') {
      char close = c == '[' ? ']' : c;
      size_t end = i + 1;
      while (end < jet.size()) {
        if (jet[end] == close) {
          if (close != ']' && close != '#' && end + 1 < jet.size() && jet[end + 1] == close) {
            end += 2;
            continue;
          }
          break;
        }
        ++end;
      }
      // "#" not closed on this line is no date; leave it to the translator.
      size_t stop = end < jet.size() ? end + 1 : jet.size();
      out.append(jet.substr(i, stop - i));
      i = stop;
      continue;
    }
    if (c == '?') {
      ++*count;
      out += ' ';
      out += kMarker;
      out += std::to_string(*count);
      out += ' ';
      ++i;
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

// The translated SQL with each marker name (bare or quoted) replaced by
// ?N, N counted from firstIndex.
std::string UnmarkPlaceholders(const std::string& sql, int firstIndex) {
  std::string out;
  size_t i = 0;
  while (i < sql.size()) {
    char c = sql[i];
    if (c == '\'') {  // a literal stays a literal
      size_t end = i + 1;
      while (end < sql.size()) {
        if (sql[end] == '\'') {
          if (end + 1 < sql.size() && sql[end + 1] == '\'') {
            end += 2;
            continue;
          }
          break;
        }
        ++end;
      }
      size_t stop = end < sql.size() ? end + 1 : sql.size();
      out.append(sql, i, stop - i);
      i = stop;
      continue;
    }
    bool quoted = c == '"' || c == '[' || c == '`';
    size_t start = quoted ? i + 1 : i;
    if (sql.compare(start, kMarker.size(), kMarker) == 0 &&
        (quoted || i == 0 || !(std::isalnum(static_cast<unsigned char>(sql[i - 1])) || sql[i - 1] == '_'))) {
      size_t digits = start + kMarker.size();
      size_t end = digits;
      while (end < sql.size() && std::isdigit(static_cast<unsigned char>(sql[end]))) ++end;
      bool closed = !quoted || (end < sql.size() && (sql[end] == '"' || sql[end] == ']' || sql[end] == '`'));
      if (end > digits && closed) {
        int n = std::stoi(sql.substr(digits, end - digits));
        out += '?';
        out += std::to_string(firstIndex + n - 1);
        i = quoted ? end + 1 : end;
        continue;
      }
    }
    out += c;
    ++i;
  }
  return out;
}

TranslatedText Translate(std::string_view jet, bool placeholders, int firstIndex, bool criteria) {
  TranslatedText result;
  if (!placeholders) {
    result.sql = criteria ? TranslateJetExpression(jet) : TranslateJetSql(jet);
    return result;
  }
  std::string marked = MarkPlaceholders(jet, &result.parameters);
  std::string sql = criteria ? TranslateJetExpression(marked) : TranslateJetSql(marked);
  result.sql = result.parameters ? UnmarkPlaceholders(sql, firstIndex) : sql;
  return result;
}

// The results of recent texts: the same statements and criteria come again
// and again (a find per item, an insert per line), and marking, the
// translator's cache and unmarking cost more than a look-up.
constexpr size_t kCachedTexts = 4096;

TranslatedText CachedTranslate(std::string_view jet, bool placeholders, int firstIndex, bool criteria) {
  static std::mutex mutex;
  static std::unordered_map<std::string, TranslatedText> cache;
  std::string key(jet);
  key += '\0';
  key += criteria ? 'c' : 's';
  key += placeholders ? 'p' : '-';
  key += std::to_string(firstIndex);
  {
    std::lock_guard<std::mutex> lock(mutex);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
  }
  TranslatedText result = Translate(jet, placeholders, firstIndex, criteria);  // throws: nothing kept
  std::lock_guard<std::mutex> lock(mutex);
  if (cache.size() >= kCachedTexts) cache.clear();
  cache.emplace(std::move(key), result);
  return result;
}

}  // namespace

TranslatedText TranslateStatement(std::string_view jet, bool placeholders, int firstIndex) {
  return CachedTranslate(jet, placeholders, firstIndex, false);
}

TranslatedText TranslateCriteria(std::string_view jet, bool placeholders, int firstIndex) {
  return CachedTranslate(jet, placeholders, firstIndex, true);
}

}  // namespace zov::dao
