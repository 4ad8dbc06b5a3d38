// The column maps of the ZOVDATA document: fixed tables that bind a
// database column to an element name, one per record layout, shared by
// every object that writes or reads that record; the writer that turns a
// record set's current row into field elements (AppendRecordsetFields); and
// the value table (XMLFieldTable) through which readers take a record
// element's fields by name, with defaults for what is missing.
//
//   XMLFieldTable fields(XMLMapSaleLine);
//   fields.LoadFromNode(lineElement);         // names matched ignoring case
//   double qty = VariantToDouble(fields.Value("QTY"));  // 0.0 when missing
//
// The maps are constant data: rows in the order their elements are written.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "platform/comserver/variant_constants.h"
#include "ledgrin/xmldata/zovdata_names.h"
#include "platform/com/ptr.h"
#include "xmldom_idl.h"

namespace zov::dao {
class Recordset;
}

namespace zov {

// How a column is written.
enum XMLColumnKind : int {
  kXmlValue = 0,  // the value's text
  kXmlFlag = 1,   // "TRUE" or "FALSE"; writers skip any other kind
};

// One row of a column map.
struct XMLColumnMapEntry {
  const char* column;   // as GetField takes it, bracketed where reserved ("[date]")
  const char* element;  // an entry of ZovDataNameTable
  bool omitWhenEmpty;   // write nothing for Null, empty, zero or empty text
  int kind;             // XMLColumnKind
  // What an XMLFieldTable holds before reading and for a missing or empty
  // element; null stands for VT_NULL.
  const VARIANT* defaultValue;
};

using XMLColumnMap = std::span<const XMLColumnMapEntry>;

// Shared defaults of the maps beside those of variant_constants.h.
extern const VARIANT VarShortOne;       // VT_I2 1
extern const VARIANT VarShortMinusOne;  // VT_I2 -1
extern const VARIANT VarShortHundred;   // VT_I2 100

// The maps, with their row counts.
extern const XMLColumnMap XMLMapAPInvoice;  // A/P invoice rows of the A/P object (11)
extern const XMLColumnMap XMLMapAPPayment;  // A/P payment rows of the A/P object (5)
extern const XMLColumnMap XMLMapARTransaction;  // A/R transaction rows of the A/R object (17)
extern const XMLColumnMap XMLMapARChargePayment;  // charge payment links of the A/R object (2)
extern const XMLColumnMap XMLMapARPayment;  // A/R payment rows of the A/R object (8)
extern const XMLColumnMap XMLMapARCollection;  // collection rows of the A/R object (6)
extern const XMLColumnMap XMLMapSaleHeader;  // sale header of the sales posting object (26)
extern const XMLColumnMap XMLMapSaleLine;  // sale line of the sales posting object (13)
extern const XMLColumnMap XMLMapSaleDepartment;  // department total of a sale (3)
extern const XMLColumnMap XMLMapSaleTax;  // tax total of a sale (2)
extern const XMLColumnMap XMLMapSalePayment;  // payment of a sale (2)
extern const XMLColumnMap XMLMapSaleRemark;  // remark of a sale (2)
extern const XMLColumnMap XMLMapSaleFollowUp;  // follow-up of a sale (2)
extern const XMLColumnMap XMLMapSaleChargeLine;  // charge line of a sale, read back (4)
extern const XMLColumnMap XMLMapCurrentAsset;  // current asset account of the current-assets object (7)
extern const XMLColumnMap XMLMapSiteHeader;  // "SITEDATA" header of the sequence object (3)
extern const XMLColumnMap XMLMapShiftHeader;  // "SHIFTDATA" header of the sequence object (4)
extern const XMLColumnMap XMLMapCustomerContact;  // customer contact of the customers object (19)
extern const XMLColumnMap XMLMapCustomerCharge;  // customer charge account of the customers object (8)
extern const XMLColumnMap XMLMapDeposit;  // deposit of the deposits object (8)
extern const XMLColumnMap XMLMapDepartment;  // department of the departments object (13)
extern const XMLColumnMap XMLMapExpense;  // expense account of the expenses object (5)
extern const XMLColumnMap XMLMapLiability;  // liability account of the liabilities object (5)
extern const XMLColumnMap XMLMapInventoryItem;  // inventory item of the inventory object (18)
extern const XMLColumnMap XMLMapLinkedItem;  // linked item of the inventory object (3)
extern const XMLColumnMap XMLMapVendor;  // vendor of the vendors object (21)
extern const XMLColumnMap XMLMapDeliveryInvoice;  // delivery invoice of the fuel-delivery object (7)
extern const XMLColumnMap XMLMapDeliveryExpense;  // delivery expense line of the fuel-delivery object (2)
extern const XMLColumnMap XMLMapDeliveryExtraCharges;  // delivery extra charges of the fuel-delivery object (2)
extern const XMLColumnMap XMLMapDeliverySalesTax;  // delivery sales tax of the fuel-delivery object (3)
extern const XMLColumnMap XMLMapDeliveryPayment;  // delivery payment of the fuel-delivery object (3)
extern const XMLColumnMap XMLMapDeliveryTank;  // delivered tank of the fuel-delivery object (5)
extern const XMLColumnMap XMLMapMeterReading;  // meter reading of the fuel-meter object (3)
extern const XMLColumnMap XMLMapGradeTotal;  // grade total of the fuel-meter object (8)
extern const XMLColumnMap XMLMapGrade;  // grade of the grades object (10)
extern const XMLColumnMap XMLMapServiceLevel;  // service level of the levels object (6)
extern const XMLColumnMap XMLMapTankSetup;  // tank setup of the products object (7)
extern const XMLColumnMap XMLMapTankStick;  // tank stick reading of the products object (8)
extern const XMLColumnMap XMLMapProductTotals;  // product shift totals of the products object (10)

// Every map by name, in the order above (for checks over all of them).
struct NamedXMLColumnMap {
  const char* name;
  const XMLColumnMap* map;
};
extern const std::span<const NamedXMLColumnMap> AllXMLColumnMaps;

// The values of one record, bound one to one to a column map's rows.
class XMLFieldTable {
 public:
  XMLFieldTable() = default;
  explicit XMLFieldTable(XMLColumnMap map) { Bind(map); }

  // One item per row, each holding the row's default (VT_NULL when none);
  // an empty map leaves the table empty, and so does running out of memory.
  void Bind(XMLColumnMap map);
  // Every value back to its row's default.
  void ResetDefaults();
  // Each item takes its column of the record set's current row; an unknown
  // column throws the database layer's DaoException.
  void LoadFromRecordset(dao::Recordset& rs);
  // ResetDefaults, then for each child element in document order: the first
  // row whose element name equals the child's name ignoring case takes the
  // child's text, or its default back when the text is empty. Children that
  // match no row are ignored; a later child of the same name overwrites.
  void LoadFromNode(IXMLDOMNode* element);
  // Index of the first row whose element name equals name ignoring case; -1.
  int IndexOfTag(std::string_view name) const;
  // The value of that row; the shared VT_NULL constant for an unknown name.
  const VARIANT& Value(std::string_view name) const;
  const VARIANT& ValueAt(int index) const;
  // Replaces the value of a row (a writer changing values before
  // AppendToNode); false for an unknown name.
  bool SetValue(std::string_view name, const VARIANT& value);
  // One element per row in row order under parent: kind 0 through
  // AppendVariantElement with the row's omit flag and the hint; kind 1 as
  // BoolText of the value read as a long, always written.
  void AppendToNode(IXMLDOMDocument* document, IXMLDOMNode* parent, VARTYPE hint) const;

  size_t Count() const { return items_.size(); }
  const XMLColumnMapEntry& Entry(int index) const { return *items_[static_cast<size_t>(index)].entry; }

 private:
  struct Item {
    Variant value;
    const XMLColumnMapEntry* entry;
  };
  static const VARIANT& DefaultOf(const XMLColumnMapEntry& entry) {
    return entry.defaultValue ? *entry.defaultValue : VarNull;
  }

  std::vector<Item> items_;
};

// One element per map row from the record set's current row, in row order:
// kind 0 through AppendFieldElement (database text, the row's omit flag);
// kind 1 through RecordsetBoolText, always written.
void AppendRecordsetFields(IXMLDOMDocument* document, IXMLDOMNode* parent, dao::Recordset& rs, XMLColumnMap map);

}  // namespace zov
