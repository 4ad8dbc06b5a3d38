// The value maps of a site's poller: per kind of value (level, grade,
// department, tax, ...) a file beside the poller's data pairs the poller's
// numbers or names with the books' own.
//
//   Mapping departments;                     // ZOVDMAP.001: "   1 =   10"
//   departments.Load("/srv/poller/data/ZOVDMAP.001");
//   departments.MapLeftToRight(1);           // 10
//   StdStringMapping names;                  // "CARWASH = 12.3"
//   names.Load(path);
//   names.Lookup("CARWASH", &dest);          // "12.3"
//
// Number maps. `Mapping` keeps one right number per left number, the left
// number being the index of a growable array (100 entries of 0 to begin
// with); `POSUniqueMapping` indexes by the right number instead, so a right
// number has one left number. `StringIntMapping` keeps pairs of a text and a
// number in the order read. A right number of 0 or less means "not mapped":
// it is never counted, iterated or written.
//
// Text maps. `StandardStringMapper` keeps the first destination of each
// source, ordered byte by byte; it also looks up by destination.
// `StdStringMapping` adds its file.
//
// Files. One pair per line, Windows-1252 (texts are UTF-8 inside the program),
// written with CR LF, read with LF alone too:
//   number maps        "%d = %d", white space free around "=" and between
//                      lines; reading stops at the first pair that does not
//                      read (a number map has no comments). A pair whose index
//                      side is negative or above kMaxMapIndex is skipped.
//   StringIntMapping   "text = number": split at the first "=", the text
//                      trimmed, the number read as atoi reads it; lines cut at
//                      254 characters, lines without "=" skipped.
//   StdStringMapping   "source = destination": split at the first "=", both
//                      trimmed; lines cut at 519 characters, lines without
//                      "=" skipped.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zov::quorvane {

// The largest index a number map grows to; a pair beyond it is skipped.
inline constexpr int32_t kMaxMapIndex = 1000000;

// The lines of a map file being read: its bytes as UTF-8, taken a line at a
// time by the maps' ReadPair.
class MapFileReader {
 public:
  // Reads the whole file; false when it cannot be opened or read.
  bool Open(const std::string& path);
  // From text already in memory (UTF-8).
  void SetText(std::string text);

  // The next line without its line end, cut at `maxChars` characters; false
  // at the end.
  bool NextLine(std::string_view* line, size_t maxChars);
  // scanf's "%d = %d\n" at the current place: white space (line ends
  // included) skipped before each number and around "=", the trailing white
  // space taken too. False, leaving the place after what was read, when two
  // numbers do not follow. A number beyond the range of int32 is held at its
  // limit.
  bool ScanNumberPair(int64_t* left, int64_t* right);

 private:
  std::string text_;
  size_t at_ = 0;
};

// What a map writes: lines collected, then written to the file in one go.
class MapFileWriter {
 public:
  void Append(std::string_view utf8);
  const std::string& Bytes() const { return bytes_; }

 private:
  std::string bytes_;  // Windows-1252
};

// Writes the bytes as the whole file at the path, changing it only once
// written and on the disk (fs::DownloadTarget: a link to a file is
// replaced, an existing file keeps its owner, group, mode and other names);
// false when it fails, the old file then left as it was.
bool WriteMapFile(const std::string& path, const MapFileWriter& writer);

// A number map indexed by the left number.
class Mapping {
 public:
  Mapping();
  virtual ~Mapping() = default;

  // Keeps the name, sets every value to 0 and Sets each pair the file holds;
  // false when it cannot be read.
  virtual bool Load(const std::string& fileName);
  // Keeps the name and writes every index whose value is above 0 in order;
  // false when the file cannot be written.
  virtual bool Save(const std::string& fileName);
  // How many values are above 0.
  virtual int32_t Count();
  virtual void Rewind() { position_ = 0; }
  // The next pair whose value is above 0, from the iteration's place.
  virtual bool Next(int32_t* left, int32_t* right);
  // values[left] = right, the array grown as needed; false for an index
  // below 0 or above kMaxMapIndex.
  virtual bool Set(int32_t left, int32_t right);
  // The smallest index whose value equals right; -1 when none does.
  virtual int32_t MapRightToLeft(int32_t right);
  // values[left]: 0 when never set, -1 beyond the array.
  virtual int32_t MapLeftToRight(int32_t left);
  // 100 values of 0.
  virtual void Clear();

  const std::string& FileName() const { return fileName_; }
  size_t Size() const { return values_.size(); }

 protected:
  virtual bool ReadPair(MapFileReader& file, int32_t* left, int32_t* right);
  virtual bool WritePair(MapFileWriter& file, int32_t a, int32_t b);

  // Reads the file into the pairs of ReadPair, each given to Set.
  bool LoadPairs(const std::string& fileName);
  // Whether the index may be stored.
  static bool StorableIndex(int64_t index) { return index >= 0 && index <= kMaxMapIndex; }
  // The index of the first value equal to `value`, -1 when none.
  int32_t FindValue(int32_t value) const;
  void SetAt(int32_t index, int32_t value);

  std::vector<int32_t> values_;
  int32_t position_ = 0;
  std::string fileName_;
};

// A number map indexed by the right number: one left number per right
// number; the file's lines keep the left number first.
class POSUniqueMapping : public Mapping {
 public:
  bool Next(int32_t* left, int32_t* right) override;
  // values[right] = left; false for a right number below 0 or above
  // kMaxMapIndex.
  bool Set(int32_t left, int32_t right) override;
  int32_t MapRightToLeft(int32_t right) override;
  int32_t MapLeftToRight(int32_t left) override;

 protected:
  bool WritePair(MapFileWriter& file, int32_t a, int32_t b) override;
};

// Pairs of a text and a number: pair i maps texts[i] to values[i].
class StringIntMapping : public Mapping {
 public:
  StringIntMapping();
  bool Load(const std::string& fileName) override;
  // 100 numbers of 0, 10 empty texts, no pairs.
  void Clear() override;
  // The next pair whose number is above 0: its text (empty beyond the
  // texts) and number.
  virtual bool NextText(std::string* text, int32_t* number);
  // Stores the pair after the last one; true.
  virtual bool Add(const std::string& text, int32_t number);
  // The text of the first pair with that number; "" when none.
  virtual std::string TextForNumber(int32_t number);
  // The number of the first pair whose text equals it exactly, when above
  // 0; -1 otherwise.
  virtual int32_t NumberForText(const std::string& text);

  int32_t PairCount() const { return pairCount_; }

 protected:
  bool WritePair(MapFileWriter& file, int32_t a, int32_t b) override;

 private:
  std::vector<std::string> texts_;
  int32_t pairCount_ = 0;
};

// A text map.
class StringMapper {
 public:
  virtual void Add(const std::string& source, const std::string& destination) = 0;
  virtual bool Lookup(const std::string& source, std::string* destination) = 0;
  virtual void LookupAll(const std::string& destination, std::vector<std::string>* sources) = 0;
  virtual bool ReverseLookup(const std::string& destination, std::string* source) = 0;
  virtual void Clear() = 0;
  virtual void GetAll(std::vector<std::pair<std::string, std::string>>* pairs) = 0;
  virtual int32_t Count() = 0;
  virtual ~StringMapper() = default;
};

// Unique sources in byte order, each with its destination.
class StandardStringMapper : public StringMapper {
 public:
  // A source already present keeps its destination.
  void Add(const std::string& source, const std::string& destination) override;
  // False (destination emptied) when the source is absent.
  bool Lookup(const std::string& source, std::string* destination) override;
  // Every source with that destination, in source order.
  void LookupAll(const std::string& destination, std::vector<std::string>* sources) override;
  // The first source, in source order, with that destination.
  bool ReverseLookup(const std::string& destination, std::string* source) override;
  void Clear() override;
  void GetAll(std::vector<std::pair<std::string, std::string>>* pairs) override;
  int32_t Count() override { return static_cast<int32_t>(pairs_.size()); }

 private:
  std::map<std::string, std::string> pairs_;
};

// A text map with its file; a reversed one reads and writes its lines as
// destination = source.
class StdStringMapping : public StandardStringMapper {
 public:
  explicit StdStringMapping(bool reversed = false) : reversed_(reversed) {}
  // Clears, keeps the name and Adds each pair of the file; false when it
  // cannot be read.
  virtual bool Load(const std::string& fileName);
  // Keeps the name and writes every pair; false when the file cannot be
  // written.
  virtual bool Save(const std::string& fileName);
  int32_t GetCount() { return Count(); }

  const std::string& FileName() const { return fileName_; }
  bool Reversed() const { return reversed_; }

 protected:
  // The next line that splits at "="; false at the end.
  virtual bool ReadPair(MapFileReader& file, std::string* key, std::string* value);
  virtual bool WritePair(MapFileWriter& file, const std::string& key, const std::string& value);

 private:
  std::string fileName_;
  bool reversed_;
};

// ---- Map types -----------------------------------------------------------------------

enum MapType : int32_t {
  kMapLevel = 0,
  kMapGrade = 1,
  kMapDepartment = 2,
  kMapProduct = 3,
  kMapQualifier = 4,
  kMapSalesTax = 5,
  kMapItemTax = 6,
  kMapDeposit = 7,
  kMapItemTaxNumber = 8,
  kMapSubdepartment = 9,
  kMapUnused = 10,
  kMapTaxGroup = 11,
  kMapSalesTaxText = 12,
  kMapCarWash = 13,
  kMapLocalCreditAccount = 14,
  kMapPayrollEmployee = 15,
  kMapCashCreditToLevel = 16,
};

// The type's name ("Department"); "" for an unknown type.
std::string MapTypeName(int32_t type);
// The type's code in its file name ("D"); "" for an unknown type.
std::string MapFileCode(int32_t type);
// The four column texts: first heading and name, second heading and name;
// four empty texts for a type without columns.
std::vector<std::string> MapColumnTitles(int32_t type);

}  // namespace zov::quorvane
