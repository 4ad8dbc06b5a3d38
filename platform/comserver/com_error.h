// Error reporting of the servers: the program error codes and their texts,
// and the helpers that install COM error info (source and description) and
// return 0x80040000 | code. Every method reports a failure this way.
#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "platform/com/com.h"

namespace zov {

// Program error codes, returned as 0x80040000 | code.
enum ComErrorCode : ULONG {
  kErrGeneral = 0,
  kErrUnableToOpen = 8193,
  kErrNoDatabaseForStation = 8194,
  kErrUnknownInventoryItem = 8195,
  kErrInvoiceNotTaxable = 8196,
  kErrTaxOverrideEnabled = 8197,
  kErrTaxTotalingFailed = 8198,
  kErrUnknownDepartment = 8199,
  kErrInitialClosingReadings = 8200,
  kErrPumpNoMissing = 8201,
  kErrGrade = 8202,
  kErrLevel = 8203,
  kErrStationNotSetup = 8204,
  kErrStationInterface = 8205,
  kErrUnknownLaborItem = 8206,
  kErrLinkedItemExpander = 8207,
  kErrSuppliesFeeNotEnabled = 8209,
  kErrSequenceNotFound = 8210,
  kErrEdiLibrary = 8211,
  kErrBuilder = 8213,
  kErrEdiNotSetup = 8214,
  kErrPort = 8216,
  kErrSequenceForDate = 8217,
  kErrCreateObject = 8218,
  kErrAlreadyImportedAndPaid = 8219,
  kErrNotFound = 8220,
  kErrSetup = 8222,
  kErrReceive = 8224,
  kErrSendEMail = 8225,
  kErrCanceled = 8226,
  kErrExecute = 8227,
  kErrWriteAPRecord = 8228,
  kErrNotConfigured = 8229,
  kErrNoEMailAddress = 8230,
  kErrUnknownPosDataType = 8231,
  kErrOverpaid = 8232,
  kErrChargeNotFound = 8233,
  kErrExpenseItem = 8234,
  kErrSearchOrder = 8235,
};

constexpr HRESULT ComErrorResult(ULONG code) { return static_cast<HRESULT>(0x80040000u | code); }

// The program's error texts, exact; printf fields are filled by the caller and
// a trailing "+ value" in a comment means the value is appended.
namespace msg {
// code 0
inline constexpr char kHeaderNotSetup[] = "Header not setup.";
inline constexpr char kStationAlreadySetup[] = "Station already setup.  Call before open.";
inline constexpr char kNoProductsForAdditionalCost[] = "No Products for Additional Cost.";
inline constexpr char kNoProductsForSalesTax[] = "No Products for Sales Tax.";
inline constexpr char kCashAdditionsNotAllowed[] = "Cash additions not allowed.";
inline constexpr char kUnimplemented[] = "Unimplemented.";
inline constexpr char kCouldNotGetXmlData[] = "Could not get XML data: %x";
inline constexpr char kCouldNotCreateInventoryLinks[] = "Could not create Inventory Links object: %x";
inline constexpr char kCouldNotCreateInventory[] = "Could not create Inventory object: %x";
inline constexpr char kCouldNotCreateDepartments[] = "Could not create Departments object: %x";
inline constexpr char kCouldNotCreateStringMapper[] = "Could not create StringMapper object: %x";
inline constexpr char kCouldNotCreateAddToStringMapper[] = "Could not create Add to StringMapper object: %x";
inline constexpr char kStationNotSetup[] = "Station not setup.";
// 8193
inline constexpr char kUnableToOpen[] = "Unable to open ";  // + path [+ ". " + engine text]
// 8194
inline constexpr char kNoDatabaseForStation[] = "No database for station";
// 8195
inline constexpr char kUnknownInventoryItem[] = "Unknown inventory item ";  // + id
// 8196 - 8198
inline constexpr char kInvoiceNotTaxable[] = "Invoice not taxable.";
inline constexpr char kTaxOverrideEnabled[] = "Tax override enabled.";
inline constexpr char kTaxTotalingFailed[] = "Tax totaling failed.";
// 8199
inline constexpr char kZovDepartmentMissing[] = "ZOV department %d does not exist.";
// 8200 - 8203
inline constexpr char kInitialClosingReadings[] = "Unable to create initial closing readings.";
inline constexpr char kPumpNoMissing[] = "Previously used pump_no missing.";
inline constexpr char kUnknownGrade[] = "Unknown grade #.";
inline constexpr char kInvalidGradeDivisor[] = "Invalid grade divisor.";
inline constexpr char kNoLevelsToTotal[] = "No levels to total.";
inline constexpr char kNoGradesToTotal[] = "No grades to total.";
inline constexpr char kUnknownLevel[] = "Unknown level #.";
// 8205
inline constexpr char kUnableToGetStationInterface[] = "Unable to get station interface.";
inline constexpr char kSpecifyRemoteSite[] = "Please specify the remote site # to send the data to.";
// 8206
inline constexpr char kUnknownLaborItem[] = "Unknown labor item ";  // + id
// 8209
inline constexpr char kSuppliesFeeNotEnabled[] = "Supplies fee not enabled.";
// 8210
inline constexpr char kUnableToFindSeq[] = "Unable to find seq #.";
inline constexpr char kNoSequenceRecordForCurrent[] = "No sequence record found for current seq #!";
// 8211
inline constexpr char kUnableToLoadEdiLibrary[] = "Unable to load PARVEL.DLL.";
// 8213
inline constexpr char kBuilderNull[] = "Builder passed in was NULL";
inline constexpr char kBuilderNotAllocated[] = "Builder object not allocated!";
inline constexpr char kUnableToSetStringMapper[] = "Unable to set StringMappper object.";
inline constexpr char kCurrentDataRecordNull[] = "Current DataRecord is NULL.";
inline constexpr char kUserNotSet[] = "UserID or UserName not set.";
inline constexpr char kUnableToGetStation[] = "Unable to get IZovStation object.";
inline constexpr char kUnknownExceptionConnecting[] = "Unknown exception while connecting.";
inline constexpr char kUnableToOpenInventory[] = "Unable to Open Ledgrin.Inventory object.";
inline constexpr char kUnableToCreateInventory[] = "Unable to Create Ledgrin.Inventory object.";
inline constexpr char kSpecifyInterfaceProgram[] = "Specify an interface program in Setup, Locations first.";
inline constexpr char kUnableToDetermineRegister[] = "Unable to determine register number.";
inline constexpr char kSpecifyLaunchCommandLine[] =
    "You must specify a launch interface command line for the local machine first.";
inline constexpr char kSpecifySynchCommandLine[] =
    "You must specify a synch and send command line for the local machine first.";
inline constexpr char kStationObjectNotSet[] = "Station object not set.";
inline constexpr char kUnableToCreateNamedObject[] = "Unable to create %s object.";
inline constexpr char kUnableToOpenNamedObject[] = "Unable to Open %s object.";
inline constexpr char kSpecifyFilenameFirst[] = "Specify a filename first.";
inline constexpr char kUnableToOpenEzLienFile[] = "Unable to open ezLien file for writing.";
inline constexpr char kUnableToWriteLienRecord[] = "Unable to write Lien record.";
// E_FAIL (the trace builder's failure on request)
inline constexpr char kTraceBuilderFailedAt[] = "Trace builder failed at call %d.";
// 8214
inline constexpr char kEdiNotSetup[] = "EDI not setup.";
inline constexpr char kSetupEasyLinkLogin[] = "Setup your EasyLink login information.";
inline constexpr char kSetupDownloadPath[] = "Setup a valid download path.";
inline constexpr char kSetupPhoneNumber[] = "Setup a phone number to dial.";
// 8216
inline constexpr char kUnableToOpenPort[] = "Unable to open port.";
inline constexpr char kUnableToOpenPortError[] = "Unable to open port.  Error %d";
// 8217
inline constexpr char kSequenceForDateMissing[] =
    "Sequence number for date does not exist.  Import sequence numbers first.";
// 8218
inline constexpr char kUnableToCreateObject[] = "Unable to create object %s.";
// 8219
inline constexpr char kAPAlreadyImportedAndPaid[] =
    "Some A/P transactions for site %d seq #%d have already been imported and paid. ";
inline constexpr char kARAlreadyImportedAndPaid[] =
    "Some A/R transactions for site %d seq #%d have already been imported and paid. ";
// 8220
inline constexpr char kSpecifyObjectName[] = "Specify an object name to create.";
inline constexpr char kOpenCollectionInvoiceNotFound[] = "An open collection invoice with id %ld was not found.";
inline constexpr char kOpenPaymentInvoiceNotFound[] = "An open payment invoice with id %ld was not found.";
inline constexpr char kUnableToZeroOpenQty[] = "Unable to zero inventory items open qty.";
// 8222
inline constexpr char kSetupNotOpened[] = "Setup not opened.";
inline constexpr char kUnableToAllocateRecordset[] = "Unable to allocate recordset.";
inline constexpr char kSiteNotSetup[] = "Site number %d not setup.";
inline constexpr char kZoneNotSetup[] = "Zone number %d not setup.";
inline constexpr char kUserIdNotSetup[] = "User ID %d not setup.";
inline constexpr char kUserNameNotSetup[] = "User name '%s' not setup.";
inline constexpr char kLocationNotSetup[] = "Location number %s not setup.";
inline constexpr char kUnableToAllocateAdjustor[] = "Unable to allocate adjustor.";
inline constexpr char kNoInternetConnection[] = "Unable to establish internet connection.";
inline constexpr char kUnableToEstablishInternet[] = "Unable to establish internet connection.  %s";
inline constexpr char kSpecifyHeadquartersEMail[] =
    "Please specify a corporate headquarters email address to send files to (Setup, Marlix Settings, Corp).";
// 8224 - 8226
inline constexpr char kReceiveDidNotComplete[] = "Receive did not complete.";
inline constexpr char kSpecifyFilesToSend[] = "Please specify some files to send.";
inline constexpr char kSendingEMailFailed[] = "Sending of E-Mail failed with result %ld.";
inline constexpr char kProcessCanceled[] = "Process canceled.";
// 8227
inline constexpr char kUnableToOpenForAppending[] = "Unable to open %s for appending.";
inline constexpr char kUnableToExecuteCheckPath[] = "Unable to execute %s.  Check that path and filename are correct.";
inline constexpr char kUnableToOpenTempCommandFile[] = "Unable to open temp command file ";  // + name
inline constexpr char kUnableToExecute[] = "Unable to execute %s.";
inline constexpr char kFailedWithResultCode[] = "%s failed with result code %ld.";  // + the error file's text
inline constexpr char kUnableToMakeTempFile[] = "Unable to make a temporary file in %s";
inline constexpr char kChecksLineNoDate[] = "Line %ld of %s has no valid date: %s";
inline constexpr char kChecksLineNoNet[] = "Line %ld of %s has no valid net amount: %s";
// 8228
inline constexpr char kUnableToWriteAPRecord[] = "Unable to write ADD A/P record.";
// 8229
inline constexpr char kSpecifyBWAccessPath[] = "You must specify the path and filename for the BWAccess utility.";
inline constexpr char kSetupEMailSettings[] = "Please setup your E-Mail settings under Setup, Marlix Settings, Email.";
// 8230
inline constexpr char kNoEMailAddressForSite[] = "No E-mail address found for destination site %d";
// 8231
inline constexpr char kUnknownPosDataType[] = "Unknown POSData type %s.";
// 8232, 8233
inline constexpr char kChargeOverpaid[] = "Charge %s is overpaid by %0.2lf";
inline constexpr char kChargeWithOpenAmountNotFound[] = "Charge %s with an open amount cannot be found";
// 8234
inline constexpr char kExpenseItem[] = "Inventory item is an expense item ";  // + id
// 8235
inline constexpr char kNoSearchOrder[] = "No SearchOrder specified for AddItemSaleSearch";
inline constexpr char kUnknownSearchOrder[] = "Unknown AddItemSaleSearch SearchOrder type ";  // + type
}  // namespace msg

// Installs error info (source and description only) and returns
// 0x80040000 | code, also when the error info cannot be created.
HRESULT SetComErrorInfo(const char16_t* source, const char16_t* description, ULONG code);
// The same with a narrow (UTF-8) description.
HRESULT SetComErrorInfoText(const char16_t* source, std::string_view text, ULONG code);
// printf-style narrow description.
HRESULT SetComErrorInfoFormat(const char16_t* source, ULONG code, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// Descriptions from other components and from the standard library are cut
// to what a client's error box shows: kForeignTextWidth bytes.
inline constexpr size_t kForeignTextWidth = 255;
inline std::string CutForeignText(std::string text) {
  if (text.size() > kForeignTextWidth) text.resize(kForeignTextWidth);
  return text;
}

// An exception's message (CutForeignText) with code 0.
HRESULT SetComErrorFromException(const std::exception& e, const char16_t* source);
// "Station not setup." with code 0, returning E_POINTER.
HRESULT ReportStationNotSetup(const char16_t* source);
// "Header not setup." with code 0, returning 0x80040000.
HRESULT ReportHeaderNotSetup(const char16_t* source);

// The description of the thread's current error info (empty when none); the
// error info is put back so that it stays available to the caller's caller.
std::string GetLastComErrorText();
// The system's message for an error number, without a trailing line end;
// empty when the system has none.
std::string SystemErrorText(int error);

// Narrow (UTF-8) text to a new BSTR; null only when memory runs out.
BSTR AnsiToBstr(const char* text);
// The same for names of at most 259 characters (longer names are cut).
BSTR ShortAnsiToBstr(const char* text);
// Exactly `length` bytes of narrow text.
BSTR AnsiBufferToBstr(const char* text, size_t length);
// Wide text of `length` characters to a new narrow copy.
std::string WideToAnsi(const OLECHAR* text, size_t length);

}  // namespace zov
