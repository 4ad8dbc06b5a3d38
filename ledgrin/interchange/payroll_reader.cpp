// "Ledgrin.PayrollReader": employees' hours by pay kind and their sales
// commissions over a period whose end is excluded.
#include "ledgrin/base/db_helpers.h"
#include "ledgrin/base/variant_helpers.h"
#include "ledgrin/interchange/export_values.h"
#include "ledgrin/interchange/product_readers.h"

namespace zov {

namespace {

constexpr char16_t kSource[] = u"Ledgrin.PayrollReader";

// EndDateTime holds a length of time in days; each entry's hours are
// rounded to 2 decimals before they are summed.
constexpr char kHoursSql[] =
    "SELECT t_contact_times.contact_id, Sum(Round(t_contact_times.EndDateTime*24,2)) AS HoursWorked, "
    "t_contact_times.schedule_type, t_contacts.external_id FROM t_contact_times LEFT JOIN t_contacts ON "
    "(t_contact_times.contact_type = t_contacts.type) AND (t_contact_times.contact_id = t_contacts.contact_id) "
    "WHERE t_contact_times.contact_type='E' AND t_contact_times.StartDateTime %s AND "
    "t_contact_times.StartDateTime %s GROUP BY t_contact_times.contact_id, t_contact_times.schedule_type, "
    "t_contacts.external_id HAVING (((t_contact_times.schedule_type)='RE' Or (t_contact_times.schedule_type)='O1' "
    "Or (t_contact_times.schedule_type)='O2'));";
constexpr char kCommissionsSql[] =
    "SELECT tx_sales_commissions.emp_id, Sum(txd_sales_commissions.amount) AS amount, "
    "Sum(txd_sales_commissions.sale) AS sale, Sum(txd_sales_commissions.gp) AS gross, txd_sales_commissions.type, "
    "t_contacts.external_id FROM ((tx_sales_commissions LEFT JOIN t_sequence ON tx_sales_commissions.seq_no = "
    "t_sequence.seq_no) LEFT JOIN txd_sales_commissions ON tx_sales_commissions.id = txd_sales_commissions.id) LEFT "
    "JOIN t_contacts ON tx_sales_commissions.emp_id = t_contacts.contact_id WHERE t_sequence.seq_dttm %s And "
    "t_sequence.seq_dttm %s GROUP BY tx_sales_commissions.emp_id, txd_sales_commissions.type, "
    "t_contacts.external_id;";

// The pay kinds of the schedule types sent, compared exactly.
const char* PayType(const std::string& scheduleType) {
  if (scheduleType == "RE") return "REGULAR";
  if (scheduleType == "O1") return "OT1";
  if (scheduleType == "O2") return "OT2";
  return nullptr;
}

// The external id when there is one, else the station's own id.
std::string EmployeeId(const dao::Recordset& row, const char* ownId) {
  return ExternalIdText(row.GetField("external_id"), row.GetField(ownId));
}

}  // namespace

CPayrollReader::CPayrollReader(IUnknown* outer) : PeriodExportReader(outer, kSource, IID_IZovPayrollReader) {}

HRESULT CPayrollReader::Build(IUnknown* Builder) {
  return RunBuild(Builder, nullptr, [&](ExportWalk& walk) { Walk(walk); });
}

void CPayrollReader::Walk(ExportWalk& walk) {
  DATE begin = 0, end = 0;
  get_BeginDate(&begin);
  get_EndDate(&end);
  // The end is excluded: a time entry or shift at EndDate belongs to the
  // next period.
  const std::string from = ">= " + JetDateTimeLiteral(begin);
  const std::string to = "< " + JetDateTimeLiteral(end);
  HierarchyDataBuilder& out = walk.builder;
  if (useHoursWorked_ != 0) {
    auto hours = OpenForwardOnly(walk.station, FillStatement(kHoursSql, {from, to}));
    for (; !hours->IsEOF(); hours->MoveNext()) {
      const char* payType = PayType(VariantToString(hours->GetField("schedule_type")));
      if (!payType) continue;  // another case of the type's letters
      out.Create("Collection");
      out.AddValueString("empl_id", EmployeeId(*hours, "contact_id"));
      out.AddValueString("pay_type", payType);
      out.AddValueString("hrs_worked", ColumnText(hours->GetField("HoursWorked")));
      out.Done();
    }
  }
  if (useCommission_ != 0) {
    auto commissions = OpenForwardOnly(walk.station, FillStatement(kCommissionsSql, {from, to}));
    for (; !commissions->IsEOF(); commissions->MoveNext()) {
      out.Create("Collection");
      out.AddValueString("empl_id", EmployeeId(*commissions, "emp_id"));
      out.AddValueString("pay_type", "COMMISSION");
      out.AddValueString("comm_id", ColumnText(commissions->GetField("type")));
      out.AddValueString("sale_amt", ColumnText(commissions->GetField("sale")));
      out.AddValueString("comm_amt", ColumnText(commissions->GetField("amount")));
      out.Done();
    }
  }
}

HRESULT CreatePayrollReader(IUnknown* outer, CUnknown** object) { return CreateObject<CPayrollReader>(outer, object); }

}  // namespace zov
