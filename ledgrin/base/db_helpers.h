// Database and record-set helpers of the station-bound objects: opening a
// database, reading one value, writing text columns within their widths,
// guarded edits, moves and finds on a list record set, settings rows,
// account rows, Jet SQL literals, and the error info of a database exception
// (GuardMember in error_boundary.h reports it with every other failure).
//
// Client text reaches criteria only through JetQuoteText:
//
//   rs.FindFirst("key_setting = " + JetQuoteText(key));
//
// The "guarded" helpers take the object's owner ProgID: a null record set
// reports "Station not setup." (E_POINTER), a database exception becomes
// error info with the engine's SCODE, and S_OK is returned otherwise.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/com/ptr.h"
#include "platform/comserver/com_error.h"
#include "platform/dao/dao.h"

namespace zov {

// ---- Error info at a method boundary ----------------------------------------

// Installs the engine's text with the given source and returns the
// exception's SCODE (0x800A0000 | Jet number).
HRESULT SetComErrorFromDaoException(const dao::DaoException& e, const char16_t* source);

// ---- Databases and record sets ---------------------------------------------

// Opens path (as ToLocalPath gives it) shared or exclusive, read-write. On
// failure returns null and sets errorText to the engine's description;
// errorText is empty on success.
std::unique_ptr<dao::Database> OpenDaoDatabase(const std::string& path, std::string* errorText,
                                               bool exclusive = false);
// Close and free; nothing when already null. Closing may throw DaoException.
void CloseRecordset(std::unique_ptr<dao::Recordset>* rs);
void CloseDatabase(std::unique_ptr<dao::Database>* db);

// The first column of the first row of "SELECT column FROM table" with
// " WHERE " + filter when the filter is not empty; an empty VARIANT when
// there is no row. Database exceptions go to the caller.
Variant LookupSingleValue(dao::Database& db, std::string_view column, std::string_view table,
                          std::string_view filter);
// The setup database's version: the "Version" row of t_zovsetup_settings
// read as a number; 0 when there is no such row or it is not a number.
int ReadSetupVersion(dao::Database& setup);

// Writes a text column of the row being edited: Null when the text is empty
// or width is 0; the whole text when width is -1 or it fits; else its first
// width characters.
void SetTextField(dao::Recordset& rs, std::string_view column, std::string_view text, int width);

// ---- Text widths from the schema ----------------------------------------------
//
// A text longer than its column is cut to the column's declared width (the
// text rule: characters, as CutToCharacters counts them), asked of the
// field rather than written again as a number beside each column. The set
// knows its fields' widths from the table's description, which the
// connection reads once: asking costs no query.
//
//   SetTextField(*sales, "cust_name", name);        // TEXT(50): at most 50 characters
//   TextWidths lines(db, "tx_sales_line_items");    // for writers that insert by statement
//   std::string id = lines.Cut("inv_id", itemId);

// The declared width of a column of the set in characters (TEXT(n): n; TEXT
// alone: 255); 0 for a text without a limit (LONGTEXT) and for a column
// that is not text. A column the set does not have throws 3265.
size_t FieldWidth(const dao::Recordset& rs, std::string_view column);
// The text as the column stores it: its first FieldWidth characters (the
// whole text for a column without a limit).
std::string CutToField(const dao::Recordset& rs, std::string_view column, std::string_view text);
// Writes a text column of the row being edited: Null when the text is
// empty, else the text cut to the column's width.
void SetTextField(dao::Recordset& rs, std::string_view column, std::string_view text);

// The widths of a table's text columns, read once (from a set that reads no
// row), for writers that insert by prepared statement and cut their texts
// on every row.
class TextWidths {
 public:
  TextWidths() = default;
  // Database errors (3078: no such table) are thrown.
  TextWidths(dao::Database& db, std::string_view table);
  // The column's width as FieldWidth gives it; 0 for a column the table
  // does not have.
  size_t operator[](std::string_view column) const;
  // Whether the table has the column, text or not.
  bool Has(std::string_view column) const { return Find(column) != nullptr; }
  std::string Cut(std::string_view column, std::string_view text) const {
    return CutToWidth(text, (*this)[column]);
  }
  // The first width characters of the text; the whole text for width 0.
  static std::string CutToWidth(std::string_view text, size_t width);

 private:
  const std::pair<std::string, size_t>* Find(std::string_view column) const;

  std::vector<std::pair<std::string, size_t>> widths_;  // every column as the table names it; 0: no limit
};

// Guarded Edit, then the address block n: "add<n>", "city<n>", "state<n>",
// "zip<n>" ('-' removed), "ph<n>" ('(' ')' and '-' removed) and "ext<n>"
// (128, 50, 2, 10, 14 and 15 characters in the contacts' table), each empty
// value stored as Null and each longer value cut to its column; then Update.
HRESULT SetAddressFields(dao::Recordset* rs, int block, std::string_view address, std::string_view city,
                         std::string_view state, std::string_view zip, std::string_view phone,
                         std::string_view extension, const char16_t* ownerProgId);
// Guarded Edit, set one column, Update.
HRESULT SetListFieldValue(std::string_view column, const VARIANT& value, dao::Recordset* rs,
                          const char16_t* ownerProgId);
HRESULT SetListTextField(std::string_view column, std::string_view text, int width, dao::Recordset* rs,
                         const char16_t* ownerProgId);
// Guarded FindFirst / FindNext; *success is set to found (false first).
HRESULT ListFindFirst(VARIANT_BOOL* success, dao::Recordset* rs, std::string_view criteria,
                      const char16_t* ownerProgId);
HRESULT ListFindNext(VARIANT_BOOL* success, dao::Recordset* rs, std::string_view criteria,
                     const char16_t* ownerProgId);
// ListFindFirst with "column = " + JetQuoteText(text).
HRESULT ListFindFirstText(VARIANT_BOOL* success, dao::Recordset* rs, std::string_view column,
                          std::string_view text, const char16_t* ownerProgId);
// The column of the current row into *value (Null stays VT_NULL); E_POINTER
// for a null value; an unknown column or no current row is the engine's
// error.
HRESULT GetListFieldValue(std::string_view column, VARIANT* value, dao::Recordset* rs, const char16_t* ownerProgId);

// ---- Settings, accounts and sequences ----------------------------------------

// Bits of FlagTotalsForUpdate.
enum TotalsFlags : unsigned {
  kUpdateTotalAssets = 1,     // "UpdateTotalAssets"
  kUpdateTotalLiab = 2,       // "UpdateTotalLiab"
  kUpdateTotalOverShort = 4,  // "UpdateTotalOverShort"
};
// Sets the t_settings rows named by the bits to "1", adding missing rows.
void FlagTotalsForUpdate(dao::Database& db, unsigned bits);
// In a record set over t_settings: edits the key's row, or adds one with
// key_setting = key; data = text; Update. The key is unique: when another
// writer added it since it was looked for, the set is read again and that
// row is edited instead.
void WriteSettingRow(dao::Recordset& settings, std::string_view key, std::string_view text);
// The same with data = value (a VT_BSTR, or Null).
void WriteSettingValue(dao::Recordset& settings, std::string_view key, const Variant& value);
// The data text of the key's row ("" when there is none or it is Null).
std::string ReadSettingRow(dao::Recordset& settings, std::string_view key);
// Finds the row whose account_no is the account (a bound value): found, it is edited; not
// found and amount 0, nothing is written; otherwise a row is added with
// id = 0 and account_no. amount = amount; Update.
void SetAccountAmount(dao::Recordset& rs, std::string_view accountNo, double amount);
// Nothing and false for an empty account; else edits the row with that
// seq_no and account_no (bound values) or adds one, sets type, add and paid, Update, true.
bool SetSequenceAccountRow(dao::Recordset& rs, std::string_view accountNo, std::string_view type, LONG seqNo,
                           double add, double paid);
// seq_no of the first t_current row; a database exception (also for an
// empty table) goes to the caller.
LONG GetCurrentSeqNo(dao::Database& db);

// ---- Jet SQL literals --------------------------------------------------------

// "#m/d/yyyy hh:mm:ss#"; every part -1 with isNull or when the date is out
// of range. JetDateTimeLiteral(<5 March 2009 14:07:09>) is "#3/5/2009 14:07:09#".
std::string JetDateTimeLiteral(DATE date, bool isNull = false);
// A Jet text literal that reads back as the text: in double quotes when it
// holds none; else in apostrophes when it holds none; else apostrophe runs
// joined to CHR(34) and CHR(39) by " & ". The empty text gives "" (the
// empty literal).
std::string JetQuoteText(std::string_view text);

}  // namespace zov
