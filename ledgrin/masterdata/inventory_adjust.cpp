// "Ledgrin.InventoryAdjust".
#include "ledgrin/masterdata/inventory_adjust.h"

#include "ledgrin/base/db_helpers.h"
#include "ledgrin/base/error_boundary.h"
#include "ledgrin/base/money.h"
#include "ledgrin/base/write_level.h"

namespace zov {
namespace {

constexpr char16_t kSource[] = u"Ledgrin.InventoryAdjust";

}  // namespace

CInventoryAdjust::CInventoryAdjust(IUnknown* outer) : GenericZovSite(outer, kSource, IID_IZovInventoryAdjust) {}

CInventoryAdjust::~CInventoryAdjust() { CZovStationData::CloseStation(); }

HRESULT CInventoryAdjust::OnOpen(IZovStation*) {
  asOfDate_ = ReadAsOfDate(*StationDatabase());
  return S_OK;
}

HRESULT CInventoryAdjust::Close() {
  adjustor_.reset();
  asOfDate_ = OleDateTime{};
  return StationObjectClose();
}

HRESULT CInventoryAdjust::GetHistoricalQtyOnHand(BSTR InvID, SHORT PackSize, DOUBLE* Value) {
  if (!Value) return E_POINTER;
  *Value = 0;
  if (!StationDatabase()) return ReportStationNotSetup();
  return GuardMember(kSource, [&] {
    *Value = HistoricalQuantity(*StationDatabase(), Utf8FromBstr(InvID), PackSize, asOfDate_);
    return S_OK;
  });
}

HRESULT CInventoryAdjust::AdjustQtyOnHand(BSTR ID, SHORT PackSize, SHORT Department, DOUBLE AdjustAmount) {
  dao::Database* db = StationDatabase();
  if (!db) return ReportStationNotSetup();
  const HRESULT hr = GuardMember(kSource, [&]() -> HRESULT {
    CheckFinite(AdjustAmount, "AdjustAmount");
    WriteLevel level(*db);
    if (!adjustor_) {
      adjustor_ = InventoryAdjustor::Make(*db, StationNumber());
      if (!adjustor_) return SetComErrorInfoText(kSource, msg::kUnableToAllocateAdjustor, kErrSetup);
    }
    if (!adjustor_->Adjust(Utf8FromBstr(ID), PackSize, Department, AdjustAmount))
      return SetComErrorInfoText(kSource, msg::kUnableToAllocateAdjustor, kErrSetup);
    level.Commit();
    return S_OK;
  });
  // A failed write may have rolled back the carrier sale the adjustor named.
  if (FAILED(hr)) adjustor_.reset();
  return hr;
}

HRESULT CInventoryAdjust::ZeroInventoryOpenQty() {
  dao::Database* db = StationDatabase();
  if (!db) return ReportStationNotSetup();
  return GuardMember(kSource, [&]() -> HRESULT {
    if (!ZeroOpenQuantities(*db, StationNumber(), asOfDate_))
      return SetComErrorInfoText(kSource, msg::kUnableToZeroOpenQty, kErrNotFound);
    adjustor_.reset();
    return S_OK;
  });
}

HRESULT CreateInventoryAdjust(IUnknown* outer, CUnknown** object) {
  return zov::CreateObject<CInventoryAdjust>(outer, object);
}

}  // namespace zov
