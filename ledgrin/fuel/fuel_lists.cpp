// The levels and grades list objects.
#include "ledgrin/fuel/fuel_lists.h"

#include "ledgrin/base/error_boundary.h"
#include "ledgrin/fuel/fuel_list_xml.h"
#include "ledgrin/base/write_level.h"
#include "ledgrin/base/db_helpers.h"
#include "ledgrin/xmldata/xml_process.h"

namespace zov {

const FuelListKind kLevelsKind = {
    u"Ledgrin.Levels", "SELECT * FROM t_levels ORDER BY level_no", AppendLevels,
    [](ZovXMLProcess& walk, dao::Database&, dao::Recordset& list) { ImportLevels(walk, list); }};
const FuelListKind kGradesKind = {
    u"Ledgrin.Grades",
    "SELECT t_grades.*, t_divisors.divisor FROM t_grades INNER JOIN t_divisors ON t_grades.divisor_no = "
    "t_divisors.divisor_no ORDER BY t_grades.grade_no",
    AppendGrades, [](ZovXMLProcess& walk, dao::Database& db, dao::Recordset&) { ImportGrades(walk, db); }};

template <class I>
HRESULT CFuelList<I>::OnOpen(IZovStation*) {
  return GuardMember(kind_.progId, [&] {
    list_ = this->StationDatabase()->OpenRecordset(kind_.listSql, dao::RecordsetType::Dynaset);
    return S_OK;
  });
}

template <class I>
HRESULT CFuelList<I>::Close() {
  const HRESULT hr = GuardMember(kind_.progId, [&] {
    CloseRecordset(&list_);
    return S_OK;
  });
  list_.reset();
  CZovStationData::Close();
  return hr;
}

template <class I>
HRESULT CFuelList<I>::get_XML(IDispatch** Data) {
  if (!Data) return E_POINTER;
  *Data = nullptr;
  if (!list_ || !this->Station()) return this->ReportStationNotSetup();
  ObjectXMLWriter writer;
  writer.appendSetup = [&](IXMLDOMDocument* document) { kind_.append(document, *list_); };
  return GuardMember(kind_.progId,
               [&] { return WriteObjectXML(kind_.progId, this->Station(), this->Version(), this->Options(), writer, Data); });
}

template <class I>
HRESULT CFuelList<I>::putref_XML(IUnknown* Data) {
  if (!list_ || !this->Station()) return this->ReportStationNotSetup();
  if (!Data) return E_POINTER;
  ComPtr<IXMLDOMDocument> document;
  if (FAILED(Data->QueryInterface(IID_IXMLDOMDocument, document.PutVoid())) || !document) return S_OK;
  const HRESULT hr = GuardMember(kind_.progId, [&] {
    WriteLevel level(*this->StationDatabase());
    ZovXMLProcess walk(document.Get(), this->Options(), this->StationNumber(), this->Station());
    kind_.import(walk, *this->StationDatabase(), *list_);
    level.Commit();
    return S_OK;
  });
  // The list shows what the import left (all of it, or nothing of it).
  CancelPendingEdit(list_.get());
  if (FAILED(hr)) {
    try {
      list_->Requery();
    } catch (const std::exception&) {
      // The import's failure is the one reported.
    }
    return hr;
  }
  return GuardMember(kind_.progId, [&] {
    list_->Requery();
    return S_OK;
  });
}

template class CFuelList<IZovLevels>;
template class CFuelList<IZovGrades>;

HRESULT CreateLevels(IUnknown* outer, CUnknown** object) { return CreateObject<CLevels>(outer, object); }
HRESULT CreateGrades(IUnknown* outer, CUnknown** object) { return CreateObject<CGrades>(outer, object); }

}  // namespace zov
