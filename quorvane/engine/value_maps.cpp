// The value maps: their files, the number maps, the text maps and the table
// of map types.
#include "quorvane/engine/value_maps.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "platform/fs/download_target.h"
#include "platform/fs/new_file.h"
#include "platform/text/windows1252.h"
#include "quorvane/engine/text_utilities.h"

namespace zov::quorvane {

namespace {

constexpr size_t kInitialValues = 100;
constexpr size_t kInitialTexts = 10;
constexpr size_t kMaxStringIntLine = 254;
constexpr size_t kMaxStringLine = 519;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

int32_t ClampToInt32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// "%4d": at least four columns, right-aligned.
void AppendNumber(std::string& out, int32_t value) {
  char digits[16];
  const int n = std::snprintf(digits, sizeof digits, "%4d", value);
  out.append(digits, static_cast<size_t>(n));
}

}  // namespace

// ---- Files ----------------------------------------------------------------------------

bool MapFileReader::Open(const std::string& path) {
  std::string bytes;
  if (!ReadFileBytes(path, &bytes)) return false;
  at_ = 0;
  if (IsAsciiText(bytes)) {
    text_ = std::move(bytes);
  } else {
    text_.clear();
    Windows1252ToUtf8(bytes, text_);
  }
  return true;
}

void MapFileReader::SetText(std::string text) {
  text_ = std::move(text);
  at_ = 0;
}

bool MapFileReader::NextLine(std::string_view* line, size_t maxChars) {
  if (at_ >= text_.size()) return false;
  const std::string_view rest = std::string_view(text_).substr(at_);
  const size_t end = rest.find('\n');
  std::string_view taken = rest.substr(0, end);
  at_ += end == std::string_view::npos ? rest.size() : end + 1;
  if (!taken.empty() && taken.back() == '\r') taken.remove_suffix(1);
  // A character takes at least one byte: a short line needs no counting.
  if (taken.size() > maxChars) taken = taken.substr(0, AdvanceTextChars(taken, 0, maxChars));
  *line = taken;
  return true;
}

bool MapFileReader::ScanNumberPair(int64_t* left, int64_t* right) {
  const auto skipSpace = [this] {
    while (at_ < text_.size() && IsSpace(text_[at_])) ++at_;
  };
  const auto number = [&](int64_t* out) {
    skipSpace();
    bool negative = false;
    if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) negative = text_[at_++] == '-';
    const size_t first = at_;
    int64_t value = 0;
    for (; at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9'; ++at_)
      value = std::min<int64_t>(value * 10 + (text_[at_] - '0'), int64_t{1} << 40);
    *out = negative ? -value : value;
    return at_ > first;
  };
  if (!number(left)) return false;
  skipSpace();
  if (at_ >= text_.size() || text_[at_] != '=') return false;
  ++at_;
  if (!number(right)) return false;
  skipSpace();
  return true;
}

void MapFileWriter::Append(std::string_view utf8) {
  if (IsAsciiText(utf8))
    bytes_.append(utf8);
  else
    Utf8ToWindows1252Lossy(utf8, bytes_);
}

bool WriteMapFile(const std::string& path, const MapFileWriter& writer) {
  // The old map changes only once the new one is whole and on the disk: a
  // save that fails, or a crash, leaves the old map as it was
  // (fs::DownloadTarget, which also keeps the file's owner and other names).
  fs::DownloadTarget out(path);
  if (out.fd() < 0) return false;
  const std::string_view bytes = writer.Bytes();
  return fs::WriteAllBytes(out.fd(), bytes.data(), bytes.size()) && out.Commit(/*flushToDisk=*/true) == 0;
}

// ---- Mapping ---------------------------------------------------------------------------

Mapping::Mapping() : values_(kInitialValues, 0) {}

bool Mapping::LoadPairs(const std::string& fileName) {
  MapFileReader file;
  if (!file.Open(fileName)) return false;
  int32_t left = 0, right = 0;
  // A pair that cannot be stored is skipped; Set says so.
  while (ReadPair(file, &left, &right)) Set(left, right);
  return true;
}

bool Mapping::Load(const std::string& fileName) {
  fileName_ = fileName;
  std::fill(values_.begin(), values_.end(), 0);
  return LoadPairs(fileName);
}

bool Mapping::Save(const std::string& fileName) {
  fileName_ = fileName;
  MapFileWriter file;
  for (size_t i = 0; i < values_.size(); ++i)
    if (values_[i] > 0 && !WritePair(file, static_cast<int32_t>(i), values_[i])) return false;
  return WriteMapFile(fileName, file);
}

int32_t Mapping::Count() {
  return static_cast<int32_t>(std::count_if(values_.begin(), values_.end(), [](int32_t v) { return v > 0; }));
}

bool Mapping::Next(int32_t* left, int32_t* right) {
  for (; static_cast<size_t>(position_) < values_.size(); ++position_) {
    if (values_[position_] <= 0) continue;
    *left = position_;
    *right = values_[position_++];
    return true;
  }
  return false;
}

void Mapping::SetAt(int32_t index, int32_t value) {
  if (static_cast<size_t>(index) >= values_.size()) values_.resize(static_cast<size_t>(index) + 1, 0);
  values_[index] = value;
}

bool Mapping::Set(int32_t left, int32_t right) {
  if (!StorableIndex(left)) return false;
  SetAt(left, right);
  return true;
}

int32_t Mapping::FindValue(int32_t value) const {
  const auto it = std::find(values_.begin(), values_.end(), value);
  return it == values_.end() ? -1 : static_cast<int32_t>(it - values_.begin());
}

int32_t Mapping::MapRightToLeft(int32_t right) { return FindValue(right); }

int32_t Mapping::MapLeftToRight(int32_t left) {
  if (left < 0 || static_cast<size_t>(left) >= values_.size()) return -1;
  return values_[left];
}

void Mapping::Clear() {
  values_.clear();
  values_.resize(kInitialValues, 0);
}

bool Mapping::ReadPair(MapFileReader& file, int32_t* left, int32_t* right) {
  int64_t a = 0, b = 0;
  if (!file.ScanNumberPair(&a, &b)) return false;
  *left = ClampToInt32(a);
  *right = ClampToInt32(b);
  return true;
}

bool Mapping::WritePair(MapFileWriter& file, int32_t a, int32_t b) {
  std::string line;
  AppendNumber(line, a);
  line += " = ";
  AppendNumber(line, b);
  line += "\r\n";
  file.Append(line);
  return true;
}

// ---- POSUniqueMapping ------------------------------------------------------------------

bool POSUniqueMapping::Next(int32_t* left, int32_t* right) { return Mapping::Next(right, left); }

bool POSUniqueMapping::Set(int32_t left, int32_t right) {
  if (!StorableIndex(right)) return false;
  SetAt(right, left);
  return true;
}

int32_t POSUniqueMapping::MapRightToLeft(int32_t right) { return Mapping::MapLeftToRight(right); }

int32_t POSUniqueMapping::MapLeftToRight(int32_t left) { return FindValue(left); }

bool POSUniqueMapping::WritePair(MapFileWriter& file, int32_t a, int32_t b) { return Mapping::WritePair(file, b, a); }

// ---- StringIntMapping ------------------------------------------------------------------

StringIntMapping::StringIntMapping() : texts_(kInitialTexts) {}

bool StringIntMapping::Load(const std::string& fileName) {
  fileName_ = fileName;
  std::fill(values_.begin(), values_.end(), 0);
  for (std::string& text : texts_) text.clear();
  pairCount_ = 0;
  MapFileReader file;
  if (!file.Open(fileName)) return false;
  std::string_view line;
  while (file.NextLine(&line, kMaxStringIntLine)) {
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    Add(TrimWhite(line.substr(0, equals)), AsciiToInt(line.substr(equals + 1)));
  }
  return true;
}

void StringIntMapping::Clear() {
  Mapping::Clear();
  texts_.assign(kInitialTexts, std::string());
  pairCount_ = 0;
}

bool StringIntMapping::NextText(std::string* text, int32_t* number) {
  int32_t index = 0;
  if (!Next(&index, number)) return false;
  *text = static_cast<size_t>(index) < texts_.size() ? texts_[index] : std::string();
  return true;
}

bool StringIntMapping::Add(const std::string& text, int32_t number) {
  if (!StorableIndex(pairCount_)) return false;
  SetAt(pairCount_, number);
  if (static_cast<size_t>(pairCount_) >= texts_.size()) texts_.resize(static_cast<size_t>(pairCount_) + 1);
  texts_[pairCount_++] = text;
  return true;
}

std::string StringIntMapping::TextForNumber(int32_t number) {
  const int32_t index = MapRightToLeft(number);
  if (index < 0 || static_cast<size_t>(index) >= texts_.size()) return {};
  return texts_[index];
}

int32_t StringIntMapping::NumberForText(const std::string& text) {
  const auto it = std::find(texts_.begin(), texts_.end(), text);
  if (it == texts_.end()) return -1;
  const int32_t number = MapLeftToRight(static_cast<int32_t>(it - texts_.begin()));
  return number > 0 ? number : -1;
}

bool StringIntMapping::WritePair(MapFileWriter& file, int32_t a, int32_t b) {
  std::string line = a >= 0 && static_cast<size_t>(a) < texts_.size() ? texts_[a] : std::string();
  line += " = ";
  AppendNumber(line, b);
  line += "\r\n";
  file.Append(line);
  return true;
}

// ---- Text maps -------------------------------------------------------------------------

void StandardStringMapper::Add(const std::string& source, const std::string& destination) {
  pairs_.emplace(source, destination);
}

bool StandardStringMapper::Lookup(const std::string& source, std::string* destination) {
  destination->clear();
  const auto it = pairs_.find(source);
  if (it == pairs_.end()) return false;
  *destination = it->second;
  return true;
}

void StandardStringMapper::LookupAll(const std::string& destination, std::vector<std::string>* sources) {
  sources->clear();
  for (const auto& [source, dest] : pairs_)
    if (dest == destination) sources->push_back(source);
}

bool StandardStringMapper::ReverseLookup(const std::string& destination, std::string* source) {
  for (const auto& [s, dest] : pairs_) {
    if (dest != destination) continue;
    *source = s;
    return true;
  }
  return false;
}

void StandardStringMapper::Clear() { pairs_.clear(); }

void StandardStringMapper::GetAll(std::vector<std::pair<std::string, std::string>>* pairs) {
  pairs->assign(pairs_.begin(), pairs_.end());
}

bool StdStringMapping::Load(const std::string& fileName) {
  Clear();
  fileName_ = fileName;
  MapFileReader file;
  if (!file.Open(fileName)) return false;
  std::string key, value;
  while (ReadPair(file, &key, &value)) {
    if (reversed_)
      Add(value, key);
    else
      Add(key, value);
  }
  return true;
}

bool StdStringMapping::Save(const std::string& fileName) {
  fileName_ = fileName;
  std::vector<std::pair<std::string, std::string>> pairs;
  GetAll(&pairs);
  MapFileWriter file;
  for (const auto& [source, destination] : pairs) {
    const bool written = reversed_ ? WritePair(file, destination, source) : WritePair(file, source, destination);
    if (!written) return false;
  }
  return WriteMapFile(fileName, file);
}

bool StdStringMapping::ReadPair(MapFileReader& file, std::string* key, std::string* value) {
  std::string_view line;
  while (file.NextLine(&line, kMaxStringLine))
    if (SplitKeyValue(line, key, value)) return true;
  return false;
}

bool StdStringMapping::WritePair(MapFileWriter& file, const std::string& key, const std::string& value) {
  file.Append(key + " = " + value + "\r\n");
  return true;
}

// ---- Map types -------------------------------------------------------------------------

namespace {

struct MapTypeRow {
  int32_t type;
  const char* name;
  const char* code;
  const char* titles[4];  // first heading, first name, second heading, second name
};

constexpr MapTypeRow kMapTypes[] = {
    {kMapLevel, "Level", "L", {"POS", "POS", "ZOV Level #", "ZOV Level"}},
    {kMapGrade, "Grade", "G", {"POS", "POS", "ZOV Grade #", "ZOV Grade"}},
    {kMapDepartment, "Department", "D", {"ZOV Dept #", "ZOV Dept", "POS Dept", "POS Dept"}},
    {kMapProduct, "Product", "P", {"POS", "POS", "ZOV Product #", "ZOV Product"}},
    {kMapQualifier, "Qualifier", "M", {"ZOV", "ZOV Pack Size", "POS Qualifier #", "POS Qualifier"}},
    {kMapSalesTax, "Sales Tax", "T", {"POS", "POS", "ZOV Tax #", "ZOV Tax"}},
    {kMapItemTax, "Item Tax", "IT", {"ZOV Dept #", "ZOV Dept", "POS Tax Group #", "POS Tax Group"}},
    {kMapDeposit, "Deposit", "A", {"POS", "POS", "ZOV Account #", "ZOV Current Asset"}},
    {kMapItemTaxNumber, "Item Tax", "I", {"ZOV Tax #", "ZOV Tax", "POS Tax #", "POS Tax"}},
    {kMapSubdepartment,
     "Subdepartment",
     "S",
     {"ZOV Dept#.Sub#", "ZOV Dept, ZOV SubDept", "POS SubDept #", "POS SubDept"}},
    {kMapUnused, "", "", {"", "", "", ""}},
    {kMapTaxGroup, "Tax Group", "TG", {"ZOV Tax Group", "ZOV Tax Group", "POS Tax Group", "POS Tax Group"}},
    {kMapSalesTaxText, "Sales Tax", "T", {"POS", "POS", "ZOV Tax #", "ZOV Tax"}},
    {kMapCarWash, "Car Wash", "W", {"POS CarWash #", "POS CarWash", "ZOV Dept#.Sub#", "ZOV Dept, ZOV SubDept"}},
    {kMapLocalCreditAccount,
     "Local Credit Account ID",
     "C",
     {"ZOV Cust ID", "ZOV Customer", "POS", "POS Local Cred Acct"}},
    {kMapPayrollEmployee, "Payroll Employee", "E", {"POS ID", "POS Name", "ZOV ID", "ZOV Name"}},
    {kMapCashCreditToLevel, "Cash/Credit to Level", "LM", {"POS MOP ID", "POS MOP Name", "ZOV Level #", "ZOV Level"}},
};

const MapTypeRow* FindMapType(int32_t type) {
  for (const MapTypeRow& row : kMapTypes)
    if (row.type == type) return &row;
  return nullptr;
}

}  // namespace

std::string MapTypeName(int32_t type) {
  const MapTypeRow* row = FindMapType(type);
  return row ? row->name : "";
}

std::string MapFileCode(int32_t type) {
  const MapTypeRow* row = FindMapType(type);
  return row ? row->code : "";
}

std::vector<std::string> MapColumnTitles(int32_t type) {
  const MapTypeRow* row = FindMapType(type);
  if (!row) return std::vector<std::string>(4);
  return {row->titles[0], row->titles[1], row->titles[2], row->titles[3]};
}

}  // namespace zov::quorvane
