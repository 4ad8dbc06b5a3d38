// Fixed-width and delimited record texts.
#include "ledgrin/records/record_file_builder.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "ledgrin/records/record_file_text.h"

namespace zov {

namespace {

bool IsExtraField(const DataField<char>& field) {
  return std::string_view(field.GetName()) == std::string_view(kExtraDataFieldName);
}

// Appends a field holding the text left after the last field.
void AppendExtraField(std::string_view rest, DataRecord<char>& record) {
  auto field = std::make_unique<StandardDataField<char>>(kExtraDataFieldName,
                                                         std::make_unique<StandardDataFormatter<char>>());
  field->SetRaw(rest);
  record.AddField(std::move(field));
}

// One field of a record as a parse or a build sees it: the members of a
// StandardDataField are called directly (it is final), others through the
// interface. `view` makes a parse keep views of the text, not copies.
class FieldAccess {
 public:
  FieldAccess(DataField<char>* field, StandardDataField<char>* standard, bool view)
      : field_(field), standard_(standard), view_(view) {}

  std::size_t Width() const { return standard_ ? standard_->GetWidth() : field_->GetWidth(); }
  void SetEmpty() const {
    if (standard_)
      standard_->SetEmpty();
    else
      field_->SetText({});
  }
  // Bytes of the parsed text; width kWidthUnknown when not counted.
  void Take(std::string_view bytes, std::size_t width) const {
    if (standard_ && view_) {
      standard_->ViewRaw(bytes, width);
    } else if (width == StandardDataField<char>::kWidthUnknown) {
      field_->SetRaw(bytes);
    } else {
      field_->SetRaw(bytes, width);
    }
  }
  // Bytes that are not part of the parsed text: always copied.
  void Copy(std::string_view bytes, std::size_t width) const { field_->SetRaw(bytes, width); }

 private:
  DataField<char>* field_;
  StandardDataField<char>* standard_;
  bool view_;
};

// Copies a field's few bytes without a call for the short ones.
inline void CopyBytes(char* to, const char* from, std::size_t n) {
  if (n > 16) {
    std::memcpy(to, from, n);
  } else if (n >= 8) {
    std::uint64_t a, b;
    std::memcpy(&a, from, 8);
    std::memcpy(&b, from + n - 8, 8);
    std::memcpy(to, &a, 8);
    std::memcpy(to + n - 8, &b, 8);
  } else if (n >= 4) {
    std::uint32_t a, b;
    std::memcpy(&a, from, 4);
    std::memcpy(&b, from + n - 4, 4);
    std::memcpy(to, &a, 4);
    std::memcpy(to + n - 4, &b, 4);
  } else {
    for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
  }
}

// The standard field at `index` of a standard record, else null.
StandardDataField<char>* StandardAt(const StandardDataRecord<char>* record, int index) {
  return record ? record->StandardField(index) : nullptr;
}

bool ParseFixed(std::string_view text, DataRecord<char>& record, StandardDataRecord<char>* standard, bool view,
                bool knownAscii) {
  const bool ascii = knownAscii || IsAsciiText(text);
  const DataField<char>* extra = standard ? standard->ExtraField() : record.FindField(kExtraDataFieldName);
  std::size_t position = 0;
  bool ended = false;  // a field of width 0 was met
  std::string filled;
  const int count = record.FieldCount();
  int i = 0;
  if (standard && view && ascii && !extra && standard->AllStandard()) {
    // The usual case: standard fields viewing their bytes, as long as the
    // text lasts; whatever remains is read by the general loop below.
    for (StandardDataField<char>* f : standard->StandardFields()) {
      const std::size_t width = f->GetWidth();
      if (width == 0 || position + width > text.size()) break;
      f->ViewRaw(text.substr(position, width), width);
      position += width;
      ++i;
    }
  }
  for (; i < count; ++i) {
    StandardDataField<char>* f = StandardAt(standard, i);
    DataField<char>* field = f ? f : record.GetField(i);
    if (!field) continue;
    const FieldAccess access(field, f, view);
    if (field == extra || (extra && IsExtraField(*field))) {
      if (position < text.size())
        access.Take(text.substr(position), StandardDataField<char>::kWidthUnknown);
      else
        access.SetEmpty();
      position = text.size();
      continue;
    }
    if (ended || position >= text.size()) {
      access.SetEmpty();
      continue;
    }
    const std::size_t width = access.Width();
    if (width == 0) {
      access.Take({}, 0);
      ended = true;
      continue;
    }
    std::size_t end, taken;
    if (ascii) {
      end = std::min(position + width, text.size());
      taken = end - position;
    } else {
      end = AdvanceTextChars(text, position, width, &taken);
    }
    if (taken == width) {
      access.Take(text.substr(position, end - position), width);
      position = end;
    } else {
      filled.assign(text.substr(position));
      filled.append(width - taken, ' ');
      access.Copy(filled, width);
      position = text.size();
    }
  }
  if (position < text.size() && !extra) AppendExtraField(text.substr(position), record);
  return true;
}

}  // namespace

// --- fixed ---

bool FixedFieldDataRecordBuilder<char>::Parse(std::string_view text, DataRecord<char>& record) const {
  return ParseFixed(text, record, dynamic_cast<StandardDataRecord<char>*>(&record), false, false);
}

bool FixedFieldDataRecordBuilder<char>::ParseInPlace(std::string_view text, StandardDataRecord<char>& record,
                                                     bool ascii) const {
  return ParseFixed(text, record, &record, true, ascii);
}

bool FixedFieldDataRecordBuilder<char>::Build(const DataRecord<char>& record, std::string& out) const {
  if (const auto* standard = dynamic_cast<const StandardDataRecord<char>*>(&record); standard && standard->AllStandard())
    return BuildStandard(*standard, out);
  out.clear();
  try {
    const int count = record.FieldCount();
    for (int i = 0; i < count; ++i) {
      const DataField<char>* field = record.GetField(i);
      if (!field) continue;
      if (field->ValueRefused()) {
        out.clear();
        return false;
      }
      out.append(field->GetRaw());
    }
  } catch (const std::bad_alloc&) {
    out.clear();
    return false;
  }
  return true;
}

bool FixedFieldDataRecordBuilder<char>::BuildStandard(const StandardDataRecord<char>& record, std::string& out) const {
  out.clear();
  if (!record.AllStandard()) return Build(static_cast<const DataRecord<char>&>(record), out);
  try {
    // The size first, then each field's bytes copied into place once.
    const std::vector<StandardDataField<char>*>& fields = record.StandardFields();
    std::size_t size = 0;
    for (const StandardDataField<char>* f : fields) {
      if (f->ValueRefused()) return false;
      size += f->GetLength();
    }
    out.resize(size);
    char* at = out.data();
    for (const StandardDataField<char>* f : fields) {
      const std::string_view raw = f->GetRaw();
      CopyBytes(at, raw.data(), raw.size());
      at += raw.size();
    }
  } catch (const std::bad_alloc&) {
    out.clear();
    return false;
  }
  return true;
}

// --- delimited ---

DelimitedDataRecordBuilder<char>::DelimitedDataRecordBuilder(char separator, bool separator_after_last)
    : separator_(separator), separator_after_last_(separator_after_last) {
  assert(static_cast<unsigned char>(separator) < 0x80);
}

bool DelimitedDataRecordBuilder<char>::Parse(std::string_view text, DataRecord<char>& record) const {
  return ParseFields(text, record, dynamic_cast<StandardDataRecord<char>*>(&record), false);
}

bool DelimitedDataRecordBuilder<char>::ParseInPlace(std::string_view text, StandardDataRecord<char>& record) const {
  return ParseFields(text, record, &record, true);
}

bool DelimitedDataRecordBuilder<char>::ParseFields(std::string_view text, DataRecord<char>& record,
                                                   StandardDataRecord<char>* standard, bool view) const {
  const DataField<char>* extra = standard ? standard->ExtraField() : record.FindField(kExtraDataFieldName);
  std::size_t position = 0;
  const int count = record.FieldCount();
  for (int i = 0; i < count; ++i) {
    StandardDataField<char>* f = StandardAt(standard, i);
    DataField<char>* field = f ? f : record.GetField(i);
    if (!field) continue;
    const FieldAccess access(field, f, view);
    if (position >= text.size()) {
      access.Take({}, StandardDataField<char>::kWidthUnknown);
      continue;
    }
    // An ASCII separator never matches inside a UTF-8 sequence.
    const bool is_extra = field == extra || (extra && IsExtraField(*field));
    const std::size_t separator = is_extra ? std::string_view::npos : text.find(separator_, position);
    if (separator != std::string_view::npos) {
      access.Take(text.substr(position, separator - position), StandardDataField<char>::kWidthUnknown);
      position = separator + 1;
    } else {
      access.Take(text.substr(position), StandardDataField<char>::kWidthUnknown);
      position = text.size();
    }
  }
  if (position < text.size() && !extra) AppendExtraField(text.substr(position), record);
  return true;
}

bool DelimitedDataRecordBuilder<char>::Build(const DataRecord<char>& record, std::string& out) const {
  if (const auto* standard = dynamic_cast<const StandardDataRecord<char>*>(&record); standard && standard->AllStandard())
    return BuildStandard(*standard, out);
  out.clear();
  const DataField<char>* extra = record.FindField(kExtraDataFieldName);
  try {
    const int count = record.FieldCount();
    for (int i = 0; i < count; ++i) {
      const DataField<char>* field = record.GetField(i);
      if (!field) continue;
      if (field->ValueRefused()) {
        out.clear();
        return false;
      }
      out.append(field->GetRaw());
      const bool is_extra = field == extra || (extra && IsExtraField(*field));
      if (!is_extra && (i < count - 1 || separator_after_last_)) out.push_back(separator_);
    }
  } catch (const std::bad_alloc&) {
    out.clear();
    return false;
  }
  return true;
}

bool DelimitedDataRecordBuilder<char>::BuildStandard(const StandardDataRecord<char>& record,
                                                     std::string& out) const {
  out.clear();
  if (!record.AllStandard()) return Build(static_cast<const DataRecord<char>&>(record), out);
  const DataField<char>* extra = record.ExtraField();
  try {
    // The size first (fields and separators), then each field's bytes
    // copied into place once.
    const std::vector<StandardDataField<char>*>& fields = record.StandardFields();
    const std::size_t count = fields.size();
    std::size_t size = 0;
    for (const StandardDataField<char>* f : fields) {
      if (f->ValueRefused()) return false;
      size += f->GetLength() + 1;
    }
    out.resize(size);
    char* at = out.data();
    for (std::size_t i = 0; i < count; ++i) {
      const StandardDataField<char>* f = fields[i];
      const std::string_view raw = f->GetRaw();
      CopyBytes(at, raw.data(), raw.size());
      at += raw.size();
      const bool is_extra = extra && (f == extra || IsExtraField(*f));
      if (!is_extra && (i + 1 < count || separator_after_last_)) *at++ = separator_;
    }
    out.resize(static_cast<std::size_t>(at - out.data()));
  } catch (const std::bad_alloc&) {
    out.clear();
    return false;
  }
  return true;
}

}  // namespace zov
