// "Ledgrin.Customers".
#include "ledgrin/masterdata/customers.h"

#include <cstdint>
#include <exception>
#include <map>
#include <span>
#include <vector>

#include "ledgrin/base/db_helpers.h"
#include "ledgrin/base/error_boundary.h"
#include "ledgrin/base/list_finds.h"
#include "ledgrin/base/variant_helpers.h"
#include "ledgrin/base/write_level.h"
#include "ledgrin/masterdata/contact_lists.h"
#include "ledgrin/xmldata/xml_column_maps.h"

namespace zov {
namespace {

constexpr char16_t kSource[] = u"Ledgrin.Customers";

constexpr char kContactsSql[] =
    "SELECT contact_id, type, contact_name, company_name, ph1, ext1, add1, city1, state1, zip1, ph2, ext2, add2, "
    "state2, city2, zip2, remark, gl, email, desc FROM t_contacts WHERE [type] = 'C' ORDER BY contact_id";
constexpr char kTermsSql[] =
    "SELECT id, title, charge, apply_finance_charge, remark_on_statement, require_po, statements_per_month, limit, "
    "auto_link_payments FROM td_customer_contacts";
constexpr char kContactCriteria[] = "contact_id = ?";
constexpr char kKnownContactsSql[] = "SELECT contact_id FROM t_contacts WHERE [type] = 'C'";
constexpr char kKnownTermsSql[] = "SELECT id FROM td_customer_contacts";
constexpr char kTermsCriteria[] = "id = ?";

// Every customer with terms, in the contact list's order, read once. The
// terms' id is their primary key, so each customer has at most one row.
constexpr char kCustomersWithTermsSql[] =
    "SELECT t_contacts.*, td_customer_contacts.* FROM t_contacts INNER JOIN td_customer_contacts ON "
    "t_contacts.contact_id = td_customer_contacts.id WHERE t_contacts.[type] = 'C' ORDER BY t_contacts.contact_id";
// The customers of a shift: its A/R charges, which the corporate database
// keeps, and its closed charge sales, which the station database keeps.
constexpr char kShiftChargesSql[] =
    "SELECT cust_id as [id] FROM tx_ar WHERE stat_no = ? AND eos_seq = ? GROUP BY cust_id";
constexpr char kShiftChargeSalesSql[] =
    "SELECT cust_id as [id] FROM tx_sales WHERE sale_closed_seq_no = ? AND tx_sales.type = 'C' GROUP BY cust_id";

// The engine's answer to a read or write of a row that is not there.
HRESULT ReportNoCurrentRecord() {
  return SetComErrorFromDaoException(dao::DaoException(dao::kJetNoCurrentRecord, "No current record."), kSource);
}

// One "CUSTOMER": the contact's fields, then the terms' fields.
void AppendCustomer(IXMLDOMDocument* document, IXMLDOMNode* collection, dao::Recordset& contact,
                    dao::Recordset& terms) {
  ComPtr<IXMLDOMNode> element = AppendElement(document, collection, ZovName(Zd::kCUSTOMER));
  AppendRecordsetFields(document, element.Get(), contact, XMLMapCustomerContact);
  AppendRecordsetFields(document, element.Get(), terms, XMLMapCustomerCharge);
}

// The contact map followed by the terms map: a "CUSTOMER" element's fields.
XMLColumnMap CustomerMap() {
  static const std::vector<XMLColumnMapEntry> map = [] {
    std::vector<XMLColumnMapEntry> both(XMLMapCustomerContact.begin(), XMLMapCustomerContact.end());
    both.insert(both.end(), XMLMapCustomerCharge.begin(), XMLMapCustomerCharge.end());
    return both;
  }();
  return map;
}

// AppendCustomer over one record set holding both maps' columns, each
// column found by name once for the whole walk.
class CustomerColumns {
 public:
  explicit CustomerColumns(dao::Recordset& rs) {
    for (const XMLColumnMapEntry& entry : CustomerMap()) {
      const int index = rs.FieldIndex(entry.column);
      if (index < 0) rs.GetField(entry.column);  // the engine's error for a missing column
      index_.push_back(index);
    }
  }
  void Append(IXMLDOMDocument* document, IXMLDOMNode* collection, dao::Recordset& rs) const {
    ComPtr<IXMLDOMNode> element = AppendElement(document, collection, ZovName(Zd::kCUSTOMER));
    const XMLColumnMap map = CustomerMap();
    for (size_t i = 0; i < map.size(); ++i) {
      const Variant value = rs.GetField(index_[i]);
      if (map[i].kind == kXmlFlag)
        AppendTextElement(document, element.Get(), map[i].element, BoolText(VariantToLong(value) != 0));
      else
        AppendVariantElement(document, element.Get(), map[i].element, *value.Get(), kDatabaseTextHint,
                             map[i].omitWhenEmpty);
    }
  }

 private:
  std::vector<int> index_;
};

}  // namespace

CCustomers::CCustomers(IUnknown* outer) : ZovXMLObject(outer, kSource, IID_IZovCustomers) {}

CCustomers::~CCustomers() { CZovStationData::CloseStation(); }

HRESULT CCustomers::OnOpen(IZovStation*) {
  contacts_ = StationDatabase()->OpenRecordset(kContactsSql, dao::RecordsetType::Dynaset);
  terms_ = StationDatabase()->OpenRecordset(kTermsSql, dao::RecordsetType::Dynaset);
  SyncTerms();
  return S_OK;
}

HRESULT CCustomers::Close() {
  const HRESULT hr = GuardMember(kSource, [&] {
    termsCurrent_ = false;
    CloseRecordset(&terms_);
    CloseRecordset(&contacts_);
    return S_OK;
  });
  CZovStationData::Close();
  return hr;
}

// ---- The list --------------------------------------------------------------------

void CCustomers::SyncTerms() {
  termsCurrent_ = false;
  if (contacts_->IsBOF() || contacts_->IsEOF()) return;
  termsCurrent_ = FindFirstValue(*terms_, kTermsCriteria, contacts_->GetField("contact_id"));
}

HRESULT CCustomers::MoveAndSync(HRESULT (*move)(dao::Recordset*, VARIANT_BOOL*, const char16_t*),
                                VARIANT_BOOL* success) {
  const HRESULT hr = move(contacts_.get(), success, kSource);
  if (FAILED(hr)) return hr;
  if (!terms_) {
    *success = VARIANT_FALSE;
    return ReportStationNotSetup();
  }
  const HRESULT synced = GuardMember(kSource, [&] {
    SyncTerms();
    return S_OK;
  });
  if (FAILED(synced)) *success = VARIANT_FALSE;
  return synced;
}

HRESULT CCustomers::MoveFirst(VARIANT_BOOL* Success) { return MoveAndSync(ListMoveFirst, Success); }
HRESULT CCustomers::MoveNext(VARIANT_BOOL* Success) { return MoveAndSync(ListMoveNext, Success); }
HRESULT CCustomers::MovePrev(VARIANT_BOOL* Success) { return MoveAndSync(ListMovePrev, Success); }

HRESULT CCustomers::GetFieldValue(BSTR Field, VARIANT* Value) {
  if (!Value) return E_POINTER;
  if (!contacts_ || !terms_) return ReportStationNotSetup();
  const std::string column = Utf8FromBstr(Field);
  if (contacts_->HasField(column)) return GetListFieldValue(column, Value, contacts_.get(), kSource);
  // A terms column reads the current customer's terms, never another's.
  if (!termsCurrent_ && terms_->HasField(column)) return ReportNoCurrentRecord();
  return GetListFieldValue(column, Value, terms_.get(), kSource);
}

bool CCustomers::FindCustomer(std::string_view id) {
  const Variant key = Variant::FromString(id);
  if (!FindFirstValue(*contacts_, kContactCriteria, key)) return false;
  termsCurrent_ = FindFirstValue(*terms_, kTermsCriteria, key);
  return termsCurrent_;
}

HRESULT CCustomers::FindID(BSTR ID, VARIANT_BOOL* Success) {
  if (!Success) return E_POINTER;
  *Success = VARIANT_FALSE;
  if (!contacts_ || !terms_) return ReportStationNotSetup();
  return GuardMember(kSource, [&] { return VariantBoolOut(FindCustomer(Utf8FromBstr(ID)), Success); });
}

// ---- Writing -----------------------------------------------------------------------

bool CCustomers::WriteCustomerContact(bool overwrite, const CustomerContact& c, KnownIds* known) {
  const std::string id = StoredContactId(c.id);
  if (id.empty()) return false;
  const bool found = (!known || known->count(FoldedKey(id)) > 0) &&
                     FindFirstValue(*contacts_, kContactCriteria, Variant::FromString(id));
  if (found && !overwrite) return false;
  dao::Recordset& rs = *contacts_;
  try {
    if (found) {
      rs.Edit();
    } else {
      rs.AddNew();
      SetTextField(rs, "contact_id", id, static_cast<int>(kContactIdWidth));
      rs.SetField("type", Variant::FromString("C"));
    }
    SetTextField(rs, "contact_name", c.contactName);
    SetTextField(rs, "company_name", c.companyName);
    SetTextField(rs, "desc", c.desc);
    SetTextField(rs, "email", c.email);
    SetTextField(rs, "ph1", c.ph1);
    SetTextField(rs, "ext1", c.ext1);
    SetTextField(rs, "add1", c.add1);
    SetTextField(rs, "city1", c.city1);
    SetTextField(rs, "state1", c.state1);
    SetTextField(rs, "zip1", c.zip1);
    SetTextField(rs, "ph2", c.ph2);
    SetTextField(rs, "ext2", c.ext2);
    SetTextField(rs, "add2", c.add2);
    SetTextField(rs, "city2", c.city2);
    SetTextField(rs, "state2", c.state2);
    SetTextField(rs, "zip2", c.zip2);
    SetTextField(rs, "remark", c.remark);
    SetTextField(rs, "gl", c.gl);
    rs.Update();
  } catch (...) {
    CancelPendingEdit(&rs);
    throw;
  }
  if (known) known->insert(FoldedKey(id));
  return true;
}

bool CCustomers::WriteCustomerTerms(bool overwrite, const CustomerTerms& t, KnownIds* known) {
  const std::string id = StoredContactId(t.id);
  if (id.empty()) return false;
  const bool found = (!known || known->count(FoldedKey(id)) > 0) &&
                     FindFirstValue(*terms_, kTermsCriteria, Variant::FromString(id));
  if (found && !overwrite) return false;
  dao::Recordset& rs = *terms_;
  const long perMonth = t.statementsPerMonth;
  try {
    if (found) {
      rs.Edit();
    } else {
      rs.AddNew();
      SetTextField(rs, "id", id, static_cast<int>(kContactIdWidth));
    }
    SetTextField(rs, "title", t.title);
    rs.SetField("charge", Variant::FromBool(t.charge));
    rs.SetField("apply_finance_charge", Variant::FromBool(t.applyFinanceCharge));
    rs.SetField("remark_on_statement", Variant::FromBool(t.remarkOnStatement));
    rs.SetField("require_po", Variant::FromBool(t.requirePO));
    rs.SetField("statements_per_month",
                Variant::FromShort(perMonth == 1 || perMonth == 2 || perMonth == 4 ? static_cast<SHORT>(perMonth) : 1));
    rs.SetField("limit", Variant::FromDouble(t.limit));
    rs.SetField("auto_link_payments", Variant::FromBool(t.autoLinkPayments));
    rs.Update();
  } catch (...) {
    CancelPendingEdit(&rs);
    throw;
  }
  if (known) known->insert(FoldedKey(id));
  return true;
}

void CCustomers::MoveToLastWritten() {
  contacts_->SetBookmark(contacts_->LastModified());
  SyncTerms();
}

void CCustomers::AfterFailedWrite() {
  CancelPendingEdit(contacts_.get());
  CancelPendingEdit(terms_.get());
  try {
    // Rows a rolled-back level added may still be held at the sets' ends.
    contacts_->Requery();
    terms_->Requery();
    SyncTerms();
  } catch (...) {
    termsCurrent_ = false;
  }
}

HRESULT CCustomers::Add(BSTR ID, BSTR Title, BSTR FirstName, BSTR LastName) {
  if (!StationDatabase() || !contacts_ || !terms_) return ReportStationNotSetup();
  return GuardMember(kSource, [&] {
    bool written = false;
    {
      WriteLevel level(*StationDatabase());
      try {
        CustomerContact contact;
        contact.id = Utf8FromBstr(ID);
        contact.contactName = Utf8FromBstr(FirstName);
        contact.companyName = Utf8FromBstr(LastName);
        written = WriteCustomerContact(true, contact);
        if (written) {
          CustomerTerms terms;
          terms.id = contact.id;
          terms.title = Utf8FromBstr(Title);
          terms.statementsPerMonth = 1;
          terms.autoLinkPayments = true;
          WriteCustomerTerms(true, terms);
        }
        level.Commit();
      } catch (...) {
        level.Rollback();
        AfterFailedWrite();
        throw;
      }
    }
    if (written) MoveToLastWritten();
    return S_OK;
  });
}

HRESULT CCustomers::SetLocation(BSTR Address, BSTR City, BSTR State, BSTR Zip, BSTR Phone, BSTR Ext) {
  return SetAddressFields(contacts_.get(), 1, Utf8FromBstr(Address), Utf8FromBstr(City), Utf8FromBstr(State),
                          Utf8FromBstr(Zip), Utf8FromBstr(Phone), Utf8FromBstr(Ext), kSource);
}

HRESULT CCustomers::put_Remark(BSTR Remark) {
  return SetListTextField("remark", Utf8FromBstr(Remark), 150, contacts_.get(), kSource);
}

HRESULT CCustomers::get_Remark(BSTR* Remark) {
  if (!Remark) return E_POINTER;
  *Remark = nullptr;
  if (!contacts_) return ReportStationNotSetup();
  return GuardMember(kSource, [&] { return GetStringProperty(VariantToString(contacts_->GetField("remark")), Remark); });
}

HRESULT CCustomers::put_CanCharge(VARIANT_BOOL Charge) {
  if (!terms_) return ReportStationNotSetup();
  if (!termsCurrent_) return ReportNoCurrentRecord();
  return SetListFieldValue("charge", *Variant::FromShort(Charge).Get(), terms_.get(), kSource);
}

HRESULT CCustomers::TermsFlag(const char* column, VARIANT_BOOL* out) {
  if (!out) return E_POINTER;
  *out = VARIANT_FALSE;
  if (!terms_) return ReportStationNotSetup();
  if (!termsCurrent_) return S_OK;
  return GuardMember(kSource, [&] { return VariantBoolOut(VariantToLong(terms_->GetField(column)) != 0, out); });
}

HRESULT CCustomers::get_CanCharge(VARIANT_BOOL* Charge) { return TermsFlag("charge", Charge); }

HRESULT CCustomers::get_AutoLinkCredits(VARIANT_BOOL* Value) { return TermsFlag("auto_link_payments", Value); }

// ---- XML -------------------------------------------------------------------------------

void CCustomers::AppendAllCustomers(IXMLDOMDocument* document, IXMLDOMNode* collection) {
  auto all = StationDatabase()->OpenRecordset(kCustomersWithTermsSql, dao::RecordsetType::ForwardOnly);
  const CustomerColumns columns(*all);
  for (; !all->IsEOF(); all->MoveNext()) columns.Append(document, collection, *all);
  all->Close();
  // The list then stands past its last customer, as after walking it.
  termsCurrent_ = false;
  if (contacts_->IsBOF() && contacts_->IsEOF()) return;
  contacts_->MoveLast();
  contacts_->MoveNext();
}

void CCustomers::AppendShiftCustomers(IXMLDOMDocument* document, IXMLDOMNode* collection, LONG seq) {
  // The ids of both selections, each once, in the order the database sorts them.
  std::map<std::string, std::string> ids;
  auto collect = [&](dao::Database& db, const char* sql, std::span<const Variant> params) {
    auto rs = db.OpenRecordset(sql, dao::RecordsetType::ForwardOnly, 0, params);
    for (; !rs->IsEOF(); rs->MoveNext()) {
      std::string id = VariantToString(rs->GetField("id"));
      if (!id.empty()) ids.emplace(FoldedKey(id), std::move(id));
    }
    rs->Close();
  };
  const Variant charges[] = {Variant::FromLong(StationNumber()), Variant::FromLong(seq)};
  const Variant sales[] = {Variant::FromLong(seq)};
  collect(*CorporateDatabase(), kShiftChargesSql, charges);
  collect(*StationDatabase(), kShiftChargeSalesSql, sales);
  for (const auto& [key, id] : ids)
    if (FindCustomer(id)) AppendCustomer(document, collection, *contacts_, *terms_);
}

HRESULT CCustomers::get_XML(IDispatch** Data) {
  // The out pointer holds nothing on entry: it is only written.
  if (!Data) return E_POINTER;
  *Data = nullptr;
  if (!contacts_ || !terms_ || !Station()) return ReportStationNotSetup();
  return GuardMember(kSource, [&]() -> HRESULT {
    ComPtr<IXMLDOMDocument> document;
    LONG seq = 0;
    const HRESULT hr = OpenShiftDocument(kSource, Station(), Version(), Options(), &document, &seq);
    if (FAILED(hr)) return hr;
    if (XMLOptionBool(Options(), kXmlOptionSetup, true)) {
      ComPtr<IXMLDOMNode> collection = AppendSiteCollection(document.Get(), ZovName(Zd::kCUSTOMERS));
      if (collection && XMLOptionBool(Options(), kXmlOptionTransSetup, false))
        AppendShiftCustomers(document.Get(), collection.Get(), seq);
      else if (collection)
        AppendAllCustomers(document.Get(), collection.Get());
    }
    return document->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(Data));
  });
}

bool CCustomers::ImportCustomer(XMLFieldTable& fields, IXMLDOMNode* element, bool overwrite,
                                KnownIds* knownContacts, KnownIds* knownTerms) {
  fields.LoadFromNode(element);
  auto text = [&](const char* name) { return VariantToString(fields.Value(name)); };
  CustomerContact contact;
  contact.id = text("ID");
  contact.contactName = text("FIRSTNAME");
  contact.companyName = text("LASTNAME");
  contact.desc = text("BUSINESSNAME");
  contact.email = text("EMAIL");
  contact.ph1 = text("PHONE");
  contact.ext1 = text("EXTENSION");
  contact.add1 = text("ADDRESS");
  contact.city1 = text("CITY");
  contact.state1 = text("STATE");
  contact.zip1 = text("ZIP");
  contact.ph2 = text("PHONE2");
  contact.ext2 = text("EXTENSION2");
  contact.add2 = text("ADDRESS2");
  contact.city2 = text("CITY2");
  contact.state2 = text("STATE2");
  contact.zip2 = text("ZIP2");
  contact.remark = text("REMARK");
  contact.gl = text("GLACCOUNT");
  // The terms are read before anything is written, so that a value that
  // does not convert leaves the customer untouched.
  CustomerTerms terms;
  terms.id = contact.id;
  terms.title = text("TITLE");
  terms.charge = VariantToBool(fields.Value("CHARGE"), false);
  terms.applyFinanceCharge = VariantToBool(fields.Value("APPLYFINANCECHARGE"), false);
  terms.remarkOnStatement = VariantToBool(fields.Value("REMARKONSTATEMENT"), false);
  terms.requirePO = VariantToBool(fields.Value("REQUIREPO"), false);
  terms.statementsPerMonth = VariantToLong(fields.Value("STATEMENTSPERMONTH"));
  terms.limit = VariantToDouble(fields.Value("LIMIT"));
  terms.autoLinkPayments = VariantToBool(fields.Value("AUTOLINKCREDITS"), false);
  if (!WriteCustomerContact(overwrite, contact, knownContacts)) return false;
  WriteCustomerTerms(overwrite, terms, knownTerms);
  return true;
}

size_t CCustomers::ImportCustomers(IXMLDOMDocument* document, bool overwrite, size_t limit, size_t* done) {
  dao::Database& db = *StationDatabase();
  XMLFieldTable fields(CustomerMap());
  KnownIds contacts = ReadKnownIds(db, kKnownContactsSql);
  KnownIds terms = ReadKnownIds(db, kKnownTermsSql);
  size_t written = 0;
  *done = 0;
  ForEachImportedItem(document, Options(), StationNumber(), ZovName(Zd::kCUSTOMERS), ZovName(Zd::kCUSTOMER),
                      [&](IXMLDOMNode* element) {
                        if (*done >= limit) return false;
                        if (ImportCustomer(fields, element, overwrite, &contacts, &terms)) ++written;
                        ++*done;
                        return true;
                      });
  return written;
}

// The customers are read in one level. When one cannot be stored, the
// level is rolled back and the customers before it are read again in a new
// one, so that they stay while nothing of the failing customer (contact or
// terms) does; its error is reported.
HRESULT CCustomers::putref_XML(IUnknown* Data) {
  if (!contacts_ || !terms_) return ReportStationNotSetup();
  if (!Data) return E_POINTER;
  ComPtr<IXMLDOMDocument> document;
  if (FAILED(Data->QueryInterface(IID_IXMLDOMDocument, document.PutVoid())) || !document) return S_OK;
  const bool overwrite = !XMLOptionBool(Options(), kXmlOptionCorpImport, false) &&
                         !XMLOptionBool(Options(), kXmlOptionCorporateMerge, false);
  return GuardMember(kSource, [&]() -> HRESULT {
    dao::Database& db = *StationDatabase();
    size_t done = 0;
    std::exception_ptr failure;
    {
      WriteLevel all(db);
      try {
        const size_t written = ImportCustomers(document.Get(), overwrite, SIZE_MAX, &done);
        all.Commit();
        // Both sets then stand on the customer written last.
        if (written > 0) MoveToLastWritten();
        return S_OK;
      } catch (...) {
        failure = std::current_exception();
      }
    }
    AfterFailedWrite();
    if (done > 0) {
      WriteLevel again(db);
      size_t redone = 0;
      const size_t written = ImportCustomers(document.Get(), overwrite, done, &redone);
      again.Commit();
      if (written > 0) MoveToLastWritten();
    }
    std::rethrow_exception(failure);
  });
}

HRESULT CreateCustomers(IUnknown* outer, CUnknown** object) { return CreateObject<CCustomers>(outer, object); }

}  // namespace zov
