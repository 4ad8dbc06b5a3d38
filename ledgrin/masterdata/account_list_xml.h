// The account lists (current assets, expenses, liabilities) as the ZOVDATA
// document: one design with a parameter set per kind. The setup collection
// holds each account with its opening amount; the per-shift collection the
// shift's account totals. Plain C++ over the station database and the
// object's list of t_accounts; the three list objects call it from their
// XML members.
//
// Database failures throw DaoException, DOM failures ComError, values that
// do not convert XMLValueError.
#pragma once

#include <string>

#include "ledgrin/xmldata/xml_column_maps.h"
#include "ledgrin/xmldata/xml_document.h"

namespace zov::dao {
class Database;
class Recordset;
}  // namespace zov::dao

namespace zov {

class ZovXMLProcess;

// What tells the three account lists apart.
struct AccountListKind {
  const char16_t* progId;
  const char* listSql;      // the list's dynaset, ordered by sort, account_no
  Zd collection;            // "CURRENTASSETS"
  Zd item;                  // "CURRENTASSET"
  bool currentAssets;       // openings in tx_current_asset_addition, the two flags
  const char* typePattern;  // "C*": the kind's accounts in the totals
  const char* defaultType;  // "CA": a new account's and an unknown total's type
  bool writesAdd;           // the totals item carries ADD, written when ADD or PAID is not 0
  XMLColumnMap setupMap;    // the account's setup fields
};

extern const AccountListKind kCurrentAssetsKind;
extern const AccountListKind kExpensesKind;
extern const AccountListKind kLiabilitiesKind;

// Under "SITEDATA": the kind's collection with one item per row of the list
// (walked from the first row; the list is left past its last), its setup
// fields followed by "OPENADJUST" (the account's opening amount, 0 when it
// has none; 2 decimals).
void AppendAccountSetup(const AccountListKind& kind, IXMLDOMDocument* document, dao::Database& db,
                        dao::Recordset& accounts);

// Under "SHIFTDATA": the kind's collection with an item ("ACCOUNT", "ADD"
// unless expenses, "PAID"; 2 decimals) for each of the kind's totals rows of
// the shift that the kind writes (current assets and liabilities: ADD or
// PAID not 0; expenses: PAID not 0). The collection is written also when empty.
void AppendAccountTotals(const AccountListKind& kind, IXMLDOMDocument* document, dao::Database& db, LONG seq);

// One setup item as read.
struct AccountSetup {
  std::string account, name, gl, type;
  LONG sort = 0;
  bool autoVerify = false;        // current assets
  bool autoCorpTransfer = false;  // current assets
  bool hasOpening = false;        // "OPENADJUST" present
  double opening = 0;
};

// Reads one setup item: current assets through the field table (names
// without regard to case, a missing flag false), expenses and liabilities
// by exact names.
AccountSetup ReadAccountSetup(const AccountListKind& kind, IXMLDOMNode* item);

// Saves one account: nothing for an empty number; its row of the list is
// edited, or added (sort 0 becomes 9999, an empty type the kind's default);
// name (25) and gl (16) written, Null when empty; the current-asset flags
// always; type when not empty; sort when not 0. With an opening amount the
// opening row is set (an existing one also to 0, a new one only for an
// amount other than 0; a new current-asset opening is seq_no 0, the zero
// date, verified, of site siteNo).
void SaveAccount(const AccountListKind& kind, dao::Recordset& accounts, dao::Recordset& openings,
                 const AccountSetup& in, SHORT siteNo);

// Imports the walk's setup items, then its per-shift items: the first item
// of each shift deletes that shift's totals of the kind (an empty
// collection too), each item then writes its account's totals row. Returns
// false when no shift item was found although the document had shift data
// with the collection whose start is unknown here.
bool ImportAccounts(const AccountListKind& kind, ZovXMLProcess& walk, dao::Database& db, dao::Recordset& accounts,
                    SHORT siteNo);

}  // namespace zov
