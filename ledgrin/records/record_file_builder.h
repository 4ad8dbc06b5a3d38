// Record builders: one record to one record text and back, fixed-width
// (fields back to back, each at its width) or delimited (fields joined by a
// separator). A parse always succeeds: missing fields are empty and text
// after the last field goes to an appended "__ExtraDataField__" field.
#pragma once

#include <string>
#include <string_view>

#include "ledgrin/records/record_file_record.h"

namespace zov {

template <class CharT>
class DataRecordBuilder;
template <class CharT>
class FixedFieldDataRecordBuilder;
template <class CharT>
class DelimitedDataRecordBuilder;

template <>
class DataRecordBuilder<char> {
 public:
  // Reads a record text (UTF-8) into the record's fields; always true.
  virtual bool Parse(std::string_view text, DataRecord<char>& record) const = 0;
  // The record text into `out`. False, with nothing built, when a field
  // holds a refused value or memory runs out.
  virtual bool Build(const DataRecord<char>& record, std::string& out) const = 0;
  virtual ~DataRecordBuilder() = default;
};

// Fixed-width records. Build joins the fields' raw texts with nothing
// between them, so writers clear the record first to give every field its
// filled width. Parse gives each field as many characters as it holds now
// (its width after Clear or the previous record); a text that ends inside a
// field fills the rest of that field with spaces, and the fields after it
// get their empty text. A field of width 0 reads as empty and ends the
// record: the fields after it get their empty text and the rest of the text
// goes to the extra field. An extra field left by an earlier parse takes
// the rest of the text, so a record never gathers more than one.
template <>
class FixedFieldDataRecordBuilder<char> final : public DataRecordBuilder<char> {
 public:
  bool Parse(std::string_view text, DataRecord<char>& record) const override;
  bool Build(const DataRecord<char>& record, std::string& out) const override;
  // Parse for the steppers: the record's standard fields view the text
  // instead of copying it, so the caller keeps the text unchanged until the
  // record is parsed again. `ascii`: the caller knows the text is ASCII.
  bool ParseInPlace(std::string_view text, StandardDataRecord<char>& record, bool ascii = false) const;
  // Build of a standard record, as the steppers call it.
  bool BuildStandard(const StandardDataRecord<char>& record, std::string& out) const;
  // For the steppers: the record's bytes as the file holds them
  // (Windows-1252) followed by `line_end`, at the start of `buffer` (grown
  // as needed, never shrunk), `*size` bytes; false as Build, or when the
  // text has no Windows-1252 form, or the record is not all standard
  // fields (the stepper then builds the text the general way).
  bool BuildFileBytes(const StandardDataRecord<char>& record, std::string_view line_end, std::string& buffer,
                      std::size_t* size) const;
};

// Delimited records: each field's raw text followed by the separator,
// except after the extra field and, unless asked for, after the last field.
// Parse gives each field the text up to the next separator (a separator
// inside quotes ends the field too: writers quote values that never hold
// it), or the rest when no separator follows; an extra field left by an
// earlier parse takes the rest. Fields past the end of the text get no
// value. The separator is an ASCII character.
template <>
class DelimitedDataRecordBuilder<char> final : public DataRecordBuilder<char> {
 public:
  explicit DelimitedDataRecordBuilder(char separator = ',', bool separator_after_last = false);

  bool Parse(std::string_view text, DataRecord<char>& record) const override;
  bool Build(const DataRecord<char>& record, std::string& out) const override;
  // As FixedFieldDataRecordBuilder's: the fields view the text.
  bool ParseInPlace(std::string_view text, StandardDataRecord<char>& record, bool ascii = false) const;
  bool BuildStandard(const StandardDataRecord<char>& record, std::string& out) const;
  bool BuildFileBytes(const StandardDataRecord<char>& record, std::string_view line_end, std::string& buffer,
                      std::size_t* size) const;

 private:
  bool ParseFields(std::string_view text, DataRecord<char>& record, StandardDataRecord<char>* standard, bool view,
                   bool ascii) const;

  char separator_;
  bool separator_after_last_;
};

}  // namespace zov
