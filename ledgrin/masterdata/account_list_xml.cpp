// The account lists' setup and shift totals as the ZOVDATA document.
#include "ledgrin/masterdata/account_list_xml.h"

#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>

#include "ledgrin/base/db_helpers.h"
#include "ledgrin/base/list_finds.h"
#include "ledgrin/base/shift_replacer.h"
#include "ledgrin/xmldata/xml_process.h"
#include "platform/dao/dao.h"

namespace zov {
namespace {

constexpr char kAssetOpeningsSql[] =
    "SELECT seq_no, account_no, [date], amount, verified, site_no FROM tx_current_asset_addition WHERE seq_no = 0";
constexpr char kInvoiceOpeningsSql[] = "SELECT id, account_no, amount FROM tx_invoice_accounts WHERE id = 0";
constexpr char kTotalsSql[] =
    "SELECT t_accounts.account_no, add, paid FROM t_accounts INNER JOIN tx_account_totals ON "
    "t_accounts.account_no = tx_account_totals.account_no WHERE t_accounts.type LIKE \"%s\" AND seq_no = %ld "
    "ORDER BY t_accounts.sort, t_accounts.account_no";
constexpr char kTotalsDeleteSql[] = "DELETE FROM tx_account_totals WHERE seq_no = %ld AND type LIKE \"%s\"";
constexpr char kTotalsSetSql[] = "SELECT seq_no, account_no, type, add, paid FROM tx_account_totals";

const char* OpeningsSql(const AccountListKind& kind) {
  return kind.currentAssets ? kAssetOpeningsSql : kInvoiceOpeningsSql;
}

// Sets the opening row of a current asset; see SaveAccount.
void SetAssetOpening(dao::Recordset& openings, const std::string& account, double amount, SHORT siteNo) {
  const Variant key = Variant::FromString(account);
  if (FindFirstValue(openings, "account_no = ?", key)) {
    openings.Edit();
  } else {
    if (amount == 0) return;
    openings.AddNew();
    openings.SetField("seq_no", Variant::FromLong(0));
    openings.SetField("account_no", key);
    openings.SetField("[date]", Variant::FromDate(0.0));
    openings.SetField("verified", Variant::FromBool(true));
    openings.SetField("site_no", Variant::FromShort(siteNo));
  }
  openings.SetField("amount", Variant::FromDouble(amount));
  openings.Update();
}

}  // namespace

const AccountListKind kCurrentAssetsKind = {
    u"Ledgrin.CurrentAssets",
    "SELECT * FROM t_accounts WHERE type LIKE 'C*' ORDER BY sort, account_no",
    Zd::kCURRENTASSETS, Zd::kCURRENTASSET, true, "C*", "CA", true, XMLMapCurrentAsset};
const AccountListKind kExpensesKind = {
    u"Ledgrin.Expenses",
    "SELECT * FROM t_accounts WHERE type LIKE 'E*' ORDER BY sort, account_no",
    Zd::kEXPENSES, Zd::kEXPENSE, false, "E*", "EX", false, XMLMapExpense};
const AccountListKind kLiabilitiesKind = {
    u"Ledgrin.Liabilities",
    "SELECT * FROM t_accounts WHERE type LIKE 'L*' ORDER BY sort, account_no",
    Zd::kLIABILITIES, Zd::kLIABILITY, false, "L*", "LL", true, XMLMapLiability};

void AppendAccountSetup(const AccountListKind& kind, IXMLDOMDocument* document, dao::Database& db,
                        dao::Recordset& accounts) {
  ComPtr<IXMLDOMNode> collection = AppendSiteCollection(document, ZovName(kind.collection));
  if (!collection || (accounts.IsBOF() && accounts.IsEOF())) return;
  // The openings are read once: each account takes the amount of its first
  // opening row, its number compared as the database compares text.
  std::unordered_map<std::string, double> openings;
  {
    auto rows = db.OpenRecordset(OpeningsSql(kind), dao::RecordsetType::Snapshot);
    for (; !rows->IsEOF(); rows->MoveNext())
      openings.emplace(FoldedKey(VariantToString(rows->GetField("account_no"))),
                       VariantToDouble(rows->GetField("amount")));
    rows->Close();
  }
  for (accounts.MoveFirst(); !accounts.IsEOF(); accounts.MoveNext()) {
    const auto found = openings.find(FoldedKey(VariantToString(accounts.GetField("account_no"))));
    const double opening = found == openings.end() ? 0 : found->second;
    ComPtr<IXMLDOMNode> item = AppendElement(document, collection.Get(), ZovName(kind.item));
    AppendRecordsetFields(document, item.Get(), accounts, kind.setupMap);
    AppendDoubleElement(document, item.Get(), ZovName(Zd::kOPENADJUST), opening, 2);
  }
}

void AppendAccountTotals(const AccountListKind& kind, IXMLDOMDocument* document, dao::Database& db, LONG seq) {
  ComPtr<IXMLDOMNode> collection = AppendShiftCollection(document, ZovName(kind.collection));
  if (!collection) return;
  char sql[512];
  std::snprintf(sql, sizeof sql, kTotalsSql, kind.typePattern, static_cast<long>(seq));
  auto totals = db.OpenRecordset(sql, dao::RecordsetType::Snapshot);
  for (; !totals->IsEOF(); totals->MoveNext()) {
    const double add = VariantToDouble(totals->GetField("add"));
    const double paid = VariantToDouble(totals->GetField("paid"));
    // Expenses are only paid: a row with nothing paid is not written.
    if (kind.writesAdd ? (add == 0 && paid == 0) : paid == 0) continue;
    ComPtr<IXMLDOMNode> item = AppendElement(document, collection.Get(), ZovName(kind.item));
    AppendTextElement(document, item.Get(), ZovName(Zd::kACCOUNT), VariantToString(totals->GetField("account_no")));
    if (kind.writesAdd) AppendDoubleElement(document, item.Get(), ZovName(Zd::kADD), add, 2);
    AppendDoubleElement(document, item.Get(), ZovName(Zd::kPAID), paid, 2);
  }
  totals->Close();
}

AccountSetup ReadAccountSetup(const AccountListKind& kind, IXMLDOMNode* item) {
  AccountSetup in;
  if (kind.currentAssets) {
    XMLFieldTable fields(kind.setupMap);
    fields.LoadFromNode(item);
    in.account = VariantToString(fields.Value(ZovName(Zd::kACCOUNT)));
    in.name = VariantToString(fields.Value(ZovName(Zd::kNAME)));
    in.gl = VariantToString(fields.Value(ZovName(Zd::kGLACCOUNT)));
    in.type = VariantToString(fields.Value(ZovName(Zd::kTYPE)));
    in.sort = VariantToLong(fields.Value(ZovName(Zd::kSORT)));
    in.autoVerify = VariantToBool(fields.Value(ZovName(Zd::kAUTOVERIFY)), false);
    in.autoCorpTransfer = VariantToBool(fields.Value(ZovName(Zd::kAUTOCORPTRANSFER)), false);
  } else {
    in.account = GetChildText(item, ZovName(Zd::kACCOUNT));
    in.name = GetChildText(item, ZovName(Zd::kNAME));
    in.gl = GetChildText(item, ZovName(Zd::kGLACCOUNT));
    in.type = GetChildText(item, ZovName(Zd::kTYPE));
    in.sort = GetChildLong(item, ZovName(Zd::kSORT));
  }
  in.hasOpening = static_cast<bool>(SelectChild(item, ZovName(Zd::kOPENADJUST)));
  if (in.hasOpening) in.opening = GetChildDouble(item, ZovName(Zd::kOPENADJUST));
  return in;
}

void SaveAccount(const AccountListKind& kind, dao::Recordset& accounts, dao::Recordset& openings,
                 const AccountSetup& in, SHORT siteNo) {
  if (in.account.empty()) return;
  std::string type = in.type;
  LONG sort = in.sort;
  if (FindFirstValue(accounts, "account_no = ?", Variant::FromString(in.account))) {
    accounts.Edit();
  } else {
    accounts.AddNew();
    accounts.SetField("account_no", Variant::FromString(in.account));
    if (sort == 0) sort = 9999;
    if (type.empty()) type = kind.defaultType;
  }
  SetTextField(accounts, "name", in.name);
  SetTextField(accounts, "gl", in.gl);
  if (kind.currentAssets) {
    accounts.SetField("auto_verify", Variant::FromBool(in.autoVerify));
    accounts.SetField("auto_corp_transfer", Variant::FromBool(in.autoCorpTransfer));
  }
  if (!type.empty()) accounts.SetField("type", Variant::FromString(type));
  if (sort != 0) accounts.SetField("sort", Variant::FromShort(static_cast<SHORT>(sort)));
  accounts.Update();

  if (!in.hasOpening) return;
  if (kind.currentAssets)
    SetAssetOpening(openings, in.account, in.opening, siteNo);
  else
    SetAccountAmount(openings, in.account, in.opening);
}

bool ImportAccounts(const AccountListKind& kind, ZovXMLProcess& walk, dao::Database& db, dao::Recordset& accounts,
                    SHORT siteNo) {
  auto openings = db.OpenRecordset(OpeningsSql(kind), dao::RecordsetType::Dynaset);
  const char* collection = ZovName(kind.collection);
  const char* element = ZovName(kind.item);
  for (ComPtr<IXMLDOMNode> item = walk.FirstSetupItem(collection, element); item; item = walk.NextSetupItem()) {
    if (walk.EmptyCollection()) continue;
    SaveAccount(kind, accounts, *openings, ReadAccountSetup(kind, item.Get()), siteNo);
  }
  openings->Close();

  bool anyShiftItem = false;
  ShiftReplacer replacer;
  std::unique_ptr<dao::Recordset> totals;
  for (ComPtr<IXMLDOMNode> item = walk.FirstShiftItem(collection, element); item; item = walk.NextShiftItem()) {
    anyShiftItem = true;
    const LONG seq = walk.ShiftSequence();
    // The shift's totals of this kind are replaced by the document's, also
    // by none. The set holds every shift's rows: it is opened again after a
    // delete.
    replacer.Replace(seq, [&](LONG shift) {
      CloseRecordset(&totals);
      char sql[256];
      std::snprintf(sql, sizeof sql, kTotalsDeleteSql, static_cast<long>(shift), kind.typePattern);
      db.Execute(sql);
      totals = db.OpenRecordset(kTotalsSetSql, dao::RecordsetType::Dynaset);
    });
    if (walk.EmptyCollection()) continue;
    PostAccountTotalFromXML(*totals, seq, item.Get(), accounts, kind.defaultType);
  }
  CloseRecordset(&totals);
  return anyShiftItem || walk.LastCollectionFileSequence() == 0;
}

}  // namespace zov
