// "Ledgrin.ezLienBuilder": the LienSale element, the line, and the object.
#include "ledgrin/interchange/lien_builder.h"

#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <new>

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

// The texts written only when given, trimmed.
constexpr const char* kTextFields[] = {"Make", "Model", "BodyType", "Color", "VIN", "License", "State", "Source"};

class LienSaleState final : public HierarchyDataBuilderStateStringMap {
 public:
  explicit LienSaleState(ezLienBuilder& builder) : builder_(builder) {}
  void Done() override { builder_.WriteLine(*this); }

 private:
  ezLienBuilder& builder_;
};

}  // namespace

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
  const std::string control = values.GetValue("ControlNumber");
  if (control.empty()) return;
  if (!stepper_) throw MessageException(msg::kUnableToWriteLienRecord);
  DataRecord<char>& record = *stepper_->GetRecord();
  record.Clear();
  record.SetText("ControlNumber", TrimString("DD" + control, kBlanks));
  const std::string year = values.GetValue("Year");
  if (!year.empty()) record.SetLong("Year", LeadingInteger(year));
  for (const char* field : kTextFields) {
    const std::string text = values.GetValue(field);
    if (!text.empty()) record.SetText(field, TrimString(text, kBlanks));
  }
  record.SetLong("Mileage", LeadingInteger(values.GetValue("Mileage")));
  const std::string dateTimeIn = values.GetValue("DateTimeIn");
  if (!dateTimeIn.empty()) {
    SYSTEMTIME parts{};
    bool valid = false;
    try {
      const OleDateTime date = VariantToDate(Variant::FromString(dateTimeIn));
      valid = date.valid() && DateToParts(date.date, &parts);
    } catch (const VariantConversionError&) {
    }
    if (!valid) throw MessageException("DateTimeIn \"" + dateTimeIn + "\" is not a date.");
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d", parts.wYear, parts.wMonth, parts.wDay);
    record.SetText("DateIn", text);
    std::snprintf(text, sizeof text, "%02d:%02d", parts.wHour, parts.wMinute);
    record.SetText("TimeIn", text);
  }
  record.SetDouble("TowCharges", LenientNumber(values.GetValue("TowCharges")));
  record.SetDouble("StorageRate", LenientNumber(values.GetValue("StorageRate")));
  record.SetDouble("Value", LenientNumber(values.GetValue("Value")));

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
  try {
    part_.SetBuilder(std::make_unique<ezLienBuilder>());
  } catch (const std::bad_alloc&) {
    return E_POINTER;  // the object is not made without its builder
  }
  return S_OK;
}

HRESULT CezLienBuilder::get_Filename(BSTR* pVal) { return GetStringProperty(Builder()->Filename(), pVal); }

HRESULT CezLienBuilder::put_Filename(BSTR newVal) {
  if (!newVal) return E_POINTER;
  Builder()->SetFilename(Utf8FromBstr(newVal));
  return S_OK;
}

HRESULT CreateEzLienBuilder(IUnknown* outer, CUnknown** object) { return CreateObject<CezLienBuilder>(outer, object); }

}  // namespace zov
