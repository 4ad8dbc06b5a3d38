// Compiling and matching Jet LIKE patterns over code points.
#include "platform/dao/jet_like.h"

#include <cstdint>

#include "platform/dao/jet_text.h"

namespace zov::dao::jet {

bool LikePattern::Compile(std::string_view pattern, LikePattern* out, std::string* error) {
  std::u32string p = DecodeUtf8(pattern);
  std::vector<Element> elements;
  for (size_t i = 0; i < p.size(); ++i) {
    char32_t c = p[i];
    Element e;
    if (c == '*') {
      // Runs of stars match what one star matches.
      if (!elements.empty() && elements.back().kind == Kind::kStar) continue;
      e.kind = Kind::kStar;
    } else if (c == '?') {
      e.kind = Kind::kAny;
    } else if (c == '#') {
      e.kind = Kind::kDigit;
    } else if (c == '[') {
      size_t open = i;
      size_t j = i + 1;
      e.kind = Kind::kSet;
      if (j < p.size() && p[j] == '!') {
        e.negated = true;
        ++j;
      }
      bool closed = false;
      while (j < p.size()) {
        if (p[j] == ']') {
          closed = true;
          break;
        }
        char32_t lo = p[j];
        if (j + 2 < p.size() && p[j + 1] == '-' && p[j + 2] != ']') {
          char32_t hi = p[j + 2];
          e.set.push_back({lo <= hi ? lo : hi, lo <= hi ? hi : lo});
          j += 3;
        } else {
          e.set.push_back({lo, lo});
          ++j;
        }
      }
      if (!closed) {
        if (error) *error = "unclosed '[' in LIKE pattern at position " + std::to_string(open + 1);
        return false;
      }
      // "[]" matches nothing and "[!]" any one character, as Jet reads them.
      if (e.set.empty() && e.negated) e.kind = Kind::kAny;
      i = j;
    } else {
      e.kind = Kind::kChar;
      e.ch = ToLowerChar(c);
    }
    elements.push_back(std::move(e));
  }
  out->elements_ = std::move(elements);
  return true;
}

bool LikePattern::ElementMatches(const Element& e, char32_t c) const {
  switch (e.kind) {
    case Kind::kChar:
      return ToLowerChar(c) == e.ch;
    case Kind::kAny:
      return true;
    case Kind::kDigit:
      return c >= '0' && c <= '9';
    case Kind::kSet: {
      char32_t lower = ToLowerChar(c), upper = ToUpperChar(c);
      bool in = false;
      for (const Range& r : e.set) {
        if ((c >= r.lo && c <= r.hi) || (lower >= r.lo && lower <= r.hi) || (upper >= r.lo && upper <= r.hi)) {
          in = true;
          break;
        }
      }
      return in != e.negated;
    }
    case Kind::kStar:
      break;
  }
  return false;
}

bool LikePattern::Matches(std::string_view value) const {
  std::u32string v = DecodeUtf8(value);
  // Every element but the star takes exactly one character, so backtracking
  // to the last star seen is enough (each star only ever grows its run).
  size_t vi = 0, pi = 0;
  size_t starPi = SIZE_MAX, starVi = 0;
  while (vi < v.size()) {
    if (pi < elements_.size() && elements_[pi].kind == Kind::kStar) {
      starPi = pi++;
      starVi = vi;
    } else if (pi < elements_.size() && ElementMatches(elements_[pi], v[vi])) {
      ++pi;
      ++vi;
    } else if (starPi != SIZE_MAX) {
      pi = starPi + 1;
      vi = ++starVi;
    } else {
      return false;
    }
  }
  while (pi < elements_.size() && elements_[pi].kind == Kind::kStar) ++pi;
  return pi == elements_.size();
}

}  // namespace zov::dao::jet
