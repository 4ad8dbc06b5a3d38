// The ADD A/P export file: the A/P transactions a station booked in one
// shift, written as the fixed 200-byte records of an outside payables
// program (21 fields back to back, no separators, no line end), appended to
// a local file or, for an "ftp://user:password@host[:port]/path" target,
// to a file on an FTP server through a temporary local file.
//
//   ADDExportSettings settings = ADDSettingsFrom(company, location, 3);
//   ADDRecordFile file;
//   if (!file.Open("/data/ADDAP.DAT")) ...;          // 8227
//   file.Write(row, settings);                       // false: skipped by the vendor rules
//   file.Finish();                                   // 8228 when the disk refused what was written
//
// Which rows are written: a vendor number of at most five characters, each a
// digit ("00042"), of a vendor found among the vendors (contact type "V")
// whose G/L number, with the location suffix, is not empty. Refusals of the
// file are CodedError: 8227 (cannot be opened for appending), 8228 (a
// record not written whole).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ledgrin/records/record_file.h"
#include "platform/dao/dao.h"
#include "station_idl.h"

namespace zov {

// The record's 21 format rows, in field order.
extern const DataFieldFormat ADDAPRecord[21];
inline constexpr size_t kADDRecordBytes = 200;

// What every record of an export shares.
struct ADDExportSettings {
  std::string companyNumber;   // "ADDAPCompanyNumber", else the station number
  std::string locationSuffix;  // ".%02d" of "ADDAPLocationNumber" (atoi); "" when that is empty
  std::string databaseOrigin;  // "ZOV%03d" of the station number
};
ADDExportSettings ADDSettingsFrom(std::string_view companyNumber, std::string_view locationNumber, SHORT station);

// One A/P transaction as the export reads it, with its vendor's G/L number
// (unset when the vendor is not found).
struct ADDAPRow {
  std::string vendorId;
  DATE date = 0;
  LONG id = 0;
  std::string invoice;
  double charges = 0;
  std::optional<std::string> gl;
};

// Whether the vendor number can be written: at most five characters, each a
// decimal digit.
bool IsADDVendorNumber(std::string_view vendorId);

// The records of one export, appended to one file.
class ADDRecordFile {
 public:
  ADDRecordFile();
  ~ADDRecordFile();
  ADDRecordFile(const ADDRecordFile&) = delete;
  ADDRecordFile& operator=(const ADDRecordFile&) = delete;

  // Opens the file for appending (created when missing); 8227 "Unable to
  // open %s for appending." otherwise.
  void Open(const std::string& path);
  // The record of the row, as it would be written; false when the vendor
  // rules skip the row.
  bool Build(const ADDAPRow& row, const ADDExportSettings& settings);
  // Builds and appends the record; false when skipped; 8228 when it cannot
  // be written whole (a value the record cannot hold included).
  bool Write(const ADDAPRow& row, const ADDExportSettings& settings);
  // The last record built (200 bytes), for tests.
  std::string RecordText() const;
  // Writes out what is buffered; 8228 when the file refuses it (a full disk).
  void Finish();

 private:
  std::unique_ptr<FileFixedRecordStepper<char>> stepper_;
  std::string path_;
};

// The A/P transactions of the station and shift in the corporate database,
// appended to the file at path: 8227, 8228 as above. Without rows the file
// is made (or left) as it is and nothing else happens. With rows the
// settings are read through a "Ledgrin.Settings" opened on the station; the
// HRESULT of its creation is returned when that fails, and nothing is
// written. Database failures are thrown.
HRESULT WriteADDFile(dao::Database& corp, IZovStation* station, LONG version, SHORT stationNumber, LONG seq,
                     const std::string& path);

// Whether the target names an FTP file: "ftp://" in any case.
bool IsFtpTarget(std::string_view target);

// The export to an FTP target: the records written to a temporary file
// (mode 0600, prefix "AD", in $TMPDIR else /tmp) that is then appended to the
// remote file through "Ledgrin.FTP" in passive mode, and removed whatever
// happens. A host "host:port" sets the object's port (21 otherwise; a port
// that is not 1 to 65535 is 8213). Failures of the transfer are 8213 with
// the FTP object's reason (8213 "Unable to create Ledgrin.FTP object."
// without the object); the address's password never appears in a text.
HRESULT ExportADDOverFtp(dao::Database& corp, IZovStation* station, LONG version, SHORT stationNumber, LONG seq,
                         const std::string& target);

}  // namespace zov
