// Field formats of the record files: the format row of one field, the sets
// of rows that describe a record layout, and the formatter that writes a
// value as the field's text (width, fill, quotes, decimals, sign placement)
// and reads it back. Text here is UTF-8 and widths count characters; the
// steppers convert to and from Windows-1252 at the file.
//
// The classes are templates over the character type, as the record files'
// users name them (`DataFormatter<char>`); only `char` exists.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zov {

// Name of the field a parse appends for the text found after the last field.
inline constexpr char kExtraDataFieldName[] = "__ExtraDataField__";

// Justification and sign modes of a format row.
inline constexpr int kJustifyRight = 1;  // fill on the left
inline constexpr int kJustifyLeft = -1;  // any value but 1 fills on the right
inline constexpr int kSignLeading = 0;   // "-3", "3"
inline constexpr int kSignTrailing = 1;  // "3-", "3+"
inline constexpr int kSignTrailingSpace = 2;  // "3-", "3 "

// One field of a layout. Layouts are static arrays of rows, for example
//   constexpr DataFieldFormat kRows[] = {
//       {"Dollars", 11, 11, 2, true, kJustifyRight, ' ', 0, kSignLeading}, ...};
// Fill and quote are ASCII characters.
struct DataFieldFormat {
  const char* name;      // unique within the layout; access by name
  int minimum_width;     // a shorter text is filled up to it; -1: none
  int maximum_width;     // a longer text is cut to it; -1 or 0: no limit
  int decimals;          // digits after the point when a double is written
  bool implied_decimal;  // point left out when writing, divided back in when reading
  int justification;     // kJustifyRight, or left
  char fill;             // fill character
  char quote;            // 0: none; else every written value is enclosed in it
  int sign_mode;         // kSignLeading, kSignTrailing or kSignTrailingSpace
};

template <class CharT>
class StandardDataFieldFormats;
template <class CharT>
class StandardDataFieldFormatsStaticStruct;
template <class CharT>
class DataFormatter;
template <class CharT>
class StandardDataFormatter;

// A set of format rows.
template <>
class StandardDataFieldFormats<char> {
 public:
  // Row `index`, or null outside the rows.
  virtual const DataFieldFormat* Row(int index) const = 0;
  virtual int Count() const = 0;
  virtual ~StandardDataFieldFormats() = default;
};

// Format rows of a static array; the array is not copied and must outlive
// the set.
template <>
class StandardDataFieldFormatsStaticStruct<char> final : public StandardDataFieldFormats<char> {
 public:
  StandardDataFieldFormatsStaticStruct(const DataFieldFormat* rows, int count)
      : rows_(rows), count_(rows && count > 0 ? count : 0) {}
  template <std::size_t N>
  explicit StandardDataFieldFormatsStaticStruct(const DataFieldFormat (&rows)[N])
      : StandardDataFieldFormatsStaticStruct(rows, static_cast<int>(N)) {}

  const DataFieldFormat* Row(int index) const override {
    return index >= 0 && index < count_ ? &rows_[index] : nullptr;
  }
  int Count() const override { return count_; }

 private:
  const DataFieldFormat* rows_;
  int count_;
};

// Writes values as a field's text and reads them back. The Format
// operations replace `out` (which must not overlap the input text) and
// return false, leaving `out` unspecified, when the value cannot be written
// in the field: a number wider than the maximum width is never cut, since
// a cut number would read back as a different one. Results depend on the
// value alone (a field keeps the text of the empty value once made).
template <>
class DataFormatter<char> {
 public:
  static constexpr std::size_t kNoLimit = std::string::npos;

  // The text read as a double, as strtod reads it (0 when it holds no
  // number); quotes and the trailing sign are handled as in ParseLong, and
  // an implied point divides by 10 to the power of the decimals.
  virtual double ParseDouble(std::string_view text) const = 0;
  // "%0.*lf" with the decimals, the point removed when implied, then the
  // sign mode, then FitText with quotes.
  virtual bool FormatDouble(double value, std::string& out) const = 0;
  // The text read as a long, as atol reads it (leading blanks skipped,
  // reading stops at the first character that is not part of the number,
  // 0 without digits). A leading quote character is skipped together with
  // the closing one at the end. In the trailing sign modes a text ending in
  // "-" gives the negated value.
  virtual long ParseLong(std::string_view text) const = 0;
  // "%ld", then the sign mode, then FitText with quotes.
  virtual bool FormatLong(long value, std::string& out) const = 0;
  // The text without a leading quote character, cut to at most `capacity`
  // characters, without a quote character at the end of what was kept.
  virtual void ParseText(std::string_view text, std::string& out, std::size_t capacity) const = 0;
  // FitText with quotes.
  virtual bool FormatText(std::string_view text, std::string& out) const = 0;
  // Cuts the text to the maximum width (when `may_cut`; otherwise a text
  // that is too wide gives false) or fills it up to the minimum width, on
  // the left when right-justified; with `quote` and a quote character,
  // encloses the result in it.
  virtual bool FitText(std::string_view text, bool quote, bool may_cut, std::string& out) const = 0;
  virtual ~DataFormatter() = default;
};

// A format row compiled for formatting: the widths, placement, quotes and
// number format in one flat struct that a field keeps by value, so that its
// hot paths read no formatter object (record_file_plan.h formats with it).
struct FieldPlan {
  std::size_t minimum = 0;   // a shorter text is filled up to it; 0: none
  std::size_t maximum = 0;   // a longer text is cut to it, a wider number refused; 0: no limit
  int precision = 0;         // decimals a double is written with (a negative row's: 6, as printf)
  int implied = 0;           // decimals of an implied point (left out, divided back in); 0: none
  bool right = false;        // fill on the left
  char fill = ' ';
  char quote = 0;
  bool trailing_sign = false;
  char plus = 0;  // what the trailing sign modes write after a positive number
  bool marks_ascii = true;  // fill and quote are ASCII: an ASCII value stays ASCII

  FieldPlan() = default;
  explicit FieldPlan(const DataFieldFormat& row);
};

// The formatter of one format row.
template <>
class StandardDataFormatter<char> final : public DataFormatter<char> {
 public:
  // No widths, no decimals, left justification, sign mode 0, a space as
  // fill and no quote.
  StandardDataFormatter() = default;
  explicit StandardDataFormatter(const DataFieldFormat& row) : plan_(row) {}

  double ParseDouble(std::string_view text) const override;
  bool FormatDouble(double value, std::string& out) const override;
  long ParseLong(std::string_view text) const override;
  bool FormatLong(long value, std::string& out) const override;
  void ParseText(std::string_view text, std::string& out, std::size_t capacity) const override;
  bool FormatText(std::string_view text, std::string& out) const override;
  bool FitText(std::string_view text, bool quote, bool may_cut, std::string& out) const override;
  // What ParseText copies, as a view of `text`.
  std::string_view TextView(std::string_view text, std::size_t capacity) const;

  // The row as the fields' fast paths use it.
  const FieldPlan& Plan() const { return plan_; }

 private:
  FieldPlan plan_;
};

// The text with every character of `characters` removed from both ends.
std::string TrimString(std::string_view text, std::string_view characters);

}  // namespace zov
