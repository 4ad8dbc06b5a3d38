// Parser of zovscript: recursive descent from tokens to the syntax tree of
// ast.h. Everything is checked before anything runs, so a syntax error
// anywhere in a script stops it before its first statement.
#pragma once

#include <string_view>

#include "tools/zovscript/ast.h"
#include "tools/zovscript/lexer.h"

namespace zovscript {

// Parses a whole script (UTF-8). Throws SyntaxError with the line and column
// of the offending token.
Program Parse(std::string_view text);

}  // namespace zovscript
