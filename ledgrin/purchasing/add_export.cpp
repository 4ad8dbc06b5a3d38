// The ADD A/P record, its file, and the export of a shift to a local file.
#include "ledgrin/purchasing/add_export.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "ledgrin/base/error_boundary.h"
#include "ledgrin/base/variant_helpers.h"
#include "ledgrin/station/settings.h"
#include "platform/comserver/com_error.h"

namespace zov {

// Every field has a fixed width and is filled with blanks; money has two
// implied decimals and a leading minus sign.
const DataFieldFormat ADDAPRecord[21] = {
    {"Vendor Number", 5, 5, 0, false, kJustifyRight, ' ', 0, kSignLeading},
    {"Receipt Date", 6, 6, 0, false, kJustifyRight, ' ', 0, kSignLeading},
    {"Reference Number", 15, 15, 0, false, kJustifyLeft, ' ', 0, kSignLeading},
    {"Invoice Number", 12, 12, 0, false, kJustifyLeft, ' ', 0, kSignLeading},
    {"G/L Number", 16, 16, 0, false, kJustifyLeft, ' ', 0, kSignLeading},
    {"Dollars", 11, 11, 2, true, kJustifyRight, ' ', 0, kSignLeading},
    {"Accumulator 1", 11, 11, 2, true, kJustifyRight, ' ', 0, kSignLeading},
    {"Accumulator 2", 11, 11, 2, true, kJustifyRight, ' ', 0, kSignLeading},
    {"Company Number", 2, 2, 0, false, kJustifyRight, ' ', 0, kSignLeading},
    {"Database Origin", 10, 10, 0, false, kJustifyLeft, ' ', 0, kSignLeading},
    {"Posting Date", 6, 6, 0, false, kJustifyLeft, ' ', 0, kSignLeading},
    {"Posting Time-Hours", 2, 2, 0, false, kJustifyRight, ' ', 0, kSignLeading},
    {"Posting Time-Minutes", 2, 2, 0, false, kJustifyRight, ' ', 0, kSignLeading},
    {"Part Number", 22, 22, 0, false, kJustifyLeft, ' ', 0, kSignLeading},
    {"Warehouse", 3, 3, 0, false, kJustifyLeft, ' ', 0, kSignLeading},
    {"Bin", 4, 4, 0, false, kJustifyLeft, ' ', 0, kSignLeading},
    {"Program Source", 1, 1, 0, false, kJustifyRight, ' ', 0, kSignLeading},
    {"Amount Paid", 11, 11, 2, true, kJustifyRight, ' ', 0, kSignLeading},
    {"Paidout G/L Number", 16, 16, 0, false, kJustifyRight, ' ', 0, kSignLeading},
    {"Auto Verify Flag", 1, 1, 0, false, kJustifyLeft, ' ', 0, kSignLeading},
    {"Filler", 33, 33, 0, false, kJustifyLeft, ' ', 0, kSignLeading},
};

namespace {

constexpr char kCompanyNumberSetting[] = "ADDAPCompanyNumber";
constexpr char kLocationNumberSetting[] = "ADDAPLocationNumber";

// The station's rows of the shift with their vendor's G/L number, in the
// order they were booked. A vendor is looked up by its id through the
// contacts' index; vendor_found tells a vendor without a G/L number from no
// vendor at all.
constexpr char kShiftRowsSql[] =
    "SELECT tx_ap.id, tx_ap.vendor_id, tx_ap.[date] AS ap_date, tx_ap.invoice, tx_ap.charges, "
    "(SELECT Nz(t_contacts.gl, '') FROM t_contacts WHERE t_contacts.contact_id = tx_ap.vendor_id AND "
    "t_contacts.type = 'V') AS vendor_gl "
    "FROM tx_ap WHERE tx_ap.stat_no = ? AND tx_ap.seq_no = ? ORDER BY tx_ap.id";

std::string YearMonthDay(DATE date) {
  SYSTEMTIME parts{};
  if (!std::isfinite(date) || !DateToParts(date, &parts)) DateToParts(0, &parts);
  char text[16];
  std::snprintf(text, sizeof text, "%02d%02d%02d", parts.wYear % 100, parts.wMonth, parts.wDay);
  return text;
}

}  // namespace

ADDExportSettings ADDSettingsFrom(std::string_view companyNumber, std::string_view locationNumber, SHORT station) {
  ADDExportSettings settings;
  settings.companyNumber = companyNumber.empty() ? std::to_string(station) : std::string(companyNumber);
  if (!locationNumber.empty()) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%02d", std::atoi(std::string(locationNumber).c_str()));
    settings.locationSuffix = suffix;
  }
  char origin[16];
  std::snprintf(origin, sizeof origin, "ZOV%03d", station);
  settings.databaseOrigin = origin;
  return settings;
}

bool IsADDVendorNumber(std::string_view vendorId) {
  if (vendorId.size() > 5) return false;
  for (char c : vendorId)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

ADDRecordFile::ADDRecordFile()
    : stepper_(std::make_unique<FileFixedRecordStepper<char>>(
          StandardDataRecordStructureBuilder<char>(ADDAPRecord).BuildRecord(),
          std::make_unique<FixedFieldDataRecordBuilder<char>>())) {}

ADDRecordFile::~ADDRecordFile() = default;

void ADDRecordFile::Open(const std::string& path) {
  path_ = path;
  if (stepper_->Open(path, "a")) return;
  char text[1200];
  std::snprintf(text, sizeof text, msg::kUnableToOpenForAppending, path.c_str());
  throw CodedError(kErrExecute, text);
}

bool ADDRecordFile::Build(const ADDAPRow& row, const ADDExportSettings& settings) {
  if (!IsADDVendorNumber(row.vendorId) || !row.gl) return false;
  const std::string gl = *row.gl + settings.locationSuffix;
  if (gl.empty()) return false;
  DataRecord<char>* record = stepper_->GetRecord();
  if (!record) throw CodedError(kErrBuilder, msg::kCurrentDataRecordNull);
  record->Clear();
  record->SetText("Vendor Number", row.vendorId);
  record->SetText("Receipt Date", YearMonthDay(row.date));
  record->SetLong("Invoice Number", row.id);
  record->SetText("Reference Number", row.invoice);
  record->SetText("G/L Number", gl);
  // A charge that is no number would be written as letters.
  if (!std::isfinite(row.charges)) throw CodedError(kErrWriteAPRecord, msg::kUnableToWriteAPRecord);
  record->SetDouble("Dollars", row.charges);
  record->SetDouble("Accumulator 1", 0.0);
  record->SetDouble("Accumulator 2", 0.0);
  record->SetText("Company Number", settings.companyNumber);
  record->SetText("Database Origin", settings.databaseOrigin);
  record->SetText("Auto Verify Flag", "Y");
  return true;
}

bool ADDRecordFile::Write(const ADDAPRow& row, const ADDExportSettings& settings) {
  if (!Build(row, settings)) return false;
  if (!stepper_->WriteRecord()) throw CodedError(kErrWriteAPRecord, msg::kUnableToWriteAPRecord);
  return true;
}

std::string ADDRecordFile::RecordText() const {
  std::string text;
  const DataRecord<char>* record = stepper_->GetRecord();
  if (record) FixedFieldDataRecordBuilder<char>().Build(*record, text);
  return text;
}

void ADDRecordFile::Finish() {
  // The records are buffered: a disk that refuses them says so here.
  std::FILE* file = stepper_->GetFile();
  if (file && (std::fflush(file) != 0 || std::ferror(file)))
    throw CodedError(kErrWriteAPRecord, msg::kUnableToWriteAPRecord);
}

HRESULT WriteADDFile(dao::Database& corp, IZovStation* station, LONG version, SHORT stationNumber, LONG seq,
                     const std::string& path) {
  ADDRecordFile file;
  file.Open(path);
  const Variant shift[] = {Variant::FromLong(stationNumber), Variant::FromLong(seq)};
  auto rows = corp.OpenRecordset(kShiftRowsSql, dao::RecordsetType::ForwardOnly, 0, shift);
  if (rows->IsEOF()) return S_OK;
  ComPtr<IZovSettings> settingsObject;
  const HRESULT hr = CreateSettingsObject(station, version, &settingsObject);
  if (FAILED(hr)) return hr;
  const ADDExportSettings settings =
      ADDSettingsFrom(GetSettingText(settingsObject.Get(), kCompanyNumberSetting),
                      GetSettingText(settingsObject.Get(), kLocationNumberSetting), stationNumber);
  settingsObject->CloseStation();
  settingsObject.Reset();
  ADDAPRow row;
  for (; !rows->IsEOF(); rows->MoveNext()) {
    row.vendorId = VariantToString(rows->GetField("vendor_id"));
    if (!IsADDVendorNumber(row.vendorId)) continue;
    const Variant gl = rows->GetField("vendor_gl");
    if (gl.Type() == VT_NULL || gl.Type() == VT_EMPTY)
      row.gl.reset();
    else
      row.gl = VariantToString(gl);
    row.date = VariantToDate(rows->GetField("ap_date")).date;
    row.id = VariantToLong(rows->GetField("id"));
    row.invoice = VariantToString(rows->GetField("invoice"));
    row.charges = VariantToDouble(rows->GetField("charges"));
    file.Write(row, settings);
  }
  rows->Close();
  file.Finish();
  return S_OK;
}

bool IsFtpTarget(std::string_view target) {
  constexpr std::string_view kScheme = "ftp://";
  if (target.size() < kScheme.size()) return false;
  for (size_t i = 0; i < kScheme.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(target[i])) != kScheme[i]) return false;
  return true;
}

}  // namespace zov
