// Reading and writing record files, Windows-1252 on the file's side.
#include "ledgrin/records/record_file_stepper.h"

#include <stdio.h>

#include <climits>
#include <cstring>
#include <new>

#include "ledgrin/records/record_file_text.h"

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
    read_.clear();
    Windows1252ToUtf8(bytes, read_);
    text = read_;
  }
  FindStandard();
  if (standardRecord_ && fixedBuilder_)
    fixedBuilder_->ParseInPlace(text, *standardRecord_, ascii);
  else if (standardRecord_ && delimitedBuilder_)
    delimitedBuilder_->ParseInPlace(text, *standardRecord_);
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
  bool built;
  if (standardRecord_ && fixedBuilder_)
    built = fixedBuilder_->BuildStandard(*standardRecord_, text_);
  else if (standardRecord_ && delimitedBuilder_)
    built = delimitedBuilder_->BuildStandard(*standardRecord_, text_);
  else
    built = builder_->Build(*record_, text_);
  if (!built) return false;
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

bool FileFixedRecordStepper<char>::ReadNext() {
  if (!file_ || !record_ || !builder_) return false;
  // The extra field holds what an earlier text had past the record.
  const std::size_t length = RecordWidth();
  if (length == 0 || length >= INT_MAX) return false;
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
