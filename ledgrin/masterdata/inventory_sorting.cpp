// "Ledgrin.InventorySorting".
#include "ledgrin/masterdata/inventory_sorting.h"

#include <span>

#include "ledgrin/base/db_helpers.h"
#include "ledgrin/base/error_boundary.h"
#include "ledgrin/base/list_finds.h"
#include "ledgrin/base/write_level.h"

namespace zov {
namespace {

constexpr char16_t kSource[] = u"Ledgrin.InventorySorting";
constexpr char kSortingSql[] = "SELECT * FROM t_inv_sorting";
constexpr char kClearSql[] = "DELETE FROM t_inv_sorting WHERE inv_sorting_id = ?";

}  // namespace

CInventorySorting::CInventorySorting(IUnknown* outer) : GenericZovList(outer, kSource, IID_IZovInventorySorting) {}

CInventorySorting::~CInventorySorting() { CZovStationData::CloseStation(); }

HRESULT CInventorySorting::OnOpen(IZovStation*) {
  list_ = StationDatabase()->OpenRecordset(kSortingSql, dao::RecordsetType::Dynaset);
  return S_OK;
}

HRESULT CInventorySorting::Close() {
  const HRESULT hr = GuardMember(kSource, [&] {
    CloseRecordset(&list_);
    return S_OK;
  });
  CZovStationData::Close();
  return hr;
}

HRESULT CInventorySorting::Clear(BSTR InvSortingID) {
  if (!list_ || !Station()) return ReportStationNotSetup();
  return GuardMember(kSource, [&] {
    // Cut as AddItem stores it, so that the full id clears its rows.
    const Variant id = Variant::FromString(CutToCharacters(Utf8FromBstr(InvSortingID), kSortListIdWidth));
    StationDatabase()->Execute(kClearSql, std::span<const Variant>(&id, 1));
    list_->Requery();
    return S_OK;
  });
}

HRESULT CInventorySorting::AddItem(BSTR InvSortingID, LONG SortNumber, BSTR ID, SHORT PackSize) {
  if (!list_ || !Station()) return ReportStationNotSetup();
  return GuardMember(kSource, [&] {
    try {
      list_->AddNew();
      SetTextField(*list_, "inv_sorting_id", Utf8FromBstr(InvSortingID), static_cast<int>(kSortListIdWidth));
      list_->SetField("sort_number", Variant::FromLong(SortNumber));
      SetTextField(*list_, "id", Utf8FromBstr(ID));
      list_->SetField("pack_size", Variant::FromShort(PackSize));
      list_->Update();
    } catch (...) {
      CancelPendingEdit(list_.get());
      throw;
    }
    return S_OK;
  });
}

HRESULT CreateInventorySorting(IUnknown* outer, CUnknown** object) {
  return CreateObject<CInventorySorting>(outer, object);
}

}  // namespace zov
