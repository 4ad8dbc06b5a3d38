// "Ledgrin.Inventory": the list, the lookups and finds, adding and editing
// items, the current item's properties and the quantities.
#include "ledgrin/masterdata/inventory.h"

#include <cctype>
#include <cmath>
#include <utility>

#include "ledgrin/base/db_helpers.h"
#include "ledgrin/base/error_boundary.h"
#include "ledgrin/base/money.h"
#include "ledgrin/base/variant_helpers.h"
#include "ledgrin/base/write_level.h"
#include "ledgrin/calc/calc.h"
#include "ledgrin/masterdata/inventory_history.h"
#include "ledgrin/masterdata/inventory_links.h"
#include "ledgrin/masterdata/quantity_engine.h"

namespace zov {
namespace {

constexpr char16_t kSource[] = u"Ledgrin.Inventory";
constexpr char kChangedFlag[] = "4";
constexpr char kImportedFlag[] = "6";

// Column widths of t_inv that texts are cut to.
constexpr int kIdWidth = 19;
constexpr int kDescriptionWidth = 35;

// A quantity set within this of the history changes nothing.
constexpr double kQtyOnHandTolerance = 0.005;

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The first width characters of a UTF-8 text.
std::string FirstChars(std::string_view text, size_t width) {
  size_t chars = 0, i = 0;
  for (; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (chars == width) break;
      ++chars;
    }
  }
  return std::string(text.substr(0, i));
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

}  // namespace

std::string MarlixUPC(std::string_view upc) {
  size_t begin = 0, end = upc.size();
  while (begin < end && IsBlank(upc[begin])) ++begin;
  while (end > begin && IsBlank(upc[end - 1])) --end;
  std::string_view t = upc.substr(begin, end - begin);
  if (t.size() <= 11) return std::string(t);
  for (char c : t)
    if (c < '0' || c > '9') return std::string(t);
  size_t zeros = 0;
  while (zeros < t.size() && t[zeros] == '0') ++zeros;
  return std::string(t.substr(std::min(zeros, t.size() - 11)));
}

CInventory::CInventory(IUnknown* outer) : ZovXMLObject(outer, kSource, IID_IZovInventory) {}

CInventory::~CInventory() { CZovStationData::CloseStation(); }

HRESULT CInventory::OnOpen(IZovStation*) {
  dao::Database& db = *StationDatabase();
  items_ = db.OpenRecordset(upcOrder_ ? kItemsByUpc : kItemsById, dao::RecordsetType::Dynaset);
  vendors_ = db.OpenRecordset("SELECT * FROM t_inv_vendors ORDER BY id, vendor_id, pack_size",
                              dao::RecordsetType::Dynaset);
  asOfDate_ = ReadAsOfDate(db);
  return S_OK;
}

void CInventory::OnReset() {
  ClearStationNumber();
  history_.Reset();
}

HRESULT CInventory::Close() {
  history_.Reset();
  const HRESULT hr = GuardMember(kSource, [&] {
    CloseRecordset(&vendors_);
    CloseRecordset(&items_);
    return S_OK;
  });
  CZovStationData::Close();
  return hr;
}

bool CInventory::HasCurrentItem() const { return items_ && !items_->IsBOF() && !items_->IsEOF(); }

void CInventory::AfterFailedWrite() {
  CancelPendingEdit(items_.get());
  history_.Reset();
}

void CInventory::RecordChange(std::string_view id, SHORT packSize, SHORT department, SHORT subdepartment,
                              double list, std::string_view action) {
  RecordInventoryChange(&history_, Station(), Version(), userName_, source_, id, packSize, department, subdepartment,
                        list, action);
}

// ---- Lookups and finds -------------------------------------------------------

HRESULT CInventory::FindID(BSTR InvID, SHORT PackSize, VARIANT_BOOL* Success) {
  if (!Success) return E_POINTER;
  *Success = VARIANT_FALSE;
  if (!items_) return ReportStationNotSetup();
  return GuardMember(kSource, [&] {
    return VariantBoolOut(calc::SeekItemKey(*items_, Utf8FromBstr(InvID), PackSize), Success);
  });
}

HRESULT CInventory::FindUPC(BSTR UPD, SHORT UPCPackSize, VARIANT_BOOL* Success) {
  if (!Success) return E_POINTER;
  *Success = VARIANT_FALSE;
  if (!items_) return ReportStationNotSetup();
  return GuardMember(kSource, [&] {
    return VariantBoolOut(calc::SeekItemUPC(*items_, Utf8FromBstr(UPD), UPCPackSize), Success);
  });
}

HRESULT CInventory::FindFirstModified(VARIANT_BOOL* Success) {
  return ListFindFirst(Success, items_.get(), "change_flag <> '0'", kSource);
}

HRESULT CInventory::FindNextModified(VARIANT_BOOL* Success) {
  return ListFindNext(Success, items_.get(), "change_flag <> '0'", kSource);
}

HRESULT CInventory::Find(bool first, const char* criteria, BSTR text, VARIANT_BOOL* success) {
  const Variant params[] = {Variant::FromString(BstrView(text))};
  return ListFindBound(first, success, items_.get(), criteria, params, kSource);
}

HRESULT CInventory::FindFirstID(BSTR InvID, VARIANT_BOOL* Success) { return Find(true, "id = ?", InvID, Success); }
HRESULT CInventory::FindFirstUPC(BSTR UPC, VARIANT_BOOL* Success) { return Find(true, "UPC_code = ?", UPC, Success); }
HRESULT CInventory::FindNextID(BSTR InvID, VARIANT_BOOL* Success) { return Find(false, "id = ?", InvID, Success); }
HRESULT CInventory::FindNextUPC(BSTR UPC, VARIANT_BOOL* Success) { return Find(false, "UPC_code = ?", UPC, Success); }
HRESULT CInventory::FindFirstIDLike(BSTR InvID, VARIANT_BOOL* Success) {
  return Find(true, "id LIKE ?", InvID, Success);
}
HRESULT CInventory::FindFirstUPCLike(BSTR UPC, VARIANT_BOOL* Success) {
  return Find(true, "UPC_code LIKE ?", UPC, Success);
}
HRESULT CInventory::FindNextIDLike(BSTR InvID, VARIANT_BOOL* Success) {
  return Find(false, "id LIKE ?", InvID, Success);
}
HRESULT CInventory::FindNextUPCLike(BSTR UPC, VARIANT_BOOL* Success) {
  return Find(false, "UPC_code LIKE ?", UPC, Success);
}

HRESULT CInventory::put_UseUPCOrder(VARIANT_BOOL newVal) {
  if (items_) {
    SetComErrorInfoText(kSource, msg::kStationAlreadySetup, kErrGeneral);
    return E_POINTER;
  }
  upcOrder_ = newVal == VARIANT_TRUE;
  return S_OK;
}

// ---- The change flag -------------------------------------------------------------

HRESULT CInventory::IsModified(VARIANT_BOOL* Modified) {
  if (!Modified) return E_POINTER;
  *Modified = VARIANT_FALSE;
  if (!items_) return ReportStationNotSetup();
  return GuardMember(kSource, [&] {
    return VariantBoolOut(VariantToString(items_->GetField("change_flag")) != "0", Modified);
  });
}

HRESULT CInventory::put_ModifiedFlag(BSTR newVal) { return SetCurrentText("change_flag", newVal, -1, false); }

HRESULT CInventory::get_ChangeFlag(BSTR* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = nullptr;
  if (!items_) return ReportStationNotSetup();
  return GuardMember(kSource, [&] {
    return GetStringProperty(VariantToString(items_->GetField("change_flag")), pVal);
  });
}

HRESULT CInventory::put_ChangeFlag(BSTR newVal) { return SetCurrentText("change_flag", newVal, -1, false); }

// ---- The current item's properties -------------------------------------------------

HRESULT CInventory::SetCurrentValue(const char* column, const Variant& value, bool markChanged) {
  if (!items_) return ReportStationNotSetup();
  if (!HasCurrentItem()) return S_OK;
  const HRESULT hr = GuardMember(kSource, [&] {
    items_->Edit();
    items_->SetField(column, value);
    if (markChanged) items_->SetField("change_flag", Variant::FromString(kChangedFlag));
    items_->Update();
    return S_OK;
  });
  if (FAILED(hr)) CancelPendingEdit(items_.get());
  return hr;
}

HRESULT CInventory::SetCurrentText(const char* column, BSTR text, int width, bool markChanged) {
  if (!items_) return ReportStationNotSetup();
  if (!HasCurrentItem()) return S_OK;
  const HRESULT hr = GuardMember(kSource, [&] {
    items_->Edit();
    SetTextField(*items_, column, Utf8FromBstr(text), width);
    if (markChanged) items_->SetField("change_flag", Variant::FromString(kChangedFlag));
    items_->Update();
    return S_OK;
  });
  if (FAILED(hr)) CancelPendingEdit(items_.get());
  return hr;
}

HRESULT CInventory::GetCurrentText(const char* column, BSTR* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!items_) return ReportStationNotSetup();
  return GuardMember(kSource, [&] {
    return GetStringProperty(HasCurrentItem() ? VariantToString(items_->GetField(column)) : std::string(), out);
  });
}

HRESULT CInventory::get_RedemptionID(LONG* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = 0;
  if (!items_) return ReportStationNotSetup();
  return GuardMember(kSource, [&] {
    if (HasCurrentItem()) *pVal = VariantToLong(items_->GetField("crv_id"));
    return S_OK;
  });
}

HRESULT CInventory::put_RedemptionID(LONG newVal) {
  return SetCurrentValue("crv_id", newVal == -1 ? Variant::Null() : Variant::FromLong(newVal), true);
}

HRESULT CInventory::get_UnitList(DOUBLE* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = 0;
  if (!items_) return ReportStationNotSetup();
  return GuardMember(kSource, [&] {
    if (HasCurrentItem()) *pVal = VariantToDouble(items_->GetField("unit_list"));
    return S_OK;
  });
}

HRESULT CInventory::get_Department(SHORT* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = 0;
  if (!items_) return ReportStationNotSetup();
  return GuardMember(kSource, [&] {
    if (HasCurrentItem()) *pVal = static_cast<SHORT>(VariantToLong(items_->GetField("department")));
    return S_OK;
  });
}

// UnitList and Department puts change what the history follows: the row is
// written and the change recorded in one level.
HRESULT CInventory::put_UnitList(DOUBLE newVal) {
  if (!items_) return ReportStationNotSetup();
  if (!HasCurrentItem()) return S_OK;
  const HRESULT hr = GuardMember(kSource, [&] {
    CheckFinite(newVal, "UnitList");
    WriteLevel level(*StationDatabase());
    items_->Edit();
    items_->SetField("unit_list", Variant::FromDouble(newVal));
    items_->SetField("change_flag", Variant::FromString(kChangedFlag));
    const std::string id = VariantToString(items_->GetField("id"));
    const SHORT pack = static_cast<SHORT>(VariantToLong(items_->GetField("pack_size")));
    const SHORT dept = static_cast<SHORT>(VariantToLong(items_->GetField("department")));
    const SHORT sub = static_cast<SHORT>(VariantToLong(items_->GetField("subdepartment")));
    items_->Update();
    RecordChange(id, pack, dept, sub, newVal, "");
    level.Commit();
    return S_OK;
  });
  if (FAILED(hr)) AfterFailedWrite();
  return hr;
}

HRESULT CInventory::put_Department(SHORT newVal) {
  if (!items_) return ReportStationNotSetup();
  if (!HasCurrentItem()) return S_OK;
  const HRESULT hr = GuardMember(kSource, [&] {
    WriteLevel level(*StationDatabase());
    items_->Edit();
    items_->SetField("department", Variant::FromShort(newVal));
    items_->SetField("change_flag", Variant::FromString(kChangedFlag));
    const std::string id = VariantToString(items_->GetField("id"));
    const SHORT pack = static_cast<SHORT>(VariantToLong(items_->GetField("pack_size")));
    const SHORT sub = static_cast<SHORT>(VariantToLong(items_->GetField("subdepartment")));
    const double list = VariantToDouble(items_->GetField("unit_list"));
    items_->Update();
    RecordChange(id, pack, newVal, sub, list, "");
    level.Commit();
    return S_OK;
  });
  if (FAILED(hr)) AfterFailedWrite();
  return hr;
}

HRESULT CInventory::get_VendorItemID(BSTR* pVal) { return GetCurrentText("vendor_item", pVal); }
// The whole text: one longer than the column is the engine's error.
HRESULT CInventory::put_VendorItemID(BSTR newVal) { return SetCurrentText("vendor_item", newVal, -1, false); }
HRESULT CInventory::get_InventoryType(BSTR* pVal) { return GetCurrentText("inv_type", pVal); }
HRESULT CInventory::put_InventoryType(BSTR newVal) { return SetCurrentText("inv_type", newVal, -1, true); }

HRESULT CInventory::put_NoSend(VARIANT_BOOL newVal) {
  return SetCurrentValue("no_send", Variant::FromShort(newVal ? -1 : 0), true);
}

HRESULT CInventory::get_ReceiptDescription(BSTR* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = nullptr;
  if (!items_) return ReportStationNotSetup();
  return GuardMember(kSource, [&] {
    std::string text;
    if (HasCurrentItem()) {
      text = VariantToString(items_->GetField("receipt_description"));
      if (text.empty()) text = VariantToString(items_->GetField("description"));
    }
    return GetStringProperty(text, pVal);
  });
}

HRESULT CInventory::put_ReceiptDescription(BSTR newVal) {
  const HRESULT hr = SetListTextField("receipt_description", Utf8FromBstr(newVal), kDescriptionWidth, items_.get(),
                                      kSource);
  if (FAILED(hr)) CancelPendingEdit(items_.get());
  return hr;
}

HRESULT CInventory::get_Source(BSTR* pVal) { return GetStringProperty(source_, pVal); }

HRESULT CInventory::put_Source(BSTR newVal) {
  if (!newVal) return E_POINTER;
  return PutStringProperty(newVal, &source_);
}

HRESULT CInventory::get_UserName(BSTR* pVal) { return GetStringProperty(userName_, pVal); }

HRESULT CInventory::put_UserName(BSTR newVal) { return PutStringProperty(newVal, &userName_); }

HRESULT CInventory::get_MarlixUPCCode(BSTR UPC, BSTR* MarlixUPCCode) {
  return GetStringProperty(MarlixUPC(Utf8FromBstr(UPC)), MarlixUPCCode);
}

HRESULT CInventory::GetVendorItem(BSTR VendorID, BSTR* Value) {
  if (!Value) return E_POINTER;
  *Value = nullptr;
  if (!StationDatabase() || !items_ || !vendors_) return ReportStationNotSetup();
  if (!HasCurrentItem()) return S_OK;
  return GuardMember(kSource, [&] {
    const Variant params[] = {items_->GetField("id"), items_->GetField("pack_size"),
                              Variant::FromString(BstrView(VendorID))};
    if (vendors_->FindFirst("id = ? AND pack_size = ? AND vendor_id = ?", params))
      return GetStringProperty(VariantToString(vendors_->GetField("vendor_item")), Value);
    return S_OK;
  });
}

// ---- Adding and editing ----------------------------------------------------------

HRESULT CInventory::SettleNewItem(std::string_view id, SHORT packSize) {
  items_->SetBookmark(items_->LastModified());
  double held = 0;
  try {
    held = HistoricalQuantity(*StationDatabase(), id, packSize, asOfDate_);
  } catch (const dao::DaoException&) {
    held = 0;  // an item whose history cannot be read starts as it is
  }
  if (held != 0) return AdjustCurrentItem(-held);
  return S_OK;
}

HRESULT CInventory::AddInvItem(BSTR InvID, SHORT PackSize, BSTR UPCCode, SHORT UPCPackSize, DOUBLE List, DOUBLE Cost,
                               SHORT Dept, SHORT SubDept, BSTR Description) {
  if (!items_) return ReportStationNotSetup();
  const std::string id = Utf8FromBstr(InvID);
  const HRESULT hr = GuardMember(kSource, [&]() -> HRESULT {
    CheckFinite(List, "List");
    CheckFinite(Cost, "Cost");
    WriteLevel level(*StationDatabase());
    items_->AddNew();
    // The id is stored as given, also when empty, so that FindID finds it.
    items_->SetField("id", Variant::FromString(FirstChars(id, kIdWidth)));
    items_->SetField("pack_size", Variant::FromShort(PackSize));
    SetTextField(*items_, "UPC_code", Utf8FromBstr(UPCCode));
    items_->SetField("UPC_pack_size", Variant::FromShort(UPCPackSize));
    SetTextField(*items_, "description", Utf8FromBstr(Description));
    items_->SetField("department", Variant::FromShort(Dept));
    items_->SetField("subdepartment", Variant::FromShort(SubDept));
    items_->SetField("unit_cost", Variant::FromDouble(Cost));
    items_->SetField("ave_cost", Variant::FromDouble(Cost));
    items_->SetField("unit_list", Variant::FromDouble(List));
    items_->SetField("change_flag", Variant::FromString(kChangedFlag));
    items_->Update();
    RecordChange(id, PackSize, Dept, SubDept, List, "A");
    const HRESULT settled = SettleNewItem(id, PackSize);
    if (FAILED(settled)) return settled;
    level.Commit();
    return S_OK;
  });
  if (FAILED(hr)) AfterFailedWrite();
  return hr;
}

HRESULT CInventory::AddExpenseItem(BSTR InvID, SHORT PackSize, BSTR UPCCode, SHORT UPCPackSize, DOUBLE Cost,
                                   SHORT ExpenseAccount, BSTR Description, BSTR bVendorID, BSTR bVendorItem) {
  if (!items_) return ReportStationNotSetup();
  const std::string id = Utf8FromBstr(InvID);
  const HRESULT hr = GuardMember(kSource, [&]() -> HRESULT {
    CheckFinite(Cost, "Cost");
    WriteLevel level(*StationDatabase());
    items_->AddNew();
    items_->SetField("inv_type", Variant::FromString("X"));
    items_->SetField("id", Variant::FromString(FirstChars(id, kIdWidth)));
    items_->SetField("pack_size", Variant::FromShort(PackSize));
    SetTextField(*items_, "UPC_code", Utf8FromBstr(UPCCode));
    items_->SetField("UPC_pack_size", Variant::FromShort(UPCPackSize));
    SetTextField(*items_, "description", Utf8FromBstr(Description));
    items_->SetField("department", Variant::FromShort(ExpenseAccount));
    items_->SetField("subdepartment", Variant::FromShort(0));
    items_->SetField("unit_cost", Variant::FromDouble(Cost));
    items_->SetField("ave_cost", Variant::FromDouble(0));
    items_->SetField("unit_list", Variant::FromDouble(0));
    items_->SetField("change_flag", Variant::FromString(kChangedFlag));
    SetTextField(*items_, "vendor_id", Utf8FromBstr(bVendorID));
    SetTextField(*items_, "vendor_item", Utf8FromBstr(bVendorItem));
    items_->Update();
    RecordChange(id, PackSize, ExpenseAccount, 0, 0, "A");
    const HRESULT settled = SettleNewItem(id, PackSize);
    if (FAILED(settled)) return settled;
    level.Commit();
    return S_OK;
  });
  if (FAILED(hr)) AfterFailedWrite();
  return hr;
}

HRESULT CInventory::AddInvItem2(BSTR bID, SHORT PackSize, BSTR bDescription, BSTR bVendorID, SHORT Department,
                                SHORT Subdepartment, DOUBLE UnitCost, DOUBLE AveCost, DOUBLE UnappliedCost,
                                DOUBLE UnitList, DOUBLE OpenQty, DOUBLE MinReorderLevel, DOUBLE MaxReorderLevel,
                                DOUBLE MinReorderQty, BSTR bUPC, SHORT UPCPackSize, BSTR bVendorItem, LONG CRVID) {
  if (!items_) return ReportStationNotSetup();
  const std::string given = Utf8FromBstr(bID);
  const std::string id = Upper(given);
  if (id.empty()) return S_OK;
  // A database failure is the engine's error, as in every other member.
  const HRESULT hr = GuardMember(kSource, [&]() -> HRESULT {
    for (const auto& [value, what] : {std::pair{UnitCost, "UnitCost"}, std::pair{AveCost, "AveCost"},
                                      std::pair{UnappliedCost, "UnappliedCost"}, std::pair{UnitList, "UnitList"},
                                      std::pair{OpenQty, "OpenQty"}, std::pair{MinReorderLevel, "MinReorderLevel"},
                                      std::pair{MaxReorderLevel, "MaxReorderLevel"},
                                      std::pair{MinReorderQty, "MinReorderQty"}})
      CheckFinite(value, what);
    WriteLevel level(*StationDatabase());
    items_->AddNew();
    SetTextField(*items_, "id", id);
    items_->SetField("pack_size", Variant::FromShort(PackSize));
    items_->SetField("change_flag", Variant::FromString(kImportedFlag));
    SetTextField(*items_, "description", Utf8FromBstr(bDescription));
    SetTextField(*items_, "vendor_id", Utf8FromBstr(bVendorID));
    items_->SetField("department", Variant::FromShort(Department));
    items_->SetField("subdepartment", Variant::FromShort(Subdepartment));
    items_->SetField("unit_cost", Variant::FromDouble(UnitCost));
    items_->SetField("ave_cost", Variant::FromDouble(AveCost));
    items_->SetField("unapplied_cost", Variant::FromDouble(UnappliedCost));
    items_->SetField("unit_list", Variant::FromDouble(UnitList));
    items_->SetField("min_reorder_level", Variant::FromDouble(MinReorderLevel));
    items_->SetField("max_reorder_level", Variant::FromDouble(MaxReorderLevel));
    items_->SetField("min_reorder_qty", Variant::FromDouble(MinReorderQty));
    SetTextField(*items_, "UPC_code", Utf8FromBstr(bUPC));
    items_->SetField("UPC_pack_size", Variant::FromShort(UPCPackSize));
    SetTextField(*items_, "vendor_item", Utf8FromBstr(bVendorItem));
    items_->SetField("crv_id", CRVID == 0 ? Variant::Null() : Variant::FromLong(CRVID));
    items_->Update();
    RecordChange(id, PackSize, Department, Subdepartment, UnitList, "A");
    items_->SetBookmark(items_->LastModified());
    const double difference = OpenQty - HistoricalQuantity(*StationDatabase(), given, PackSize, asOfDate_);
    if (difference != 0) {
      const HRESULT adjusted = AdjustCurrentItem(difference);
      if (FAILED(adjusted)) return adjusted;
    }
    level.Commit();
    return S_OK;
  });
  if (FAILED(hr)) AfterFailedWrite();
  return hr;
}

HRESULT CInventory::EditInvItem(BSTR UPCCode, SHORT UPCPackSize, DOUBLE List, DOUBLE Cost, SHORT Dept, SHORT SubDept,
                                BSTR Description) {
  if (!items_) return ReportStationNotSetup();
  const HRESULT hr = GuardMember(kSource, [&] {
    CheckFinite(List, "List");
    CheckFinite(Cost, "Cost");
    WriteLevel level(*StationDatabase());
    items_->Edit();
    SetTextField(*items_, "UPC_code", Utf8FromBstr(UPCCode));
    items_->SetField("UPC_pack_size", Variant::FromShort(UPCPackSize));
    SetTextField(*items_, "description", Utf8FromBstr(Description));
    items_->SetField("department", Variant::FromShort(Dept));
    items_->SetField("subdepartment", Variant::FromShort(SubDept));
    items_->SetField("unit_cost", Variant::FromDouble(Cost));
    items_->SetField("unit_list", Variant::FromDouble(List));
    items_->SetField("change_flag", Variant::FromString(kChangedFlag));
    items_->Update();
    const std::string id = VariantToString(items_->GetField("id"));
    const SHORT pack = static_cast<SHORT>(VariantToLong(items_->GetField("pack_size")));
    RecordChange(id, pack, Dept, SubDept, List, "");
    level.Commit();
    return S_OK;
  });
  if (FAILED(hr)) AfterFailedWrite();
  return hr;
}

// ---- Reports to a client's history object -----------------------------------------

namespace {

// The five values a history takes of an item row.
struct ItemValues {
  Bstr id;
  SHORT packSize = 0;
  SHORT department = 0;
  SHORT subdepartment = 0;
  double list = 0;
};

ItemValues ReadItemValues(dao::Recordset& items, bool upcField) {
  ItemValues v;
  v.id = Bstr(VariantToString(items.GetField(upcField ? "UPC_code" : "id")));
  v.packSize = static_cast<SHORT>(VariantToLong(items.GetField(upcField ? "UPC_pack_size" : "pack_size")));
  v.department = static_cast<SHORT>(VariantToLong(items.GetField("department")));
  v.subdepartment = static_cast<SHORT>(VariantToLong(items.GetField("subdepartment")));
  v.list = VariantToDouble(items.GetField("unit_list"));
  return v;
}

}  // namespace

HRESULT CInventory::AddChange(IUnknown* Hist, VARIANT_BOOL UPCField, LONG POSDept) {
  if (!Hist) return S_OK;
  if (!items_) return ReportStationNotSetup();
  return GuardMember(kSource, [&]() -> HRESULT {
    ComPtr<IZovInventoryHistory> history;
    if (SUCCEEDED(Hist->QueryInterface(IID_IZovInventoryHistory, history.PutVoid())) && history) {
      const ItemValues v = ReadItemValues(*items_, UPCField != 0);
      return history->AddChange(v.id.Get(), v.packSize, v.department, v.subdepartment, v.list);
    }
    ComPtr<IZovImportHistory> imports;
    if (SUCCEEDED(Hist->QueryInterface(IID_IZovImportHistory, imports.PutVoid())) && imports) {
      const ItemValues v = ReadItemValues(*items_, UPCField != 0);
      return imports->AddChange(v.id.Get(), v.packSize, UPCField, v.department, v.subdepartment,
                                static_cast<SHORT>(POSDept), v.list);
    }
    return S_OK;
  });
}

HRESULT CInventory::AddChange2(IUnknown* Hist, VARIANT_BOOL UPCField, LONG POSDept, BSTR InvID, SHORT PackSize,
                               VARIANT_BOOL DontFlip) {
  if (!Hist) return S_OK;
  if (!items_) return ReportStationNotSetup();
  VARIANT_BOOL found = VARIANT_FALSE;
  const HRESULT looked = UPCField ? FindUPC(InvID, PackSize, &found) : FindID(InvID, PackSize, &found);
  if (FAILED(looked) || !found) return S_OK;
  ComPtr<IZovImportHistory> imports;
  if (FAILED(Hist->QueryInterface(IID_IZovImportHistory, imports.PutVoid())) || !imports) return S_OK;
  const HRESULT hr = GuardMember(kSource, [&]() -> HRESULT {
    WriteLevel level(*StationDatabase());
    const ItemValues v = ReadItemValues(*items_, UPCField != 0);
    if (!DontFlip) {
      items_->Edit();
      items_->SetField("change_flag", Variant::FromString("0"));
      items_->Update();
    }
    const HRESULT added = imports->AddChange(v.id.Get(), v.packSize, UPCField, v.department, v.subdepartment,
                                             static_cast<SHORT>(POSDept), v.list);
    if (FAILED(added)) return added;
    level.Commit();
    return added;
  });
  if (FAILED(hr)) AfterFailedWrite();
  return hr;
}

// ---- Quantities ----------------------------------------------------------------------

HRESULT CInventory::AdjustCurrentItem(double amount) {
  const std::string id = VariantToString(items_->GetField("id"));
  const SHORT pack = static_cast<SHORT>(VariantToLong(items_->GetField("pack_size")));
  const SHORT dept = static_cast<SHORT>(VariantToLong(items_->GetField("department")));
  std::unique_ptr<InventoryAdjustor> adjustor = InventoryAdjustor::Make(*StationDatabase(), StationNumber());
  if (!adjustor) return SetComErrorInfoText(kSource, msg::kUnableToAllocateAdjustor, kErrSetup);
  if (!adjustor->Adjust(id, pack, dept, amount))
    return SetComErrorInfoText(kSource, msg::kUnableToAllocateAdjustor, kErrSetup);
  return S_OK;
}

HRESULT CInventory::AdjustQtyOnHand(DOUBLE AdjustAmount) {
  if (!items_) return ReportStationNotSetup();
  const HRESULT hr = GuardMember(kSource, [&]() -> HRESULT {
    CheckFinite(AdjustAmount, "AdjustAmount");
    WriteLevel level(*StationDatabase());
    const HRESULT adjusted = AdjustCurrentItem(AdjustAmount);
    if (FAILED(adjusted)) return adjusted;
    level.Commit();
    return S_OK;
  });
  if (FAILED(hr)) AfterFailedWrite();
  return hr;
}

HRESULT CInventory::get_QtyOnHand(DOUBLE* Value) {
  if (!Value) return E_POINTER;
  *Value = 0;
  if (!items_) return ReportStationNotSetup();
  return GuardMember(kSource, [&] {
    if (!HasCurrentItem() || VariantToLong(items_->GetField("pack_size")) != 1) return S_OK;
    double quantity = VariantToDouble(items_->GetField("open_qty"));
    try {
      quantity += HistoricalQuantity(*StationDatabase(), VariantToString(items_->GetField("id")), 1, asOfDate_);
    } catch (const dao::DaoException&) {
      // Without its history the item counts its open quantity alone.
    }
    *Value = quantity;
    return S_OK;
  });
}

HRESULT CInventory::put_QtyOnHand(DOUBLE newVal) {
  if (!items_) return ReportStationNotSetup();
  if (!HasCurrentItem()) return S_OK;
  const HRESULT hr = GuardMember(kSource, [&]() -> HRESULT {
    CheckFinite(newVal, "QtyOnHand");
    if (VariantToLong(items_->GetField("pack_size")) != 1) return S_OK;
    WriteLevel level(*StationDatabase());
    if (VariantToDouble(items_->GetField("open_qty")) != 0) {
      items_->Edit();
      items_->SetField("open_qty", Variant::FromDouble(0));
      items_->Update();
    }
    const double held = HistoricalQuantity(*StationDatabase(), VariantToString(items_->GetField("id")), 1, asOfDate_);
    const double difference = newVal - held;
    if (std::fabs(difference) >= kQtyOnHandTolerance) {
      const HRESULT adjusted = AdjustCurrentItem(difference);
      if (FAILED(adjusted)) return adjusted;
    }
    level.Commit();
    return S_OK;
  });
  if (FAILED(hr)) AfterFailedWrite();
  return hr;
}

HRESULT CInventory::GetHistoricalQtyOnHand(BSTR InvID, SHORT PackSize, DOUBLE* Value) {
  if (!Value) return E_POINTER;
  *Value = 0;
  if (!StationDatabase()) return ReportStationNotSetup();
  return GuardMember(kSource, [&] {
    *Value = HistoricalQuantity(*StationDatabase(), Utf8FromBstr(InvID), PackSize, asOfDate_);
    return S_OK;
  });
}

HRESULT CInventory::GetOpenQuantityOnHand(BSTR InvID, SHORT PackSize, DATE DateTime, DOUBLE* Value) {
  if (!Value) return E_POINTER;
  *Value = 0;
  if (!StationDatabase()) return ReportStationNotSetup();
  return GuardMember(kSource, [&] {
    *Value = HistoricalQuantity(*StationDatabase(), Utf8FromBstr(InvID), PackSize,
                                OleDateTime{DateTime, OleDateTime::Status::Valid});
    return S_OK;
  });
}

HRESULT CInventory::ZeroInventoryOpenQty() {
  if (!StationDatabase()) return ReportStationNotSetup();
  return GuardMember(kSource, [&]() -> HRESULT {
    if (!ZeroOpenQuantities(*StationDatabase(), StationNumber(), asOfDate_))
      return SetComErrorInfoText(kSource, msg::kUnableToZeroOpenQty, kErrNotFound);
    return S_OK;
  });
}

HRESULT CreateInventory(IUnknown* outer, CUnknown** object) { return zov::CreateObject<CInventory>(outer, object); }

}  // namespace zov
