// "Ledgrin.InventoryLinks".
#include "ledgrin/masterdata/inventory_links.h"

#include "ledgrin/base/db_helpers.h"
#include "ledgrin/base/error_boundary.h"
#include "ledgrin/base/variant_helpers.h"

namespace zov {
namespace {

constexpr char16_t kSource[] = u"Ledgrin.InventoryLinks";
constexpr char kMasterCriteria[] = "master_inv_id = ? AND master_pack_size = ?";
constexpr char kLinkedCriteria[] = "linked_inv_id = ? AND linked_pack_size = ?";

}  // namespace

HRESULT ListFindBound(bool first, VARIANT_BOOL* success, dao::Recordset* rs, std::string_view criteria,
                      std::span<const Variant> params, const char16_t* ownerProgId) {
  if (!success) return E_POINTER;
  *success = VARIANT_FALSE;
  if (!rs) return ReportStationNotSetup(ownerProgId);
  return GuardMember(ownerProgId, [&] {
    const bool found = first ? rs->FindFirst(criteria, params) : rs->FindNext(criteria, params);
    return VariantBoolOut(found, success);
  });
}

CInventoryLinks::CInventoryLinks(IUnknown* outer) : GenericZovList(outer, kSource, IID_IZovInventoryLinks) {}

CInventoryLinks::~CInventoryLinks() { CZovStationData::CloseStation(); }

HRESULT CInventoryLinks::OnOpen(IZovStation*) {
  links_ = StationDatabase()->OpenRecordset("SELECT * FROM t_inv_links ORDER BY master_inv_id, master_pack_size",
                                            dao::RecordsetType::Dynaset, dao::kReadOnly);
  return S_OK;
}

HRESULT CInventoryLinks::Close() {
  const HRESULT hr = GuardMember(kSource, [&] {
    CloseRecordset(&links_);
    return S_OK;
  });
  CZovStationData::Close();
  return hr;
}

HRESULT CInventoryLinks::Find(bool first, const char* criteria, BSTR id, SHORT packSize, VARIANT_BOOL* success) {
  const Variant params[] = {Variant::FromString(BstrView(id)), Variant::FromShort(packSize)};
  return ListFindBound(first, success, links_.get(), criteria, params, kSource);
}

HRESULT CInventoryLinks::FindFirstMasterID(BSTR InvID, SHORT PackSize, VARIANT_BOOL* Success) {
  return Find(true, kMasterCriteria, InvID, PackSize, Success);
}

HRESULT CInventoryLinks::FindNextMasterID(BSTR InvID, SHORT PackSize, VARIANT_BOOL* Success) {
  return Find(false, kMasterCriteria, InvID, PackSize, Success);
}

HRESULT CInventoryLinks::FindFirstLinkedID(BSTR InvID, SHORT PackSize, VARIANT_BOOL* Success) {
  return Find(true, kLinkedCriteria, InvID, PackSize, Success);
}

HRESULT CInventoryLinks::FindNextLinkedID(BSTR InvID, SHORT PackSize, VARIANT_BOOL* Success) {
  return Find(false, kLinkedCriteria, InvID, PackSize, Success);
}

HRESULT CreateInventoryLinks(IUnknown* outer, CUnknown** object) {
  return zov::CreateObject<CInventoryLinks>(outer, object);
}

}  // namespace zov
