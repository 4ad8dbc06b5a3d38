// The departments as the ZOVDATA document: the setup collection (each
// department with its sale and cost opening adjustments), the per-shift
// department and department-group totals, and the import of both. Plain C++
// over the station database and the department list (the writable join of
// t_accounts and td_department_accounts); the departments object calls it
// from its XML members.
//
// Database failures throw DaoException, DOM failures ComError, values that
// do not convert XMLValueError.
#pragma once

#include "ledgrin/xmldata/xml_document.h"

namespace zov::dao {
class Database;
class Recordset;
}  // namespace zov::dao

namespace zov {

class ZovXMLProcess;

// Under "SITEDATA": a "DEPARTMENTS" collection with one "DEPARTMENT" per row
// of departments (walked from the first row; the list is left past its
// last): "DEPT", "ACCOUNT", the department column map, "SALEOPENADJUST" and
// "COSTOPENADJUST" (the id-0 rows of tx_sales_invoice_accounts by dept_no and
// tx_invoice_accounts by account_no; 0 when none).
void AppendDepartmentSetup(IXMLDOMDocument* document, dao::Database& db, dao::Recordset& departments);

// Under "SHIFTDATA": a "DEPARTMENTS" collection with a "DEPARTMENT" for each
// department whose sales or purchases totals of the shift are not all 0,
// then a "GROUP" for each department group whose sums are not all 0
// (amounts to 2 decimals). The collection is written also when empty.
void AppendDepartmentTotals(IXMLDOMDocument* document, dao::Database& db, dao::Recordset& departments, LONG seq);

// Imports the walk's setup "DEPARTMENT" items, then its per-shift ones:
// the first item of each shift deletes that shift's department totals (an
// empty collection too), each item then writes its account's sales and
// purchases totals. Returns false when no shift item was found although
// the document had shift data with departments whose start is unknown here
// (the caller reports that the sequences must be imported first).
bool ImportDepartments(ZovXMLProcess& walk, dao::Database& db, dao::Recordset& departments);

// What one setup "DEPARTMENT" carries; the adjustments only when present.
struct DepartmentSetup {
  LONG dept = 0;
  std::string account, name, gl, type, taxType, glCogs, glInventory;
  LONG sort = 0;
  LONG group = 0;
  double margin = 0;
  bool hasInventory = false;
  bool inventory = false;
  bool hasSaleAdjust = false;
  double saleAdjust = 0;
  bool hasCostAdjust = false;
  double costAdjust = 0;
};

// Writes one department: only when dept is above 1 and equals the leading
// number of account. The row of that account is edited, or added to both
// tables (an empty type becomes "DE", an empty tax type "A", sort 0 9999).
// The sale adjustment goes to saleAdjustments (id-0 rows by dept_no) and the
// cost adjustment to costAdjustments (by account_no); an existing row is
// set even to 0, a new one is added only for an amount other than 0.
// Returns whether the department was written.
bool WriteDepartment(dao::Recordset& departments, dao::Recordset& saleAdjustments, dao::Recordset& costAdjustments,
                     const DepartmentSetup& in);

}  // namespace zov
