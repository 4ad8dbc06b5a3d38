// "Ledgrin.ezLienBuilder": the LienSale element, the line, and the object.
#include "ledgrin/interchange/lien_builder.h"

#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "ledgrin/base/error_boundary.h"
#include "ledgrin/base/list_finds.h"
#include "ledgrin/base/module.h"
#include "ledgrin/base/variant_helpers.h"
#include "ledgrin/purchasing/fuel_invoice_builder.h"
#include "platform/comserver/com_error.h"

namespace zov {

const DataFieldFormat kLienSaleRecord[16] = {
    {"ControlNumber", -1, 10, 0, false, kJustifyRight, ' ', '"', kSignLeading},
    {"Year", -1, 4, 0, false, kJustifyLeft, ' ', '"', kSignLeading},
    {"Make", -1, 20, 0, false, kJustifyLeft, ' ', '"', kSignLeading},
    {"Model", -1, 30, 0, false, kJustifyLeft, ' ', '"', kSignLeading},
    {"BodyType", -1, 2, 0, false, kJustifyLeft, ' ', '"', kSignLeading},
    {"Color", -1, 15, 0, false, kJustifyLeft, ' ', '"', kSignLeading},
    {"VIN", -1, 17, 0, false, kJustifyLeft, ' ', '"', kSignLeading},
    {"License", -1, 8, 0, false, kJustifyLeft, ' ', '"', kSignLeading},
    {"State", -1, 3, 0, false, kJustifyLeft, ' ', '"', kSignLeading},
    {"Mileage", -1, 6, 0, false, kJustifyRight, ' ', '"', kSignLeading},
    {"Source", -1, 40, 0, false, kJustifyLeft, ' ', '"', kSignLeading},
    {"DateIn", -1, 8, 0, false, kJustifyLeft, ' ', '"', kSignLeading},
    {"TimeIn", -1, 5, 0, false, kJustifyLeft, ' ', '"', kSignLeading},
    {"TowCharges", -1, 10, 2, false, kJustifyLeft, ' ', '"', kSignLeading},
    {"StorageRate", -1, 8, 2, false, kJustifyLeft, ' ', '"', kSignLeading},
    {"Value", -1, 6, 0, false, kJustifyLeft, ' ', '"', kSignLeading},
};

namespace {

constexpr char16_t kSource[] = u"Ledgrin.ezLienBuilder";
constexpr char kBlanks[] = " \t\r\n";

// The values a LienSale uses, by their places in LienSaleValues.
enum LienSaleInput {
  kInControlNumber,
  kInYear,
  kInMake,  // the texts, kInMake to kInSource in kTextFields' order
  kInModel,
  kInBodyType,
  kInColor,
  kInVin,
  kInLicense,
  kInState,
  kInSource,
  kInMileage,
  kInDateTimeIn,
  kInTowCharges,
  kInStorageRate,
  kInValue,
};
constexpr std::string_view kLienSaleInputs[] = {"ControlNumber", "Year",       "Make",       "Model",       "BodyType",
                                                 "Color",         "VIN",        "License",    "State",       "Source",
                                                 "Mileage",       "DateTimeIn", "TowCharges", "StorageRate", "Value"};

// The texts written only when given, trimmed.
constexpr const char* kTextFields[] = {"Make", "Model", "BodyType", "Color", "VIN", "License", "State", "Source"};

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

const char* OrEmpty(const char* text) { return text ? text : ""; }

// A field's text on one line: a CR or LF inside a value would end the
// vehicle's line there and start another, so each becomes a blank. The text
// is copied into `room` only when it holds one.
std::string_view OnOneLine(std::string_view text, std::string* room) {
  if (text.find_first_of("\r\n") == std::string_view::npos) return text;
  room->assign(text);
  std::replace_if(room->begin(), room->end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  return *room;
}

}  // namespace

static_assert(std::size(kTextFields) == kInSource - kInMake + 1);

class ezLienBuilder::LienSaleState final : public HierarchyDataBuilderState {
 public:
  explicit LienSaleState(ezLienBuilder& builder) : builder_(builder) {}
  void AddValue(const std::string& name, const std::string& value) override { builder_.pending_.Add(name, value); }
  void AddValue(const char* name, const char* value) override { builder_.pending_.Add(OrEmpty(name), OrEmpty(value)); }
  void Done() override { builder_.WriteValues(builder_.pending_); }

 private:
  ezLienBuilder& builder_;
};

void ezLienBuilder::LienSaleValues::Clear() {
  for (std::string& t : text) t.clear();
  given = 0;
}

void ezLienBuilder::LienSaleValues::Add(std::string_view name, std::string_view value) {
  static_assert(std::size(kLienSaleInputs) == kLienSaleInputCount);
  for (int i = 0; i < kLienSaleInputCount; ++i) {
    if (kLienSaleInputs[i] != name) continue;
    const std::uint32_t bit = std::uint32_t{1} << i;
    if (given & bit) return;  // the first value counts
    given |= bit;
    text[i].assign(value);
    return;
  }
}

bool ezLienBuilder::Create(const char* name) {
  if (Depth() != 0) return HierarchyDataBuilder::Create(name);
  if (filename_.empty()) throw MessageException(msg::kSpecifyFilenameFirst);
  // A file that could not be opened is tried again at the next root.
  if (!stepper_) {
    StandardDataRecordStructureBuilder<char> layout(kLienSaleRecord);
    auto stepper = std::make_unique<FileLineStepper<char>>(layout.BuildRecord(),
                                                           std::make_unique<DelimitedDataRecordBuilder<char>>(','));
    if (!stepper->Open(filename_, "ab")) throw MessageException(msg::kUnableToOpenEzLienFile);
    // A buffer that always holds a whole line, so that what a line leaves
    // pending is the line; the file's size is kept from here on.
    std::FILE* file = stepper->GetFile();
    struct stat opened {};
    if (std::setvbuf(file, nullptr, _IOFBF, 1 << 16) != 0 || fstat(fileno(file), &opened) != 0)
      throw MessageException(msg::kUnableToOpenEzLienFile);
    fileSize_ = opened.st_size;
    stepper_ = std::move(stepper);
  }
  if (!NameIs(name, "LienSale")) return false;
  pending_.Clear();
  Push(std::make_unique<LienSaleState>(*this));
  return true;
}

void ezLienBuilder::Done() {
  try {
    HierarchyDataBuilder::Done();
  } catch (...) {
    DiscardOpenElements();
    throw;
  }
}

void ezLienBuilder::SetFilename(std::string filename) {
  filename_ = std::move(filename);
  stepper_.reset();
}

void ezLienBuilder::WriteLine(const HierarchyDataBuilderStateStringMap& values) {
  LienSaleValues taken;
  for (int i = 0; i < kLienSaleInputCount; ++i)
    taken.Add(kLienSaleInputs[i], values.GetValue(std::string(kLienSaleInputs[i])));
  WriteValues(taken);
}

void ezLienBuilder::WriteValues(const LienSaleValues& values) {
  const std::string& control = values.text[kInControlNumber];
  if (control.empty()) return;
  if (!stepper_) throw MessageException(msg::kUnableToWriteLienRecord);
  DataRecord<char>& record = *stepper_->GetRecord();
  record.Clear();
  // "DD" and the number, without the blanks that end it.
  const std::size_t kept = control.find_last_not_of(kBlanks);
  controlText_.assign("DD");
  if (kept != std::string::npos) controlText_.append(control, 0, kept + 1);
  std::string room;
  record.SetText("ControlNumber", OnOneLine(controlText_, &room));
  const std::string& year = values.text[kInYear];
  if (!year.empty()) record.SetLong("Year", LeadingInteger(year));
  for (int i = kInMake; i <= kInSource; ++i) {
    const std::string& text = values.text[i];
    if (!text.empty()) record.SetText(kTextFields[i - kInMake], OnOneLine(Trimmed(text), &room));
  }
  record.SetLong("Mileage", LeadingInteger(values.text[kInMileage]));
  const std::string& dateTimeIn = values.text[kInDateTimeIn];
  if (!dateTimeIn.empty()) {
    // Lines of one run mostly share their date; the fields of the last one
    // read are kept with its text.
    if (dateTimeIn != dateTimeInText_) {
      SYSTEMTIME parts{};
      bool valid = false;
      try {
        const OleDateTime date = VariantToDate(Variant::FromString(dateTimeIn));
        valid = date.valid() && DateToParts(date.date, &parts);
      } catch (const VariantConversionError&) {
      }
      if (!valid) throw MessageException("DateTimeIn \"" + dateTimeIn + "\" is not a date.");
      dateTimeInText_.clear();  // matches no text until the fields are whole again
      std::snprintf(dateIn_, sizeof dateIn_, "%04d%02d%02d", parts.wYear, parts.wMonth, parts.wDay);
      std::snprintf(timeIn_, sizeof timeIn_, "%02d:%02d", parts.wHour, parts.wMinute);
      dateTimeInText_ = dateTimeIn;
    }
    record.SetText("DateIn", dateIn_);
    record.SetText("TimeIn", timeIn_);
  }
  record.SetDouble("TowCharges", LenientNumber(values.text[kInTowCharges]));
  record.SetDouble("StorageRate", LenientNumber(values.text[kInStorageRate]));
  record.SetDouble("Value", LenientNumber(values.text[kInValue]));

  // Each line goes to the disk before Done answers; one the disk did not
  // take whole is taken off again, so the file never holds half a line.
  std::FILE* file = stepper_->GetFile();
  const bool built = stepper_->WriteRecord();
  const size_t line = __fpending(file);
  if (built && std::fflush(file) == 0) {
    fileSize_ += static_cast<off_t>(line);
    return;
  }
  // What the buffer still holds of the line is dropped, not written later.
  __fpurge(file);
  std::clearerr(file);
  // Only what this line added is cut: a file another program wrote to
  // meanwhile is left as it is.
  struct stat now {};
  if (fstat(fileno(file), &now) == 0 && now.st_size > fileSize_ &&
      now.st_size - fileSize_ <= static_cast<off_t>(line) && ftruncate(fileno(file), fileSize_) != 0) {
    // The file keeps what the disk took; the failure is reported all the same.
  }
  throw MessageException(msg::kUnableToWriteLienRecord);
}

// ---- The object ------------------------------------------------------------------------

CezLienBuilder::CezLienBuilder(IUnknown* outer)
    : GenericDispatchObject(outer, g_ledgrinModule, kSource, IID_IZovezLienBuilder), part_(kSource) {}

HRESULT CezLienBuilder::Init() {
  const HRESULT hr = GenericDispatchObject::Init();
  if (FAILED(hr)) return hr;
  // The object is not made without its builder.
  return GuardMember(kSource, [&] { part_.SetBuilder(std::make_unique<ezLienBuilder>()); });
}

HRESULT CezLienBuilder::get_Filename(BSTR* pVal) { return GetStringProperty(Builder()->Filename(), pVal); }

HRESULT CezLienBuilder::put_Filename(BSTR newVal) {
  if (!newVal) return E_POINTER;
  Builder()->SetFilename(Utf8FromBstr(newVal));
  return S_OK;
}

HRESULT CreateEzLienBuilder(IUnknown* outer, CUnknown** object) { return CreateObject<CezLienBuilder>(outer, object); }

}  // namespace zov
