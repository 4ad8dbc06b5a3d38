// Fields, records and the structure builder of the record files.
#include "ledgrin/records/record_file_record.h"

#include <cstdint>
#include <cstring>
#include <functional>

#include "ledgrin/records/record_file_text.h"

namespace zov {

// --- StandardDataField ---

StandardDataField<char>::StandardDataField(std::string_view name, std::unique_ptr<DataFormatter<char>> formatter)
    : name_(name), formatter_(std::move(formatter)) {}

namespace {
// What a field without formatter formats with: text as it stands.
constinit const StandardDataFormatter<char> kPlainFormatter;
}  // namespace

const DataFormatter<char>& StandardDataField<char>::Formatter() const {
  if (formatter_) return *formatter_;
  return kPlainFormatter;
}

void StandardDataField<char>::SetRaw(std::string_view bytes) {
  raw_.assign(bytes);
  width_ = kWidthUnknown;
  refused_ = false;
}

void StandardDataField<char>::SetRaw(std::string_view bytes, std::size_t width) {
  raw_.assign(bytes);
  width_ = width;
  refused_ = false;
}

std::size_t StandardDataField<char>::GetWidth() const {
  if (width_ == kWidthUnknown) width_ = CountTextChars(raw_);
  return width_;
}

const std::string& StandardDataField<char>::EmptyForm() {
  if (!empty_known_) {
    Formatter().FormatText({}, empty_);
    empty_width_ = CountTextChars(empty_);
    empty_known_ = true;
  }
  return empty_;
}

void StandardDataField<char>::Accept(bool formatted) {
  if (formatted) {
    raw_.swap(scratch_);
    width_ = kWidthUnknown;
  } else {
    raw_.assign(EmptyForm());
    width_ = empty_width_;
  }
  refused_ = !formatted;
}

double StandardDataField<char>::GetDouble() const { return Formatter().ParseDouble(raw_); }

void StandardDataField<char>::SetDouble(double value) { Accept(Formatter().FormatDouble(value, scratch_)); }

long StandardDataField<char>::GetLong() const { return Formatter().ParseLong(raw_); }

void StandardDataField<char>::SetLong(long value) { Accept(Formatter().FormatLong(value, scratch_)); }

void StandardDataField<char>::GetText(std::string& out, std::size_t capacity) const {
  Formatter().ParseText(raw_, out, capacity);
}

void StandardDataField<char>::SetText(std::string_view text) {
  if (text.empty()) {
    raw_.assign(EmptyForm());
    width_ = empty_width_;
    refused_ = false;
    return;
  }
  // Formatting writes scratch_ and leaves raw_ alone, so only a text inside
  // scratch_ (a view kept from before the last Set) needs a copy.
  const char* begin = scratch_.data();
  std::less<const char*> before;
  if (!before(text.data(), begin) && before(text.data(), begin + scratch_.capacity())) {
    std::string copy(text);
    Accept(Formatter().FormatText(copy, scratch_));
    return;
  }
  Accept(Formatter().FormatText(text, scratch_));
}

// --- StandardDataRecord ---

std::uint64_t StandardDataRecord<char>::HashName(std::string_view name) {
  constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
  std::uint64_t h = name.size() * kMultiplier;
  const char* p = name.data();
  std::size_t n = name.size();
  for (; n >= 8; p += 8, n -= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    h = (h ^ word) * kMultiplier;
    h ^= h >> 32;
  }
  std::uint64_t tail = 0;
  for (std::size_t i = 0; i < n; ++i) tail |= static_cast<std::uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
  h = (h ^ tail) * kMultiplier;
  return h ^ (h >> 32);
}

const StandardDataRecord<char>::Slot* StandardDataRecord<char>::FindSlot(std::string_view name,
                                                                        std::uint64_t hash) const {
  if (index_.empty()) return nullptr;
  const std::size_t mask = index_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = index_[i];
    if (!slot.field) return &slot;
    if (slot.hash == hash && slot.name == name) return &slot;
  }
}

void StandardDataRecord<char>::Insert(Slot slot) {
  const std::size_t mask = index_.size() - 1;
  std::size_t i = slot.hash & mask;
  while (index_[i].field) i = (i + 1) & mask;
  index_[i] = std::move(slot);
}

void StandardDataRecord<char>::AddField(std::unique_ptr<DataField<char>> field) {
  if (!field) return;
  const std::string& name = field->GetName();
  const std::uint64_t hash = HashName(name);
  const Slot* found = FindSlot(name, hash);
  if (!found || !found->field) {  // of two fields with one name the first is found
    if ((indexed_ + 1) * 2 > index_.size()) {
      std::vector<Slot> old = std::move(index_);
      index_.assign(old.empty() ? 16 : old.size() * 2, Slot());
      for (Slot& s : old)
        if (s.field) Insert(std::move(s));
    }
    Insert(Slot{hash, name, field.get()});
    ++indexed_;
  }
  fields_.push_back(std::move(field));
}

DataField<char>* StandardDataRecord<char>::FindField(std::string_view name) {
  const Slot* slot = FindSlot(name, HashName(name));
  return slot ? slot->field : nullptr;
}

const DataField<char>* StandardDataRecord<char>::FindField(std::string_view name) const {
  const Slot* slot = FindSlot(name, HashName(name));
  return slot ? slot->field : nullptr;
}

DataField<char>* StandardDataRecord<char>::GetField(int index) {
  return index >= 0 && index < FieldCount() ? fields_[static_cast<std::size_t>(index)].get() : nullptr;
}

const DataField<char>* StandardDataRecord<char>::GetField(int index) const {
  return index >= 0 && index < FieldCount() ? fields_[static_cast<std::size_t>(index)].get() : nullptr;
}

double StandardDataRecord<char>::GetDouble(std::string_view name) const {
  const DataField<char>* field = FindField(name);
  return field ? field->GetDouble() : 0.0;
}

void StandardDataRecord<char>::SetDouble(std::string_view name, double value) {
  if (DataField<char>* field = FindField(name)) field->SetDouble(value);
}

long StandardDataRecord<char>::GetLong(std::string_view name) const {
  const DataField<char>* field = FindField(name);
  return field ? field->GetLong() : 0;
}

void StandardDataRecord<char>::SetLong(std::string_view name, long value) {
  if (DataField<char>* field = FindField(name)) field->SetLong(value);
}

std::string StandardDataRecord<char>::GetString(std::string_view name, bool trim) const {
  std::string text;
  const DataField<char>* field = FindField(name);
  if (!field) return text;
  field->GetText(text, DataFormatter<char>::kNoLimit);
  return trim ? TrimString(text, " \t\r\n") : text;
}

void StandardDataRecord<char>::GetText(std::string_view name, std::string& out, std::size_t capacity) const {
  const DataField<char>* field = FindField(name);
  if (field)
    field->GetText(out, capacity);
  else
    out.clear();
}

void StandardDataRecord<char>::SetText(std::string_view name, std::string_view value) {
  if (DataField<char>* field = FindField(name)) field->SetText(value);
}

void StandardDataRecord<char>::SetText(std::string_view name, const char* value) {
  SetText(name, value ? std::string_view(value) : std::string_view());
}

void StandardDataRecord<char>::Clear() {
  for (auto& field : fields_) field->SetText({});
}

// --- structure builders ---

std::unique_ptr<DataRecord<char>> DataRecordStructureBuilder<char>::BuildRecord() const {
  std::unique_ptr<DataRecord<char>> record = NewRecord();
  if (!record) return record;
  for (int i = 0; i < FieldCount(); ++i) {
    std::unique_ptr<DataField<char>> field = NewField(i);
    if (!field) continue;
    field->SetFormatter(NewFormatter(i));
    record->AddField(std::move(field));
  }
  return record;
}

std::unique_ptr<DataRecord<char>> StandardDataRecordStructureBuilder<char>::NewRecord() const {
  return std::make_unique<StandardDataRecord<char>>();
}

std::unique_ptr<DataFormatter<char>> StandardDataRecordStructureBuilder<char>::NewFormatter(int index) const {
  const DataFieldFormat* row = formats_ ? formats_->Row(index) : nullptr;
  if (!row) return nullptr;
  return std::make_unique<StandardDataFormatter<char>>(*row);
}

std::unique_ptr<DataField<char>> StandardDataRecordStructureBuilder<char>::NewField(int index) const {
  const DataFieldFormat* row = formats_ ? formats_->Row(index) : nullptr;
  if (!row) return nullptr;
  return std::make_unique<StandardDataField<char>>(row->name ? row->name : "");
}

}  // namespace zov
