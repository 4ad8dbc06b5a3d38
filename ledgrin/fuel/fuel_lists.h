// "Ledgrin.Levels" (CLevels) and "Ledgrin.Grades" (CGrades): the station's
// service levels and fuel grades as list objects, each with its setup
// collection of ZOVDATA ("LEVELS", "GRADES"). Twins: one template with a
// parameter set per kind (FuelListKind). Each import is one unit: a failure
// leaves the lists as they were.
#pragma once

#include <memory>

#include "fuel_idl.h"
#include "ledgrin/station/station_data.h"
#include "ledgrin/xmldata/zov_xml.h"

namespace zov {

class ZovXMLProcess;

// What tells the two lists apart.
struct FuelListKind {
  const char16_t* progId;
  const char* listSql;  // the list's dynaset
  void (*append)(IXMLDOMDocument* document, dao::Recordset& list);
  // Imports the walk's items through the list or the database.
  void (*import)(ZovXMLProcess& walk, dao::Database& db, dao::Recordset& list);
};

extern const FuelListKind kLevelsKind;
extern const FuelListKind kGradesKind;

template <class I>
class CFuelList : public ZovXMLObject<GenericZovList<I>> {
 public:
  CFuelList(IUnknown* outer, const FuelListKind& kind, const IID& iid)
      : ZovXMLObject<GenericZovList<I>>(outer, kind.progId, iid), kind_(kind) {}
  ~CFuelList() override { CZovStationData::CloseStation(); }

  HRESULT STDMETHODCALLTYPE get_XML(IDispatch** Data) override;
  HRESULT STDMETHODCALLTYPE putref_XML(IUnknown* Data) override;

 protected:
  HRESULT OnOpen(IZovStation*) override;
  void OnReset() override { this->ClearStationNumber(); }
  HRESULT Close() override;
  dao::Recordset* MainRecordset() override { return list_.get(); }

 private:
  const FuelListKind& kind_;
  std::unique_ptr<dao::Recordset> list_;
};

class CLevels final : public CFuelList<IZovLevels> {
 public:
  explicit CLevels(IUnknown* outer) : CFuelList(outer, kLevelsKind, IID_IZovLevels) {}
};

class CGrades final : public CFuelList<IZovGrades> {
 public:
  explicit CGrades(IUnknown* outer) : CFuelList(outer, kGradesKind, IID_IZovGrades) {}
};

HRESULT CreateLevels(IUnknown* outer, CUnknown** object);
HRESULT CreateGrades(IUnknown* outer, CUnknown** object);

}  // namespace zov
