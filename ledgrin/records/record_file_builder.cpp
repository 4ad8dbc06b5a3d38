// Fixed-width and delimited record texts.
#include "ledgrin/records/record_file_builder.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ledgrin/records/record_file_plan.h"
#include "platform/text/windows1252.h"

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
  // `ascii`: the parsed text is known to be ASCII.
  FieldAccess(DataField<char>* field, StandardDataField<char>* standard, bool view, bool ascii = false)
      : field_(field), standard_(standard), view_(view), ascii_(ascii) {}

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
      standard_->ViewRaw(bytes, width, ascii_);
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
  bool ascii_;
};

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
    const char* bytes = text.data();
    const std::size_t size = text.size();
    for (StandardDataField<char>* f : standard->StandardFields()) {
      const std::size_t width = f->GetWidth();
      if (width == 0 || width > size - position) break;
      f->ViewRaw(std::string_view(bytes + position, width), width, true);
      position += width;
      ++i;
    }
  }
  for (; i < count; ++i) {
    StandardDataField<char>* f = StandardAt(standard, i);
    DataField<char>* field = f ? f : record.GetField(i);
    if (!field) continue;
    const FieldAccess access(field, f, view, ascii);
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

namespace {

// The joining of a standard record's fields, for the fixed builder (no
// separator) and the delimited one: the size first, then each field's
// bytes copied into place once. With `to_file`, the text is written as the
// file's Windows-1252 bytes followed by `line_end`, field by field (an
// ASCII field as it is). False when a field holds a refused value, when
// the text has no Windows-1252 form, or memory runs out; `out` is empty
// then.
class FieldJoiner {
 public:
  FieldJoiner(const StandardDataRecord<char>& record, int separator, bool separator_after_last)
      : fields_(record.StandardFields()),
        extra_(record.ExtraField()),
        separator_(separator),
        after_last_(separator_after_last) {}

  // Whether a separator follows field `i`.
  bool SeparatorAfter(std::size_t i) const {
    if (separator_ < 0) return false;
    const StandardDataField<char>* f = fields_[i];
    if (extra_ && (f == extra_ || IsExtraField(*f))) return false;
    return i + 1 < fields_.size() || after_last_;
  }

  // The record text into `out` (its exact size).
  bool Join(std::string& out) const {
    try {
      std::size_t size = separator_ >= 0 ? fields_.size() : 0;
      for (const StandardDataField<char>* f : fields_) {
        if (f->ValueRefused()) return Fail(out);
        size += f->GetLength();
      }
      out.resize(size);
      out.resize(static_cast<std::size_t>(Copy(out.data(), false) - out.data()));
      return true;
    } catch (const std::bad_alloc&) {
      return Fail(out);
    }
  }

  // The file's bytes followed by `line_end` at the start of `buffer`, which
  // grows as needed and never shrinks (so a stepper's buffer is sized once);
  // `*size` gets their length.
  bool JoinToFile(std::string& buffer, std::string_view line_end, std::size_t* size) const {
    try {
      // One pass: each field takes at most its UTF-8 bytes (a character
      // never takes more in Windows-1252) and a separator; the line end
      // is counted in from the start.
      const std::size_t count = fields_.size();
      std::size_t at = 0;
      bool split = false;
      for (std::size_t i = 0; i < count; ++i) {
        const StandardDataField<char>* f = fields_[i];
        if (f->ValueRefused()) return false;
        const std::string_view raw = f->GetRaw();
        if (buffer.size() < at + raw.size() + 1 + line_end.size())
          buffer.resize(std::max(at + raw.size() + 1 + line_end.size(), 2 * buffer.size()));
        char* to = buffer.data() + at;
        if (f->RawIsAscii()) {
          records::CopyShort(to, raw.data(), raw.size());
          at += raw.size();
        } else if (!split) {
          std::size_t written = 0;
          if (FieldToWindows1252(raw, to, &written))
            at += written;
          else
            split = true;  // the other fields are still checked for a refused value
        }
        if (separator_ >= 0 && SeparatorAfter(i)) buffer[at++] = static_cast<char>(separator_);
      }
      if (split) {
        // A character split between fields (SetRaw): the text converted
        // at once.
        std::string text;
        if (!Join(text)) return false;
        std::string bytes;
        if (!Utf8ToWindows1252(text, bytes)) return false;
        bytes.append(line_end);
        if (buffer.size() < bytes.size()) buffer.resize(bytes.size());
        std::memcpy(buffer.data(), bytes.data(), bytes.size());
        *size = bytes.size();
        return true;
      }
      if (buffer.size() < at + line_end.size()) buffer.resize(at + line_end.size());
      records::CopyShort(buffer.data() + at, line_end.data(), line_end.size());
      *size = at + line_end.size();
      return true;
    } catch (const std::bad_alloc&) {
      return false;
    }
  }

 private:
  static bool Fail(std::string& out) {
    out.clear();
    return false;
  }

  // Each field's bytes and its separator from `at`, each field converted to
  // Windows-1252 when `to_file`; returns the end, or null when a field has
  // no Windows-1252 form of its own.
  char* Copy(char* at, bool to_file) const {
    const std::size_t count = fields_.size();
    for (std::size_t i = 0; i < count; ++i) {
      const StandardDataField<char>* f = fields_[i];
      const std::string_view raw = f->GetRaw();
      if (!to_file || f->RawIsAscii()) {
        records::CopyShort(at, raw.data(), raw.size());
        at += raw.size();
      } else {
        std::size_t written = 0;
        if (!FieldToWindows1252(raw, at, &written)) return nullptr;
        at += written;
      }
      if (separator_ >= 0 && SeparatorAfter(i)) *at++ = static_cast<char>(separator_);
    }
    return at;
  }

  // A field's UTF-8 text as Windows-1252 at `to`: ASCII and the Latin-1
  // letters (U+00A0 to U+00FF) at once, any other text by
  // Utf8ToWindows1252. False when the text has no such form.
  static bool FieldToWindows1252(std::string_view raw, char* to, std::size_t* written) {
    const auto* p = reinterpret_cast<const unsigned char*>(raw.data());
    const std::size_t n = raw.size();
    std::size_t k = 0;
    for (std::size_t i = 0; i < n;) {
      const unsigned char b = p[i];
      if (b < 0x80) {
        to[k++] = static_cast<char>(b);
        ++i;
      } else if (i + 1 < n && (p[i + 1] & 0xC0) == 0x80 && (b == 0xC3 || (b == 0xC2 && p[i + 1] >= 0xA0))) {
        to[k++] = static_cast<char>(((b & 0x1F) << 6) | (p[i + 1] & 0x3F));
        i += 2;
      } else {
        return Utf8ToWindows1252(raw, to, written);
      }
    }
    *written = k;
    return true;
  }

  const std::vector<StandardDataField<char>*>& fields_;
  const DataField<char>* extra_;
  int separator_;  // -1: none
  bool after_last_;
};

}  // namespace

bool FixedFieldDataRecordBuilder<char>::BuildStandard(const StandardDataRecord<char>& record, std::string& out) const {
  if (!record.AllStandard()) return Build(static_cast<const DataRecord<char>&>(record), out);
  return FieldJoiner(record, -1, false).Join(out);
}

bool FixedFieldDataRecordBuilder<char>::BuildFileBytes(const StandardDataRecord<char>& record,
                                                       std::string_view line_end, std::string& buffer,
                                                       std::size_t* size) const {
  if (!record.AllStandard()) return false;
  return FieldJoiner(record, -1, false).JoinToFile(buffer, line_end, size);
}

// --- delimited ---

DelimitedDataRecordBuilder<char>::DelimitedDataRecordBuilder(char separator, bool separator_after_last)
    : separator_(separator), separator_after_last_(separator_after_last) {
  assert(static_cast<unsigned char>(separator) < 0x80);
}

bool DelimitedDataRecordBuilder<char>::Parse(std::string_view text, DataRecord<char>& record) const {
  return ParseFields(text, record, dynamic_cast<StandardDataRecord<char>*>(&record), false, false);
}

bool DelimitedDataRecordBuilder<char>::ParseInPlace(std::string_view text, StandardDataRecord<char>& record,
                                                    bool ascii) const {
  return ParseFields(text, record, &record, true, ascii);
}

namespace {

// The separators of one text in turn: a mask of where they are is made
// for 64 bytes at a time (16 at once where the processor compares so),
// since fields are short and a search per field costs more.
class SeparatorFinder {
 public:
  SeparatorFinder(std::string_view text, char separator)
      : p_(text.data()), n_(text.size()), separator_(separator) {}

  // The first separator at or after `from`, or npos; `from` never goes
  // back between calls.
  std::size_t Next(std::size_t from) {
    while (from < n_) {
      const std::size_t chunk = from & ~static_cast<std::size_t>(63);
      if (chunk != chunk_) Load(chunk);
      const std::uint64_t ahead = mask_ & (~0ull << (from - chunk));
      if (ahead != 0) return chunk + static_cast<std::size_t>(__builtin_ctzll(ahead));
      from = chunk + 64;
    }
    return std::string_view::npos;
  }

 private:
  void Load(std::size_t chunk) {
    chunk_ = chunk;
    mask_ = 0;
    std::size_t i = chunk;
    const std::size_t end = std::min(n_, chunk + 64);
#if defined(__SSE2__)
    const __m128i pattern = _mm_set1_epi8(separator_);
    for (; i + 16 <= end; i += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p_ + i));
      const auto found = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, pattern)));
      mask_ |= static_cast<std::uint64_t>(found) << (i - chunk);
    }
#endif
    for (; i < end; ++i)
      if (p_[i] == separator_) mask_ |= 1ull << (i - chunk);
  }

  const char* p_;
  std::size_t n_;
  char separator_;
  std::size_t chunk_ = static_cast<std::size_t>(-1);  // none loaded yet
  std::uint64_t mask_ = 0;
};

}  // namespace

bool DelimitedDataRecordBuilder<char>::ParseFields(std::string_view text, DataRecord<char>& record,
                                                   StandardDataRecord<char>* standard, bool view, bool ascii) const {
  const DataField<char>* extra = standard ? standard->ExtraField() : record.FindField(kExtraDataFieldName);
  std::size_t position = 0;
  const int count = record.FieldCount();
  int i = 0;
  SeparatorFinder separators(text, separator_);
  if (standard && view && standard->AllStandard()) {
    // The usual case: standard fields viewing their bytes, up to the extra
    // field or the end of the text.
    for (StandardDataField<char>* f : standard->StandardFields()) {
      if (position >= text.size() || f == extra || (extra && IsExtraField(*f))) break;
      const std::size_t separator = separators.Next(position);
      if (separator == std::string_view::npos) {
        f->ViewRaw(text.substr(position), StandardDataField<char>::kWidthUnknown, ascii);
        position = text.size();
      } else {
        f->ViewRaw(std::string_view(text.data() + position, separator - position),
                   StandardDataField<char>::kWidthUnknown, ascii);
        position = separator + 1;
      }
      ++i;
    }
  }
  for (; i < count; ++i) {
    StandardDataField<char>* f = StandardAt(standard, i);
    DataField<char>* field = f ? f : record.GetField(i);
    if (!field) continue;
    const FieldAccess access(field, f, view, ascii);
    if (position >= text.size()) {
      access.Take({}, StandardDataField<char>::kWidthUnknown);
      continue;
    }
    // An ASCII separator never matches inside a UTF-8 sequence.
    const bool is_extra = field == extra || (extra && IsExtraField(*field));
    const std::size_t separator = is_extra ? std::string_view::npos : separators.Next(position);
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
  if (!record.AllStandard()) return Build(static_cast<const DataRecord<char>&>(record), out);
  return FieldJoiner(record, static_cast<unsigned char>(separator_), separator_after_last_).Join(out);
}

bool DelimitedDataRecordBuilder<char>::BuildFileBytes(const StandardDataRecord<char>& record,
                                                      std::string_view line_end, std::string& buffer,
                                                      std::size_t* size) const {
  if (!record.AllStandard()) return false;
  return FieldJoiner(record, static_cast<unsigned char>(separator_), separator_after_last_)
      .JoinToFile(buffer, line_end, size);
}

}  // namespace zov
