// The departments' setup and shift totals as the ZOVDATA document.
#include "ledgrin/masterdata/department_xml.h"

#include <cstdio>
#include <memory>
#include <string>

#include "ledgrin/base/db_helpers.h"
#include "ledgrin/base/list_finds.h"
#include "ledgrin/base/shift_replacer.h"
#include "ledgrin/xmldata/xml_column_maps.h"
#include "ledgrin/xmldata/xml_process.h"
#include "platform/dao/dao.h"

namespace zov {
namespace {

constexpr char kSaleAdjustmentsSql[] = "SELECT id, dept_no, amount FROM tx_sales_invoice_accounts WHERE id = 0";
constexpr char kCostAdjustmentsSql[] = "SELECT id, account_no, amount FROM tx_invoice_accounts WHERE id = 0";
constexpr char kSalesTotalsSql[] =
    "SELECT account_no, cost as sales_cost, list as sales_list FROM tx_sales_department_totals WHERE seq_no = %ld";
constexpr char kPurchasesTotalsSql[] =
    "SELECT account_no, cost as purchases_cost, list as purchases_list FROM tx_purchases_department_totals "
    "WHERE seq_no = %ld";
constexpr char kGroupSalesSql[] =
    "SELECT td_department_accounts.group_no, SUM(tx_sales_department_totals.cost) as sales_cost, "
    "SUM(tx_sales_department_totals.list) as sales_list FROM (t_accounts INNER JOIN td_department_accounts ON "
    "t_accounts.account_no = td_department_accounts.account_no) INNER JOIN tx_sales_department_totals ON "
    "t_accounts.account_no = tx_sales_department_totals.account_no WHERE t_accounts.type = 'DE' AND "
    "tx_sales_department_totals.seq_no = %ld GROUP BY group_no ORDER BY group_no";
constexpr char kGroupPurchasesSql[] =
    "SELECT td_department_accounts.group_no, SUM(tx_purchases_department_totals.cost) as purchases_cost, "
    "SUM(tx_purchases_department_totals.list) as purchases_list FROM (t_accounts INNER JOIN td_department_accounts "
    "ON t_accounts.account_no = td_department_accounts.account_no) INNER JOIN tx_purchases_department_totals ON "
    "t_accounts.account_no = tx_purchases_department_totals.account_no WHERE t_accounts.type = 'DE' AND "
    "tx_purchases_department_totals.seq_no = %ld GROUP BY group_no ORDER BY group_no";
constexpr char kGroupsSql[] =
    "SELECT FIRST(td_department_accounts.group_no) as group_no FROM t_accounts INNER JOIN td_department_accounts "
    "ON t_accounts.account_no = td_department_accounts.account_no WHERE t_accounts.type = 'DE' GROUP BY "
    "td_department_accounts.group_no ORDER BY td_department_accounts.group_no";
constexpr char kSalesTotalsSetSql[] = "SELECT seq_no, account_no, cost, list FROM tx_sales_department_totals";
constexpr char kPurchasesTotalsSetSql[] = "SELECT seq_no, account_no, cost, list FROM tx_purchases_department_totals";

// Names of the department list: its account_no is t_accounts' (the detail
// table's own is written only for a new department).
constexpr char kDepartmentAccountCriteria[] = "t_accounts.account_no = ?";
constexpr char kDetailAccountField[] = "td_department_accounts.account_no";

// The fields of a per-shift "DEPARTMENT", read by name without regard to case.
constexpr XMLColumnMapEntry kTotalsItemRows[] = {
    {"", "ACCOUNT", false, kXmlValue, nullptr},       {"", "SALESLIST", false, kXmlValue, nullptr},
    {"", "SALESCOST", false, kXmlValue, nullptr},     {"", "PURCHASESLIST", false, kXmlValue, nullptr},
    {"", "PURCHASESCOST", false, kXmlValue, nullptr},
};

std::string Sql(const char* format, LONG seq) {
  char text[1024];
  std::snprintf(text, sizeof text, format, static_cast<long>(seq));
  return text;
}

std::unique_ptr<dao::Recordset> Snapshot(dao::Database& db, const std::string& sql) {
  return db.OpenRecordset(sql, dao::RecordsetType::Snapshot);
}

// The amount column of the first row matching criteria, 0 when none.
double FoundDouble(dao::Recordset& rs, std::string_view criteria, const Variant& key, const char* column) {
  if (rs.IsBOF() && rs.IsEOF()) return 0;
  return FindFirstValue(rs, criteria, key) ? VariantToDouble(rs.GetField(column)) : 0;
}

// Appends "DEPT", "ACCOUNT" and the four totals of one department.
void AppendTotalsItem(IXMLDOMDocument* document, IXMLDOMNode* collection, const char* element, const char* keyName,
                      const std::string& key, const double totals[4]) {
  ComPtr<IXMLDOMNode> item = AppendElement(document, collection, element);
  if (keyName) {
    AppendTextElement(document, item.Get(), ZovName(Zd::kDEPT), key);
    AppendTextElement(document, item.Get(), ZovName(Zd::kACCOUNT), key);
  } else {
    AppendTextElement(document, item.Get(), ZovName(Zd::kGROUPNUM), key);
  }
  const Zd names[4] = {Zd::kSALESLIST, Zd::kSALESCOST, Zd::kPURCHASESLIST, Zd::kPURCHASESCOST};
  for (int i = 0; i < 4; ++i) AppendDoubleElement(document, item.Get(), ZovName(names[i]), totals[i], 2);
}

bool AnyNotZero(const double totals[4]) {
  return totals[0] != 0 || totals[1] != 0 || totals[2] != 0 || totals[3] != 0;
}

// One setup "DEPARTMENT" read by exact names, missing elements as empty.
DepartmentSetup ReadDepartmentSetup(IXMLDOMNode* item) {
  DepartmentSetup in;
  in.dept = GetChildLong(item, ZovName(Zd::kDEPT));
  in.account = GetChildText(item, ZovName(Zd::kACCOUNT));
  in.name = GetChildText(item, ZovName(Zd::kNAME));
  in.gl = GetChildText(item, ZovName(Zd::kGLACCOUNTSALES));
  in.type = GetChildText(item, ZovName(Zd::kTYPE));
  in.sort = GetChildLong(item, ZovName(Zd::kSORT));
  in.group = GetChildLong(item, ZovName(Zd::kGROUPNUM));
  in.margin = GetChildDouble(item, ZovName(Zd::kMARGIN));
  in.taxType = GetChildText(item, ZovName(Zd::kTAXTYPE));
  in.glCogs = GetChildText(item, ZovName(Zd::kGLACCOUNTCOGS));
  in.glInventory = GetChildText(item, ZovName(Zd::kGLACCOUNTINVENTORY));
  // The export never writes "INVENTORY": a department's flag is changed
  // only by a document that carries it, so a round trip keeps it.
  in.hasInventory = static_cast<bool>(SelectChild(item, ZovName(Zd::kINVENTORY)));
  in.inventory = GetChildBool(item, ZovName(Zd::kINVENTORY), false);
  in.hasSaleAdjust = static_cast<bool>(SelectChild(item, ZovName(Zd::kSALEOPENADJUST)));
  if (in.hasSaleAdjust) in.saleAdjust = GetChildDouble(item, ZovName(Zd::kSALEOPENADJUST));
  in.hasCostAdjust = static_cast<bool>(SelectChild(item, ZovName(Zd::kCOSTOPENADJUST)));
  if (in.hasCostAdjust) in.costAdjust = GetChildDouble(item, ZovName(Zd::kCOSTOPENADJUST));
  return in;
}

// The shift's row of the account edited or added with list and cost;
// nothing for an empty account or when both are 0.
void WriteDepartmentTotal(dao::Recordset& totals, LONG seq, const std::string& account, double list, double cost) {
  if (account.empty() || (list == 0 && cost == 0)) return;
  const Variant key[] = {Variant::FromLong(seq), Variant::FromString(account)};
  if (totals.FindFirst("seq_no = ? AND account_no = ?", key)) {
    totals.Edit();
  } else {
    totals.AddNew();
    totals.SetField("seq_no", key[0]);
    totals.SetField("account_no", key[1]);
  }
  totals.SetField("list", Variant::FromDouble(list));
  totals.SetField("cost", Variant::FromDouble(cost));
  totals.Update();
}

}  // namespace

void AppendDepartmentSetup(IXMLDOMDocument* document, dao::Database& db, dao::Recordset& departments) {
  ComPtr<IXMLDOMNode> collection = AppendSiteCollection(document, ZovName(Zd::kDEPARTMENTS));
  if (!collection || (departments.IsBOF() && departments.IsEOF())) return;
  auto sales = Snapshot(db, kSaleAdjustmentsSql);
  auto costs = Snapshot(db, kCostAdjustmentsSql);
  for (departments.MoveFirst(); !departments.IsEOF(); departments.MoveNext()) {
    const Variant account = departments.GetField("account_no");
    const LONG dept = VariantToLong(departments.GetField("dept_no"));
    const double saleAdjust = FoundDouble(*sales, "dept_no = ?", Variant::FromLong(dept), "amount");
    const double costAdjust = FoundDouble(*costs, "account_no = ?", account, "amount");
    ComPtr<IXMLDOMNode> item = AppendElement(document, collection.Get(), ZovName(Zd::kDEPARTMENT));
    AppendLongElement(document, item.Get(), ZovName(Zd::kDEPT), dept);
    AppendTextElement(document, item.Get(), ZovName(Zd::kACCOUNT), VariantToString(account));
    AppendRecordsetFields(document, item.Get(), departments, XMLMapDepartment);
    AppendDoubleElement(document, item.Get(), ZovName(Zd::kSALEOPENADJUST), saleAdjust);
    AppendDoubleElement(document, item.Get(), ZovName(Zd::kCOSTOPENADJUST), costAdjust);
  }
  sales->Close();
  costs->Close();
}

void AppendDepartmentTotals(IXMLDOMDocument* document, dao::Database& db, dao::Recordset& departments, LONG seq) {
  ComPtr<IXMLDOMNode> collection = AppendShiftCollection(document, ZovName(Zd::kDEPARTMENTS));
  if (!collection) return;
  if (!(departments.IsBOF() && departments.IsEOF())) {
    auto sales = Snapshot(db, Sql(kSalesTotalsSql, seq));
    auto purchases = Snapshot(db, Sql(kPurchasesTotalsSql, seq));
    for (departments.MoveFirst(); !departments.IsEOF(); departments.MoveNext()) {
      const Variant account = departments.GetField("account_no");
      const double totals[4] = {
          FoundDouble(*sales, "account_no = ?", account, "sales_list"),
          FoundDouble(*sales, "account_no = ?", account, "sales_cost"),
          FoundDouble(*purchases, "account_no = ?", account, "purchases_list"),
          FoundDouble(*purchases, "account_no = ?", account, "purchases_cost"),
      };
      if (AnyNotZero(totals))
        AppendTotalsItem(document, collection.Get(), ZovName(Zd::kDEPARTMENT), ZovName(Zd::kDEPT),
                         VariantToString(account), totals);
    }
    sales->Close();
    purchases->Close();
  }

  auto groupSales = Snapshot(db, Sql(kGroupSalesSql, seq));
  auto groupPurchases = Snapshot(db, Sql(kGroupPurchasesSql, seq));
  auto groups = Snapshot(db, kGroupsSql);
  for (; !groups->IsEOF(); groups->MoveNext()) {
    const Variant group = groups->GetField("group_no");
    const double totals[4] = {
        FoundDouble(*groupSales, "group_no = ?", group, "sales_list"),
        FoundDouble(*groupSales, "group_no = ?", group, "sales_cost"),
        FoundDouble(*groupPurchases, "group_no = ?", group, "purchases_list"),
        FoundDouble(*groupPurchases, "group_no = ?", group, "purchases_cost"),
    };
    if (AnyNotZero(totals))
      AppendTotalsItem(document, collection.Get(), ZovName(Zd::kGROUP), nullptr, LongText(VariantToLong(group)),
                       totals);
  }
  groups->Close();
  groupSales->Close();
  groupPurchases->Close();
}

bool WriteDepartment(dao::Recordset& departments, dao::Recordset& saleAdjustments, dao::Recordset& costAdjustments,
                     const DepartmentSetup& in) {
  if (in.dept <= 1 || in.dept != LeadingInteger(in.account)) return false;
  const Variant account = Variant::FromString(in.account);
  std::string type = in.type;
  std::string taxType = in.taxType;
  LONG sort = in.sort;
  if (FindFirstValue(departments, kDepartmentAccountCriteria, account)) {
    departments.Edit();
  } else {
    departments.AddNew();
    departments.SetField("account_no", account);
    // The detail row joins its account by the same number.
    departments.SetField(kDetailAccountField, account);
    departments.SetField("dept_no", Variant::FromShort(static_cast<SHORT>(in.dept)));
    if (type.empty()) type = "DE";
    if (taxType.empty()) taxType = "A";
    if (sort == 0) sort = 9999;
  }
  SetTextField(departments, "name", in.name);
  SetTextField(departments, "gl", in.gl);
  SetTextField(departments, "gl_cogs", in.glCogs);
  SetTextField(departments, "gl_inventory", in.glInventory);
  if (!type.empty()) departments.SetField("type", Variant::FromString(type));
  if (sort != 0) departments.SetField("sort", Variant::FromShort(static_cast<SHORT>(sort)));
  SetTextField(departments, "added_included", taxType);
  departments.SetField("group_no", Variant::FromShort(static_cast<SHORT>(in.group)));
  departments.SetField("margin", Variant::FromDouble(in.margin));
  if (in.hasInventory) departments.SetField("inventory_item", Variant::FromBool(in.inventory));
  departments.Update();

  if (in.hasSaleAdjust) {
    const Variant dept = Variant::FromShort(static_cast<SHORT>(in.dept));
    if (FindFirstValue(saleAdjustments, "dept_no = ?", dept)) {
      saleAdjustments.Edit();
      saleAdjustments.SetField("amount", Variant::FromDouble(in.saleAdjust));
      saleAdjustments.Update();
    } else if (in.saleAdjust != 0) {
      saleAdjustments.AddNew();
      saleAdjustments.SetField("id", Variant::FromLong(0));
      saleAdjustments.SetField("dept_no", dept);
      saleAdjustments.SetField("amount", Variant::FromDouble(in.saleAdjust));
      saleAdjustments.Update();
    }
  }
  if (in.hasCostAdjust) SetAccountAmount(costAdjustments, in.account, in.costAdjust);
  return true;
}

bool ImportDepartments(ZovXMLProcess& walk, dao::Database& db, dao::Recordset& departments) {
  auto sales = db.OpenRecordset(kSaleAdjustmentsSql, dao::RecordsetType::Dynaset);
  auto costs = db.OpenRecordset(kCostAdjustmentsSql, dao::RecordsetType::Dynaset);
  const char* collection = ZovName(Zd::kDEPARTMENTS);
  const char* element = ZovName(Zd::kDEPARTMENT);
  for (ComPtr<IXMLDOMNode> item = walk.FirstSetupItem(collection, element); item; item = walk.NextSetupItem()) {
    if (walk.EmptyCollection()) continue;
    WriteDepartment(departments, *sales, *costs, ReadDepartmentSetup(item.Get()));
  }

  bool anyShiftItem = false;
  ShiftReplacer replacer;
  std::unique_ptr<dao::Recordset> salesTotals, purchasesTotals;
  XMLFieldTable fields{XMLColumnMap(kTotalsItemRows)};
  for (ComPtr<IXMLDOMNode> item = walk.FirstShiftItem(collection, element); item; item = walk.NextShiftItem()) {
    anyShiftItem = true;
    const LONG seq = walk.ShiftSequence();
    // The shift's totals are replaced by the document's, also by none. The
    // sets hold every shift's rows: they are opened again after a delete.
    replacer.Replace(seq, [&](LONG shift) {
      CloseRecordset(&salesTotals);
      CloseRecordset(&purchasesTotals);
      db.Execute(Sql("DELETE FROM tx_sales_department_totals WHERE seq_no = %ld", shift));
      db.Execute(Sql("DELETE FROM tx_purchases_department_totals WHERE seq_no = %ld", shift));
      salesTotals = db.OpenRecordset(kSalesTotalsSetSql, dao::RecordsetType::Dynaset);
      purchasesTotals = db.OpenRecordset(kPurchasesTotalsSetSql, dao::RecordsetType::Dynaset);
    });
    if (walk.EmptyCollection()) continue;
    fields.LoadFromNode(item.Get());
    const std::string account = VariantToString(fields.Value("ACCOUNT"));
    WriteDepartmentTotal(*salesTotals, seq, account, VariantToDouble(fields.Value("SALESLIST")),
                         VariantToDouble(fields.Value("SALESCOST")));
    WriteDepartmentTotal(*purchasesTotals, seq, account, VariantToDouble(fields.Value("PURCHASESLIST")),
                         VariantToDouble(fields.Value("PURCHASESCOST")));
  }
  CloseRecordset(&salesTotals);
  CloseRecordset(&purchasesTotals);
  sales->Close();
  costs->Close();
  return anyShiftItem || walk.LastCollectionFileSequence() == 0;
}

}  // namespace zov
