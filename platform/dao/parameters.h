// Inside the database layer: Jet text with "?" placeholders through the
// translator. Jet's dialect has no "?", so each one outside literals and
// brackets is swapped for a marker name before translation and the marker
// for an SQLite parameter "?N" after it, numbered from a given index so that
// a condition can be joined to a statement that has parameters of its own.
#pragma once

#include <string>
#include <string_view>

namespace zov::dao {

struct TranslatedText {
  std::string sql;
  int parameters = 0;  // placeholders found
};

// TranslateJetSql (statement) or TranslateJetExpression (criteria) of jet,
// its placeholders numbered from firstIndex; recent results are kept
// (thread-safe, bounded). With placeholders false, "?"
// is left to the translator (which refuses it).
TranslatedText TranslateStatement(std::string_view jet, bool placeholders, int firstIndex = 1);
TranslatedText TranslateCriteria(std::string_view jet, bool placeholders, int firstIndex = 1);

}  // namespace zov::dao
