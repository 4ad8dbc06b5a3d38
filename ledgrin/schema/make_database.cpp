// make_database OUT SCHEMA [ROWS...]: makes the database OUT from the schema
// file SCHEMA (setup.sql or station.sql), then runs the statements of each
// ROWS file, in Jet's dialect, one after another. Statements end with ';'
// (outside text and date literals); "--" starts a comment line.
//
//   make_database demo/setup.db ledgrin/schema/setup.sql demo/setup_rows.sql
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dao/dao.h"

namespace {

// The statements of a script: split at ';' outside '...', "..." and #...#,
// comment lines dropped, blank statements skipped.
std::vector<std::string> Statements(const std::string& script) {
  std::vector<std::string> out;
  std::string current;
  char quote = 0;
  std::istringstream lines(script);
  std::string line;
  while (std::getline(lines, line)) {
    size_t first = line.find_first_not_of(" \t\r");
    if (quote == 0 && first != std::string::npos && line.compare(first, 2, "--") == 0) continue;
    for (char c : line) {
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '\'' || c == '"' || c == '#') {
        quote = c;
      } else if (c == ';') {
        if (current.find_first_not_of(" \t\r\n") != std::string::npos) out.push_back(current);
        current.clear();
        continue;
      }
      current += c;
    }
    current += '\n';
  }
  if (current.find_first_not_of(" \t\r\n") != std::string::npos) out.push_back(current);
  return out;
}

bool ReadFile(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream s;
  s << in.rdbuf();
  *text = s.str();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_database OUT SCHEMA [ROWS...]\n");
    return 2;
  }
  const std::string out = argv[1];
  try {
    zov::dao::CreateDatabaseFromSchema(out, argv[2]);
    auto db = zov::dao::OpenDatabase(out);
    for (int i = 3; i < argc; ++i) {
      std::string script;
      if (!ReadFile(argv[i], &script)) {
        std::fprintf(stderr, "make_database: cannot read %s\n", argv[i]);
        return 1;
      }
      db->BeginTrans();
      for (const std::string& sql : Statements(script)) db->Execute(sql);
      db->CommitTrans();
    }
    db->Close();
  } catch (const zov::dao::DaoException& e) {
    std::fprintf(stderr, "make_database: %s: error %ld: %s\n", out.c_str(), static_cast<long>(e.jetError()),
                 e.what());
    return 1;
  }
  return 0;
}
