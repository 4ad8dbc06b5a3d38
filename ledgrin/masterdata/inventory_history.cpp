// "Ledgrin.InventoryHistory" and RecordInventoryChange.
#include "ledgrin/masterdata/inventory_history.h"

#include <strings.h>

#include <cctype>
#include <vector>

#include "ledgrin/base/db_helpers.h"
#include "ledgrin/base/error_boundary.h"
#include "ledgrin/base/money.h"
#include "ledgrin/base/variant_helpers.h"
#include "ledgrin/base/write_level.h"
#include "ledgrin/masterdata/history_common.h"

namespace zov {
namespace {

constexpr char16_t kSource[] = u"Ledgrin.InventoryHistory";
constexpr char kDefaultSource[] = "Ledgrin.Inv";
constexpr int kIdWidth = 19;
constexpr int kUserWidth = 20;
constexpr int kSourceWidth = 50;

// The first width characters of a UTF-8 text, as SetTextField stores it.
std::string CutText(std::string_view text, size_t width) {
  size_t chars = 0, i = 0;
  for (; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (chars == width) break;
      ++chars;
    }
  }
  return std::string(text.substr(0, i));
}

// The key of an item in the batch's written changes: as the database
// compares ids (without regard to ASCII case), with the pack size.
std::string BatchKey(std::string_view id, SHORT packSize) {
  std::string key(id);
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key + '\x1f' + std::to_string(packSize);
}


}  // namespace

CInventoryHistory::CInventoryHistory(IUnknown* outer) : GenericZovList(outer, kSource, IID_IZovInventoryHistory) {}

CInventoryHistory::~CInventoryHistory() { CZovStationData::CloseStation(); }

HRESULT CInventoryHistory::OnOpen(IZovStation* station) {
  if (GetTableVersion() < 10) return S_OK;
  if (!station) return E_POINTER;
  sets_ = StationDatabase()->OpenRecordset("SELECT * FROM t_inv_history", dao::RecordsetType::Dynaset);
  // Newest first; changes of one instant in the order they were written.
  changes_ = StationDatabase()->OpenRecordset("SELECT * FROM td_inv_history ORDER BY dttm DESC, rowid DESC",
                                              dao::RecordsetType::Dynaset);
  const HRESULT hr = OpenHistoryTimeZone(station, Version(), &timeZone_);
  if (FAILED(hr)) {
    CloseRecordset(&changes_);
    CloseRecordset(&sets_);
  }
  return hr;
}

void CInventoryHistory::OnReset() {
  ClearStationNumber();
  openId_ = 0;
  batch_ = false;
  newest_.clear();
}

HRESULT CInventoryHistory::Close() {
  EndChanges();
  timeZone_.Reset();
  const HRESULT hr = GuardMember(kSource, [&] {
    CloseRecordset(&changes_);
    CloseRecordset(&sets_);
    return S_OK;
  });
  CZovStationData::Close();
  return hr;
}

void CInventoryHistory::EndChanges() {
  if (openId_ != 0 && sets_ && changes_ && timeZone_) {
    try {
      const Variant params[] = {Variant::FromLong(openId_)};
      if (sets_->FindFirst("inv_history_id = ?", params)) {
        sets_->Edit();
        sets_->SetField("end_dttm", Variant::FromDate(SiteNow(timeZone_.Get())));
        sets_->Update();
      }
    } catch (const std::exception&) {
      CancelPendingEdit(sets_.get());
    }
  }
  openId_ = 0;
}

HRESULT CInventoryHistory::StartChanges(BSTR UserName, BSTR Source, LONG* ID) {
  EndChanges();
  if (ID) *ID = 0;
  if (!sets_ || !timeZone_) return ReportStationNotSetup();
  return GuardMember(kSource, [&]() -> HRESULT {
    const DATE now = SiteNow(timeZone_.Get());
    if (ReadItemHistoryDays(Station(), Version()).Enabled()) {
      // Compared as they are stored: cut to their widths, empty as Null.
      const std::string user = CutText(Utf8FromBstr(UserName), kUserWidth);
      std::string source = Utf8FromBstr(Source);
      if (source.empty()) source = kDefaultSource;
      source = CutText(source, kSourceWidth);
      const LONG seq = GetCurrentSeqNo(*StationDatabase());
      sets_->Requery();
      std::vector<Variant> params = {Variant::FromLong(seq)};
      std::string criteria = "seq_no = ? AND ";
      if (user.empty()) {
        criteria += "user_name IS NULL";
      } else {
        criteria += "user_name = ?";
        params.push_back(Variant::FromString(user));
      }
      criteria += " AND source = ?";
      params.push_back(Variant::FromString(source));
      if (sets_->FindFirst(criteria, params)) {
        sets_->Edit();
        sets_->SetField("end_dttm", Variant::FromDate(now));
        sets_->Update();
        openId_ = VariantToLong(sets_->GetField("inv_history_id"));
      } else {
        sets_->AddNew();
        sets_->SetField("seq_no", Variant::FromLong(seq));
        sets_->SetField("start_dttm", Variant::FromDate(now));
        sets_->SetField("end_dttm", Variant::FromDate(now));
        SetTextField(*sets_, "user_name", user);
        SetTextField(*sets_, "source", source);
        sets_->Update();
        sets_->SetBookmark(sets_->LastModified());
        openId_ = VariantToLong(sets_->GetField("inv_history_id"));
      }
    }
    changes_->Requery();
    return S_OK;
  });
}

HRESULT CInventoryHistory::StartedChanges(VARIANT_BOOL* Result) { return VariantBoolOut(openId_ != 0, Result); }

HRESULT CInventoryHistory::AddChange(BSTR ID, SHORT PackSize, SHORT ZovDept, SHORT ZovSubdepartment, DOUBLE List) {
  return AddChange2(ID, PackSize, ZovDept, ZovSubdepartment, List, nullptr);
}

bool CInventoryHistory::NewestChange(const std::string& id, SHORT packSize, Change* change) {
  if (batch_) {
    const auto it = newest_.find(BatchKey(id, packSize));
    if (it == newest_.end()) return false;
    *change = it->second;
    return true;
  }
  const Variant params[] = {Variant::FromString(id), Variant::FromShort(packSize)};
  auto newest = StationDatabase()->OpenRecordset(
      "SELECT TOP 1 * FROM td_inv_history WHERE id = ? AND pack_size = ? ORDER BY dttm DESC, rowid DESC",
      dao::RecordsetType::ForwardOnly, 0, params);
  const bool found = !newest->IsEOF();
  if (found) {
    change->list = VariantToDouble(newest->GetField("list"));
    change->dept = VariantToLong(newest->GetField("zov_dept_no"));
    change->subdepartment = VariantToLong(newest->GetField("zov_subdepartment"));
  }
  newest->Close();
  return found;
}

HRESULT CInventoryHistory::AddChange2(BSTR ID, SHORT PackSize, SHORT ZovDept, SHORT ZovSubdepartment, DOUBLE List,
                                      BSTR Action) {
  if (!sets_ || !changes_ || !timeZone_) return ReportStationNotSetup();
  if (openId_ == 0) return S_OK;
  const std::string action = Utf8FromBstr(Action);
  const std::string id = Utf8FromBstr(ID);
  const bool always = action == "A" || action == "D";
  if (!always && id.empty()) return S_OK;
  const HRESULT hr = GuardMember(kSource, [&]() -> HRESULT {
    CheckFinite(List, "List");
    if (!always) {
      Change newest;
      if (NewestChange(id, PackSize, &newest) && newest.list == List && newest.dept == ZovDept &&
          newest.subdepartment == ZovSubdepartment)
        return S_OK;
    }
    changes_->AddNew();
    changes_->SetField("inv_history_id", Variant::FromLong(openId_));
    SetTextField(*changes_, "id", id);
    changes_->SetField("pack_size", Variant::FromShort(PackSize));
    changes_->SetField("zov_dept_no", Variant::FromShort(ZovDept));
    changes_->SetField("zov_subdepartment", Variant::FromShort(ZovSubdepartment));
    changes_->SetField("list", Variant::FromDouble(List));
    changes_->SetField("dttm", Variant::FromDate(SiteNow(timeZone_.Get())));
    if (always)
      changes_->SetField("action", Variant::FromString(action));
    else
      changes_->SetField("action", Variant::Null());
    changes_->Update();
    if (batch_) newest_[BatchKey(CutText(id, kIdWidth), PackSize)] = Change{List, ZovDept, ZovSubdepartment};
    return S_OK;
  });
  if (FAILED(hr)) CancelPendingEdit(changes_.get());
  return hr;
}

HRESULT CInventoryHistory::StartBatch() {
  if (!changes_) return ReportStationNotSetup();
  return GuardMember(kSource, [&] {
    changes_->Requery();
    newest_.clear();
    // Every change newest first: the first row of an item is its newest.
    auto rows = StationDatabase()->OpenRecordset(
        "SELECT id, pack_size, list, zov_dept_no, zov_subdepartment FROM td_inv_history ORDER BY dttm DESC, rowid DESC",
        dao::RecordsetType::ForwardOnly);
    for (; !rows->IsEOF(); rows->MoveNext()) {
      const Variant id = rows->GetField(0);
      if (id.Type() == VT_NULL) continue;
      newest_.emplace(BatchKey(VariantToString(id), static_cast<SHORT>(VariantToLong(rows->GetField(1)))),
                      Change{VariantToDouble(rows->GetField(2)), VariantToLong(rows->GetField(3)),
                             VariantToLong(rows->GetField(4))});
    }
    rows->Close();
    batch_ = true;
    return S_OK;
  });
}

HRESULT CInventoryHistory::EndBatch() {
  batch_ = false;
  newest_.clear();
  return S_OK;
}

HRESULT CInventoryHistory::get_BatchMode(VARIANT_BOOL* Value) { return VariantBoolOut(batch_, Value); }

HRESULT CInventoryHistory::Purge(DATE HardDate, DATE SoftDate) {
  dao::Database* db = StationDatabase();
  if (!db) return ReportStationNotSetup();
  return GuardMember(kSource, [&]() -> HRESULT {
    const std::string hard = JetDateTimeLiteral(HardDate);
    db->Execute("DELETE FROM td_inv_history WHERE dttm < " + hard);

    // Each item keeps its three newest changes; from the fourth on, the first
    // change older than SoftDate and every older one go. Rows of one instant
    // are told apart by the order they were written in (rowid), so that the
    // three kept are never deleted with a cut of the same time stamp.
    struct Cut {
      std::string id;
      SHORT packSize = 0;
      Variant dttm;
      LONG row = 0;
    };
    std::vector<Cut> cuts;
    {
      auto rows = db->OpenRecordset(
          "SELECT rowid AS row_key, id, pack_size, dttm FROM td_inv_history ORDER BY id, pack_size, dttm DESC, rowid DESC",
          dao::RecordsetType::ForwardOnly);
      std::string id;
      SHORT packSize = 0;
      int seen = 0;
      bool cut = false;
      for (; !rows->IsEOF(); rows->MoveNext()) {
        std::string rowId = VariantToString(rows->GetField("id"));
        const SHORT rowPack = static_cast<SHORT>(VariantToLong(rows->GetField("pack_size")));
        if (seen == 0 || rowPack != packSize || strcasecmp(rowId.c_str(), id.c_str()) != 0) {
          id = std::move(rowId);
          packSize = rowPack;
          seen = 0;
          cut = false;
        }
        ++seen;
        if (cut || seen <= 3) continue;
        Variant dttm = rows->GetField("dttm");
        if (VariantToDate(dttm).date < SoftDate) {
          cut = true;
          cuts.push_back({id, packSize, std::move(dttm), VariantToLong(rows->GetField("row_key"))});
        }
      }
      rows->Close();
    }
    for (const Cut& c : cuts) {
      const Variant params[] = {Variant::FromString(c.id), Variant::FromShort(c.packSize), c.dttm, c.dttm,
                                Variant::FromLong(c.row)};
      db->Execute("DELETE FROM td_inv_history WHERE id = ? AND pack_size = ? AND dttm >= " + hard +
                      " AND (dttm < ? OR (dttm = ? AND rowid <= ?))",
                  params);
    }

    // Change sets left without changes that ended before SoftDate.
    std::vector<LONG> empty;
    {
      auto sets = db->OpenRecordset(
          "SELECT t_inv_history.inv_history_id FROM t_inv_history WHERE NOT EXISTS (SELECT "
          "td_inv_history.inv_history_id FROM td_inv_history WHERE td_inv_history.inv_history_id = "
          "t_inv_history.inv_history_id) AND end_dttm < " +
              JetDateTimeLiteral(SoftDate),
          dao::RecordsetType::ForwardOnly);
      for (; !sets->IsEOF(); sets->MoveNext()) empty.push_back(VariantToLong(sets->GetField(0)));
      sets->Close();
    }
    for (LONG set : empty) {
      const Variant params[] = {Variant::FromLong(set)};
      db->Execute("DELETE FROM t_inv_history WHERE inv_history_id = ?", params);
    }
    return S_OK;
  });
}

HRESULT CInventoryHistory::AutoPurge() {
  return AutoPurgeHistory(kSource, Station(), Version(), timeZone_.Get(),
                          [&](DATE hard, DATE soft) { return Purge(hard, soft); });
}

HRESULT CreateInventoryHistory(IUnknown* outer, CUnknown** object) {
  return zov::CreateObject<CInventoryHistory>(outer, object);
}

HRESULT RecordInventoryChange(ComPtr<IZovInventoryHistory>* slot, IZovStation* station, LONG version,
                              const std::string& userName, const std::string& source, std::string_view id,
                              SHORT packSize, SHORT department, SHORT subdepartment, double list,
                              std::string_view action) {
  if (!slot) return E_POINTER;
  if (!*slot && station) {
    ComPtr<IZovInventoryHistory> history;
    HRESULT hr = CreateLedgrinObject(CLSID_ZovInventoryHistory, IID_IZovInventoryHistory, history.PutVoid());
    if (FAILED(hr)) return hr;
    history->put_Version(version);
    hr = history->Open(station);
    if (FAILED(hr)) return hr;
    *slot = std::move(history);
  }
  if (!*slot) return S_OK;
  IZovInventoryHistory* history = slot->Get();
  VARIANT_BOOL started = VARIANT_FALSE;
  if (SUCCEEDED(history->StartedChanges(&started)) && !started) {
    Bstr user(userName), from(source);
    LONG ignored = 0;
    history->StartChanges(user.Get(), from.Get(), &ignored);
  }
  Bstr item(id);
  if (!action.empty()) {
    Bstr what(action);
    return history->AddChange2(item.Get(), packSize, department, subdepartment, list, what.Get());
  }
  return history->AddChange(item.Get(), packSize, department, subdepartment, list);
}

}  // namespace zov
