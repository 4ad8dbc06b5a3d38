// Fields, records and the structure builder of the record files.
#include "ledgrin/records/record_file_record.h"

#include <cstdint>
#include <cstring>
#include <functional>

#include "ledgrin/records/record_file_plan.h"
#include "platform/text/windows1252.h"

namespace zov {

// --- StandardDataField ---

StandardDataField<char>::StandardDataField(std::string_view name, std::unique_ptr<DataFormatter<char>> formatter)
    : name_(name) {
  SetFormatter(std::move(formatter));
}

StandardDataField<char>::StandardDataField(StandardDataField&& other) noexcept { *this = std::move(other); }

StandardDataField<char>& StandardDataField<char>::operator=(StandardDataField&& other) noexcept {
  if (this == &other) return *this;
  // The raw text may view the other's own strings or its record's image:
  // it is copied, not moved.
  const bool viewsOther = other.in_slot_ || other.raw_.data() == other.owned_.data() ||
                          other.raw_.data() == other.empty_.data() || other.InInline(other.raw_.data());
  std::string raw(other.raw_);
  other.LeaveSlot();
  other.AssignSlot(nullptr, 0);
  LeaveSlot();
  AssignSlot(nullptr, 0);
  if (record_) record_->image_stale = true;  // this field's formatter changes
  name_ = std::move(other.name_);
  formatter_ = std::move(other.formatter_);
  standard_ = other.standard_;
  plan_ = other.plan_;
  empty_ = std::move(other.empty_);
  empty_width_ = other.empty_width_;
  empty_ascii_ = other.empty_ascii_;
  empty_known_ = other.empty_known_;
  width_ = other.width_;
  if (record_) ++record_->width_changes;
  refused_ = other.refused_;
  ascii_ = other.ascii_;
  if (viewsOther) {
    owned_ = std::move(raw);
    raw_ = owned_;
  } else {
    raw_ = other.raw_;  // a stepper's buffer, which outlives both
  }
  other.raw_ = {};
  if (other.record_) other.record_->image_stale = true;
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
  AssignSlot(nullptr, 0);  // until the record lays its image out again
  if (record_) {
    ++record_->width_changes;
    record_->image_stale = true;
  }
  formatter_ = std::move(formatter);
  standard_ = formatter_ ? dynamic_cast<const StandardDataFormatter<char>*>(formatter_.get()) : &kPlainFormatter;
  plan_ = standard_ ? standard_->Plan() : FieldPlan();
  empty_known_ = false;
}

void StandardDataField<char>::OwnRaw() {
  if (raw_.data() == owned_.data() && raw_.size() == owned_.size()) return;
  std::string copy(raw_);
  owned_.swap(copy);
  LeaveSlot();
  raw_ = owned_;
}

std::size_t StandardDataField<char>::CountWidth() const {
  width_ = CountTextChars(raw_);
  return width_;
}

bool StandardDataField<char>::IsAsciiRaw() const { return IsAsciiText(raw_); }

void StandardDataField<char>::SetRaw(std::string_view bytes) {
  owned_.assign(bytes);
  LeaveSlot();
  raw_ = owned_;
  SetWidth(kWidthUnknown);
  refused_ = false;
  ascii_ = kNotLooked;
}

void StandardDataField<char>::SetRaw(std::string_view bytes, std::size_t width) {
  owned_.assign(bytes);
  LeaveSlot();
  raw_ = owned_;
  SetWidth(width);
  refused_ = false;
  ascii_ = kNotLooked;
}

void StandardDataField<char>::MakeEmptyForm() {
  Formatter().FormatText({}, empty_);
  empty_width_ = CountTextChars(empty_);
  empty_ascii_ = IsAsciiText(empty_) ? kAscii : kNotAscii;
  empty_known_ = true;
}

void StandardDataField<char>::SetEmptyInSlot() {
  const std::string_view empty = EmptyForm();
  std::memcpy(slot_, empty.data(), slot_bytes_);
  EnterSlot();
}

std::size_t StandardDataField<char>::SlotBytes() {
  if (!standard_ || !record_ || plan_.minimum == 0 || plan_.minimum != plan_.maximum || !plan_.marks_ascii) return 0;
  const std::size_t bytes = plan_.minimum + (plan_.quote != 0 ? 2 : 0);
  const std::string_view empty = EmptyForm();
  return empty.size() == bytes && empty_ascii_ == kAscii ? bytes : 0;
}

bool StandardDataField<char>::GatherIntoSlot() {
  if (in_slot_) return true;
  if (!slot_ || refused_ || raw_.size() != slot_bytes_ || !RawIsAscii()) return false;
  std::memmove(slot_, raw_.data(), slot_bytes_);
  EnterSlot();
  return true;
}

// Formatting writes the slot when the result fits it exactly, else inline_
// when it fits there, else owned_ (Accept): a value that is refused leaves
// the empty form, so what any of them held before is not needed.

bool StandardDataField<char>::Place(std::string_view text, records::TextShape shape, bool may_cut) {
  const records::TextLayout layout = records::LayOutText(plan_, text, shape, true, may_cut);
  if (!layout.formatted) {
    Refuse();
    return true;
  }
  const std::size_t bytes = layout.Bytes();
  const bool ascii = shape.ascii && plan_.marks_ascii;
  if (bytes == slot_bytes_ && slot_ && ascii) {
    records::WriteLaidOut(plan_, layout, text.data(), slot_);
    EnterSlot();
    return true;
  }
  if (bytes > sizeof inline_) return false;
  records::WriteLaidOut(plan_, layout, text.data(), inline_);
  LeaveSlot();
  raw_ = std::string_view(inline_, bytes);
  SetWidth(layout.width);
  refused_ = false;
  // A text that is not ASCII and was not cut is not ASCII in the field.
  ascii_ = ascii ? kAscii : !shape.ascii && layout.content == text.size() ? kNotAscii : kNotLooked;
  return true;
}

bool StandardDataField<char>::PlaceNumber(char* digits, std::size_t length) {
  length = records::SignNumber(plan_, digits, length);
  return Place(std::string_view(digits, length), {length, true}, false);
}

// A slot's width is the row's minimum and maximum alike, between quotes
// when the row has them (SlotBytes).
inline void StandardDataField<char>::WriteSlot(const char* text, std::size_t content) {
  const std::size_t width = plan_.minimum;
  char* out = slot_;
  if (plan_.quote != 0) {
    *out++ = plan_.quote;
    out[width] = plan_.quote;
  }
  const std::size_t fill = width - content;
  if (plan_.right) {
    records::FillShort(out, plan_.fill, fill);
    records::CopyShort(out + fill, text, content);
  } else {
    records::CopyShort(out, text, content);
    records::FillShort(out + content, plan_.fill, fill);
  }
  EnterSlot();
}

inline bool StandardDataField<char>::PutTextInSlot(std::string_view text) {
  if (!slot_) return false;
  // A text that reaches into the slot is copied first (the general path).
  std::less<const char*> before;
  if (before(text.data(), slot_ + slot_bytes_) && before(slot_, text.data() + text.size())) return false;
  // The first `width` bytes all ASCII and no stray continuation byte after
  // them (it would count as no character): they are the first characters
  // too, so the text keeps them, cut or filled to the width.
  const std::size_t content = text.size() < plan_.minimum ? text.size() : plan_.minimum;
  if (!records::ShapeOfText(text.substr(0, content)).ascii) return false;
  if (content < text.size() && (static_cast<unsigned char>(text[content]) & 0xC0) == 0x80) return false;
  WriteSlot(text.data(), content);
  return true;
}

inline bool StandardDataField<char>::PutTextInline(std::string_view text) {
  if (slot_ || !standard_ || plan_.minimum != 0 || !plan_.marks_ascii) return false;
  const std::size_t content = plan_.maximum != 0 && text.size() > plan_.maximum ? plan_.maximum : text.size();
  const std::size_t quotes = plan_.quote != 0 ? 1 : 0;
  if (content + 2 * quotes > sizeof inline_) return false;
  // A text that reaches into inline_ is copied first (the general path).
  std::less<const char*> before;
  if (before(text.data(), inline_ + sizeof inline_) && before(inline_, text.data() + text.size())) return false;
  // As in a slot: ASCII characters up to the cut, and no stray
  // continuation byte right after it.
  if (!records::ShapeOfText(text.substr(0, content)).ascii) return false;
  if (content < text.size() && (static_cast<unsigned char>(text[content]) & 0xC0) == 0x80) return false;
  char* out = inline_;
  if (quotes) {
    *out++ = plan_.quote;
    out[content] = plan_.quote;
  }
  records::CopyShort(out, text.data(), content);
  LeaveSlot();
  raw_ = std::string_view(inline_, content + 2 * quotes);
  SetWidth(content + 2 * quotes);
  refused_ = false;
  ascii_ = kAscii;
  return true;
}

inline bool StandardDataField<char>::PutNumberInSlot(char* digits, std::size_t length) {
  length = records::SignNumber(plan_, digits, length);
  if (length > plan_.minimum)
    Refuse();  // a number is never cut
  else
    WriteSlot(digits, length);
  return true;
}

double StandardDataField<char>::GetDouble() const {
  return standard_ ? records::ParseDoubleText(plan_, raw_) : Formatter().ParseDouble(raw_);
}

void StandardDataField<char>::SetDouble(double value) {
  if (standard_) {
    char digits[48];
    const std::size_t length = records::FixedDigits(value, plan_.precision, plan_.implied > 0, digits);
    if (length != 0 && slot_ && PutNumberInSlot(digits, length)) return;
    if (length != 0 && PlaceNumber(digits, length)) return;
    return Accept(standard_->FormatDouble(value, owned_));
  }
  Accept(Formatter().FormatDouble(value, owned_));
}

long StandardDataField<char>::GetLong() const {
  return standard_ ? records::ParseLongText(plan_, raw_) : Formatter().ParseLong(raw_);
}

void StandardDataField<char>::SetLong(long value) {
  if (standard_) {
    char digits[48];  // the short copies read whole words
    const std::size_t length = records::LongDigits(value, digits);
    if (slot_ && PutNumberInSlot(digits, length)) return;
    if (PlaceNumber(digits, length)) return;
    return Accept(standard_->FormatLong(value, owned_));
  }
  Accept(Formatter().FormatLong(value, owned_));
}

void StandardDataField<char>::GetText(std::string& out, std::size_t capacity) const {
  if (standard_)
    out.assign(records::TextOf(plan_, raw_, capacity));
  else
    Formatter().ParseText(raw_, out, capacity);
}

std::string_view StandardDataField<char>::TextView(std::size_t capacity) const {
  if (standard_) return records::TextOf(plan_, raw_, capacity);
  return kPlainFormatter.TextView(raw_, capacity);
}

void StandardDataField<char>::SetText(std::string_view text) {
  if (text.empty()) {
    SetEmpty();
    return;
  }
  if (PutTextInSlot(text) || PutTextInline(text)) return;
  // Formatting writes the slot, inline_ or owned_, so a text inside any of
  // them (the field's own raw text, or a view kept from before the last
  // Set) is copied first.
  const char* begin = owned_.data();
  std::less<const char*> before;
  if (InInline(text.data()) || InSlotBytes(text.data()) ||
      (!before(text.data(), begin) && before(text.data(), begin + owned_.capacity() + 1))) {
    std::string copy(text);
    SetText(std::string_view(copy));
    return;
  }
  if (standard_) {
    if (Place(text, records::ShapeOfText(text), true)) return;
    return Accept(standard_->FormatText(text, owned_));
  }
  Accept(Formatter().FormatText(text, owned_));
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

const StandardDataRecord<char>::Entry* StandardDataRecord<char>::FindEntry(std::string_view name,
                                                                        std::uint64_t hash) const {
  if (index_.empty()) return nullptr;
  const std::size_t mask = index_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      const Entry& entry = index_[i];
    if (!entry.field) return &entry;
    if (entry.hash == hash && entry.name == name) return &entry;
  }
}

void StandardDataRecord<char>::Insert(Entry entry) {
  const std::size_t mask = index_.size() - 1;
  std::size_t i = entry.hash & mask;
  while (index_[i].field) i = (i + 1) & mask;
  index_[i] = std::move(entry);
}

void StandardDataRecord<char>::AddField(std::unique_ptr<DataField<char>> field) {
  if (!field) return;
  auto* standard = dynamic_cast<StandardDataField<char>*>(field.get());
  const std::string& name = field->GetName();
  const std::uint64_t hash = HashName(name);
  const Entry* found = FindEntry(name, hash);
  if (!found || !found->field) {  // of two fields with one name the first is found
    if ((indexed_ + 1) * 2 > index_.size()) {
      std::vector<Entry> old = std::move(index_);
      index_.assign(old.empty() ? 16 : old.size() * 2, Entry());
      for (Entry& s : old)
        if (s.field) Insert(std::move(s));
    }
    Insert(Entry{hash, name, field.get(), standard});
    ++indexed_;
  }
  for (Remembered& r : remembered_) r = Remembered();  // entries may have moved
  if (!extra_ && name == kExtraDataFieldName) extra_ = field.get();
  if (standard)
    standard->JoinRecord(state_.get());
  else
    all_standard_ = false;
  ++state_->width_changes;
  state_->image_stale = true;
  fields_.push_back(std::move(field));
  standard_.push_back(standard);
}

const StandardDataRecord<char>::Entry* StandardDataRecord<char>::LookupSlow(std::string_view name) const {
  const Entry* entry = FindEntry(name, HashName(name));
  if (!entry || !entry->field) return nullptr;  // unknown names are not remembered
  // The newest in the first way, the one it displaces in the second.
  Remembered* r = &remembered_[RememberedSet(name.data()) * 2];
  r[1] = r[0];
  r[0] = Remembered{name.data(), entry};
  return entry;
}

DataField<char>* StandardDataRecord<char>::FindField(std::string_view name) {
  const Entry* entry = Lookup(name);
  return entry ? entry->field : nullptr;
}

const DataField<char>* StandardDataRecord<char>::FindField(std::string_view name) const {
  const Entry* entry = Lookup(name);
  return entry ? entry->field : nullptr;
}

DataField<char>* StandardDataRecord<char>::GetField(int index) {
  return index >= 0 && index < FieldCount() ? fields_[static_cast<std::size_t>(index)].get() : nullptr;
}

const DataField<char>* StandardDataRecord<char>::GetField(int index) const {
  return index >= 0 && index < FieldCount() ? fields_[static_cast<std::size_t>(index)].get() : nullptr;
}

// The by-name members call a standard field's members directly.
double StandardDataRecord<char>::GetDouble(std::string_view name) const {
  const Entry* entry = Lookup(name);
  if (!entry) return 0.0;
  return entry->standard ? entry->standard->GetDouble() : entry->field->GetDouble();
}

void StandardDataRecord<char>::SetDouble(std::string_view name, double value) {
  const Entry* entry = Lookup(name);
  if (!entry) return;
  if (entry->standard)
    entry->standard->SetDouble(value);
  else
    entry->field->SetDouble(value);
}

long StandardDataRecord<char>::GetLong(std::string_view name) const {
  const Entry* entry = Lookup(name);
  if (!entry) return 0;
  return entry->standard ? entry->standard->GetLong() : entry->field->GetLong();
}

void StandardDataRecord<char>::SetLong(std::string_view name, long value) {
  const Entry* entry = Lookup(name);
  if (!entry) return;
  if (entry->standard)
    entry->standard->SetLong(value);
  else
    entry->field->SetLong(value);
}

namespace {

// Spaces, tabs, CR and LF: what GetString's trimming removes.
inline bool IsTrimmed(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view TrimView(std::string_view text) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  while (begin < end && IsTrimmed(*begin)) ++begin;
  while (end > begin && IsTrimmed(end[-1])) --end;
  return std::string_view(begin, static_cast<std::size_t>(end - begin));
}

}  // namespace

std::string StandardDataRecord<char>::GetString(std::string_view name, bool trim) const {
  const Entry* entry = Lookup(name);
  if (!entry) return std::string();
  if (entry->standard) {
    std::string_view text = entry->standard->TextView(DataFormatter<char>::kNoLimit);
    return std::string(trim ? TrimView(text) : text);
  }
  std::string text;
  entry->field->GetText(text, DataFormatter<char>::kNoLimit);
  return trim ? std::string(TrimView(text)) : text;
}

void StandardDataRecord<char>::GetText(std::string_view name, std::string& out, std::size_t capacity) const {
  const Entry* entry = Lookup(name);
  if (entry)
    entry->field->GetText(out, capacity);
  else
    out.clear();
}

void StandardDataRecord<char>::SetText(std::string_view name, std::string_view value) {
  const Entry* entry = Lookup(name);
  if (!entry) return;
  if (entry->standard)
    entry->standard->SetText(value);
  else
    entry->field->SetText(value);
}

void StandardDataRecord<char>::SetText(std::string_view name, const char* value) {
  SetText(name, value ? std::string_view(value) : std::string_view());
}

void StandardDataRecord<char>::Clear() {
  if (all_standard_) {
    if (state_->image_stale) LayOutImage();
    if (image_usable_) {
      // One copy of the empty forms; fields out of their slot go back.
      std::memcpy(image_.get(), empty_image_.data(), image_bytes_);
      if (state_->outside != 0)
        for (StandardDataField<char>* f : standard_)
          if (!f->InSlot()) f->EnterSlot();
      return;
    }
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

void StandardDataRecord<char>::LayOutImage() {
  state_->image_stale = false;
  image_usable_ = false;
  std::size_t total = 0;
  for (StandardDataField<char>* f : standard_) {
    const std::size_t bytes = f->SlotBytes();
    if (bytes == 0) {
      // No image: the fields leave the slots they had (their raw texts are
      // set again by the Clear that lays out).
      for (StandardDataField<char>* g : standard_) g->AssignSlot(nullptr, 0);
      return;
    }
    total += bytes;
  }
  if (standard_.empty()) return;
  // The fields are set again right after (Clear), so the old image may go.
  image_ = std::make_unique<char[]>(total + 1);
  empty_image_.clear();
  empty_image_.reserve(total);
  std::size_t offset = 0;
  for (StandardDataField<char>* f : standard_) {
    const std::size_t bytes = f->SlotBytes();
    f->AssignSlot(image_.get() + offset, bytes);
    empty_image_.append(f->EmptyForm());
    offset += bytes;
  }
  image_bytes_ = total;
  state_->outside = static_cast<std::uint32_t>(standard_.size());
  image_usable_ = true;
}

bool StandardDataRecord<char>::GatherImage() {
  for (StandardDataField<char>* f : standard_)
    if (!f->GatherIntoSlot()) return false;
  return true;
}

const char* StandardDataRecord<char>::Image(std::size_t* bytes) {
  if (!image_usable_ || state_->image_stale || !all_standard_) return nullptr;
  if (state_->outside != 0 && !GatherImage()) return nullptr;
  *bytes = image_bytes_;
  return image_.get();
}

char* StandardDataRecord<char>::ImageToReadInto(std::size_t length) {
  if (!image_usable_ || state_->image_stale || !all_standard_ || extra_ || length != image_bytes_) return nullptr;
  if (state_->outside != 0 && !GatherImage()) return nullptr;
  return image_.get();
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
