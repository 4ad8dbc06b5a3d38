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
  void ViewRaw(std::string_view bytes, std::size_t width = kWidthUnknown) {
    raw_ = bytes;
    SetWidth(width);
    refused_ = false;
  }
  // The empty form at once (what Clear sets): viewed in the field itself.
  void SetEmpty() {
    if (!empty_known_) MakeEmptyForm();
    raw_ = empty_;
    SetWidth(empty_width_);
    refused_ = false;
  }
  // The record's count of width changes this field adds to (set by the
  // record that holds the field).
  void CountWidthChangesIn(std::uint64_t* changes) { width_changes_ = changes; }
  // The text without quotes, at most `capacity` characters of it, as a view
  // of the raw text (GetText copies it).
  std::string_view TextView(std::size_t capacity) const;

 private:
  const DataFormatter<char>& Formatter() const;
  std::size_t CountWidth() const;
  // Takes the formatted text in owned_ as the raw value, or the empty form
  // when formatting was refused.
  void Accept(bool formatted) {
    if (formatted) {
      raw_ = owned_;
      SetWidth(kWidthUnknown);
      refused_ = false;
    } else {
      SetEmpty();
      refused_ = true;
    }
  }
  // The formatter's text of the empty text, made once: every record a
  // writer clears sets it on every field.
  void MakeEmptyForm();
  // Copies a viewed raw text into the field's own storage.
  void OwnRaw();
  // Takes a value formatted into inline_.
  void TakeInline(const StandardDataFormatter<char>::Formatted& result) {
    if (!result.formatted) {
      SetEmpty();
      refused_ = true;
      return;
    }
    raw_ = std::string_view(inline_, result.bytes);
    SetWidth(result.width);
    refused_ = false;
  }
  bool InInline(const char* p) const {
    std::less<const char*> before;
    return !before(p, inline_) && before(p, inline_ + sizeof inline_);
  }
  // A new width for a new raw text; a width not counted yet may differ from
  // the last, so it counts as a change too.
  void SetWidth(std::size_t width) {
    if ((width == kWidthUnknown || width != width_) && width_changes_) ++*width_changes_;
    width_ = width;
  }

  std::string name_;
  // The raw text: a view of owned_, of empty_, or of a stepper's buffer.
  std::string_view raw_;
  std::string owned_;
  // Formatted values that fit are written here, without a string's work.
  char inline_[40];
  // Characters of raw_, counted when first asked for: only fixed records
  // read by width, and they ask for each field of each record.
  mutable std::size_t width_ = 0;
  std::uint64_t* width_changes_ = nullptr;
  bool refused_ = false;
  std::unique_ptr<DataFormatter<char>> formatter_;
  const StandardDataFormatter<char>* standard_ = nullptr;  // formatter_, when it is the standard one
  std::string empty_;
  std::size_t empty_width_ = 0;
  bool empty_known_ = false;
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
  // The first field named kExtraDataFieldName, or null (FindField of it,
  // without the look-up).
  DataField<char>* ExtraField() const { return extra_; }
  // A count that changes whenever a field's width may have changed or a
  // field was added; counted only when every field is a StandardDataField
  // (AllStandard), which is when a fixed stepper may keep a record's width.
  std::uint64_t WidthChanges() const { return *width_changes_; }
  bool AllStandard() const { return all_standard_; }

 private:
  // The name index: open addressing over a power-of-two table kept at most
  // half full. Writers look a field up for every value they set, so this is
  // on the hot path of every record written.
  struct Slot {
    std::uint64_t hash = 0;
    std::string name;
    DataField<char>* field = nullptr;
    StandardDataField<char>* standard = nullptr;  // field, when it is a StandardDataField
  };
  static std::uint64_t HashName(std::string_view name);
  const Slot* FindSlot(std::string_view name, std::uint64_t hash) const;
  void Insert(Slot slot);
  // The slot of a name, or null. Callers pass the same names again and
  // again, usually the same literals: the slot last found for a name's
  // address is tried first (its name compared), before the index.
  const Slot* Lookup(std::string_view name) const {
    const Remembered& r = remembered_[(reinterpret_cast<std::uintptr_t>(name.data()) >> 3) % kRemembered];
    if (r.data == name.data() && r.slot && SameText(r.slot->name, name)) return r.slot;
    return LookupSlow(name);
  }
  // Equal texts, eight bytes at a time: names are short.
  static bool SameText(const std::string& a, std::string_view b) {
    if (a.size() != b.size()) return false;
    const char* p = a.data();
    const char* q = b.data();
    std::size_t n = b.size();
    for (; n >= 8; p += 8, q += 8, n -= 8) {
      std::uint64_t x, y;
      std::memcpy(&x, p, 8);
      std::memcpy(&y, q, 8);
      if (x != y) return false;
    }
    for (; n > 0; ++p, ++q, --n)
      if (*p != *q) return false;
    return true;
  }
  const Slot* LookupSlow(std::string_view name) const;

  std::vector<std::unique_ptr<DataField<char>>> fields_;
  std::vector<StandardDataField<char>*> standard_;  // per field, null when not standard
  DataField<char>* extra_ = nullptr;
  std::unique_ptr<std::uint64_t> width_changes_ = std::make_unique<std::uint64_t>(0);
  bool all_standard_ = true;
  std::vector<Slot> index_;
  std::size_t indexed_ = 0;
  struct Remembered {
    const char* data = nullptr;
    const Slot* slot = nullptr;
  };
  static constexpr std::size_t kRemembered = 64;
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
