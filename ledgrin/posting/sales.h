// "Ledgrin.Sales" (class CA): the sales of a station, one sale at a time.
// A client opens the object on a station, creates a sale header, adds lines
// of every kind (inventory items with their kits expanded, non-stock, labor,
// department, charge and supplies-fee lines), totals the departments and the
// taxes, records payments, the work order, remarks and follow-ups, and
// closes the sale, optionally into the station's open shift.
//
// Writing members are all or nothing: each writes in a nested transaction
// level of its own inside whatever the client has open, and a member that
// fails leaves the sale as it was, in the database and in memory (next line
// number and running totals). The running totals are kept in the runtime's
// currency type and stored rounded to cents.
//
// The rows themselves are written by the plain C++ SaleWriter
// (ledgrin/masterdata/sale_writer.h), which the members here and the sale
// imports call; this class keeps the running sale (its next line number and
// totals) and the members' checks and errors.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledgrin/base/kept_statements.h"
#include "ledgrin/base/money.h"
#include "ledgrin/calc/calc.h"
#include "ledgrin/masterdata/linked_item_expander.h"
#include "ledgrin/masterdata/sale_writer.h"
#include "ledgrin/station/station_data.h"
#include "ledgrin/xmldata/zov_xml.h"
#include "masterdata_idl.h"
#include "posting_idl.h"

namespace zov {

class WriteLevel;

class CA final : public ZovXMLObject<GenericZovSite<ILedgrinSales>> {
 public:
  explicit CA(IUnknown* outer);
  ~CA() override;

  // ---- Opening, properties (sales.cpp) ----------------------------------------
  HRESULT STDMETHODCALLTYPE OpenStation(BSTR ZovSetup, SHORT Station) override;
  HRESULT STDMETHODCALLTYPE get_SaleID(LONG* pID) override;
  HRESULT STDMETHODCALLTYPE get_SeqNumber(LONG* Data) override;
  HRESULT STDMETHODCALLTYPE put_SeqNumber(LONG Data) override;
  HRESULT STDMETHODCALLTYPE get_Source(BSTR* Data) override;
  HRESULT STDMETHODCALLTYPE put_Source(BSTR Data) override;
  HRESULT STDMETHODCALLTYPE get_UserName(BSTR* Data) override;
  HRESULT STDMETHODCALLTYPE put_UserName(BSTR Data) override;
  HRESULT STDMETHODCALLTYPE put_ExpandLinkedItems(BOOL newVal) override;
  HRESULT STDMETHODCALLTYPE get_ExpandLinkedItems(BOOL* Expand) override;
  HRESULT STDMETHODCALLTYPE get_Object(BSTR ObjectName, IDispatch** Unknown) override;
  HRESULT STDMETHODCALLTYPE AddInvItem(BSTR InvID, SHORT PackSize, BSTR UPCCode, SHORT UPCPackSize, DOUBLE List,
                                       DOUBLE Cost, SHORT Dept, SHORT SubDept, BSTR Description) override;
  HRESULT STDMETHODCALLTYPE get_MarlixUPCCode(BSTR UPC, BSTR* MarlixUPC) override;
  HRESULT STDMETHODCALLTYPE AddInventoryItemFromExpenseItem(BSTR InvID, SHORT PackSize, SHORT DefaultDept) override;
  HRESULT STDMETHODCALLTYPE get_XML(IDispatch** Data) override;
  HRESULT STDMETHODCALLTYPE putref_XML(IUnknown* Data) override;

  // ---- The header (sales.cpp) -----------------------------------------------------
  HRESULT STDMETHODCALLTYPE CreateSale(BSTR CustID, BSTR CustName, BSTR RefNo, DATE DateIn, DATE DateOut,
                                       BOOL Taxable, BOOL TaxOverride, BSTR PostType) override;
  HRESULT STDMETHODCALLTYPE SetCardNumber(BSTR CardNumber) override;

  // ---- Lines (sale_lines.cpp, sale_line_kinds.cpp) --------------------------------
  HRESULT STDMETHODCALLTYPE AddSaleLineItem(BSTR Type, BSTR Code, BSTR InvID, SHORT PackSize, BSTR Description,
                                            SHORT Dept, SHORT SubDept, DOUBLE Qty, DOUBLE List, DOUBLE Discount,
                                            DOUBLE Cost, BSTR EmployeeID, BSTR LocationID) override;
  HRESULT STDMETHODCALLTYPE AddItemSale(BSTR InvID, SHORT PackSize, DOUBLE Qty, DOUBLE List,
                                        DOUBLE Discount) override;
  HRESULT STDMETHODCALLTYPE AddItemSale2(BSTR InvID, SHORT PackSize, DOUBLE Qty, DOUBLE List, DOUBLE Discount,
                                         BSTR EmployeeID) override;
  HRESULT STDMETHODCALLTYPE AddItemSale3(BSTR InvID, SHORT PackSize, DOUBLE Qty, DOUBLE List, DOUBLE Discount,
                                         BSTR EmployeeID, BSTR LocationID) override;
  HRESULT STDMETHODCALLTYPE AddItemSale4(BSTR InvID, SHORT PackSize, DOUBLE Qty, DOUBLE List, DOUBLE Discount,
                                         BSTR EmployeeID, BSTR LocationID, BSTR ItemSizeDescription,
                                         DOUBLE ItemSizeDescriptionAmount) override;
  HRESULT STDMETHODCALLTYPE AddItemSaleSearch(BSTR SearchOrder, BSTR InvID, SHORT PackSize, DOUBLE Qty, DOUBLE List,
                                              DOUBLE Discount, BSTR EmployeeID, BSTR LocationID) override;
  HRESULT STDMETHODCALLTYPE AddItemSaleSearch2(BSTR SearchOrder, BSTR InvID, SHORT PackSize, DOUBLE Qty,
                                               DOUBLE List, DOUBLE Discount, BSTR EmployeeID, BSTR LocationID,
                                               BSTR ItemSizeDescription, DOUBLE ItemSizeDescriptionAmount) override;
  HRESULT STDMETHODCALLTYPE AddNonStockSale(DOUBLE Qty, DOUBLE List, DOUBLE Discount, DOUBLE Cost, SHORT Dept,
                                            BSTR Description) override;
  HRESULT STDMETHODCALLTYPE AddNonStockSale2(DOUBLE Qty, DOUBLE List, DOUBLE Discount, DOUBLE Cost, SHORT Dept,
                                             SHORT Subdepartment, BSTR Description) override;
  HRESULT STDMETHODCALLTYPE AddNonStockSale3(DOUBLE Qty, DOUBLE List, DOUBLE Discount, DOUBLE Cost, SHORT Dept,
                                             SHORT Subdepartment, BSTR Description, BSTR EmployeeID) override;
  HRESULT STDMETHODCALLTYPE AddNonStockLaborSale(DOUBLE Qty, DOUBLE List, DOUBLE Discount, DOUBLE Cost, SHORT Dept,
                                                 BSTR Description) override;
  HRESULT STDMETHODCALLTYPE AddNonStockLaborSale2(DOUBLE Qty, DOUBLE List, DOUBLE Discount, DOUBLE Cost, SHORT Dept,
                                                  BSTR Description, BSTR EmployeeID) override;
  HRESULT STDMETHODCALLTYPE AddLaborSale(BSTR ServiceID, DOUBLE Qty, DOUBLE List, DOUBLE Discount) override;
  HRESULT STDMETHODCALLTYPE AddLaborSale2(BSTR ServiceID, DOUBLE Qty, DOUBLE List, DOUBLE Discount,
                                          BSTR EmployeeID) override;
  HRESULT STDMETHODCALLTYPE AddDepartmentSale(SHORT Dept, DOUBLE Amount) override;
  HRESULT STDMETHODCALLTYPE GetDeptCost(SHORT Dept, DOUBLE List, DOUBLE* pCost) override;
  HRESULT STDMETHODCALLTYPE AddChargeSale(BSTR RefNumber, BSTR PONumber, DOUBLE Amount) override;
  HRESULT STDMETHODCALLTYPE AddChargeSaleQty(BSTR RefNumber, BSTR PONumber, DOUBLE Qty, DOUBLE List,
                                             DOUBLE Discount) override;
  HRESULT STDMETHODCALLTYPE AddDescriptionChargeSale(BSTR RefNumber, BSTR PONumber, DOUBLE Amount,
                                                     BSTR Description) override;
  HRESULT STDMETHODCALLTYPE AddDescriptionChargeSaleQty(BSTR RefNumber, BSTR PONumber, DOUBLE Qty, DOUBLE List,
                                                        DOUBLE Discount, BSTR Description) override;
  HRESULT STDMETHODCALLTYPE AddGradeTimeChargeSale(BSTR RefNumber, BSTR PONumber, DOUBLE Amount, BSTR Grade,
                                                   DATE Time) override;
  HRESULT STDMETHODCALLTYPE AddGradeTimeChargeSaleQty(BSTR RefNumber, BSTR PONumber, DOUBLE Qty, DOUBLE List,
                                                      DOUBLE Discount, BSTR Grade, DATE Time) override;
  HRESULT STDMETHODCALLTYPE AddSuppliesFee(SHORT Dept, DOUBLE Fee, BSTR Description) override;
  HRESULT STDMETHODCALLTYPE TotalSuppliesFee() override;

  // ---- Totals, taxes, payments and close (sale_totals.cpp) ------------------------
  HRESULT STDMETHODCALLTYPE AddSalesTax(BSTR Account, DOUBLE Amount) override;
  HRESULT STDMETHODCALLTYPE TotalSaleLineItems() override;
  HRESULT STDMETHODCALLTYPE TotalSalesTax() override;
  HRESULT STDMETHODCALLTYPE get_Total(DOUBLE* pTotal) override;
  HRESULT STDMETHODCALLTYPE get_TotalTax(DOUBLE* pTax) override;
  HRESULT STDMETHODCALLTYPE AddPayment(SHORT SalePayID, DOUBLE PayAmount) override;
  HRESULT STDMETHODCALLTYPE CloseSale(BOOL Reserved) override;
  HRESULT STDMETHODCALLTYPE get_DepartmentTotal(SHORT Dept, DOUBLE* Total) override;
  HRESULT STDMETHODCALLTYPE MoveFirstDeptTotal(BOOL* Success) override;
  HRESULT STDMETHODCALLTYPE MoveNextDeptTotal(BOOL* Success) override;
  HRESULT STDMETHODCALLTYPE FindFirstDeptTotal(SHORT Dept, BOOL* Success) override;
  HRESULT STDMETHODCALLTYPE GetDepartmentTotals(SHORT* Dept, DOUBLE* List, DOUBLE* Cost) override;
  HRESULT STDMETHODCALLTYPE SetWorkOrder(BSTR EmpID, BSTR PO, BSTR VehicleID, BSTR License, LONG Odometer,
                                         BOOL SuppliesFee) override;
  HRESULT STDMETHODCALLTYPE AddFollowUp(BSTR FormID, SHORT Months) override;
  HRESULT STDMETHODCALLTYPE AddRemark(BSTR Type, BSTR Remark) override;
  HRESULT STDMETHODCALLTYPE get_AdjustmentType(BSTR* Data) override;
  HRESULT STDMETHODCALLTYPE put_AdjustmentType(BSTR Data) override;

  // ---- The members' bodies on C++ values (the posting import calls these) ----------
  HRESULT StartSale(SaleHeaderRow row);                 // CreateSale
  HRESULT SetCard(const std::string& card);             // SetCardNumber
  HRESULT SetWorkOrderText(const std::string& employee, const std::string& po, const std::string& vehicle,
                           const std::string& license, LONG odometer, bool suppliesFee);  // SetWorkOrder
  HRESULT AddLine(const SaleLineRow& line);             // AddSaleLineItem, non-stock lines
  HRESULT AddItemLine(std::u16string_view order, const std::string& invId, SHORT packSize, double qty, double list,
                      double discount, std::string employee, std::string location, std::string sizeDescription,
                      double sizeAmount);               // AddItemSaleSearch2
  HRESULT AddChargeLine(const std::string& reference, const std::string& po, double qty, double list,
                        double discount, std::string description);  // AddDescriptionChargeSaleQty
  HRESULT AddTax(const std::string& account, double amount);         // AddSalesTax
  HRESULT AddFollowUpRow(const std::string& form, SHORT months);     // AddFollowUp
  HRESULT AddRemarkRow(const std::string& type, const std::string& remark);  // AddRemark

  // ---- The plain C++ beneath ---------------------------------------------------------
  // The row writer on the open station (null before the open).
  SaleWriter* Writer() { return writer_.get(); }
  // Adds one line of saleId through the writer, at its line number or, for
  // 0, the sale's next one (which then grows); its discount counts in the
  // sale's discount total once the row is stored.
  void WriteSaleLine(LONG saleId, const SaleLineRow& line);

 protected:
  // The open hook: the master-data objects, the shift, the sets. A creation
  // or an open that fails fails Open with its error, and what was made is
  // released.
  HRESULT OnOpen(IZovStation* station) override;
  void OnReset() override;
  HRESULT Close() override;

 private:
  // The running state of the current sale; a failing member puts it back.
  struct SaleState {
    LONG saleId = 0;
    LONG nextLine = 1;
    Money lineTotal;       // the department totals, less the included tax
    Money deptLineTotal;   // what TotalSaleLineItems found
    Money taxTotal;
    Money includedTax;
    Money discountTotal;
    Money paymentTotal;
  };

  HRESULT OpenMasterData(IZovStation* station);
  void ReleaseObjects();
  void CloseSets();
  // Opens the sales set on a shift (the old one stays when that fails).
  void OpenShiftSales(LONG shift);
  // The customers object, created and opened on first need.
  HRESULT GetCustomers(IZovCustomers** out);
  // Ends the current sale in memory: totals 0, no sale, line 1, the
  // department totals set closed.
  void EndSale();
  // A current sale whose header is still in the file: when a transaction
  // level the header was written in has ended since, the header is read
  // again, and a header that a client's rollback took away ends the sale.
  bool HasSale();
  // The set standing on the current sale's header (read again from the
  // file): the sales set, or the header's own set once the sales set was
  // reopened on another shift while the sale was open.
  dao::Recordset& Header();
  // The same for a member that edits the header (Edit reads the row again).
  dao::Recordset& HeaderForEdit();
  // How many rows a writing member may write: one row is written or not by
  // itself; several go in a level of their own.
  enum class Rows { kOne, kSeveral };
  // Runs a writing member's body (in a level of its own for several rows):
  // committed when it succeeds; rolled back, with the sale's state and the
  // sets' pending edits put back, when it fails. keepCodedFailure: a failure
  // the body returns (not one it throws) keeps what it wrote.
  HRESULT Write(Rows rows, const std::function<HRESULT()>& body, bool keepCodedFailure = false);
  // Header not setup (code 0) with E_POINTER, as the header members report it.
  HRESULT ReportNoHeader();
  // The line members' shared end: the line written in a level of its own.
  HRESULT WriteLine(const SaleLineRow& line);
  // Expands the item of an item line into its components (written before
  // the master, in *level, which it begins); *list, *ex and *discount become
  // 0 when it has components.
  HRESULT ExpandSaleLine(const std::string& itemId, SHORT packSize, double qty, double* list, double* ex,
                         double* discount, LONG masterLine, std::unique_ptr<WriteLevel>* level);
  // *set on the rows of the current sale: opened on sql (bound to the
  // sale's id) the first time, read again for this sale after that.
  dao::Recordset& SaleSet(std::unique_ptr<dao::Recordset>* set, const char* sql, dao::RecordsetType type);
  // A yes/no column of the header the set stands on.
  static bool HeaderFlag(dao::Recordset& header, const char* column);
  // An item line's item: the inventory columns the line takes.
  struct SaleItem {
    std::string invType, id, description;
    double packSize = 0, dept = 0, subdept = 0, cost = 0;
  };
  // The item of key by UPC (kind 'U') or by id ('I') as the inventory
  // object's find would land on it, read in SQL: true found, false not;
  // nullopt when SQL cannot answer as the object would (books without
  // these columns, a value of another kind than its column's), so that the
  // object looks instead.
  std::optional<bool> ReadSaleItem(char16_t kind, const std::string& key, SHORT packSize, SaleItem* item);
  // The same through the inventory object, which stands on the item after.
  HRESULT FindSaleItemByObject(std::u16string_view order, const std::string& key, SHORT packSize, SaleItem* item,
                               bool* found);
  // The current sale's tax input read in SQL from the station's saved
  // query; nullopt when SQL cannot read it as the query's set would (books
  // without the saved query or its columns, a value of another kind than
  // its column's), so that the set reads it instead.
  std::optional<std::vector<calc::SaleTaxInputRow>> ReadTaxInput();
  // The current sale's tax_override and taxable flags read in SQL; nullopt
  // when the header is gone or a flag holds no whole number (the header's
  // set reads them then, and reports what it finds).
  struct TaxFlags {
    bool taxOverride = false;
    bool taxable = false;
  };
  std::optional<TaxFlags> ReadTaxFlags();
  // WriteSaleLine with the line's extended list already worked out (ex).
  void WriteSaleLineAt(LONG saleId, const SaleLineRow& line, double ex);

  ComPtr<IZovDepartments> departments_;
  ComPtr<IZovInventory> inventory_;
  ComPtr<IZovInventoryLinks> links_;
  bool masterShared_ = false;  // get_Object gave the inventory or the links to a client
  LinkedItemReader kits_;      // kits read in SQL until then
  KeptStatements kept_;        // item look-ups (until then) and the tax input, read in SQL
  ComPtr<IZovServices> services_;
  ComPtr<IZovCustomers> customers_;

  std::unique_ptr<dao::Recordset> sales_;       // the shift's sales; current: the sale's header
  std::unique_ptr<dao::Recordset> deptTotals_;  // the current sale's department totals
  std::unique_ptr<dao::Recordset> payments_;    // every payment, to append to (opened at the first)
  // The tax input of one sale when it is not read in SQL, opened at the
  // first totalling and re-pointed at each sale after it.
  std::unique_ptr<dao::Recordset> taxInput_;
  // The department-totals set of the last sale, kept to be re-pointed at
  // the next one (deptTotals_ stays null between sales).
  std::unique_ptr<dao::Recordset> spareDeptTotals_;
  // The current sale's header: its place in the sales set, and a set of its
  // own once the sales set shows another shift.
  dao::Bookmark headerMark_;
  std::unique_ptr<dao::Recordset> header_;
  std::unique_ptr<SaleWriter> writer_;  // the rows, on the open station
  bool taxInputQuery_ = false;  // the station has the saved query of a sale's tax input

  // ---- A shift's sales as ZOVDATA (sale_xml.cpp, sale_import.cpp, sale_post_import.cpp) ----
  struct ImportSets;  // the rows a replacement import appends to
  // The "SALES" collection of a shift under the document's "SHIFTDATA".
  void AppendShiftSales(IXMLDOMDocument* document, LONG shift);
  // The replacement import of a ZOVDATA document, all of it or nothing.
  HRESULT ReplaceShiftSales(IXMLDOMDocument* document);
  // Puts the sales set back on SeqNumber after an import moved it (an open
  // sale keeps a header set of its own).
  void ReturnToOwnShift();
  void ImportSale(IXMLDOMNode* sale, LONG shift, ImportSets& sets);
  LONG ImportSaleHeader(IXMLDOMNode* sale, LONG shift);
  void ImportSaleLine(IXMLDOMNode* line, LONG saleId);
  static void ImportSaleTotals(IXMLDOMNode* totals, LONG saleId, ImportSets& sets);
  static void ImportSaleDepartmentTotal(IXMLDOMNode* dept, LONG saleId, ImportSets& sets);
  void ImportSaleTax(IXMLDOMNode* tax, LONG saleId);
  static void ImportSalePayment(IXMLDOMNode* payment, LONG saleId, ImportSets& sets);
  static void ImportSaleFollowUp(IXMLDOMNode* followUp, LONG saleId, ImportSets& sets);
  static void ImportSaleRemark(IXMLDOMNode* remark, LONG saleId, ImportSets& sets);
  // The posting import: each "SALE" posted through the members, one unit
  // each; the first failure ends the import.
  HRESULT PostSalesElement(IXMLDOMNode* sales);
  HRESULT PostSaleElement(IXMLDOMNode* sale);
  HRESULT PostLineItemElement(IXMLDOMNode* element);
  HRESULT PostInventoryItemElement(IXMLDOMNode* element);
  HRESULT PostNonStockElement(IXMLDOMNode* element);
  HRESULT PostDepartmentElement(IXMLDOMNode* element);
  HRESULT PostLaborElement(IXMLDOMNode* element);
  HRESULT PostNonStockLaborElement(IXMLDOMNode* element);
  HRESULT PostFuelChargeElement(IXMLDOMNode* element);
  HRESULT PostTaxElement(IXMLDOMNode* element);
  HRESULT PostPaymentElement(IXMLDOMNode* element);
  HRESULT PostFollowUpElement(IXMLDOMNode* element);
  HRESULT PostRemarkElement(IXMLDOMNode* element);

  SaleState sale_;
  int saleDepth_ = 0;     // the transaction depth when the header was last seen in the file
  bool expand_ = true;
  LONG seqNumber_ = 0;
  DATE shiftDate_ = 0;
  std::string source_;
  std::string userName_;
};

HRESULT CreateSales(IUnknown* outer, CUnknown** object);

}  // namespace zov
