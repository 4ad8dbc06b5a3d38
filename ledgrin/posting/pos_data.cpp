// "Ledgrin.POSData", and the list bodies it shares with "Ledgrin.PromotionData".
#include "ledgrin/posting/pos_data.h"

#include "ledgrin/base/variant_helpers.h"
#include "ledgrin/posting/pos_data_types.h"
#include "platform/com/string_list.h"

namespace zov {

// ---- The shared list bodies ------------------------------------------------------------

namespace register_totals {

std::unique_ptr<dao::Recordset> OpenList(dao::Database& db, const std::string& sql, std::span<const Variant> params) {
  return db.OpenRecordset(sql, dao::RecordsetType::Dynaset, 0, params);
}

void DeleteShiftRows(dao::Database& db, dao::Recordset& list, const char* table, LONG seq, LONG registerNumber) {
  const Variant params[] = {Variant::FromLong(seq), Variant::FromLong(registerNumber)};
  db.Execute(std::string("DELETE FROM ") + table + " WHERE seq_no = ? AND register_number = ?", params);
  list.Requery();
}

void DeleteCurrentRow(dao::Recordset& list) {
  list.Delete();
  try {
    list.MoveFirst();
  } catch (const dao::DaoException& e) {
    // The list is empty now: nothing to stand on.
    if (e.jetError() != dao::kJetNoCurrentRecord) throw;
  }
}

void AddRow(dao::Recordset& list, LONG seq, LONG registerNumber, LONG poll,
            const std::function<void(dao::Recordset&)>& fill) {
  list.AddNew();
  try {
    list.SetField("seq_no", Variant::FromLong(seq));
    list.SetField("register_number", Variant::FromLong(registerNumber));
    list.SetField("poller_seq_no", Variant::FromLong(poll));
    fill(list);
    list.Update();
  } catch (...) {
    CancelPendingEdit(&list);
    throw;
  }
  // The new row is the current one, so that the amount puts fill it.
  list.SetBookmark(list.LastModified());
}

void SetCurrentColumn(dao::Recordset& list, const char* column, const VARIANT& value) {
  list.Edit();
  try {
    list.SetField(column, value);
    list.Update();
  } catch (...) {
    CancelPendingEdit(&list);
    throw;
  }
}

void FindRow(dao::Recordset& list, bool first, std::string_view criteria, std::span<const Variant> params,
             BOOL* result) {
  const bool found = first ? list.FindFirst(criteria, params) : list.FindNext(criteria, params);
  *result = found ? -1 : 0;
}

}  // namespace register_totals

// ---- Register totals --------------------------------------------------------------------

namespace {

constexpr char16_t kSource[] = u"Ledgrin.POSData";
constexpr char kUnknownType[] = "Unknown POSData type %s.";
constexpr double kSecond = 1.0 / 86400.0;

// A client's date: a date or double as it stands, anything else converted
// as automation converts it to a date. False when it is none.
bool DateOf(const VARIANT& value, double* out) {
  const VARIANT* v = &value;
  while (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal) v = v->pvarVal;
  if (v->vt == VT_DATE) {
    *out = v->date;
    return true;
  }
  if (v->vt == VT_R8) {
    *out = v->dblVal;
    return true;
  }
  Variant converted;
  if (FAILED(VariantChangeType(converted.Put(), v, 0, VT_DATE))) return false;
  *out = converted.Get()->date;
  return true;
}

HRESULT ReportNotADate() {
  SetComErrorInfoText(kSource, "The value is not a date.", kErrGeneral);
  return DISP_E_TYPEMISMATCH;
}

}  // namespace

CPOSData::CPOSData(IUnknown* outer) : RegisterTotalsList(outer, kSource, IID_IZovPOSData, "tx_pos_data") {}

CPOSData::~CPOSData() { CZovStationData::CloseStation(); }

std::string CPOSData::ListSql(std::vector<Variant>* params) const {
  std::string sql = "SELECT * FROM tx_pos_data WHERE seq_no = ?";
  params->push_back(Variant::FromLong(Seq()));
  if (RegisterNumber() >= 0) {
    sql += " AND register_number = ?";
    params->push_back(Variant::FromLong(RegisterNumber()));
  }
  if (Poll() >= 0) {
    sql += " AND poller_seq_no = ?";
    params->push_back(Variant::FromLong(Poll()));
  }
  return sql + " ORDER BY seq_no, type, id";
}

int CPOSData::KnownType(BSTR name, HRESULT* hr) {
  const std::string text = Utf8FromBstr(name);
  const int number = PosTypeNumber(text);
  *hr = number != 0 ? S_OK : SetComErrorInfoFormat(kSource, kErrUnknownPosDataType, kUnknownType, text.c_str());
  return number;
}

HRESULT CPOSData::get_DescriptionType(BSTR TypeDescription, INT* Type) {
  if (!Type) return E_POINTER;
  *Type = PosTypeNumber(Utf8FromBstr(TypeDescription));
  return S_OK;
}

HRESULT CPOSData::get_TypeDescription(INT Type, BSTR* TypeDescription) {
  if (!TypeDescription) return E_POINTER;
  *TypeDescription = nullptr;
  return GetStringProperty(PosTypeName(Type), TypeDescription);
}

HRESULT CPOSData::get_TypeReadableDescription(INT Type, BSTR* TypeReadableDescription) {
  if (!TypeReadableDescription) return E_POINTER;
  *TypeReadableDescription = nullptr;
  return GetStringProperty(PosTypeReadable(Type), TypeReadableDescription);
}

HRESULT CPOSData::Create(BSTR Type, BSTR ID) {
  if (!List()) return ReportStationNotSetup();
  HRESULT hr = S_OK;
  const int number = KnownType(Type, &hr);
  if (FAILED(hr)) return hr;
  const std::string id = Utf8FromBstr(ID);
  return CreateRow([&](dao::Recordset& row) {
    row.SetField("type", Variant::FromLong(number));
    row.SetField("id", Variant::FromString(id));
  });
}

HRESULT CPOSData::FindFirst(BSTR Type, BOOL* Result) {
  if (!Result) return E_POINTER;
  *Result = FALSE;
  if (!List()) return ReportStationNotSetup();
  HRESULT hr = S_OK;
  const int number = KnownType(Type, &hr);
  if (FAILED(hr)) return hr;
  const Variant params[] = {Variant::FromLong(number)};
  return Find(true, "type = ?", params, Result);
}

HRESULT CPOSData::FindNext(BSTR Type, BOOL* Result) {
  if (!Result) return E_POINTER;
  *Result = FALSE;
  if (!List()) return ReportStationNotSetup();
  HRESULT hr = S_OK;
  const int number = KnownType(Type, &hr);
  if (FAILED(hr)) return hr;
  const Variant params[] = {Variant::FromLong(number)};
  return Find(false, "type = ?", params, Result);
}

HRESULT CPOSData::FindID(BSTR Type, BSTR ID, BOOL* Result) {
  if (!Result) return E_POINTER;
  *Result = FALSE;
  if (!List()) return ReportStationNotSetup();
  HRESULT hr = S_OK;
  const int number = KnownType(Type, &hr);
  if (FAILED(hr)) return hr;
  // The id is a bound value: quotes in it are only characters.
  const Variant params[] = {Variant::FromLong(number), Variant::FromString(Utf8FromBstr(ID))};
  return Find(true, "type = ? AND id = ?", params, Result);
}

HRESULT CPOSData::get_Type(BSTR* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = nullptr;
  Variant type;
  const HRESULT hr = GetColumn("type", type.Put());
  if (FAILED(hr)) return hr;
  const bool none = type.Type() == VT_NULL || type.Type() == VT_EMPTY;
  return GetStringProperty(none ? std::string() : PosTypeName(VariantToLong(type)), pVal);
}

HRESULT CPOSData::get_ID(BSTR* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = nullptr;
  Variant id;
  const HRESULT hr = GetColumn("id", id.Put());
  if (FAILED(hr)) return hr;
  const bool none = id.Type() == VT_NULL || id.Type() == VT_EMPTY;
  return GetStringProperty(none ? std::string() : VariantToString(id), pVal);
}

HRESULT CPOSData::put_Amount(VARIANT newVal) { return PutAmountColumn("amount", newVal, "Amount"); }

HRESULT CPOSData::get_Amount(VARIANT* pVal) {
  if (!pVal) return E_POINTER;
  return GetColumn("amount", pVal);
}

HRESULT CPOSData::get_PollerSeq(VARIANT* pVal) {
  if (!pVal) return E_POINTER;
  return GetColumn("poller_seq_no", pVal);
}

HRESULT CPOSData::DumpIt(VARIANT* NumberArray, VARIANT* DescriptionArray) {
  if (!NumberArray || !DescriptionArray) return E_POINTER;
  std::vector<std::string> numbers, descriptions;
  try {
    for (const PosDataType& row : PosDataTypes()) {
      numbers.push_back(std::to_string(row.number));
      descriptions.push_back(PosTypeReadable(row.number));
    }
  } catch (const std::exception& e) {
    return SetComErrorInfoText(kSource, e.what(), kErrBuilder);
  }
  HRESULT hr = StringListToVariantArray(NumberArray, numbers);
  if (FAILED(hr)) return hr;
  hr = StringListToVariantArray(DescriptionArray, descriptions);
  if (FAILED(hr)) {
    VariantClear(NumberArray);
    return hr;
  }
  return S_OK;
}

// ---- Existence tests ------------------------------------------------------------------------

bool CPOSData::AnyRow(const std::string& sql, std::span<const Variant> params) {
  try {
    auto rows = StationDatabase()->OpenRecordset(sql, dao::RecordsetType::Snapshot, dao::kForwardOnly, params);
    const bool any = !rows->IsEOF();
    rows->Close();
    return any;
  } catch (const std::exception&) {
    return false;
  }
}

HRESULT CPOSData::Exists(BOOL* result, bool needsValue, LONG value, const std::string& sql,
                         std::vector<Variant> params) {
  if (!result) return E_POINTER;
  *result = FALSE;
  if (!StationDatabase()) return ReportStationNotSetup();
  if (RegisterNumber() < 0 || (needsValue && value < 0)) return S_OK;
  *result = AnyRow(sql, params) ? -1 : 0;
  return S_OK;
}

HRESULT CPOSData::FindCurrent(BOOL* Result) {
  return Exists(Result, false, 0, "SELECT * FROM tx_pos_data WHERE seq_no = ? AND register_number = ?",
                {Variant::FromLong(Seq()), Variant::FromLong(RegisterNumber())});
}

HRESULT CPOSData::FindPollerSeq(LONG Value, BOOL* Result) {
  return Exists(Result, true, Value, "SELECT * FROM tx_pos_data WHERE poller_seq_no = ? AND register_number = ?",
                {Variant::FromLong(Value), Variant::FromLong(RegisterNumber())});
}

HRESULT CPOSData::FindCurrentPollerSeq(LONG Value, BOOL* Result) {
  return Exists(Result, true, Value,
                "SELECT * FROM tx_pos_data WHERE (seq_no = ? OR poller_seq_no = ?) AND register_number = ?",
                {Variant::FromLong(Seq()), Variant::FromLong(Value), Variant::FromLong(RegisterNumber())});
}

HRESULT CPOSData::FindCurrentAndPollerSeq(LONG Value, BOOL* Result) {
  return Exists(Result, true, Value,
                "SELECT * FROM tx_pos_data WHERE (seq_no = ? AND poller_seq_no = ?) AND register_number = ?",
                {Variant::FromLong(Seq()), Variant::FromLong(Value), Variant::FromLong(RegisterNumber())});
}

HRESULT CPOSData::FindByBeginEndDateTime(VARIANT ValueB, VARIANT ValueE, BOOL* Result) {
  if (!Result) return E_POINTER;
  *Result = FALSE;
  double begin = 0, end = 0;
  if (!DateOf(ValueB, &begin) || !DateOf(ValueE, &end)) return ReportNotADate();
  if (!StationDatabase()) return ReportStationNotSetup();
  const LONG reg = RegisterNumber();
  try {
    const Variant params[] = {Variant::FromLong(reg), Variant::FromDouble(begin - kSecond),
                              Variant::FromDouble(begin + kSecond)};
    auto begins = StationDatabase()->OpenRecordset(
        "SELECT seq_no, poller_seq_no FROM tx_pos_data WHERE register_number = ? AND amount BETWEEN ? AND ? "
        "AND type = 180",
        dao::RecordsetType::Snapshot, 0, params);
    bool match = false;
    for (; !match && !begins->IsEOF(); begins->MoveNext()) {
      const Variant seq = begins->GetField("seq_no");
      const Variant poll = begins->GetField("poller_seq_no");
      if (seq.Type() == VT_NULL || poll.Type() == VT_NULL) continue;
      const Variant endParams[] = {seq, poll, Variant::FromLong(reg), Variant::FromDouble(end - kSecond),
                                   Variant::FromDouble(end + kSecond)};
      match = AnyRow(
          "SELECT * FROM tx_pos_data WHERE type = 181 AND seq_no = ? AND poller_seq_no = ? AND register_number = ? "
          "AND amount BETWEEN ? AND ?",
          endParams);
    }
    begins->Close();
    *Result = match ? -1 : 0;
  } catch (const std::exception&) {
    // The tests report no errors of their own: a failure reads as no period.
  }
  return S_OK;
}

HRESULT CPOSData::FindByEndDateTimePollerSeq(VARIANT ValueE, LONG Value, BOOL* Result) {
  if (!Result) return E_POINTER;
  *Result = FALSE;
  double end = 0;
  if (!DateOf(ValueE, &end)) return ReportNotADate();
  if (!StationDatabase()) return ReportStationNotSetup();
  const Variant params[] = {Variant::FromLong(RegisterNumber()), Variant::FromDouble(end - 2 * kSecond),
                            Variant::FromDouble(end + 2 * kSecond), Variant::FromLong(Value)};
  *Result = AnyRow(
                "SELECT * FROM tx_pos_data WHERE register_number = ? AND (amount BETWEEN ? AND ?) AND type = 181 "
                "AND poller_seq_no = ?",
                params)
                ? -1
                : 0;
  return S_OK;
}

HRESULT CreatePOSData(IUnknown* outer, CUnknown** object) { return CreateObject<CPOSData>(outer, object); }

}  // namespace zov
