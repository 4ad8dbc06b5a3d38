// Fields, records and the structure builder of the record files.
#include "ledgrin/records/record_file_record.h"

#include <cstdint>
#include <cstring>
#include <functional>

#include "ledgrin/records/record_file_text.h"

namespace zov {

// --- StandardDataField ---

StandardDataField<char>::StandardDataField(std::string_view name, std::unique_ptr<DataFormatter<char>> formatter)
    : name_(name) {
  SetFormatter(std::move(formatter));
}

StandardDataField<char>::StandardDataField(StandardDataField&& other) noexcept { *this = std::move(other); }

StandardDataField<char>& StandardDataField<char>::operator=(StandardDataField&& other) noexcept {
  if (this == &other) return *this;
  // The raw text may view the other's own strings: it is copied, not moved.
  const bool viewsOther = other.raw_.data() == other.owned_.data() || other.raw_.data() == other.empty_.data() ||
                          other.InInline(other.raw_.data());
  name_ = std::move(other.name_);
  std::string raw(other.raw_);
  formatter_ = std::move(other.formatter_);
  standard_ = other.standard_;
  empty_ = std::move(other.empty_);
  empty_width_ = other.empty_width_;
  empty_known_ = other.empty_known_;
  width_ = other.width_;
  if (width_changes_) ++*width_changes_;
  refused_ = other.refused_;
  if (viewsOther) {
    owned_ = std::move(raw);
    raw_ = owned_;
  } else {
    raw_ = other.raw_;  // a stepper's buffer, which outlives both
  }
  other.raw_ = {};
  return *this;
}

namespace {
// What a field without formatter formats with: text as it stands.
constinit const StandardDataFormatter<char> kPlainFormatter;
}  // namespace

const DataFormatter<char>& StandardDataField<char>::Formatter() const {
  if (formatter_) return *formatter_;
  return kPlainFormatter;
}

void StandardDataField<char>::SetFormatter(std::unique_ptr<DataFormatter<char>> formatter) {
  OwnRaw();  // the raw text may be a view of the empty form made anew below
  if (width_changes_) ++*width_changes_;
  formatter_ = std::move(formatter);
  standard_ = formatter_ ? dynamic_cast<const StandardDataFormatter<char>*>(formatter_.get()) : &kPlainFormatter;
  empty_known_ = false;
}

void StandardDataField<char>::OwnRaw() {
  if (raw_.data() == owned_.data() && raw_.size() == owned_.size()) return;
  std::string copy(raw_);
  owned_.swap(copy);
  raw_ = owned_;
}

std::size_t StandardDataField<char>::CountWidth() const {
  width_ = CountTextChars(raw_);
  return width_;
}

void StandardDataField<char>::SetRaw(std::string_view bytes) {
  owned_.assign(bytes);
  raw_ = owned_;
  SetWidth(kWidthUnknown);
  refused_ = false;
}

void StandardDataField<char>::SetRaw(std::string_view bytes, std::size_t width) {
  owned_.assign(bytes);
  raw_ = owned_;
  SetWidth(width);
  refused_ = false;
}

void StandardDataField<char>::MakeEmptyForm() {
  Formatter().FormatText({}, empty_);
  empty_width_ = CountTextChars(empty_);
  empty_known_ = true;
}

// Formatting writes owned_ directly (Accept): a value that is refused
// leaves the empty form, so what owned_ held before is not needed either way.

double StandardDataField<char>::GetDouble() const {
  return standard_ ? standard_->ParseDouble(raw_) : Formatter().ParseDouble(raw_);
}

void StandardDataField<char>::SetDouble(double value) {
  if (standard_) {
    StandardDataFormatter<char>::Formatted result = standard_->FormatDoubleInto(value, inline_, sizeof inline_);
    if (result.fits) return TakeInline(result);
  }
  Accept(standard_ ? standard_->FormatDouble(value, owned_) : Formatter().FormatDouble(value, owned_));
}

long StandardDataField<char>::GetLong() const {
  return standard_ ? standard_->ParseLong(raw_) : Formatter().ParseLong(raw_);
}

void StandardDataField<char>::SetLong(long value) {
  if (standard_) {
    StandardDataFormatter<char>::Formatted result = standard_->FormatLongInto(value, inline_, sizeof inline_);
    if (result.fits) return TakeInline(result);
  }
  Accept(standard_ ? standard_->FormatLong(value, owned_) : Formatter().FormatLong(value, owned_));
}

void StandardDataField<char>::GetText(std::string& out, std::size_t capacity) const {
  if (standard_)
    out.assign(standard_->TextView(raw_, capacity));
  else
    Formatter().ParseText(raw_, out, capacity);
}

std::string_view StandardDataField<char>::TextView(std::size_t capacity) const {
  if (standard_) return standard_->TextView(raw_, capacity);
  return kPlainFormatter.TextView(raw_, capacity);
}

void StandardDataField<char>::SetText(std::string_view text) {
  if (text.empty()) {
    SetEmpty();
    return;
  }
  // Formatting writes inline_ or owned_, so a text inside either (the
  // field's own raw text, or a view kept from before the last Set) is
  // copied first.
  const char* begin = owned_.data();
  std::less<const char*> before;
  if (InInline(text.data()) ||
      (!before(text.data(), begin) && before(text.data(), begin + owned_.capacity() + 1))) {
    std::string copy(text);
    SetText(std::string_view(copy));
    return;
  }
  if (standard_) {
    StandardDataFormatter<char>::Formatted result = standard_->FormatTextInto(text, inline_, sizeof inline_);
    if (result.fits) return TakeInline(result);
  }
  Accept(standard_ ? standard_->FormatText(text, owned_) : Formatter().FormatText(text, owned_));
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
  auto* standard = dynamic_cast<StandardDataField<char>*>(field.get());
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
    Insert(Slot{hash, name, field.get(), standard});
    ++indexed_;
  }
  for (Remembered& r : remembered_) r = Remembered();  // slots may have moved
  if (!extra_ && name == kExtraDataFieldName) extra_ = field.get();
  if (standard)
    standard->CountWidthChangesIn(width_changes_.get());
  else
    all_standard_ = false;
  ++*width_changes_;
  fields_.push_back(std::move(field));
  standard_.push_back(standard);
}

const StandardDataRecord<char>::Slot* StandardDataRecord<char>::LookupSlow(std::string_view name) const {
  Remembered& r = remembered_[(reinterpret_cast<std::uintptr_t>(name.data()) >> 3) % kRemembered];
  const Slot* slot = FindSlot(name, HashName(name));
  if (slot && !slot->field) slot = nullptr;
  r.data = name.data();
  r.slot = slot;
  return slot;
}

DataField<char>* StandardDataRecord<char>::FindField(std::string_view name) {
  const Slot* slot = Lookup(name);
  return slot ? slot->field : nullptr;
}

const DataField<char>* StandardDataRecord<char>::FindField(std::string_view name) const {
  const Slot* slot = Lookup(name);
  return slot ? slot->field : nullptr;
}

DataField<char>* StandardDataRecord<char>::GetField(int index) {
  return index >= 0 && index < FieldCount() ? fields_[static_cast<std::size_t>(index)].get() : nullptr;
}

const DataField<char>* StandardDataRecord<char>::GetField(int index) const {
  return index >= 0 && index < FieldCount() ? fields_[static_cast<std::size_t>(index)].get() : nullptr;
}

// The by-name members call a standard field's members directly.
double StandardDataRecord<char>::GetDouble(std::string_view name) const {
  const Slot* slot = Lookup(name);
  if (!slot) return 0.0;
  return slot->standard ? slot->standard->GetDouble() : slot->field->GetDouble();
}

void StandardDataRecord<char>::SetDouble(std::string_view name, double value) {
  const Slot* slot = Lookup(name);
  if (!slot) return;
  if (slot->standard)
    slot->standard->SetDouble(value);
  else
    slot->field->SetDouble(value);
}

long StandardDataRecord<char>::GetLong(std::string_view name) const {
  const Slot* slot = Lookup(name);
  if (!slot) return 0;
  return slot->standard ? slot->standard->GetLong() : slot->field->GetLong();
}

void StandardDataRecord<char>::SetLong(std::string_view name, long value) {
  const Slot* slot = Lookup(name);
  if (!slot) return;
  if (slot->standard)
    slot->standard->SetLong(value);
  else
    slot->field->SetLong(value);
}

namespace {

constexpr std::string_view kTrimmed = " \t\r\n";

std::string_view TrimView(std::string_view text) {
  std::size_t first = text.find_first_not_of(kTrimmed);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kTrimmed) - first + 1);
}

}  // namespace

std::string StandardDataRecord<char>::GetString(std::string_view name, bool trim) const {
  const Slot* slot = Lookup(name);
  if (!slot) return std::string();
  if (slot->standard) {
    std::string_view text = slot->standard->TextView(DataFormatter<char>::kNoLimit);
    return std::string(trim ? TrimView(text) : text);
  }
  std::string text;
  slot->field->GetText(text, DataFormatter<char>::kNoLimit);
  return trim ? std::string(TrimView(text)) : text;
}

void StandardDataRecord<char>::GetText(std::string_view name, std::string& out, std::size_t capacity) const {
  const Slot* slot = Lookup(name);
  if (slot)
    slot->field->GetText(out, capacity);
  else
    out.clear();
}

void StandardDataRecord<char>::SetText(std::string_view name, std::string_view value) {
  const Slot* slot = Lookup(name);
  if (!slot) return;
  if (slot->standard)
    slot->standard->SetText(value);
  else
    slot->field->SetText(value);
}

void StandardDataRecord<char>::SetText(std::string_view name, const char* value) {
  SetText(name, value ? std::string_view(value) : std::string_view());
}

void StandardDataRecord<char>::Clear() {
  if (all_standard_) {
    for (StandardDataField<char>* f : standard_) f->SetEmpty();
    return;
  }
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    if (standard_[i])
      standard_[i]->SetEmpty();
    else
      fields_[i]->SetText({});
  }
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
