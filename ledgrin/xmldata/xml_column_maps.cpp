// The column maps of the ZOVDATA records, the field table and the writer
// of a record set's row.
#include "ledgrin/xmldata/xml_column_maps.h"

#include <cctype>
#include <new>

#include "ledgrin/xmldata/xml_document.h"
#include "platform/dao/dao.h"

namespace zov {

namespace {
VARIANT ShortConstant(SHORT value) {
  VARIANT v{};
  v.vt = VT_I2;
  v.iVal = value;
  return v;
}
}  // namespace

const VARIANT VarShortOne = ShortConstant(1);
const VARIANT VarShortMinusOne = ShortConstant(-1);
const VARIANT VarShortHundred = ShortConstant(100);

namespace {

// A/P invoice rows of the A/P object.
constexpr XMLColumnMapEntry kAPInvoiceRows[] = {
    {"id", ZovName(Zd::kID), false, kXmlValue, nullptr},
    {"invoice_id", ZovName(Zd::kINVOICEID), false, kXmlValue, nullptr},
    {"invoice", ZovName(Zd::kINVOICENUM), false, kXmlValue, nullptr},
    {"[date]", ZovName(Zd::kDATE), false, kXmlValue, nullptr},
    {"due_date", ZovName(Zd::kDUEDATE), false, kXmlValue, nullptr},
    {"vendor_id", ZovName(Zd::kVENDORID), false, kXmlValue, nullptr},
    {"total", ZovName(Zd::kTOTAL), false, kXmlValue, nullptr},
    {"charges", ZovName(Zd::kCHARGES), false, kXmlValue, nullptr},
    {"account_no", ZovName(Zd::kACCOUNT), false, kXmlValue, nullptr},
    {"seq_no", ZovName(Zd::kSEQ), false, kXmlValue, nullptr},
    {"seq_dttm", ZovName(Zd::kDATETIME), false, kXmlValue, nullptr},
};

// A/P payment rows of the A/P object.
constexpr XMLColumnMapEntry kAPPaymentRows[] = {
    {"pay_id", ZovName(Zd::kINVOICEID), false, kXmlValue, nullptr},
    {"ap_id", ZovName(Zd::kAPID), false, kXmlValue, nullptr},
    {"amount", ZovName(Zd::kAMOUNT), false, kXmlValue, nullptr},
    {"stat_no", ZovName(Zd::kSITE), false, kXmlValue, nullptr},
    {"pay_dttm", ZovName(Zd::kDATETIME), false, kXmlValue, nullptr},
};

// A/R transaction rows of the A/R object.
constexpr XMLColumnMapEntry kARTransactionRows[] = {
    {"id", ZovName(Zd::kID), false, kXmlValue, nullptr},
    {"type", ZovName(Zd::kTYPE), false, kXmlValue, nullptr},
    {"cust_id", ZovName(Zd::kCUSTID), false, kXmlValue, nullptr},
    {"dttm", ZovName(Zd::kDATETIME), false, kXmlValue, nullptr},
    {"amount", ZovName(Zd::kTOTAL), false, kXmlValue, nullptr},
    {"ref_no", ZovName(Zd::kREFNUMBER), false, kXmlValue, nullptr},
    {"discount", ZovName(Zd::kDISCOUNT), false, kXmlValue, nullptr},
    {"po_number", ZovName(Zd::kPONUMBER), false, kXmlValue, nullptr},
    {"ve_id", ZovName(Zd::kVEHICLEID), false, kXmlValue, nullptr},
    {"odometer", ZovName(Zd::kODOMETER), false, kXmlValue, nullptr},
    {"code", ZovName(Zd::kCODE), false, kXmlValue, nullptr},
    {"qty", ZovName(Zd::kQTY), false, kXmlValue, nullptr},
    {"description", ZovName(Zd::kDESCRIPTION), false, kXmlValue, nullptr},
    {"eos_seq", ZovName(Zd::kSEQ), false, kXmlValue, nullptr},
    {"ar_statement_id", ZovName(Zd::kSTATEMENTID), false, kXmlValue, nullptr},
    {"card_number", ZovName(Zd::kCARDNUMBER), false, kXmlValue, nullptr},
    {"paid", ZovName(Zd::kPAID), false, kXmlFlag, nullptr},
};

// Charge payment links of the A/R object.
constexpr XMLColumnMapEntry kARChargePaymentRows[] = {
    {"charge_id", ZovName(Zd::kCHARGEID), false, kXmlValue, nullptr},
    {"amount", ZovName(Zd::kTOTAL), false, kXmlValue, nullptr},
};

// A/R payment rows of the A/R object.
constexpr XMLColumnMapEntry kARPaymentRows[] = {
    {"id", ZovName(Zd::kID), false, kXmlValue, nullptr},
    {"cust_id", ZovName(Zd::kCUSTID), false, kXmlValue, nullptr},
    {"ref_no", ZovName(Zd::kREFNUMBER), false, kXmlValue, nullptr},
    {"ar_statement_id", ZovName(Zd::kSTATEMENTID), false, kXmlValue, nullptr},
    {"dttm", ZovName(Zd::kDATETIME), false, kXmlValue, nullptr},
    {"seq_no", ZovName(Zd::kSEQ), false, kXmlValue, nullptr},
    {"collection_id", ZovName(Zd::kCOLLECTIONID), false, kXmlValue, nullptr},
    {"check_no", ZovName(Zd::kCHECKNUMBER), false, kXmlValue, nullptr},
};

// Collection rows of the A/R object.
constexpr XMLColumnMapEntry kARCollectionRows[] = {
    {"cust_id", ZovName(Zd::kCUSTID), false, kXmlValue, nullptr},
    {"date_in", ZovName(Zd::kDATETIME), false, kXmlValue, nullptr},
    {"total", ZovName(Zd::kTOTAL), false, kXmlValue, nullptr},
    {"ref_no", ZovName(Zd::kREFNUMBER), false, kXmlValue, nullptr},
    {"id", ZovName(Zd::kCOLLECTIONID), false, kXmlValue, nullptr},
    {"check_no", ZovName(Zd::kCHECKNUMBER), false, kXmlValue, nullptr},
};

// Sale header of the sales posting object.
constexpr XMLColumnMapEntry kSaleHeaderRows[] = {
    {"id", ZovName(Zd::kID), false, kXmlValue, nullptr},
    {"cust_id", ZovName(Zd::kCUSTID), true, kXmlValue, nullptr},
    {"cust_name", ZovName(Zd::kNAME), true, kXmlValue, nullptr},
    {"card_number", ZovName(Zd::kCARDNUMBER), true, kXmlValue, nullptr},
    {"ref_no", ZovName(Zd::kREFNUMBER), true, kXmlValue, nullptr},
    {"date_in", ZovName(Zd::kDATEIN), true, kXmlValue, nullptr},
    {"date_out", ZovName(Zd::kDATEOUT), true, kXmlValue, nullptr},
    {"taxable", ZovName(Zd::kTAXABLE), false, kXmlFlag, &VarShortMinusOne},
    {"tax_override", ZovName(Zd::kTAXOVERRIDE), false, kXmlFlag, &VarShortZero},
    {"post_type", ZovName(Zd::kPOSTTYPE), true, kXmlValue, nullptr},
    {"emp_id", ZovName(Zd::kEMPLOYEEID), true, kXmlValue, nullptr},
    {"po_number", ZovName(Zd::kPONUMBER), true, kXmlValue, nullptr},
    {"ve_id", ZovName(Zd::kVEHICLEID), true, kXmlValue, nullptr},
    {"license", ZovName(Zd::kLICENSE), true, kXmlValue, nullptr},
    {"odometer", ZovName(Zd::kODOMETER), true, kXmlValue, nullptr},
    {"supplies_fee", ZovName(Zd::kSUPPLIESFEE), false, kXmlFlag, &VarShortZero},
    {"ph1", ZovName(Zd::kPHONE), true, kXmlValue, nullptr},
    {"ext1", ZovName(Zd::kEXTENSION), true, kXmlValue, nullptr},
    {"ph2", ZovName(Zd::kPHONE2), true, kXmlValue, nullptr},
    {"ext2", ZovName(Zd::kEXTENSION2), true, kXmlValue, nullptr},
    {"total", ZovName(Zd::kTOTAL), true, kXmlValue, &VarDoubleZero},
    {"total_tax", ZovName(Zd::kTOTALTAX), true, kXmlValue, &VarDoubleZero},
    {"included_tax", ZovName(Zd::kINCLUDEDTAX), true, kXmlValue, &VarDoubleZero},
    {"discount", ZovName(Zd::kDISCOUNT), true, kXmlValue, &VarDoubleZero},
    {"final_printed", ZovName(Zd::kFINALPRINTED), false, kXmlFlag, &VarShortZero},
    {"thank_you", ZovName(Zd::kTHANKYOU), false, kXmlFlag, &VarShortZero},
};

// Sale line of the sales posting object.
constexpr XMLColumnMapEntry kSaleLineRows[] = {
    {"type", ZovName(Zd::kTYPE), false, kXmlValue, nullptr},
    {"code", ZovName(Zd::kCODE), true, kXmlValue, nullptr},
    {"inv_id", ZovName(Zd::kID), false, kXmlValue, nullptr},
    {"pack_size", ZovName(Zd::kPACKSIZE), true, kXmlValue, &VarShortOne},
    {"dept_no", ZovName(Zd::kDEPT), false, kXmlValue, nullptr},
    {"subdepartment", ZovName(Zd::kSUBDEPT), true, kXmlValue, &VarShortZero},
    {"description", ZovName(Zd::kDESCRIPTION), true, kXmlValue, nullptr},
    {"qty", ZovName(Zd::kQTY), true, kXmlValue, &VarDoubleZero},
    {"cost", ZovName(Zd::kCOST), true, kXmlValue, &VarDoubleZero},
    {"list", ZovName(Zd::kLIST), true, kXmlValue, &VarDoubleZero},
    {"discount", ZovName(Zd::kDISCOUNT), true, kXmlValue, &VarDoubleZero},
    {"employee_id", ZovName(Zd::kEMPLOYEEID), true, kXmlValue, nullptr},
    {"line_id", ZovName(Zd::kLINE), false, kXmlValue, nullptr},
};

// Department total of a sale.
constexpr XMLColumnMapEntry kSaleDepartmentRows[] = {
    {"dept_no", ZovName(Zd::kID), false, kXmlValue, nullptr},
    {"amount", ZovName(Zd::kLIST), true, kXmlValue, &VarDoubleZero},
    {"cost", ZovName(Zd::kCOST), true, kXmlValue, &VarDoubleZero},
};

// Tax total of a sale.
constexpr XMLColumnMapEntry kSaleTaxRows[] = {
    {"account_no", ZovName(Zd::kACCOUNT), false, kXmlValue, nullptr},
    {"amount", ZovName(Zd::kAMOUNT), true, kXmlValue, &VarDoubleZero},
};

// Payment of a sale.
constexpr XMLColumnMapEntry kSalePaymentRows[] = {
    {"pay_id", ZovName(Zd::kID), false, kXmlValue, nullptr},
    {"payment", ZovName(Zd::kAMOUNT), true, kXmlValue, &VarDoubleZero},
};

// Remark of a sale.
constexpr XMLColumnMapEntry kSaleRemarkRows[] = {
    {"type", ZovName(Zd::kTYPE), false, kXmlValue, nullptr},
    {"remark", ZovName(Zd::kREMARK), true, kXmlValue, nullptr},
};

// Follow-up of a sale.
constexpr XMLColumnMapEntry kSaleFollowUpRows[] = {
    {"form_id", ZovName(Zd::kFORMID), false, kXmlValue, nullptr},
    {"tickle", ZovName(Zd::kMONTHS), true, kXmlValue, &VarShortZero},
};

// Charge line of a sale, read back.
constexpr XMLColumnMapEntry kSaleChargeLineRows[] = {
    {"inv_id", ZovName(Zd::kREFNUMBER), true, kXmlValue, nullptr},
    {"inv_id", ZovName(Zd::kPONUMBER), true, kXmlValue, nullptr},
    {"list", ZovName(Zd::kLIST), true, kXmlValue, &VarDoubleZero},
    {"description", ZovName(Zd::kDESCRIPTION), true, kXmlValue, nullptr},
};

// Current asset account of the current-assets object.
constexpr XMLColumnMapEntry kCurrentAssetRows[] = {
    {"account_no", ZovName(Zd::kACCOUNT), false, kXmlValue, nullptr},
    {"name", ZovName(Zd::kNAME), false, kXmlValue, nullptr},
    {"auto_verify", ZovName(Zd::kAUTOVERIFY), false, kXmlFlag, &VarShortZero},
    {"gl", ZovName(Zd::kGLACCOUNT), false, kXmlValue, nullptr},
    {"auto_corp_transfer", ZovName(Zd::kAUTOCORPTRANSFER), false, kXmlFlag, &VarShortZero},
    {"type", ZovName(Zd::kTYPE), false, kXmlValue, nullptr},
    {"sort", ZovName(Zd::kSORT), false, kXmlValue, &VarShortZero},
};

// "SITEDATA" header of the sequence object.
constexpr XMLColumnMapEntry kSiteHeaderRows[] = {
    {"name", ZovName(Zd::kNAME), false, kXmlValue, nullptr},
    {"ph1", ZovName(Zd::kPHONE), false, kXmlValue, nullptr},
    {"reg_no", ZovName(Zd::kREGNUM), false, kXmlValue, nullptr},
};

// "SHIFTDATA" header of the sequence object.
constexpr XMLColumnMapEntry kShiftHeaderRows[] = {
    {"seq_no", ZovName(Zd::kSEQ), false, kXmlValue, nullptr},
    {"seq_dttm", ZovName(Zd::kSTARTDATETIME), false, kXmlValue, nullptr},
    {"shift_no", ZovName(Zd::kSHIFT), false, kXmlValue, nullptr},
    {"num_shifts", ZovName(Zd::kNUMSHIFTS), false, kXmlValue, nullptr},
};

// Customer contact of the customers object.
constexpr XMLColumnMapEntry kCustomerContactRows[] = {
    {"contact_id", ZovName(Zd::kID), false, kXmlValue, nullptr},
    {"contact_name", ZovName(Zd::kFIRSTNAME), true, kXmlValue, nullptr},
    {"company_name", ZovName(Zd::kLASTNAME), true, kXmlValue, nullptr},
    {"desc", ZovName(Zd::kBUSINESSNAME), true, kXmlValue, nullptr},
    {"email", ZovName(Zd::kEMAIL), true, kXmlValue, nullptr},
    {"ph1", ZovName(Zd::kPHONE), true, kXmlValue, nullptr},
    {"ext1", ZovName(Zd::kEXTENSION), true, kXmlValue, nullptr},
    {"add1", ZovName(Zd::kADDRESS), true, kXmlValue, nullptr},
    {"city1", ZovName(Zd::kCITY), true, kXmlValue, nullptr},
    {"state1", ZovName(Zd::kSTATE), true, kXmlValue, nullptr},
    {"zip1", ZovName(Zd::kZIP), true, kXmlValue, nullptr},
    {"ph2", ZovName(Zd::kPHONE2), true, kXmlValue, nullptr},
    {"ext2", ZovName(Zd::kEXTENSION2), true, kXmlValue, nullptr},
    {"add2", ZovName(Zd::kADDRESS2), true, kXmlValue, nullptr},
    {"city2", ZovName(Zd::kCITY2), true, kXmlValue, nullptr},
    {"state2", ZovName(Zd::kSTATE2), true, kXmlValue, nullptr},
    {"zip2", ZovName(Zd::kZIP2), true, kXmlValue, nullptr},
    {"remark", ZovName(Zd::kREMARK), true, kXmlValue, nullptr},
    {"gl", ZovName(Zd::kGLACCOUNT), true, kXmlValue, nullptr},
};

// Customer charge account of the customers object.
constexpr XMLColumnMapEntry kCustomerChargeRows[] = {
    {"title", ZovName(Zd::kTITLE), true, kXmlValue, nullptr},
    {"charge", ZovName(Zd::kCHARGE), true, kXmlFlag, nullptr},
    {"apply_finance_charge", ZovName(Zd::kAPPLYFINANCECHARGE), true, kXmlFlag, nullptr},
    {"remark_on_statement", ZovName(Zd::kREMARKONSTATEMENT), true, kXmlFlag, nullptr},
    {"require_po", ZovName(Zd::kREQUIREPO), true, kXmlFlag, nullptr},
    {"statements_per_month", ZovName(Zd::kSTATEMENTSPERMONTH), true, kXmlValue, nullptr},
    {"limit", ZovName(Zd::kLIMIT), true, kXmlValue, nullptr},
    {"auto_link_payments", ZovName(Zd::kAUTOLINKCREDITS), true, kXmlFlag, nullptr},
};

// Deposit of the deposits object.
constexpr XMLColumnMapEntry kDepositRows[] = {
    {"account_no", ZovName(Zd::kACCOUNT), false, kXmlValue, nullptr},
    {"[date]", ZovName(Zd::kDATE), false, kXmlValue, nullptr},
    {"shift", ZovName(Zd::kSHIFT), false, kXmlValue, nullptr},
    {"batch_no", ZovName(Zd::kBATCH), false, kXmlValue, nullptr},
    {"amount", ZovName(Zd::kAMOUNT), false, kXmlValue, nullptr},
    {"fee", ZovName(Zd::kFEE), false, kXmlValue, nullptr},
    {"id", ZovName(Zd::kID), false, kXmlValue, nullptr},
    {"verified", ZovName(Zd::kVERIFIED), false, kXmlFlag, nullptr},
};

// Department of the departments object.
constexpr XMLColumnMapEntry kDepartmentRows[] = {
    {"name", ZovName(Zd::kNAME), false, kXmlValue, nullptr},
    {"group_no", ZovName(Zd::kGROUPNUM), false, kXmlValue, nullptr},
    {"margin", ZovName(Zd::kMARGIN), false, kXmlValue, nullptr},
    {"added_included", ZovName(Zd::kTAXTYPE), false, kXmlValue, nullptr},
    {"tax1_no", ZovName(Zd::kTAXID1), false, kXmlValue, nullptr},
    {"tax2_no", ZovName(Zd::kTAXID2), false, kXmlValue, nullptr},
    {"tax3_no", ZovName(Zd::kTAXID3), false, kXmlValue, nullptr},
    {"tax4_no", ZovName(Zd::kTAXID4), false, kXmlValue, nullptr},
    {"gl", ZovName(Zd::kGLACCOUNTSALES), true, kXmlValue, nullptr},
    {"gl_cogs", ZovName(Zd::kGLACCOUNTCOGS), true, kXmlValue, nullptr},
    {"gl_inventory", ZovName(Zd::kGLACCOUNTINVENTORY), true, kXmlValue, nullptr},
    {"type", ZovName(Zd::kTYPE), false, kXmlValue, nullptr},
    {"sort", ZovName(Zd::kSORT), false, kXmlValue, nullptr},
};

// Expense account of the expenses object.
constexpr XMLColumnMapEntry kExpenseRows[] = {
    {"account_no", ZovName(Zd::kACCOUNT), false, kXmlValue, nullptr},
    {"name", ZovName(Zd::kNAME), false, kXmlValue, nullptr},
    {"gl", ZovName(Zd::kGLACCOUNT), false, kXmlValue, nullptr},
    {"type", ZovName(Zd::kTYPE), false, kXmlValue, nullptr},
    {"sort", ZovName(Zd::kSORT), false, kXmlValue, nullptr},
};

// Liability account of the liabilities object.
constexpr XMLColumnMapEntry kLiabilityRows[] = {
    {"account_no", ZovName(Zd::kACCOUNT), false, kXmlValue, nullptr},
    {"name", ZovName(Zd::kNAME), false, kXmlValue, nullptr},
    {"gl", ZovName(Zd::kGLACCOUNT), false, kXmlValue, nullptr},
    {"type", ZovName(Zd::kTYPE), false, kXmlValue, nullptr},
    {"sort", ZovName(Zd::kSORT), false, kXmlValue, nullptr},
};

// Inventory item of the inventory object.
constexpr XMLColumnMapEntry kInventoryItemRows[] = {
    {"id", ZovName(Zd::kID), false, kXmlValue, nullptr},
    {"pack_size", ZovName(Zd::kPACKSIZE), false, kXmlValue, &VarShortOne},
    {"description", ZovName(Zd::kDESCRIPTION), true, kXmlValue, nullptr},
    {"vendor_id", ZovName(Zd::kVENDORID), true, kXmlValue, nullptr},
    {"department", ZovName(Zd::kDEPT), false, kXmlValue, &VarShortZero},
    {"subdepartment", ZovName(Zd::kSUBDEPT), true, kXmlValue, &VarShortZero},
    {"unit_cost", ZovName(Zd::kCOST), false, kXmlValue, &VarDoubleZero},
    {"ave_cost", ZovName(Zd::kAVERAGECOST), false, kXmlValue, &VarDoubleZero},
    {"unapplied_cost", ZovName(Zd::kUNAPPLIEDCOST), true, kXmlValue, &VarDoubleZero},
    {"unit_list", ZovName(Zd::kLIST), false, kXmlValue, &VarDoubleZero},
    {"open_qty", ZovName(Zd::kOPENQTY), true, kXmlValue, &VarDoubleZero},
    {"min_reorder_level", ZovName(Zd::kMINREORDERLEVEL), true, kXmlValue, &VarDoubleZero},
    {"max_reorder_level", ZovName(Zd::kMAXREORDERLEVEL), true, kXmlValue, &VarDoubleZero},
    {"min_reorder_qty", ZovName(Zd::kMINREORDERQTY), true, kXmlValue, &VarDoubleZero},
    {"UPC_code", ZovName(Zd::kUPC), false, kXmlValue, nullptr},
    {"UPC_pack_size", ZovName(Zd::kUPCPACKSIZE), false, kXmlValue, &VarShortOne},
    {"vendor_item", ZovName(Zd::kVENDORITEMCODE), true, kXmlValue, nullptr},
    {"crv_id", ZovName(Zd::kCRVID), true, kXmlValue, nullptr},
};

// Linked item of the inventory object.
constexpr XMLColumnMapEntry kLinkedItemRows[] = {
    {"linked_inv_id", ZovName(Zd::kID), false, kXmlValue, nullptr},
    {"linked_pack_size", ZovName(Zd::kPACKSIZE), false, kXmlValue, &VarShortOne},
    {"qty", ZovName(Zd::kQTY), false, kXmlValue, &VarDoubleZero},
};

// Vendor of the vendors object.
constexpr XMLColumnMapEntry kVendorRows[] = {
    {"contact_id", ZovName(Zd::kID), false, kXmlValue, nullptr},
    {"company_name", ZovName(Zd::kNAME), true, kXmlValue, nullptr},
    {"contact_name", ZovName(Zd::kCONTACTNAME), true, kXmlValue, nullptr},
    {"email", ZovName(Zd::kEMAIL), true, kXmlValue, nullptr},
    {"ph1", ZovName(Zd::kPHONE), true, kXmlValue, nullptr},
    {"ext1", ZovName(Zd::kEXTENSION), true, kXmlValue, nullptr},
    {"add1", ZovName(Zd::kADDRESS), true, kXmlValue, nullptr},
    {"city1", ZovName(Zd::kCITY), true, kXmlValue, nullptr},
    {"state1", ZovName(Zd::kSTATE), true, kXmlValue, nullptr},
    {"zip1", ZovName(Zd::kZIP), true, kXmlValue, nullptr},
    {"ph2", ZovName(Zd::kPHONE2), true, kXmlValue, nullptr},
    {"ext2", ZovName(Zd::kEXTENSION2), true, kXmlValue, nullptr},
    {"add2", ZovName(Zd::kADDRESS2), true, kXmlValue, nullptr},
    {"city2", ZovName(Zd::kCITY2), true, kXmlValue, nullptr},
    {"state2", ZovName(Zd::kSTATE2), true, kXmlValue, nullptr},
    {"zip2", ZovName(Zd::kZIP2), true, kXmlValue, nullptr},
    {"remark", ZovName(Zd::kREMARK), true, kXmlValue, nullptr},
    {"gl", ZovName(Zd::kGLACCOUNT), true, kXmlValue, nullptr},
    {"tax_number", ZovName(Zd::kTAXNUMBER), true, kXmlValue, nullptr},
    {"account_no", ZovName(Zd::kACCOUNT), true, kXmlValue, nullptr},
    {"days", ZovName(Zd::kPAYMENTDAYS), true, kXmlValue, nullptr},
};

// Delivery invoice of the fuel-delivery object.
constexpr XMLColumnMapEntry kDeliveryInvoiceRows[] = {
    {"invoice", ZovName(Zd::kINVOICENUM), false, kXmlValue, nullptr},
    {"date", ZovName(Zd::kDATE), false, kXmlValue, &VarDoubleZero},
    {"due_date", ZovName(Zd::kDUEDATE), false, kXmlValue, &VarDoubleZero},
    {"vendor_id", ZovName(Zd::kVENDORID), false, kXmlValue, nullptr},
    {"pay_on_gross_or_net", ZovName(Zd::kPAYONGROSSORNET), false, kXmlValue, nullptr},
    {"total", ZovName(Zd::kTOTAL), false, kXmlValue, &VarDoubleZero},
    {"print_check", ZovName(Zd::kPRINTCHECK), false, kXmlFlag, &VarShortZero},
};

// Delivery expense line of the fuel-delivery object.
constexpr XMLColumnMapEntry kDeliveryExpenseRows[] = {
    {"account_no", ZovName(Zd::kACCOUNT), false, kXmlValue, nullptr},
    {"amount", ZovName(Zd::kAMOUNT), false, kXmlValue, &VarDoubleZero},
};

// Delivery extra charges of the fuel-delivery object.
constexpr XMLColumnMapEntry kDeliveryExtraChargesRows[] = {
    {"extra_charge_total", ZovName(Zd::kEXTRACHARGES), false, kXmlValue, &VarDoubleZero},
    {"additional_cost", ZovName(Zd::kADDCOST), false, kXmlValue, &VarDoubleZero},
};

// Delivery sales tax of the fuel-delivery object.
constexpr XMLColumnMapEntry kDeliverySalesTaxRows[] = {
    {"account_no", ZovName(Zd::kACCOUNT), false, kXmlValue, nullptr},
    {"tax_rate", ZovName(Zd::kRATE), false, kXmlValue, &VarDoubleZero},
    {"amount", ZovName(Zd::kTOTAL), false, kXmlValue, &VarDoubleZero},
};

// Delivery payment of the fuel-delivery object.
constexpr XMLColumnMapEntry kDeliveryPaymentRows[] = {
    {"account_no", ZovName(Zd::kACCOUNT), false, kXmlValue, nullptr},
    {"check_no", ZovName(Zd::kCHECKNUMBER), false, kXmlValue, &VarLongZero},
    {"pymnt", ZovName(Zd::kAMOUNT), false, kXmlValue, &VarDoubleZero},
};

// Delivered tank of the fuel-delivery object.
constexpr XMLColumnMapEntry kDeliveryTankRows[] = {
    {"tank_no", ZovName(Zd::kID), false, kXmlValue, &VarShortZero},
    {"gross", ZovName(Zd::kGROSSADDVOLUME), false, kXmlValue, &VarDoubleZero},
    {"net", ZovName(Zd::kNETADDVOLUME), false, kXmlValue, &VarDoubleZero},
    {"unit_cost", ZovName(Zd::kPRICE), false, kXmlValue, &VarDoubleZero},
    {"total", ZovName(Zd::kTOTAL), false, kXmlValue, &VarDoubleZero},
};

// Meter reading of the fuel-meter object.
constexpr XMLColumnMapEntry kMeterReadingRows[] = {
    {"pump_no", ZovName(Zd::kPUMP), false, kXmlValue, nullptr},
    {"money", ZovName(Zd::kMONEY), false, kXmlValue, nullptr},
    {"volume", ZovName(Zd::kVOLUME), false, kXmlValue, nullptr},
};

// Grade total of the fuel-meter object.
constexpr XMLColumnMapEntry kGradeTotalRows[] = {
    {"price", ZovName(Zd::kPRICE), false, kXmlValue, nullptr},
    {"sales_volume", ZovName(Zd::kVOLUME), false, kXmlValue, nullptr},
    {"off_road_money", ZovName(Zd::kOFFROADMONEY), true, kXmlValue, nullptr},
    {"off_road_volume", ZovName(Zd::kOFFROADVOLUME), true, kXmlValue, nullptr},
    {"discount_money", ZovName(Zd::kDISCOUNTMONEY), true, kXmlValue, nullptr},
    {"discount_volume", ZovName(Zd::kDISCOUNTVOLUME), true, kXmlValue, nullptr},
    {"pump_test_money", ZovName(Zd::kPUMPTESTMONEY), true, kXmlValue, nullptr},
    {"pump_test_volume", ZovName(Zd::kPUMPTESTVOLUME), true, kXmlValue, nullptr},
};

// Grade of the grades object.
constexpr XMLColumnMapEntry kGradeRows[] = {
    {"grade_no", ZovName(Zd::kID), false, kXmlValue, nullptr},
    {"description", ZovName(Zd::kNAME), false, kXmlValue, nullptr},
    {"divisor", ZovName(Zd::kVOLUMEDIVISOR), true, kXmlValue, &VarShortHundred},
    {"exempt_amount", ZovName(Zd::kEXEMPT), false, kXmlValue, &VarDoubleZero},
    {"discount", ZovName(Zd::kDISCOUNT), false, kXmlValue, &VarDoubleZero},
    {"road_tax", ZovName(Zd::kROADTAX), false, kXmlValue, &VarDoubleZero},
    {"sales_tax_no", ZovName(Zd::kTAXID), false, kXmlValue, &VarShortZero},
    {"diff_fixed_amt", ZovName(Zd::kDIFFFIXEDAMOUNT), false, kXmlValue, &VarDoubleZero},
    {"diff_percent", ZovName(Zd::kDIFFPERCENT), false, kXmlValue, &VarDoubleZero},
    {"[WAM?]", ZovName(Zd::kWAM), false, kXmlFlag, &VarShortZero},
};

// Service level of the levels object.
constexpr XMLColumnMapEntry kServiceLevelRows[] = {
    {"level_no", ZovName(Zd::kID), false, kXmlValue, nullptr},
    {"description", ZovName(Zd::kNAME), false, kXmlValue, nullptr},
    {"grade_sales", ZovName(Zd::kGRADESALES), false, kXmlFlag, nullptr},
    {"tab_down", ZovName(Zd::kTABDOWN), false, kXmlFlag, nullptr},
    {"cc_fee", ZovName(Zd::kCREDITFEE), false, kXmlValue, nullptr},
    {"credit_percent", ZovName(Zd::kCREDITPERCENT), false, kXmlValue, nullptr},
};

// Tank setup of the products object.
constexpr XMLColumnMapEntry kTankSetupRows[] = {
    {"tank_no", ZovName(Zd::kID), false, kXmlValue, nullptr},
    {"description", ZovName(Zd::kNAME), false, kXmlValue, nullptr},
    {"position_no", ZovName(Zd::kSORT), false, kXmlValue, &VarShortZero},
    {"gl_sales", ZovName(Zd::kGLACCOUNTSALES), true, kXmlValue, nullptr},
    {"gl_cogs", ZovName(Zd::kGLACCOUNTCOGS), true, kXmlValue, nullptr},
    {"gl_inventory", ZovName(Zd::kGLACCOUNTINVENTORY), true, kXmlValue, nullptr},
    {"vol", ZovName(Zd::kVOLUME), true, kXmlValue, &VarDoubleZero},
};

// Tank stick reading of the products object.
constexpr XMLColumnMapEntry kTankStickRows[] = {
    {"tank_no", ZovName(Zd::kID), false, kXmlValue, nullptr},
    {"fuel_depth", ZovName(Zd::kSTICKDEPTH), false, kXmlValue, &VarDoubleZero},
    {"fuel_depth2", ZovName(Zd::kSTICKDEPTH2), false, kXmlValue, &VarDoubleZero},
    {"fuel_vol", ZovName(Zd::kSTICKVOLUME), false, kXmlValue, &VarDoubleZero},
    {"water_depth", ZovName(Zd::kWATERDEPTH), true, kXmlValue, &VarDoubleZero},
    {"water_depth2", ZovName(Zd::kWATERDEPTH2), true, kXmlValue, &VarDoubleZero},
    {"water_vol", ZovName(Zd::kWATERVOLUME), true, kXmlValue, &VarDoubleZero},
    {"inv_dttm", ZovName(Zd::kDATETIME), true, kXmlValue, &VarDoubleZero},
};

// Product shift totals of the products object.
constexpr XMLColumnMapEntry kProductTotalsRows[] = {
    {"open", ZovName(Zd::kOPENVOLUME), false, kXmlValue, &VarDoubleZero},
    {"sales", ZovName(Zd::kSALESVOLUME), true, kXmlValue, &VarDoubleZero},
    {"sale_money", ZovName(Zd::kSALESMONEY), true, kXmlValue, &VarDoubleZero},
    {"sale_cost", ZovName(Zd::kSALESCOST), true, kXmlValue, &VarDoubleZero},
    {"open_ave_cost", ZovName(Zd::kOPENAVERAGECOST), false, kXmlValue, &VarDoubleZero},
    {"ave_cost", ZovName(Zd::kAVERAGECOST), false, kXmlValue, &VarDoubleZero},
    {"gross_add_volume", ZovName(Zd::kGROSSADDVOLUME), true, kXmlValue, &VarDoubleZero},
    {"net_add_volume", ZovName(Zd::kNETADDVOLUME), true, kXmlValue, &VarDoubleZero},
    {"add_cost", ZovName(Zd::kADDCOST), true, kXmlValue, &VarDoubleZero},
    {"net_pay_volume", ZovName(Zd::kPAYVOLUME), true, kXmlValue, &VarDoubleZero},
};

}  // namespace

const XMLColumnMap XMLMapAPInvoice{kAPInvoiceRows};
const XMLColumnMap XMLMapAPPayment{kAPPaymentRows};
const XMLColumnMap XMLMapARTransaction{kARTransactionRows};
const XMLColumnMap XMLMapARChargePayment{kARChargePaymentRows};
const XMLColumnMap XMLMapARPayment{kARPaymentRows};
const XMLColumnMap XMLMapARCollection{kARCollectionRows};
const XMLColumnMap XMLMapSaleHeader{kSaleHeaderRows};
const XMLColumnMap XMLMapSaleLine{kSaleLineRows};
const XMLColumnMap XMLMapSaleDepartment{kSaleDepartmentRows};
const XMLColumnMap XMLMapSaleTax{kSaleTaxRows};
const XMLColumnMap XMLMapSalePayment{kSalePaymentRows};
const XMLColumnMap XMLMapSaleRemark{kSaleRemarkRows};
const XMLColumnMap XMLMapSaleFollowUp{kSaleFollowUpRows};
const XMLColumnMap XMLMapSaleChargeLine{kSaleChargeLineRows};
const XMLColumnMap XMLMapCurrentAsset{kCurrentAssetRows};
const XMLColumnMap XMLMapSiteHeader{kSiteHeaderRows};
const XMLColumnMap XMLMapShiftHeader{kShiftHeaderRows};
const XMLColumnMap XMLMapCustomerContact{kCustomerContactRows};
const XMLColumnMap XMLMapCustomerCharge{kCustomerChargeRows};
const XMLColumnMap XMLMapDeposit{kDepositRows};
const XMLColumnMap XMLMapDepartment{kDepartmentRows};
const XMLColumnMap XMLMapExpense{kExpenseRows};
const XMLColumnMap XMLMapLiability{kLiabilityRows};
const XMLColumnMap XMLMapInventoryItem{kInventoryItemRows};
const XMLColumnMap XMLMapLinkedItem{kLinkedItemRows};
const XMLColumnMap XMLMapVendor{kVendorRows};
const XMLColumnMap XMLMapDeliveryInvoice{kDeliveryInvoiceRows};
const XMLColumnMap XMLMapDeliveryExpense{kDeliveryExpenseRows};
const XMLColumnMap XMLMapDeliveryExtraCharges{kDeliveryExtraChargesRows};
const XMLColumnMap XMLMapDeliverySalesTax{kDeliverySalesTaxRows};
const XMLColumnMap XMLMapDeliveryPayment{kDeliveryPaymentRows};
const XMLColumnMap XMLMapDeliveryTank{kDeliveryTankRows};
const XMLColumnMap XMLMapMeterReading{kMeterReadingRows};
const XMLColumnMap XMLMapGradeTotal{kGradeTotalRows};
const XMLColumnMap XMLMapGrade{kGradeRows};
const XMLColumnMap XMLMapServiceLevel{kServiceLevelRows};
const XMLColumnMap XMLMapTankSetup{kTankSetupRows};
const XMLColumnMap XMLMapTankStick{kTankStickRows};
const XMLColumnMap XMLMapProductTotals{kProductTotalsRows};

namespace {
const NamedXMLColumnMap kAllMaps[] = {
    {"XMLMapAPInvoice", &XMLMapAPInvoice},
    {"XMLMapAPPayment", &XMLMapAPPayment},
    {"XMLMapARTransaction", &XMLMapARTransaction},
    {"XMLMapARChargePayment", &XMLMapARChargePayment},
    {"XMLMapARPayment", &XMLMapARPayment},
    {"XMLMapARCollection", &XMLMapARCollection},
    {"XMLMapSaleHeader", &XMLMapSaleHeader},
    {"XMLMapSaleLine", &XMLMapSaleLine},
    {"XMLMapSaleDepartment", &XMLMapSaleDepartment},
    {"XMLMapSaleTax", &XMLMapSaleTax},
    {"XMLMapSalePayment", &XMLMapSalePayment},
    {"XMLMapSaleRemark", &XMLMapSaleRemark},
    {"XMLMapSaleFollowUp", &XMLMapSaleFollowUp},
    {"XMLMapSaleChargeLine", &XMLMapSaleChargeLine},
    {"XMLMapCurrentAsset", &XMLMapCurrentAsset},
    {"XMLMapSiteHeader", &XMLMapSiteHeader},
    {"XMLMapShiftHeader", &XMLMapShiftHeader},
    {"XMLMapCustomerContact", &XMLMapCustomerContact},
    {"XMLMapCustomerCharge", &XMLMapCustomerCharge},
    {"XMLMapDeposit", &XMLMapDeposit},
    {"XMLMapDepartment", &XMLMapDepartment},
    {"XMLMapExpense", &XMLMapExpense},
    {"XMLMapLiability", &XMLMapLiability},
    {"XMLMapInventoryItem", &XMLMapInventoryItem},
    {"XMLMapLinkedItem", &XMLMapLinkedItem},
    {"XMLMapVendor", &XMLMapVendor},
    {"XMLMapDeliveryInvoice", &XMLMapDeliveryInvoice},
    {"XMLMapDeliveryExpense", &XMLMapDeliveryExpense},
    {"XMLMapDeliveryExtraCharges", &XMLMapDeliveryExtraCharges},
    {"XMLMapDeliverySalesTax", &XMLMapDeliverySalesTax},
    {"XMLMapDeliveryPayment", &XMLMapDeliveryPayment},
    {"XMLMapDeliveryTank", &XMLMapDeliveryTank},
    {"XMLMapMeterReading", &XMLMapMeterReading},
    {"XMLMapGradeTotal", &XMLMapGradeTotal},
    {"XMLMapGrade", &XMLMapGrade},
    {"XMLMapServiceLevel", &XMLMapServiceLevel},
    {"XMLMapTankSetup", &XMLMapTankSetup},
    {"XMLMapTankStick", &XMLMapTankStick},
    {"XMLMapProductTotals", &XMLMapProductTotals},
};
}  // namespace

const std::span<const NamedXMLColumnMap> AllXMLColumnMaps{kAllMaps};

// ---- XMLFieldTable ----------------------------------------------------------------

void XMLFieldTable::Bind(XMLColumnMap map) {
  items_.clear();
  try {
    items_.reserve(map.size());
    for (const XMLColumnMapEntry& entry : map) items_.push_back({Variant(DefaultOf(entry)), &entry});
  } catch (const std::bad_alloc&) {
    items_.clear();
  }
}

void XMLFieldTable::ResetDefaults() {
  for (Item& item : items_) item.value = Variant(DefaultOf(*item.entry));
}

void XMLFieldTable::LoadFromRecordset(dao::Recordset& rs) {
  for (Item& item : items_) item.value = rs.GetField(item.entry->column);
}

void XMLFieldTable::LoadFromNode(IXMLDOMNode* element) {
  ResetDefaults();
  if (!element) return;
  ComPtr<IXMLDOMNode> child;
  ThrowIfFailed(element->get_firstChild(child.Put()));
  while (child) {
    LONG type = 0;
    ThrowIfFailed(child->get_nodeType(&type));
    if (type == 1) {  // NODE_ELEMENT
      Bstr name;
      ThrowIfFailed(child->get_nodeName(name.Put()));
      for (Item& item : items_) {
        if (!ElementNameEquals(name.Get(), item.entry->element, true)) continue;
        Variant text = GetNodeText(child.Get());
        item.value = text.Type() == VT_EMPTY ? Variant(DefaultOf(*item.entry)) : std::move(text);
        break;
      }
    }
    ComPtr<IXMLDOMNode> next;
    ThrowIfFailed(child->get_nextSibling(next.Put()));
    child = std::move(next);
  }
}

int XMLFieldTable::IndexOfTag(std::string_view name) const {
  for (size_t i = 0; i < items_.size(); ++i) {
    std::string_view element = items_[i].entry->element;
    if (element.size() != name.size()) continue;
    bool same = true;
    for (size_t k = 0; same && k < name.size(); ++k)
      same = std::toupper(static_cast<unsigned char>(element[k])) == std::toupper(static_cast<unsigned char>(name[k]));
    if (same) return static_cast<int>(i);
  }
  return -1;
}

const VARIANT& XMLFieldTable::Value(std::string_view name) const { return ValueAt(IndexOfTag(name)); }

const VARIANT& XMLFieldTable::ValueAt(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= items_.size()) return VarNull;
  return *items_[static_cast<size_t>(index)].value.Get();
}

bool XMLFieldTable::SetValue(std::string_view name, const VARIANT& value) {
  const int index = IndexOfTag(name);
  if (index < 0) return false;
  items_[static_cast<size_t>(index)].value = Variant(value);
  return true;
}

void XMLFieldTable::AppendToNode(IXMLDOMDocument* document, IXMLDOMNode* parent, VARTYPE hint) const {
  for (const Item& item : items_) {
    const XMLColumnMapEntry& entry = *item.entry;
    if (entry.kind == kXmlValue)
      AppendVariantElement(document, parent, entry.element, *item.value.Get(), hint, entry.omitWhenEmpty);
    else if (entry.kind == kXmlFlag)
      AppendTextElement(document, parent, entry.element, BoolText(VariantToLong(item.value) != 0));
  }
}

void AppendRecordsetFields(IXMLDOMDocument* document, IXMLDOMNode* parent, dao::Recordset& rs, XMLColumnMap map) {
  for (const XMLColumnMapEntry& entry : map) {
    if (entry.kind == kXmlValue)
      AppendFieldElement(document, parent, entry.element, rs, entry.column, entry.omitWhenEmpty);
    else if (entry.kind == kXmlFlag)
      AppendTextElement(document, parent, entry.element, RecordsetBoolText(rs, entry.column));
  }
}

}  // namespace zov
