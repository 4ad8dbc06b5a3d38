// Jet's LIKE patterns: `*` any run of characters, `?` one character, `#` one
// digit, `[...]` one character of a list or range (`[a-z]`, `[!0-9]` for
// none of them; `[*]` a literal star). The whole value must match, without
// regard to case. Internal to the database layer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zov::dao::jet {

class LikePattern {
 public:
  // Compiles a pattern; false with *error (what is wrong and the 1-based
  // character position) for an unclosed `[`.
  static bool Compile(std::string_view pattern, LikePattern* out, std::string* error);

  bool Matches(std::string_view value) const;

 private:
  enum class Kind { kChar, kAny, kDigit, kSet, kStar };
  struct Range {
    char32_t lo, hi;
  };
  struct Element {
    Kind kind;
    char32_t ch = 0;         // kChar, folded to lower case
    bool negated = false;    // kSet
    std::vector<Range> set;  // kSet
  };
  bool ElementMatches(const Element& e, char32_t c) const;

  std::vector<Element> elements_;
};

}  // namespace zov::dao::jet
