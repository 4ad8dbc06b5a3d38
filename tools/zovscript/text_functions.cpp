// The text functions of zovscript. Texts are UTF-16 and counted in code
// units; case is changed and ignored (vbTextCompare) for ASCII and Latin-1
// letters only, whatever the process locale. Chr and Asc read and write
// Windows-1252, the code page of the files the system exchanges.
#include <algorithm>
#include <cstdint>

#include "tools/zovscript/builtin_functions.h"
#include "tools/zovscript/script_error.h"
#include "tools/zovscript/values.h"

namespace zovscript::builtin {
namespace {

// The longest text Space, String and Replace make: far beyond any use, and
// small enough that the memory for it can be had.
constexpr size_t kMaxTextLength = size_t{1} << 27;

char16_t FoldCase(char16_t c) {
  if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return static_cast<char16_t>(c + 32);
  return c;
}

std::u16string Folded(std::u16string_view s) {
  std::u16string out(s);
  for (char16_t& c : out) c = FoldCase(c);
  return out;
}

// Where `sought` starts in `text` at or after `from` (forward) or at or
// before it (backward); npos when absent.
size_t FindText(std::u16string_view text, std::u16string_view sought, size_t from, bool text_compare, bool backward) {
  if (!text_compare) return backward ? text.rfind(sought, from) : text.find(sought, from);
  std::u16string t = Folded(text), f = Folded(sought);
  return backward ? t.rfind(f, from) : t.find(f, from);
}

void CheckLength(size_t n) {
  if (n > kMaxTextLength) throw ScriptError(kErrOutOfMemory);
}

// Windows-1252's characters at 0x80..0x9F; the five unassigned codes stand
// for themselves, as the system's conversion maps them.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char16_t FromCodePage(unsigned byte) { return byte >= 0x80 && byte <= 0x9F ? kHighControls[byte - 0x80] : byte; }

// The Windows-1252 code of a character; '?' for one the code page lacks.
int ToCodePage(char16_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
  for (int i = 0; i < 32; ++i)
    if (kHighControls[i] == c) return 0x80 + i;
  return '?';
}

std::u16string TrimmedText(const zov::Variant& v, bool left, bool right) {
  std::u16string s = Text(*v.Get());
  size_t b = left ? s.find_first_not_of(u' ') : 0;
  if (b == std::u16string::npos) return u"";
  size_t e = right ? s.find_last_not_of(u' ') : s.size() - 1;
  return s.substr(b, e - b + 1);
}

}  // namespace

zov::Variant UCase(Args& a, const BuiltinContext&) {
  if (IsNull(a[0])) return zov::Variant::Null();
  std::u16string s = Text(*a[0].Get());
  for (char16_t& ch : s)
    if (ch >= u'a' && ch <= u'z') ch = static_cast<char16_t>(ch - 32);
  return Str(s);
}

zov::Variant LCase(Args& a, const BuiltinContext&) {
  if (IsNull(a[0])) return zov::Variant::Null();
  std::u16string s = Text(*a[0].Get());
  for (char16_t& ch : s)
    if (ch >= u'A' && ch <= u'Z') ch = static_cast<char16_t>(ch + 32);
  return Str(s);
}

zov::Variant Left(Args& a, const BuiltinContext&) {
  if (IsNull(a[0])) return zov::Variant::Null();
  std::u16string s = Text(*a[0].Get());
  return Str(std::u16string_view(s).substr(0, CountArg(a[1])));
}

zov::Variant Right(Args& a, const BuiltinContext&) {
  if (IsNull(a[0])) return zov::Variant::Null();
  std::u16string s = Text(*a[0].Get());
  size_t n = std::min(CountArg(a[1]), s.size());
  return Str(std::u16string_view(s).substr(s.size() - n));
}

// Mid(text, start[, length]), start counting from 1.
zov::Variant Mid(Args& a, const BuiltinContext&) {
  if (IsNull(a[0])) return zov::Variant::Null();
  std::u16string s = Text(*a[0].Get());
  LONG start = ToLong(*a[1].Get());
  if (start < 1) throw ScriptError(kErrInvalidCall);
  size_t from = static_cast<size_t>(start - 1);
  if (from >= s.size()) return Str(u"");
  size_t n = Given(a, 2) ? CountArg(a[2]) : std::u16string::npos;
  return Str(std::u16string_view(s).substr(from, n));
}

// InStr([start, ]text, sought[, compare]): the 1-based position, 0 when
// absent; an empty `sought` is found at start.
zov::Variant InStr(Args& a, const BuiltinContext&) {
  const size_t text = a.size() == 2 ? 0 : 1;  // the place of `text`: after start when that is given
  LONG start = text == 0 ? 1 : ToLong(*a[0].Get());
  if (start < 1) throw ScriptError(kErrInvalidCall);
  bool text_compare = TextCompareArg(a, 3);
  if (IsNull(a[text]) || IsNull(a[text + 1])) return zov::Variant::Null();
  std::u16string s = Text(*a[text].Get()), sought = Text(*a[text + 1].Get());
  if (static_cast<size_t>(start - 1) > s.size()) return zov::Variant::FromLong(0);
  size_t at = FindText(s, sought, static_cast<size_t>(start - 1), text_compare, false);
  return zov::Variant::FromLong(at == std::u16string::npos ? 0 : static_cast<LONG>(at + 1));
}

// InStrRev(text, sought[, start[, compare]]): the last match that begins at
// or before `start` (-1: the end), 1-based; 0 when absent.
zov::Variant InStrRev(Args& a, const BuiltinContext&) {
  LONG start = LongArg(a, 2, -1);
  if (start == 0 || start < -1) throw ScriptError(kErrInvalidCall);
  bool text_compare = TextCompareArg(a, 3);
  if (IsNull(a[0]) || IsNull(a[1])) return zov::Variant::Null();
  std::u16string s = Text(*a[0].Get()), sought = Text(*a[1].Get());
  size_t last = start == -1 ? s.size() : static_cast<size_t>(start);
  if (last > s.size()) return zov::Variant::FromLong(0);
  if (sought.empty()) return zov::Variant::FromLong(static_cast<LONG>(last));
  if (sought.size() > last) return zov::Variant::FromLong(0);
  size_t at = FindText(s, sought, last - sought.size(), text_compare, true);
  return zov::Variant::FromLong(at == std::u16string::npos ? 0 : static_cast<LONG>(at + 1));
}

zov::Variant Trim(Args& a, const BuiltinContext&) {
  return IsNull(a[0]) ? zov::Variant::Null() : Str(TrimmedText(a[0], true, true));
}
zov::Variant LTrim(Args& a, const BuiltinContext&) {
  return IsNull(a[0]) ? zov::Variant::Null() : Str(TrimmedText(a[0], true, false));
}
zov::Variant RTrim(Args& a, const BuiltinContext&) {
  return IsNull(a[0]) ? zov::Variant::Null() : Str(TrimmedText(a[0], false, true));
}

// Replace(text, find, with[, start[, count[, compare]]]). As in VBScript the
// result begins at `start`: what stands before it is dropped.
zov::Variant Replace(Args& a, const BuiltinContext&) {
  if (IsNull(a[0]) || IsNull(a[1]) || IsNull(a[2])) throw ScriptError(kErrInvalidUseOfNull);
  std::u16string s = Text(*a[0].Get()), find = Text(*a[1].Get()), with = Text(*a[2].Get());
  LONG start = LongArg(a, 3, 1);
  LONG count = LongArg(a, 4, -1);
  if (start < 1 || count < -1) throw ScriptError(kErrInvalidCall);
  bool text_compare = TextCompareArg(a, 5);
  if (static_cast<size_t>(start - 1) >= s.size()) return Str(u"");
  std::u16string rest = s.substr(static_cast<size_t>(start - 1));
  if (find.empty() || count == 0) return Str(rest);
  std::u16string out;
  size_t from = 0;
  for (LONG done = 0; count == -1 || done < count; ++done) {
    size_t at = FindText(rest, find, from, text_compare, false);
    if (at == std::u16string::npos) break;
    out.append(rest, from, at - from);
    out += with;
    CheckLength(out.size());
    from = at + find.size();
  }
  out.append(rest, from, std::u16string::npos);
  return Str(out);
}

// Split(text[, delimiter[, count[, compare]]]): a Variant() of strings; an
// empty text gives an empty array, an empty delimiter the whole text.
zov::Variant Split(Args& a, const BuiltinContext&) {
  if (IsNull(a[0])) throw ScriptError(kErrInvalidUseOfNull);
  std::u16string s = Text(*a[0].Get());
  std::u16string delimiter = Given(a, 1) ? Text(*a[1].Get()) : u" ";
  LONG count = LongArg(a, 2, -1);
  if (count < -1) throw ScriptError(kErrInvalidCall);
  bool text_compare = TextCompareArg(a, 3);
  std::vector<std::u16string> parts;
  if (!s.empty() && count != 0) {
    size_t from = 0;
    while (true) {
      size_t at = delimiter.empty() || (count != -1 && static_cast<LONG>(parts.size()) == count - 1)
                      ? std::u16string::npos
                      : FindText(s, delimiter, from, text_compare, false);
      if (at == std::u16string::npos) {
        parts.push_back(s.substr(from));
        break;
      }
      parts.push_back(s.substr(from, at - from));
      from = at + delimiter.size();
    }
  }
  zov::Variant array = NewArray({static_cast<ULONG>(parts.size())});
  for (size_t i = 0; i < parts.size(); ++i)
    PutArrayElement(*array.Get(), {static_cast<LONG>(i)}, *Str(parts[i]).Get());
  return array;
}

// Join(array[, delimiter]) of a one-dimensional array; Null elements join as
// empty text.
zov::Variant Join(Args& a, const BuiltinContext&) {
  const VARIANT& list = *a[0].Get();
  if (!(list.vt & VT_ARRAY) || !list.parray || SafeArrayGetDim(list.parray) != 1)
    throw ScriptError(DISP_E_TYPEMISMATCH);
  std::u16string delimiter = Given(a, 1) ? Text(*a[1].Get()) : u" ";
  LONG lower = 0, upper = -1;
  SafeArrayGetLBound(list.parray, 1, &lower);
  SafeArrayGetUBound(list.parray, 1, &upper);
  std::u16string out;
  for (LONG i = lower; i <= upper; ++i) {
    if (i > lower) out += delimiter;
    zov::Variant item = ArrayElement(list, {i});
    if (!IsNull(item)) out += Text(*item.Get());
    CheckLength(out.size());
  }
  return Str(out);
}

zov::Variant Space(Args& a, const BuiltinContext&) {
  if (IsNull(a[0])) return zov::Variant::Null();
  size_t n = CountArg(a[0]);
  CheckLength(n);
  return Str(std::u16string(n, u' '));
}

// String(count, character): the character is a text's first, or a code
// (taken modulo 256, in Windows-1252).
zov::Variant StringFn(Args& a, const BuiltinContext&) {
  if (IsNull(a[0]) || IsNull(a[1])) return zov::Variant::Null();
  size_t n = CountArg(a[0]);
  CheckLength(n);
  char16_t c;
  if (a[1].Type() == VT_BSTR) {
    std::u16string_view text = zov::BstrView(a[1].Get()->bstrVal);
    if (text.empty()) throw ScriptError(kErrInvalidCall);
    c = text[0];
  } else {
    LONG code = ToLong(*a[1].Get());
    c = FromCodePage(static_cast<unsigned>(((code % 256) + 256) % 256));
  }
  return Str(std::u16string(n, c));
}

// StrComp(a, b[, compare]): -1, 0 or 1 as an Integer; Null when either is.
zov::Variant StrComp(Args& a, const BuiltinContext&) {
  bool text_compare = TextCompareArg(a, 2);
  if (IsNull(a[0]) || IsNull(a[1])) return zov::Variant::Null();
  std::u16string x = Text(*a[0].Get()), y = Text(*a[1].Get());
  if (text_compare) {
    x = Folded(x);
    y = Folded(y);
  }
  int c = x.compare(y);
  return zov::Variant::FromShort(static_cast<SHORT>(c < 0 ? -1 : (c > 0 ? 1 : 0)));
}

zov::Variant Chr(Args& a, const BuiltinContext&) {
  LONG code = ToLong(*a[0].Get());
  if (code < 0 || code > 255) throw ScriptError(kErrInvalidCall);
  char16_t c = FromCodePage(static_cast<unsigned>(code));
  return Str(std::u16string_view(&c, 1));
}

// ChrW(code): one UTF-16 code unit; -32768..-1 stand for 32768..65535.
zov::Variant ChrW(Args& a, const BuiltinContext&) {
  LONG code = ToLong(*a[0].Get());
  if (code < -32768 || code > 65535) throw ScriptError(kErrInvalidCall);
  char16_t c = static_cast<char16_t>(code & 0xFFFF);
  return Str(std::u16string_view(&c, 1));
}

zov::Variant Asc(Args& a, const BuiltinContext&) {
  std::u16string s = Text(*a[0].Get());
  if (s.empty()) throw ScriptError(kErrInvalidCall);
  return zov::Variant::FromShort(static_cast<SHORT>(ToCodePage(s[0])));
}

// AscW(text): the first code unit as an Integer, so units above 32767 are
// negative.
zov::Variant AscW(Args& a, const BuiltinContext&) {
  std::u16string s = Text(*a[0].Get());
  if (s.empty()) throw ScriptError(kErrInvalidCall);
  return zov::Variant::FromShort(static_cast<SHORT>(static_cast<int16_t>(s[0])));
}

}  // namespace zovscript::builtin
