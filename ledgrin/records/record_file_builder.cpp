// Fixed-width and delimited record texts.
#include "ledgrin/records/record_file_builder.h"

#include <cassert>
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

}  // namespace

// --- fixed ---

bool FixedFieldDataRecordBuilder<char>::Parse(std::string_view text, DataRecord<char>& record) const {
  const bool ascii = IsAsciiText(text);
  const DataField<char>* extra = record.FindField(kExtraDataFieldName);
  std::size_t position = 0;
  bool ended = false;  // a field of width 0 was met
  std::string filled;
  const int count = record.FieldCount();
  for (int i = 0; i < count; ++i) {
    DataField<char>* field = record.GetField(i);
    if (!field) continue;
    if (field == extra || (extra && IsExtraField(*field))) {
      if (position < text.size())
        field->SetRaw(text.substr(position));
      else
        field->SetText({});
      position = text.size();
      continue;
    }
    if (ended || position >= text.size()) {
      field->SetText({});
      continue;
    }
    const std::size_t width = field->GetWidth();
    if (width == 0) {
      field->SetRaw({});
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
      field->SetRaw(text.substr(position, end - position), width);
      position = end;
    } else {
      filled.assign(text.substr(position));
      filled.append(width - taken, ' ');
      field->SetRaw(filled, width);
      position = text.size();
    }
  }
  if (position < text.size() && !extra) AppendExtraField(text.substr(position), record);
  return true;
}

bool FixedFieldDataRecordBuilder<char>::Build(const DataRecord<char>& record, std::string& out) const {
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

// --- delimited ---

DelimitedDataRecordBuilder<char>::DelimitedDataRecordBuilder(char separator, bool separator_after_last)
    : separator_(separator), separator_after_last_(separator_after_last) {
  assert(static_cast<unsigned char>(separator) < 0x80);
}

bool DelimitedDataRecordBuilder<char>::Parse(std::string_view text, DataRecord<char>& record) const {
  const DataField<char>* extra = record.FindField(kExtraDataFieldName);
  std::size_t position = 0;
  const int count = record.FieldCount();
  for (int i = 0; i < count; ++i) {
    DataField<char>* field = record.GetField(i);
    if (!field) continue;
    if (position >= text.size()) {
      field->SetRaw({});
      continue;
    }
    // An ASCII separator never matches inside a UTF-8 sequence.
    const bool is_extra = field == extra || (extra && IsExtraField(*field));
    const std::size_t separator = is_extra ? std::string_view::npos : text.find(separator_, position);
    if (separator != std::string_view::npos) {
      field->SetRaw(text.substr(position, separator - position));
      position = separator + 1;
    } else {
      field->SetRaw(text.substr(position));
      position = text.size();
    }
  }
  if (position < text.size() && !extra) AppendExtraField(text.substr(position), record);
  return true;
}

bool DelimitedDataRecordBuilder<char>::Build(const DataRecord<char>& record, std::string& out) const {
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

}  // namespace zov
