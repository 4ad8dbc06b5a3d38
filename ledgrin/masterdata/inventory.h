// "Ledgrin.Inventory": the station's merchandise items (t_inv) as a list
// object, with what the rest of the system needs of an item: key lookups by
// item id and pack size or by UPC and UPC pack size, filtered finds, adding
// and editing items, properties of the current item, the change flag that
// marks items for export, every change recorded in the inventory change
// history, vendor item numbers, quantities on hand (quantity_engine.h) and
// the "INVENTORY" collection of the ZOVDATA document (inventory_xml.cpp).
//
// The list's order (by id or by UPC) is fixed at Open, and both key lookups
// work under either order. AsOfDate, the date quantities are counted
// before, is read once per Open. Writing members are all or nothing: each
// writes in a nested transaction level of its own.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "ledgrin/station/station_data.h"
#include "ledgrin/xmldata/zov_xml.h"
#include "masterdata_idl.h"

namespace zov {

// The UPC in the main back-office application's form: trimmed of white
// space; a code of digits only, longer than 11, loses leading zeros while
// at least 11 digits remain. Anything else comes back trimmed.
std::string MarlixUPC(std::string_view upc);

class CInventory final : public ZovXMLObject<GenericZovList<IZovInventory>> {
 public:
  explicit CInventory(IUnknown* outer);
  ~CInventory() override;

  HRESULT STDMETHODCALLTYPE FindID(BSTR InvID, SHORT PackSize, VARIANT_BOOL* Success) override;
  HRESULT STDMETHODCALLTYPE FindUPC(BSTR UPD, SHORT UPCPackSize, VARIANT_BOOL* Success) override;
  HRESULT STDMETHODCALLTYPE FindFirstModified(VARIANT_BOOL* Success) override;
  HRESULT STDMETHODCALLTYPE FindNextModified(VARIANT_BOOL* Success) override;
  HRESULT STDMETHODCALLTYPE IsModified(VARIANT_BOOL* Modified) override;
  HRESULT STDMETHODCALLTYPE put_ModifiedFlag(BSTR newVal) override;
  HRESULT STDMETHODCALLTYPE AddInvItem(BSTR InvID, SHORT PackSize, BSTR UPCCode, SHORT UPCPackSize, DOUBLE List,
                                       DOUBLE Cost, SHORT Dept, SHORT SubDept, BSTR Description) override;
  HRESULT STDMETHODCALLTYPE put_UseUPCOrder(VARIANT_BOOL newVal) override;
  HRESULT STDMETHODCALLTYPE FindFirstID(BSTR InvID, VARIANT_BOOL* Success) override;
  HRESULT STDMETHODCALLTYPE FindFirstUPC(BSTR UPC, VARIANT_BOOL* Success) override;
  HRESULT STDMETHODCALLTYPE FindNextID(BSTR InvID, VARIANT_BOOL* Success) override;
  HRESULT STDMETHODCALLTYPE FindNextUPC(BSTR UPC, VARIANT_BOOL* Success) override;
  HRESULT STDMETHODCALLTYPE FindFirstIDLike(BSTR InvID, VARIANT_BOOL* Success) override;
  HRESULT STDMETHODCALLTYPE FindFirstUPCLike(BSTR UPC, VARIANT_BOOL* Success) override;
  HRESULT STDMETHODCALLTYPE FindNextIDLike(BSTR InvID, VARIANT_BOOL* Success) override;
  HRESULT STDMETHODCALLTYPE FindNextUPCLike(BSTR UPC, VARIANT_BOOL* Success) override;
  HRESULT STDMETHODCALLTYPE get_XML(IDispatch** Data) override;
  HRESULT STDMETHODCALLTYPE putref_XML(IUnknown* Data) override;
  HRESULT STDMETHODCALLTYPE AddChange(IUnknown* Hist, VARIANT_BOOL UPCField, LONG POSDept) override;
  HRESULT STDMETHODCALLTYPE GetHistoricalQtyOnHand(BSTR InvID, SHORT PackSize, DOUBLE* Value) override;
  HRESULT STDMETHODCALLTYPE get_QtyOnHand(DOUBLE* Value) override;
  HRESULT STDMETHODCALLTYPE put_QtyOnHand(DOUBLE newVal) override;
  HRESULT STDMETHODCALLTYPE AdjustQtyOnHand(DOUBLE AdjustAmount) override;
  HRESULT STDMETHODCALLTYPE ZeroInventoryOpenQty() override;
  HRESULT STDMETHODCALLTYPE EditInvItem(BSTR UPCCode, SHORT UPCPackSize, DOUBLE List, DOUBLE Cost, SHORT Dept,
                                        SHORT SubDept, BSTR Description) override;
  HRESULT STDMETHODCALLTYPE get_Source(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE put_Source(BSTR newVal) override;
  HRESULT STDMETHODCALLTYPE get_RedemptionID(LONG* pVal) override;
  HRESULT STDMETHODCALLTYPE put_RedemptionID(LONG newVal) override;
  HRESULT STDMETHODCALLTYPE get_UnitList(DOUBLE* pVal) override;
  HRESULT STDMETHODCALLTYPE put_UnitList(DOUBLE newVal) override;
  HRESULT STDMETHODCALLTYPE get_VendorItemID(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE put_VendorItemID(BSTR newVal) override;
  HRESULT STDMETHODCALLTYPE AddInvItem2(BSTR bID, SHORT PackSize, BSTR bDescription, BSTR bVendorID, SHORT Department,
                                        SHORT Subdepartment, DOUBLE UnitCost, DOUBLE AveCost, DOUBLE UnappliedCost,
                                        DOUBLE UnitList, DOUBLE OpenQty, DOUBLE MinReorderLevel,
                                        DOUBLE MaxReorderLevel, DOUBLE MinReorderQty, BSTR bUPC, SHORT UPCPackSize,
                                        BSTR bVendorItem, LONG CRVID) override;
  HRESULT STDMETHODCALLTYPE get_MarlixUPCCode(BSTR UPC, BSTR* MarlixUPC) override;
  HRESULT STDMETHODCALLTYPE get_UserName(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE put_UserName(BSTR newVal) override;
  HRESULT STDMETHODCALLTYPE get_InventoryType(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE put_InventoryType(BSTR newVal) override;
  HRESULT STDMETHODCALLTYPE get_Department(SHORT* pVal) override;
  HRESULT STDMETHODCALLTYPE put_Department(SHORT newVal) override;
  HRESULT STDMETHODCALLTYPE put_NoSend(VARIANT_BOOL newVal) override;
  HRESULT STDMETHODCALLTYPE AddExpenseItem(BSTR InvID, SHORT PackSize, BSTR UPCCode, SHORT UPCPackSize, DOUBLE Cost,
                                           SHORT ExpenseAccount, BSTR Description, BSTR bVendorID,
                                           BSTR bVendorItem) override;
  HRESULT STDMETHODCALLTYPE get_ChangeFlag(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE put_ChangeFlag(BSTR newVal) override;
  HRESULT STDMETHODCALLTYPE AddChange2(IUnknown* Hist, VARIANT_BOOL UPCField, LONG POSDept, BSTR InvID,
                                       SHORT PackSize, VARIANT_BOOL DontFlip) override;
  HRESULT STDMETHODCALLTYPE GetOpenQuantityOnHand(BSTR InvID, SHORT PackSize, DATE DateTime, DOUBLE* Value) override;
  HRESULT STDMETHODCALLTYPE get_ReceiptDescription(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE put_ReceiptDescription(BSTR newVal) override;
  HRESULT STDMETHODCALLTYPE GetVendorItem(BSTR VendorID, BSTR* Value) override;

  // ---- The XML's inner operations (inventory_xml.cpp) -----------------------
  // The link list of one writing, read once: each master's links (their
  // values in the linked-item map's order) by master id and pack size.
  class LinkIndex;
  // Writes the current row of items (an item row), with its links found in
  // links (when given), as the last "ITEM" of collection.
  void AppendItemElement(IXMLDOMDocument* document, IXMLDOMNode* collection, dao::Recordset& items,
                         const LinkIndex* links);
  // Reads one "ITEM" and its "LINKEDITEM"s.
  void ImportItemElement(IXMLDOMNode* item, dao::Recordset* links);
  // Adds or updates the item (id upper-cased and cut to its column, key
  // seek), records the change
  // and, for a new item only, adds its open quantity to its quantity on
  // hand. False, with nothing written, for an empty id or a pack size or
  // department of 0 or less. Database failures are thrown.
  bool AddOrUpdateFromXML(std::string_view id, long packSize, std::string_view description, std::string_view vendorId,
                          long department, long subdepartment, double unitCost, double averageCost,
                          double unappliedCost, double list, double openQty, double minReorderLevel,
                          double maxReorderLevel, double minReorderQty, std::string_view upc, long upcPackSize,
                          std::string_view vendorItem, long redemptionId);
  // A master's stored links while its item is read: where each linked item
  // and pack size stands in the link list.
  using MasterLinks = std::unordered_map<std::string, dao::Bookmark>;
  // Adds or updates one link (linked id upper-cased, the master's as given,
  // both cut to their columns), found among known (when given: the master's links, kept up to date) or
  // else by a find in the link list. False for an empty linked id or a
  // linked pack size below 1. Database failures are thrown.
  bool SaveLinkRow(dao::Recordset& links, std::string_view masterId, long masterPackSize, std::string_view linkedId,
                   long linkedPackSize, double qty, MasterLinks* known = nullptr);

 protected:
  HRESULT OnOpen(IZovStation* station) override;
  void OnReset() override;
  HRESULT Close() override;
  dao::Recordset* MainRecordset() override { return items_.get(); }

 private:
  // The list stands on a row (not before the first or after the last).
  bool HasCurrentItem() const;
  // After a writing member's level was rolled back: a pending edit is
  // dropped, and the history object let go, since a change set it opened in
  // that level is gone with it (the next change opens one again).
  void AfterFailedWrite();
  // Reads the items of the document, at most limit of them, counting those
  // stored in *stored. Failures are thrown.
  void ImportItems(IXMLDOMDocument* document, size_t limit, size_t* stored);
  // Records a change in the history (its result is not the caller's).
  void RecordChange(std::string_view id, SHORT packSize, SHORT department, SHORT subdepartment, double list,
                    std::string_view action);
  // AdjustQtyOnHand's work on the current item; throws database failures.
  HRESULT AdjustCurrentItem(double amount);
  // After an item was added: makes it current and brings the historical
  // quantity of id to 0 when it is not.
  HRESULT SettleNewItem(std::string_view id, SHORT packSize);
  HRESULT Find(bool first, const char* criteria, BSTR text, VARIANT_BOOL* success);
  HRESULT SetCurrentText(const char* column, BSTR text, int width, bool markChanged);
  HRESULT SetCurrentValue(const char* column, const Variant& value, bool markChanged);
  HRESULT GetCurrentText(const char* column, BSTR* out);

  std::unique_ptr<dao::Recordset> items_;    // t_inv in id or UPC order
  std::unique_ptr<dao::Recordset> vendors_;  // t_inv_vendors
  OleDateTime asOfDate_;
  bool upcOrder_ = false;
  std::string source_ = "Ledgrin.Inv";
  std::string userName_ = "Admin";
  ComPtr<IZovInventoryHistory> history_;
  // While a document is read: the item added last, made current at the end.
  dao::Bookmark lastAdded_;
};

HRESULT CreateInventory(IUnknown* outer, CUnknown** object);

// The item list's statements, by id and pack size or by UPC.
inline constexpr char kItemsById[] = "SELECT * FROM t_inv ORDER BY id, pack_size";
inline constexpr char kItemsByUpc[] = "SELECT * FROM t_inv ORDER BY UPC_code, UPC_pack_size";

}  // namespace zov
