// The Build frame of the export readers, their period condition and text
// properties.
#include "ledgrin/interchange/export_reader.h"

#include "ledgrin/base/db_helpers.h"
#include "ledgrin/base/error_boundary.h"
#include "ledgrin/builders/hierarchy_builder_com.h"
#include "platform/com/ptr.h"
#include "platform/comserver/com_error.h"

namespace zov {

const IID kApInvoicesByDateIid = {0x537BA7E2, 0xE480, 0x4CD2, {0xB8, 0xC4, 0xCD, 0x03, 0x20, 0x79, 0x62, 0x63}};
const IID kArInvoicesByDateIid = {0x1F521863, 0x1F8B, 0x46C6, {0x94, 0x58, 0x03, 0xD7, 0x7B, 0xC5, 0x9B, 0xC4}};

HRESULT RunExportBuild(const CZovStationData& reader, IUnknown* builder, const IID* dateOrderIid,
                       const std::function<void(ExportWalk&)>& walk) {
  const char16_t* source = reader.OwnerProgId();
  if (!builder) return SetComErrorInfoText(source, msg::kBuilderNull, kErrBuilder);
  ComPtr<IZovHierarchyDataBuilder> target;
  const HRESULT hr = builder->QueryInterface(IID_IZovHierarchyDataBuilder, target.PutVoid());
  if (FAILED(hr)) return hr;
  if (!target) return E_NOINTERFACE;
  bool dateOrder = false;
  if (dateOrderIid) {
    // Only the answer matters: the interface is released at once and never called.
    ComPtr<IUnknown> request;
    dateOrder = SUCCEEDED(builder->QueryInterface(*dateOrderIid, request.PutVoid())) && request;
  }
  dao::Database* station = reader.StationDatabase();
  dao::Database* corporate = reader.CorporateDatabase();
  // Left open by the readers' own description; a reader not open has no
  // database to run its queries on.
  if (!station || !corporate) return reader.ReportStationNotSetup();
  // A builder call that fails ends the walk with the builder's text and
  // 8213, where the original readers went on and reported success; a FALSE
  // answer of Create is still not looked at.
  return GuardReader(source, [&] {
    HierarchyDataBuilderComWrapper sender(target.Get());
    ExportWalk context{sender, *station, *corporate, dateOrder};
    walk(context);
  });
}

std::unique_ptr<dao::Recordset> OpenSnapshot(dao::Database& db, std::string_view sql,
                                             std::span<const Variant> params) {
  return db.OpenRecordset(sql, dao::RecordsetType::Snapshot, 0, params);
}

std::unique_ptr<dao::Recordset> OpenForwardOnly(dao::Database& db, std::string_view sql,
                                                std::span<const Variant> params) {
  return db.OpenRecordset(sql, dao::RecordsetType::ForwardOnly, 0, params);
}

PeriodConditions MakePeriodConditions(DATE begin, DATE end) {
  return {"t_sequence.seq_dttm >= " + JetDateTimeLiteral(begin), "t_sequence.seq_dttm <= " + JetDateTimeLiteral(end)};
}

std::string FillStatement(std::string_view format, std::initializer_list<std::string_view> pieces) {
  std::string sql;
  auto piece = pieces.begin();
  for (size_t at = 0;;) {
    const size_t mark = format.find("%s", at);
    if (mark == std::string_view::npos || piece == pieces.end()) {
      sql.append(format.substr(at));
      return sql;
    }
    sql.append(format.substr(at, mark - at)).append(*piece++);
    at = mark + 2;
  }
}

}  // namespace zov
