// Record file steppers: read the records of a file one by one into the
// current record, or write the current record to it. The file holds
// Windows-1252 and the record UTF-8: a stepper converts at the file, and a
// record holding a character Windows-1252 cannot write is not written.
//
// Typical writer:
//   FileLineStepper<char> out(layout.BuildRecord(),
//                             std::make_unique<DelimitedDataRecordBuilder<char>>(','));
//   if (!out.Open(path, "ab")) ...;
//   out.GetRecord()->Clear();
//   out.GetRecord()->SetText("Make", "Honda");
//   if (!out.WriteRecord()) ...;
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "ledgrin/records/record_file_builder.h"
#include "ledgrin/records/record_file_record.h"

namespace zov {

template <class CharT>
class DataRecordStepper;
template <class CharT>
class FileFixedRecordStepper;
template <class CharT>
class FileLineStepper;

// The current record, the record builder and the file. A file handed in is
// the caller's to close; a file the stepper opened is closed with it.
template <>
class DataRecordStepper<char> {
 public:
  DataRecordStepper(const DataRecordStepper&) = delete;
  DataRecordStepper& operator=(const DataRecordStepper&) = delete;

  // Reads the next record into the current record; false at the end of the
  // file or without file, record or builder.
  virtual bool ReadNext() = 0;
  // Writes the current record; true only when all of it was written.
  virtual bool WriteRecord() = 0;
  virtual DataRecord<char>* GetRecord() const { return record_.get(); }
  virtual void SetRecord(std::unique_ptr<DataRecord<char>> record) { record_ = std::move(record); }
  virtual DataRecordBuilder<char>* GetBuilder() const { return builder_.get(); }
  virtual void SetBuilder(std::unique_ptr<DataRecordBuilder<char>> builder) { builder_ = std::move(builder); }
  virtual ~DataRecordStepper() = default;

  // Closes a file the stepper had opened and opens `path` with the C file
  // mode (e.g. "ab" to append), owning it; true when it opened.
  bool Open(const std::string& path, const char* mode);
  std::FILE* GetFile() const { return file_; }

 protected:
  DataRecordStepper(std::unique_ptr<DataRecord<char>> record, std::unique_ptr<DataRecordBuilder<char>> builder,
                    std::FILE* file)
      : record_(std::move(record)), builder_(std::move(builder)), file_(file) {}

  // Parses Windows-1252 bytes into the current record. The bytes are the
  // stepper's own (read_ or a derived class's buffer) and stay unchanged
  // until the next read: the standard builders' fields view them.
  void ParseBytes(std::string_view bytes);
  // The characters a fixed record holds now: the sum of its fields' widths
  // (the extra field left out).
  std::size_t RecordWidth();
  // Finds whether the record and builder are the standard ones, when either
  // was replaced since last asked.
  void FindStandard();
  // Builds the current record and writes it in Windows-1252, followed by
  // `line_end`; true when the record's bytes were all written.
  bool BuildAndWrite(std::string_view line_end);
  // The image of a standard record with a fixed builder to read a record
  // of `length` characters into (StandardDataRecord::ImageToReadInto), or
  // null.
  char* FixedImageToReadInto(std::size_t length) {
    FindStandard();
    return standardRecord_ && fixedBuilder_ ? standardRecord_->ImageToReadInto(length) : nullptr;
  }

  std::unique_ptr<DataRecord<char>> record_;
  std::unique_ptr<DataRecordBuilder<char>> builder_;
  std::FILE* file_;

 private:
  struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  std::unique_ptr<std::FILE, FileCloser> owned_file_;
  std::string text_;   // record text to write (UTF-8)
  std::string bytes_;  // record bytes to write (Windows-1252)
  std::string read_;   // text read, converted to UTF-8 (the fields view it)
  // The record and builder when they are the standard ones (found again
  // when either is replaced).
  const DataRecord<char>* seenRecord_ = nullptr;
  const DataRecordBuilder<char>* seenBuilder_ = nullptr;
  StandardDataRecord<char>* standardRecord_ = nullptr;
  const FixedFieldDataRecordBuilder<char>* fixedBuilder_ = nullptr;
  const DelimitedDataRecordBuilder<char>* delimitedBuilder_ = nullptr;
  // A standard record's width, and its count of width changes then.
  std::size_t width_ = 0;
  std::uint64_t widthChanges_ = 0;
  bool widthKnown_ = false;
};

// Fixed records written back to back with no line ends. A read takes as
// many characters as the record's fields hold now (the record is cleared
// once before reading, to give the fields their widths), stopping early
// after a line end.
template <>
class FileFixedRecordStepper<char> final : public DataRecordStepper<char> {
 public:
  explicit FileFixedRecordStepper(std::unique_ptr<DataRecord<char>> record = nullptr,
                                  std::unique_ptr<DataRecordBuilder<char>> builder = nullptr,
                                  std::FILE* file = nullptr)
      : DataRecordStepper(std::move(record), std::move(builder), file) {}

  bool ReadNext() override;
  bool WriteRecord() override;

 private:
  std::string buffer_;
};

// One record per line. A read takes a whole line, however long, without up
// to two line-end characters (CR or LF) at its end; a write ends the record
// with CR LF.
template <>
class FileLineStepper<char> final : public DataRecordStepper<char> {
 public:
  explicit FileLineStepper(std::unique_ptr<DataRecord<char>> record = nullptr,
                           std::unique_ptr<DataRecordBuilder<char>> builder = nullptr, std::FILE* file = nullptr)
      : DataRecordStepper(std::move(record), std::move(builder), file) {}

  bool ReadNext() override;
  bool WriteRecord() override;

 private:
  struct Free {
    void operator()(char* p) const { std::free(p); }
  };
  std::unique_ptr<char, Free> line_;  // getline's buffer
  std::size_t line_capacity_ = 0;
};

}  // namespace zov
