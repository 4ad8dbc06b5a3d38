// "Ledgrin.ImportHistory".
#include "ledgrin/masterdata/import_history.h"

#include <cmath>
#include <vector>

#include "ledgrin/base/db_helpers.h"
#include "ledgrin/base/error_boundary.h"
#include "ledgrin/base/money.h"
#include "ledgrin/base/variant_helpers.h"
#include "ledgrin/base/write_level.h"
#include "ledgrin/masterdata/history_common.h"

namespace zov {
namespace {

constexpr char16_t kSource[] = u"Ledgrin.ImportHistory";
// Run times closer than half a second count as one.
constexpr double kSameTime = 5.787037037037037e-6;

Variant FlagValue(bool flag) { return Variant::FromShort(flag ? -1 : 0); }

}  // namespace

CImportHistory::CImportHistory(IUnknown* outer) : GenericZovList(outer, kSource, IID_IZovImportHistory) {}

CImportHistory::~CImportHistory() { CZovStationData::CloseStation(); }

HRESULT CImportHistory::OnOpen(IZovStation* station) {
  if (GetTableVersion() < 10) return S_OK;
  if (!station) return E_POINTER;
  runs_ = StationDatabase()->OpenRecordset("SELECT * FROM t_import_history", dao::RecordsetType::Dynaset);
  items_ = StationDatabase()->OpenRecordset("SELECT * FROM td_import_history ORDER BY import_history_id DESC",
                                            dao::RecordsetType::Dynaset);
  const HRESULT hr = OpenHistoryTimeZone(station, Version(), &timeZone_);
  if (FAILED(hr)) {
    CloseRecordset(&items_);
    CloseRecordset(&runs_);
  }
  return hr;
}

void CImportHistory::OnReset() {
  ClearStationNumber();
  openId_ = 0;
}

HRESULT CImportHistory::Close() {
  EndChanges();
  timeZone_.Reset();
  const HRESULT hr = GuardMember(kSource, [&] {
    CloseRecordset(&items_);
    CloseRecordset(&runs_);
    return S_OK;
  });
  CZovStationData::Close();
  return hr;
}

void CImportHistory::EndChanges() {
  if (openId_ != 0 && runs_ && items_ && timeZone_) {
    try {
      const Variant params[] = {Variant::FromLong(openId_)};
      if (runs_->FindFirst("import_history_id = ?", params)) {
        runs_->Edit();
        runs_->SetField("end_dttm", Variant::FromDate(SiteNow(timeZone_.Get())));
        runs_->Update();
      }
    } catch (const std::exception&) {
      CancelPendingEdit(runs_.get());
    }
  }
  openId_ = 0;
}

HRESULT CImportHistory::StartChanges(BSTR UserName, BSTR Source, LONG* ID) {
  EndChanges();
  if (ID) *ID = 0;
  if (!runs_ || !timeZone_) return ReportStationNotSetup();
  return GuardMember(kSource, [&]() -> HRESULT {
    const DATE now = SiteNow(timeZone_.Get());
    if (ReadItemHistoryDays(Station(), Version()).Enabled()) {
      const LONG seq = GetCurrentSeqNo(*StationDatabase());
      runs_->AddNew();
      runs_->SetField("seq_no", Variant::FromLong(seq));
      runs_->SetField("start_dttm", Variant::FromDate(now));
      runs_->SetField("end_dttm", Variant::FromDate(now));
      SetTextField(*runs_, "user_name", Utf8FromBstr(UserName));
      SetTextField(*runs_, "source", Utf8FromBstr(Source));
      runs_->Update();
      runs_->SetBookmark(runs_->LastModified());
      openId_ = VariantToLong(runs_->GetField("import_history_id"));
    }
    items_->Requery();
    return S_OK;
  });
}

HRESULT CImportHistory::StartedChanges(VARIANT_BOOL* Result) { return VariantBoolOut(openId_ != 0, Result); }

HRESULT CImportHistory::AddChange(BSTR ID, SHORT PackSize, VARIANT_BOOL UPCField, SHORT ZovDept,
                                  SHORT ZovSubdepartment, SHORT POSDept, DOUBLE List) {
  if (!runs_ || !items_) return ReportStationNotSetup();
  if (openId_ == 0) return S_OK;
  const std::string id = Utf8FromBstr(ID);
  if (id.empty()) return S_OK;
  const HRESULT hr = GuardMember(kSource, [&]() -> HRESULT {
    CheckFinite(List, "List");
    // The item's last recorded row; rows of one run in the order written.
    const Variant params[] = {Variant::FromString(id), Variant::FromShort(PackSize), FlagValue(UPCField != 0)};
    auto last = StationDatabase()->OpenRecordset(
        "SELECT TOP 1 * FROM td_import_history WHERE id = ? AND pack_size = ? AND UPC_field = ? "
        "ORDER BY import_history_id DESC, rowid DESC",
        dao::RecordsetType::ForwardOnly, 0, params);
    const bool same = !last->IsEOF() && VariantToDouble(last->GetField("list")) == List &&
                      VariantToLong(last->GetField("pos_dept_no")) == POSDept &&
                      VariantToLong(last->GetField("zov_dept_no")) == ZovDept &&
                      VariantToLong(last->GetField("zov_subdepartment")) == ZovSubdepartment;
    last->Close();
    if (same) return S_OK;
    items_->AddNew();
    items_->SetField("import_history_id", Variant::FromLong(openId_));
    SetTextField(*items_, "id", id);
    items_->SetField("pack_size", Variant::FromShort(PackSize));
    items_->SetField("UPC_field", FlagValue(UPCField != 0));
    items_->SetField("zov_dept_no", Variant::FromShort(ZovDept));
    items_->SetField("zov_subdepartment", Variant::FromShort(ZovSubdepartment));
    items_->SetField("pos_dept_no", Variant::FromShort(POSDept));
    items_->SetField("list", Variant::FromDouble(List));
    items_->Update();
    return S_OK;
  });
  if (FAILED(hr)) CancelPendingEdit(items_.get());
  return hr;
}

HRESULT CImportHistory::Purge(DATE HardDate, DATE SoftDate) {
  dao::Database* db = StationDatabase();
  if (!db) return ReportStationNotSetup();
  return GuardMember(kSource, [&]() -> HRESULT {
    const std::string hard = JetDateTimeLiteral(HardDate);
    const std::string soft = JetDateTimeLiteral(SoftDate);
    db->Execute(
        "DELETE FROM td_import_history WHERE EXISTS (SELECT t_import_history.import_history_id FROM "
        "t_import_history WHERE td_import_history.import_history_id = t_import_history.import_history_id AND "
        "end_dttm < " +
        hard + ")");
    db->Execute("DELETE FROM t_import_history WHERE end_dttm < " + hard);

    // Items with more than two rows, one of a run that ended before SoftDate.
    struct Item {
      Variant id, packSize, upc;
      double minTime, maxTime;
    };
    std::vector<Item> items;
    {
      auto rows = db->OpenRecordset(
          "SELECT id, pack_size, UPC_field, MIN(end_dttm) as min_dttm, MAX(end_dttm) as max_dttm FROM "
          "td_import_history INNER JOIN t_import_history ON td_import_history.import_history_id = "
          "t_import_history.import_history_id GROUP BY id, pack_size, UPC_field HAVING MIN(end_dttm) < " +
              soft + " AND COUNT(id) > 2",
          dao::RecordsetType::ForwardOnly);
      for (; !rows->IsEOF(); rows->MoveNext()) {
        Variant minTime = rows->GetField("min_dttm");
        if (minTime.Type() == VT_NULL) continue;
        items.push_back({rows->GetField("id"), rows->GetField("pack_size"), rows->GetField("UPC_field"),
                         VariantToDate(minTime).date, VariantToDate(rows->GetField("max_dttm")).date});
      }
      rows->Close();
    }
    for (const Item& item : items) {
      // The cut: the item's latest run time before SoftDate, or, when all
      // its runs are older, before its newest run time.
      std::string before;
      if (!(item.maxTime < SoftDate)) {
        before = soft;
      } else if (std::fabs(item.maxTime - item.minTime) >= kSameTime) {
        before = JetDateTimeLiteral(item.maxTime);
      } else {
        continue;
      }
      const Variant key[] = {item.id, item.packSize, item.upc};
      auto cut = db->OpenRecordset(
          "SELECT MAX(end_dttm) as second_max_dttm FROM t_import_history INNER JOIN td_import_history ON "
          "t_import_history.import_history_id = td_import_history.import_history_id WHERE id = ? AND "
          "pack_size = ? AND UPC_field = ? AND end_dttm < " +
              before + " GROUP BY id, pack_size, UPC_field",
          dao::RecordsetType::ForwardOnly, 0, key);
      Variant time;
      if (!cut->IsEOF()) time = cut->GetField(0);
      cut->Close();
      if (time.Type() == VT_NULL || time.Type() == VT_EMPTY) continue;
      db->Execute(
          "DELETE FROM td_import_history WHERE id = ? AND pack_size = ? AND UPC_field = ? AND EXISTS (SELECT "
          "t_import_history.import_history_id FROM t_import_history WHERE t_import_history.import_history_id = "
          "td_import_history.import_history_id AND end_dttm < " +
              JetDateTimeLiteral(VariantToDate(time).date) + ")",
          key);
    }

    // Runs left without rows that ended before SoftDate.
    std::vector<LONG> empty;
    {
      auto runs = db->OpenRecordset(
          "SELECT t_import_history.import_history_id FROM t_import_history WHERE NOT EXISTS (SELECT "
          "td_import_history.import_history_id FROM td_import_history WHERE td_import_history.import_history_id = "
          "t_import_history.import_history_id) AND end_dttm < " +
              soft,
          dao::RecordsetType::ForwardOnly);
      for (; !runs->IsEOF(); runs->MoveNext()) empty.push_back(VariantToLong(runs->GetField(0)));
      runs->Close();
    }
    for (LONG run : empty) {
      const Variant params[] = {Variant::FromLong(run)};
      db->Execute("DELETE FROM t_import_history WHERE import_history_id = ?", params);
    }
    return S_OK;
  });
}

HRESULT CImportHistory::AutoPurge() {
  return AutoPurgeHistory(kSource, Station(), Version(), timeZone_.Get(),
                          [&](DATE hard, DATE soft) { return Purge(hard, soft); });
}

HRESULT CreateImportHistory(IUnknown* outer, CUnknown** object) {
  return zov::CreateObject<CImportHistory>(outer, object);
}

}  // namespace zov
