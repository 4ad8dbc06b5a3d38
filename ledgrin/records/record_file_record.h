// Records of the record files: a field holds its raw text (as it stands in
// the record, fill and quotes included) and formats values through its
// formatter; a record is the fields of a layout in order, found by name;
// the structure builder makes a record from a layout's format rows.
//
// Typical use:
//   StandardDataRecordStructureBuilder<char> layout(kRows);
//   std::unique_ptr<DataRecord<char>> record = layout.BuildRecord();
//   record->Clear();                    // every field at its filled width
//   record->SetDouble("Dollars", 12.34);
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ledgrin/records/record_file_format.h"
#include "ledgrin/records/record_file_plan.h"

namespace zov {

template <class CharT>
class DataField;
template <class CharT>
class StandardDataField;
template <class CharT>
class DataRecord;
template <class CharT>
class StandardDataRecord;
template <class CharT>
class DataRecordStructureBuilder;
template <class CharT>
class StandardDataRecordStructureBuilder;

// One named field. Each Get reads the raw text through the formatter's
// Parse operation; each Set replaces the raw text with the formatter's
// Format result. A value the field cannot hold (a number wider than the
// field) is refused: the field then holds its empty form and reports
// ValueRefused() until the next Set, and a record holding it cannot be
// built into a record text.
template <>
class DataField<char> {
 public:
  // A field already in a record keeps the name it was indexed under.
  virtual void SetName(std::string_view name) = 0;
  virtual const std::string& GetName() const = 0;
  // Copies the bytes as the raw text; empty bytes give an empty value.
  virtual void SetRaw(std::string_view bytes) = 0;
  // The same for bytes whose characters the caller has counted.
  virtual void SetRaw(std::string_view bytes, std::size_t width) = 0;
  virtual std::string_view GetRaw() const = 0;
  // The raw text's length in bytes.
  virtual std::size_t GetLength() const = 0;
  // The formatter, or null when none was given (a default one is used).
  virtual DataFormatter<char>* GetFormatter() const = 0;
  virtual void SetFormatter(std::unique_ptr<DataFormatter<char>> formatter) = 0;
  virtual double GetDouble() const = 0;
  virtual void SetDouble(double value) = 0;
  virtual long GetLong() const = 0;
  virtual void SetLong(long value) = 0;
  // The text without quotes, at most `capacity` characters of it.
  virtual void GetText(std::string& out, std::size_t capacity) const = 0;
  virtual void SetText(std::string_view text) = 0;
  // The raw text's width in characters, which a fixed record reads by.
  virtual std::size_t GetWidth() const = 0;
  // True when the last Set was refused.
  virtual bool ValueRefused() const = 0;
  virtual ~DataField() = default;
};

// What the fields of a StandardDataRecord share with it.
struct RecordFieldState {
  // Changes whenever a field's width may have changed or a field was added
  // (a fixed stepper keeps a record's width until then).
  std::uint64_t width_changes = 0;
  // Fields of the record image (see StandardDataRecord) not in their slot.
  std::uint32_t outside = 0;
  // A field was added or given a formatter: the image is laid out anew.
  bool image_stale = true;
};

template <>
class StandardDataField<char> final : public DataField<char> {
 public:
  explicit StandardDataField(std::string_view name = {}, std::unique_ptr<DataFormatter<char>> formatter = nullptr);
  // A moved field holds its own raw text, whatever the original viewed.
  StandardDataField(StandardDataField&& other) noexcept;
  StandardDataField& operator=(StandardDataField&& other) noexcept;

  void SetName(std::string_view name) override { name_.assign(name); }
  const std::string& GetName() const override { return name_; }
  void SetRaw(std::string_view bytes) override;
  void SetRaw(std::string_view bytes, std::size_t width) override;
  // A view of the raw text, valid until the field or its record is next
  // set, cleared or read into.
  std::string_view GetRaw() const override { return raw_; }
  std::size_t GetLength() const override { return raw_.size(); }
  DataFormatter<char>* GetFormatter() const override { return formatter_.get(); }
  void SetFormatter(std::unique_ptr<DataFormatter<char>> formatter) override;
  double GetDouble() const override;
  void SetDouble(double value) override;
  long GetLong() const override;
  void SetLong(long value) override;
  void GetText(std::string& out, std::size_t capacity) const override;
  void SetText(std::string_view text) override;
  std::size_t GetWidth() const override { return width_ != kWidthUnknown ? width_ : CountWidth(); }
  bool ValueRefused() const override { return refused_; }

  // A width not counted yet (ViewRaw's default).
  static constexpr std::size_t kWidthUnknown = static_cast<std::size_t>(-1);
  // For the steppers: takes `bytes` as the raw text without copying them;
  // the caller keeps them unchanged until the field is next set (a stepper
  // reads each record into a buffer of its own and parses all of it).
  // `ascii`: the caller knows the bytes are ASCII.
  void ViewRaw(std::string_view bytes, std::size_t width = kWidthUnknown, bool ascii = false) {
    LeaveSlot();
    raw_ = bytes;
    SetWidth(width);
    refused_ = false;
    ascii_ = ascii ? kAscii : kNotLooked;
  }
  // The empty form at once (what Clear sets).
  void SetEmpty() {
    if (slot_)
      SetEmptyInSlot();
    else
      SetEmptyOutsideSlot();
  }
  // The text without quotes, at most `capacity` characters of it, as a view
  // of the raw text (GetText copies it).
  std::string_view TextView(std::size_t capacity) const;
  // True when the raw text is all ASCII (the file's bytes then are its own).
  bool RawIsAscii() const {
    if (ascii_ == kNotLooked) ascii_ = IsAsciiRaw() ? kAscii : kNotAscii;
    return ascii_ == kAscii;
  }

  // --- for the record that holds the field ---

  // The state the field shares with its record.
  void JoinRecord(RecordFieldState* state) { record_ = state; }
  // The bytes of the field's slot in a record image: a fixed width (equal
  // minimum and maximum) of a standard formatter, whose empty form and
  // ASCII values take exactly that many bytes; 0 when the field has none.
  std::size_t SlotBytes();
  // The empty form (made when first asked for).
  std::string_view EmptyForm() {
    if (!empty_known_) MakeEmptyForm();
    return empty_;
  }
  // Gives the field its slot in a new image (null: none), out of it.
  void AssignSlot(char* slot, std::size_t bytes) {
    slot_ = slot;
    slot_bytes_ = bytes;
    in_slot_ = false;
  }
  bool InSlot() const { return in_slot_; }
  // The raw text is the slot's bytes, which the record has just set to the
  // empty form or read a record into.
  void EnterSlot() {
    raw_ = std::string_view(slot_, slot_bytes_);
    SetWidth(slot_bytes_);
    refused_ = false;
    ascii_ = kAscii;
    if (!in_slot_) {
      in_slot_ = true;
      --record_->outside;
    }
  }
  // Copies the raw text into the slot when it fits it exactly (ASCII, the
  // slot's width, not refused); true when the field is in its slot.
  bool GatherIntoSlot();

 private:
  static constexpr signed char kNotAscii = 0, kAscii = 1, kNotLooked = -1;

  const DataFormatter<char>& Formatter() const;
  std::size_t CountWidth() const;
  bool IsAsciiRaw() const;
  // The raw text is about to view something other than the slot.
  void LeaveSlot() {
    if (in_slot_) {
      in_slot_ = false;
      ++record_->outside;
    }
  }
  // Takes the formatted text in owned_ as the raw value, or the empty form
  // when formatting was refused.
  void Accept(bool formatted) {
    if (formatted) {
      LeaveSlot();
      raw_ = owned_;
      SetWidth(kWidthUnknown);
      refused_ = false;
      ascii_ = kNotLooked;
    } else {
      Refuse();
    }
  }
  void Refuse() {
    SetEmptyOutsideSlot();
    refused_ = true;
  }
  void SetEmptyInSlot();
  void SetEmptyOutsideSlot() {
    if (!empty_known_) MakeEmptyForm();
    LeaveSlot();
    raw_ = std::string_view(empty_);
    SetWidth(empty_width_);
    refused_ = false;
    ascii_ = empty_ascii_;
  }
  // Lays out a text (or a number's text) and writes it to the slot when it
  // fits it exactly, else to inline_; false when it needs more room than
  // inline_ (nothing changed then). A number too wide is refused.
  bool Place(std::string_view text, records::TextShape shape, bool may_cut);
  // A number text of `length` characters in `digits` (room for one more):
  // the sign mode, then Place.
  bool PlaceNumber(char* digits, std::size_t length);
  // The fast paths of a field with a slot in its record's image (every
  // field of a fixed layout): an ASCII text written straight into the slot,
  // false when the text needs the general path (nothing changed then); a
  // number text (room for one more) signed and written, or refused.
  bool PutTextInSlot(std::string_view text);
  bool PutNumberInSlot(char* digits, std::size_t length);
  // The fast path of a row without a minimum width (the delimited
  // layouts): an ASCII text cut to the maximum and quoted into inline_;
  // false when the text needs the general path (nothing changed then).
  bool PutTextInline(std::string_view text);
  // Writes `content` bytes of `text` into the slot, filled to its width.
  void WriteSlot(const char* text, std::size_t content);
  // The formatter's text of the empty text, made once: every record a
  // writer clears sets it on every field.
  void MakeEmptyForm();
  // Copies a viewed raw text into the field's own storage.
  void OwnRaw();
  bool InInline(const char* p) const {
    std::less<const char*> before;
    return !before(p, inline_) && before(p, inline_ + sizeof inline_);
  }
  bool InSlotBytes(const char* p) const {
    std::less<const char*> before;
    return slot_ && !before(p, slot_) && before(p, slot_ + slot_bytes_);
  }
  // A new width for a new raw text; a width not counted yet may differ from
  // the last, so it counts as a change too.
  void SetWidth(std::size_t width) {
    if ((width == kWidthUnknown || width != width_) && record_) ++record_->width_changes;
    width_ = width;
  }

  // The members of every Set and Get first.
  // The raw text: a view of the slot, inline_, owned_, empty_, or a
  // stepper's buffer.
  std::string_view raw_;
  // Characters of raw_, counted when first asked for: only fixed records
  // read by width, and they ask for each field of each record.
  mutable std::size_t width_ = 0;
  RecordFieldState* record_ = nullptr;
  // The field's place in its record's image (null: none), and whether the
  // raw text is there now.
  char* slot_ = nullptr;
  std::size_t slot_bytes_ = 0;
  bool in_slot_ = false;
  bool refused_ = false;
  mutable signed char ascii_ = kAscii;  // of raw_
  bool empty_known_ = false;
  signed char empty_ascii_ = kAscii;
  std::size_t empty_width_ = 0;
  // The standard formatter (or the plain one a field without formatter
  // uses) and its row: null for a formatter of another kind.
  const StandardDataFormatter<char>* standard_ = nullptr;
  FieldPlan plan_;
  // Formatted values that fit are written here, without a string's work.
  char inline_[64];
  std::string owned_;
  std::string empty_;
  std::string name_;
  std::unique_ptr<DataFormatter<char>> formatter_;
};

// A record: fields in layout order, found by name (exact comparison).
// Unknown names are no error: reads give 0, 0.0 or an empty text and writes
// do nothing.
template <>
class DataRecord<char> {
 public:
  // Appends a field and indexes its name; of two fields with one name the
  // index keeps the first. A null field is ignored.
  virtual void AddField(std::unique_ptr<DataField<char>> field) = 0;
  virtual DataField<char>* FindField(std::string_view name) = 0;
  // Field `index`, or null outside 0 to FieldCount() - 1.
  virtual DataField<char>* GetField(int index) = 0;
  virtual const DataField<char>* FindField(std::string_view name) const = 0;
  virtual const DataField<char>* GetField(int index) const = 0;
  virtual int FieldCount() const = 0;
  virtual double GetDouble(std::string_view name) const = 0;
  virtual void SetDouble(std::string_view name, double value) = 0;
  virtual long GetLong(std::string_view name) const = 0;
  virtual void SetLong(std::string_view name, long value) = 0;
  // The field's text; with `trim`, spaces, tabs, CR and LF are removed at
  // both ends (the fill of a fixed field).
  virtual std::string GetString(std::string_view name, bool trim) const = 0;
  virtual void GetText(std::string_view name, std::string& out, std::size_t capacity) const = 0;
  virtual void SetText(std::string_view name, std::string_view value) = 0;
  // A null text sets the empty text.
  virtual void SetText(std::string_view name, const char* value) = 0;
  // Sets every field to the empty text, so that each holds its filled (and
  // quoted) empty form: a writer clears the record before each record, and
  // a fixed reader once before the first, to give the fields their widths.
  virtual void Clear() = 0;
  virtual ~DataRecord() = default;
};

template <>
class StandardDataRecord<char> final : public DataRecord<char> {
 public:
  StandardDataRecord() = default;

  void AddField(std::unique_ptr<DataField<char>> field) override;
  DataField<char>* FindField(std::string_view name) override;
  DataField<char>* GetField(int index) override;
  const DataField<char>* FindField(std::string_view name) const override;
  const DataField<char>* GetField(int index) const override;
  int FieldCount() const override { return static_cast<int>(fields_.size()); }
  double GetDouble(std::string_view name) const override;
  void SetDouble(std::string_view name, double value) override;
  long GetLong(std::string_view name) const override;
  void SetLong(std::string_view name, long value) override;
  std::string GetString(std::string_view name, bool trim) const override;
  void GetText(std::string_view name, std::string& out, std::size_t capacity) const override;
  void SetText(std::string_view name, std::string_view value) override;
  void SetText(std::string_view name, const char* value) override;
  void Clear() override;

  // Field `index` when it is a StandardDataField (the builders' fast
  // paths), else null.
  StandardDataField<char>* StandardField(int index) const {
    return index >= 0 && index < FieldCount() ? standard_[static_cast<std::size_t>(index)] : nullptr;
  }
  // Every field as a StandardDataField (null where one is not).
  const std::vector<StandardDataField<char>*>& StandardFields() const { return standard_; }

  // The record image. When every field has a fixed width (SlotBytes), the
  // record keeps one buffer of its text, each field's slot at its offset:
  // Clear copies the empty forms into it at once, values that fit their
  // slot exactly are formatted in place, and a fixed stepper writes it as
  // it stands and reads records into it, the fields viewing their slots.
  // A field holding anything else (a text that is not ASCII, a refused
  // value, a raw text of another width) stands outside its slot until it
  // is cleared or gathered back.
  //
  // The record text in the image, or null when there is no image or a
  // field cannot be gathered into its slot; `*bytes` gets its length.
  const char* Image(std::size_t* bytes);
  // The image to read a record of `length` characters into (it has room
  // for length + 1 bytes, as fgets wants), or null when the fields cannot
  // all sit in their slots of an image that long (or an extra field
  // exists). An ASCII record of the whole length read into it is then what
  // the fields hold, with nothing more to do; a reader parses any other
  // from a copy, which moves every field out of its slot.
  char* ImageToReadInto(std::size_t length);
  // The first field named kExtraDataFieldName, or null (FindField of it,
  // without the look-up).
  DataField<char>* ExtraField() const { return extra_; }
  // A count that changes whenever a field's width may have changed or a
  // field was added; counted only when every field is a StandardDataField
  // (AllStandard), which is when a fixed stepper may keep a record's width.
  std::uint64_t WidthChanges() const { return state_->width_changes; }
  bool AllStandard() const { return all_standard_; }

 private:
  // The name index: open addressing over a power-of-two table kept at most
  // half full. Writers look a field up for every value they set, so this is
  // on the hot path of every record written.
  struct Entry {
    std::uint64_t hash = 0;
    std::string name;
    DataField<char>* field = nullptr;
    StandardDataField<char>* standard = nullptr;  // field, when it is a StandardDataField
  };
  static std::uint64_t HashName(std::string_view name);
  const Entry* FindEntry(std::string_view name, std::uint64_t hash) const;
  void Insert(Entry slot);
  // The entry of a name, or null. Callers pass the same names again and
  // again, usually the same literals: the entries last found for a name's
  // address are tried first (their names compared), before the index. Two
  // ways per set, so that two names whose addresses meet keep their places.
  const Entry* Lookup(std::string_view name) const {
    const Remembered* r = &remembered_[RememberedSet(name.data()) * 2];
    if (r[0].data == name.data() && r[0].entry && SameText(r[0].entry->name, name)) return r[0].entry;
    if (r[1].data == name.data() && r[1].entry && SameText(r[1].entry->name, name)) return r[1].entry;
    return LookupSlow(name);
  }
  // Equal texts, compared a word at a time (the last word overlapping the
  // one before): names are short.
  static bool SameText(const std::string& a, std::string_view b) {
    const std::size_t n = b.size();
    if (a.size() != n) return false;
    const char* p = a.data();
    const char* q = b.data();
    if (n >= 8) {
      for (std::size_t i = 0; i + 8 < n; i += 8)
        if (records::Load8(p + i) != records::Load8(q + i)) return false;
      return records::Load8(p + n - 8) == records::Load8(q + n - 8);
    }
    if (n >= 4) return records::Load4(p) == records::Load4(q) && records::Load4(p + n - 4) == records::Load4(q + n - 4);
    for (std::size_t i = 0; i < n; ++i)
      if (p[i] != q[i]) return false;
    return true;
  }
  const Entry* LookupSlow(std::string_view name) const;
  // Lays the image out anew when a field was added or given a formatter.
  void LayOutImage();
  // Every field in its slot; false when one cannot be.
  bool GatherImage();
  static std::size_t RememberedSet(const char* p) {
    return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(p) * 0x9E3779B97F4A7C15ull) >> 58);
  }

  std::vector<std::unique_ptr<DataField<char>>> fields_;
  std::vector<StandardDataField<char>*> standard_;  // per field, null when not standard
  DataField<char>* extra_ = nullptr;
  std::unique_ptr<RecordFieldState> state_ = std::make_unique<RecordFieldState>();
  // The image (its text and one byte more), the empty forms back to back,
  // and whether the fields have slots in it.
  // On the heap, so that the fields' slots stay put when the record moves.
  std::unique_ptr<char[]> image_;
  std::string empty_image_;
  std::size_t image_bytes_ = 0;
  bool image_usable_ = false;
  bool all_standard_ = true;
  std::vector<Entry> index_;
  std::size_t indexed_ = 0;
  struct Remembered {
    const char* data = nullptr;
    const Entry* entry = nullptr;
  };
  static constexpr std::size_t kRemembered = 128;  // 64 sets of two
  mutable Remembered remembered_[kRemembered];
};

// Makes records of a layout.
template <>
class DataRecordStructureBuilder<char> {
 public:
  // An empty record with one field per format row, in row order, each with
  // the formatter of its row. The fields hold no value yet.
  virtual std::unique_ptr<DataRecord<char>> BuildRecord() const;
  // The number of format rows.
  virtual int FieldCount() const = 0;
  virtual std::unique_ptr<DataRecord<char>> NewRecord() const = 0;
  // The formatter of row `index`; null outside the rows.
  virtual std::unique_ptr<DataFormatter<char>> NewFormatter(int index) const = 0;
  // A field named after row `index`, without formatter; null outside the rows.
  virtual std::unique_ptr<DataField<char>> NewField(int index) const = 0;
  virtual ~DataRecordStructureBuilder() = default;
};

template <>
class StandardDataRecordStructureBuilder<char> final : public DataRecordStructureBuilder<char> {
 public:
  explicit StandardDataRecordStructureBuilder(std::unique_ptr<StandardDataFieldFormats<char>> formats)
      : formats_(std::move(formats)) {}
  // A layout of a static array of rows.
  template <std::size_t N>
  explicit StandardDataRecordStructureBuilder(const DataFieldFormat (&rows)[N])
      : formats_(std::make_unique<StandardDataFieldFormatsStaticStruct<char>>(rows)) {}

  int FieldCount() const override { return formats_ ? formats_->Count() : 0; }
  std::unique_ptr<DataRecord<char>> NewRecord() const override;
  std::unique_ptr<DataFormatter<char>> NewFormatter(int index) const override;
  std::unique_ptr<DataField<char>> NewField(int index) const override;

 private:
  std::unique_ptr<StandardDataFieldFormats<char>> formats_;
};

}  // namespace zov
