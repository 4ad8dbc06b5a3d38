// Reading and writing record files, Windows-1252 on the file's side.
#include "ledgrin/records/record_file_stepper.h"

#include <stdio.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <new>

#include "platform/text/windows1252.h"

namespace zov {

bool DataRecordStepper<char>::Open(const std::string& path, const char* mode) {
  owned_file_.reset();
  file_ = std::fopen(path.c_str(), mode);
  owned_file_.reset(file_);
  return file_ != nullptr;
}

void DataRecordStepper<char>::ParseBytes(std::string_view bytes) {
  std::string_view text = bytes;
  const bool ascii = IsAsciiText(bytes);
  if (!ascii) {
    // Each byte is at most three in UTF-8. read_ keeps its size from line
    // to line, so growing it rarely writes bytes.
    if (read_.size() < 3 * bytes.size()) read_.resize(3 * bytes.size());
    text = std::string_view(read_.data(), Windows1252ToUtf8(bytes, read_.data()));
  }
  FindStandard();
  if (standardRecord_ && fixedBuilder_)
    fixedBuilder_->ParseInPlace(text, *standardRecord_, ascii);
  else if (standardRecord_ && delimitedBuilder_)
    delimitedBuilder_->ParseInPlace(text, *standardRecord_, ascii);
  else
    builder_->Parse(text, *record_);
}

void DataRecordStepper<char>::FindStandard() {
  if (record_.get() == seenRecord_ && builder_.get() == seenBuilder_) return;
  widthKnown_ = false;
  seenRecord_ = record_.get();
  seenBuilder_ = builder_.get();
  standardRecord_ = dynamic_cast<StandardDataRecord<char>*>(record_.get());
  fixedBuilder_ = dynamic_cast<const FixedFieldDataRecordBuilder<char>*>(builder_.get());
  delimitedBuilder_ = dynamic_cast<const DelimitedDataRecordBuilder<char>*>(builder_.get());
}

std::size_t DataRecordStepper<char>::RecordWidth() {
  FindStandard();
  auto* standard = standardRecord_;
  // Reading a record leaves the widths as they were: counted once, the
  // width holds until a field's width changes.
  const bool keep = standard && standard->AllStandard();
  if (keep && widthKnown_ && standard->WidthChanges() == widthChanges_) return width_;
  const DataField<char>* extra = standard ? standard->ExtraField() : record_->FindField(kExtraDataFieldName);
  std::size_t length = 0;
  for (int i = 0; i < record_->FieldCount(); ++i) {
    const StandardDataField<char>* f = standard ? standard->StandardField(i) : nullptr;
    const DataField<char>* field = f ? f : record_->GetField(i);
    if (field && field != extra) length += f ? f->GetWidth() : field->GetWidth();
  }
  if (keep) {
    width_ = length;
    widthChanges_ = standard->WidthChanges();
    widthKnown_ = true;
  }
  return length;
}

bool DataRecordStepper<char>::BuildAndWrite(std::string_view line_end) {
  if (!file_ || !record_ || !builder_) return false;
  FindStandard();
  if (standardRecord_ && fixedBuilder_ && line_end.empty()) {
    // A fixed record in its image is the file's bytes as it stands.
    std::size_t size = 0;
    if (const char* image = standardRecord_->Image(&size)) return std::fwrite(image, 1, size, file_) == size;
  }
  if (standardRecord_ && standardRecord_->AllStandard() && (fixedBuilder_ || delimitedBuilder_)) {
    // The file's bytes built at once, field by field.
    std::size_t size = 0;
    const bool built = fixedBuilder_ ? fixedBuilder_->BuildFileBytes(*standardRecord_, line_end, bytes_, &size)
                                     : delimitedBuilder_->BuildFileBytes(*standardRecord_, line_end, bytes_, &size);
    if (!built) return false;
    return std::fwrite(bytes_.data(), 1, size, file_) >= size - line_end.size();
  }
  if (!builder_->Build(*record_, text_)) return false;
  std::string* bytes = &text_;
  try {
    if (!IsAsciiText(text_)) {
      bytes_.clear();
      if (!Utf8ToWindows1252(text_, bytes_)) return false;
      bytes = &bytes_;
    }
    bytes->append(line_end);
  } catch (const std::bad_alloc&) {
    return false;
  }
  const std::size_t record_size = bytes->size() - line_end.size();
  return std::fwrite(bytes->data(), 1, bytes->size(), file_) >= record_size;
}

namespace {

// True when the `length` bytes fgets has read hold no zero byte (fgets
// stopped at a line end or the end of the file before) and no byte above
// 0x7F: a whole ASCII record. Eight bytes at a time.
bool IsWholeAsciiRecord(const char* p, std::size_t length) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
  std::uint64_t bad = 0;
  std::size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, p + i, 8);
    bad |= word | ((word - kOnes) & ~word);  // a zero byte borrows its high bit
  }
  for (; i < length; ++i) {
    const auto c = static_cast<unsigned char>(p[i]);
    if (c == 0 || c >= 0x80) return false;
  }
  return (bad & kHigh) == 0;
}

}  // namespace

bool FileFixedRecordStepper<char>::ReadNext() {
  if (!file_ || !record_ || !builder_) return false;
  // The extra field holds what an earlier text had past the record.
  const std::size_t length = RecordWidth();
  if (length == 0 || length >= INT_MAX) return false;
  if (char* image = FixedImageToReadInto(length)) {
    // Straight into the record's image: a whole ASCII record is then what
    // the fields hold. Any other is parsed from a copy.
    if (!std::fgets(image, static_cast<int>(length + 1), file_)) return false;
    if (IsWholeAsciiRecord(image, length)) return true;
    const std::size_t read = std::strlen(image);
    if (read == length && IsAsciiText(std::string_view(image, read))) return true;
    buffer_.assign(image, read);
    ParseBytes(buffer_);
    return true;
  }
  buffer_.resize(length + 1);
  if (!std::fgets(buffer_.data(), static_cast<int>(length + 1), file_)) return false;
  ParseBytes(std::string_view(buffer_.data(), std::strlen(buffer_.data())));
  return true;
}

bool FileFixedRecordStepper<char>::WriteRecord() { return BuildAndWrite({}); }

bool FileLineStepper<char>::ReadNext() {
  if (!file_ || !record_ || !builder_) return false;
  char* line = line_.release();
  ssize_t read = getline(&line, &line_capacity_, file_);
  line_.reset(line);
  if (read < 0) return false;
  std::size_t length = static_cast<std::size_t>(read);
  for (int i = 0; i < 2 && length > 0 && (line[length - 1] == '\r' || line[length - 1] == '\n'); ++i) --length;
  ParseBytes(std::string_view(line, length));
  return true;
}

bool FileLineStepper<char>::WriteRecord() { return BuildAndWrite("\r\n"); }

}  // namespace zov
