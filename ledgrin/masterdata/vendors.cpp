// "Ledgrin.Vendors" and the due dates of its payment terms.
#include "ledgrin/masterdata/vendors.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "ledgrin/base/db_helpers.h"
#include "ledgrin/base/error_boundary.h"
#include "ledgrin/base/list_finds.h"
#include "ledgrin/base/variant_helpers.h"
#include "ledgrin/base/write_level.h"
#include "ledgrin/masterdata/contact_lists.h"
#include "ledgrin/xmldata/xml_column_maps.h"

namespace zov {
namespace {

constexpr char16_t kSource[] = u"Ledgrin.Vendors";

constexpr char kVendorsSql[] =
    "SELECT contact_id, type, account_no, company_name, ph1, ext1, ph2, ext2, add1, city1, state1, zip1, add2, "
    "city2, state2, zip2, remark, gl, tax_number, days, contact_name, email, days2, payment_terms_type, "
    "last_pay_on_gross_or_net, print_check FROM t_contacts WHERE [type] = 'V' ORDER BY contact_id";
constexpr char kVendorCriteria[] = "contact_id = ?";
// The vendors with payables in a shift; A/P lives in the corporate database.
constexpr char kShiftPayablesSql[] =
    "SELECT vendor_id as [id] FROM tx_ap WHERE stat_no = ? AND seq_no = ? GROUP BY vendor_id";
constexpr char kNewVendorAccount[] = "A/P-Vendor";

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Midnight of a day; day is at most the month's length.
DATE DayDate(int year, int month, int day, DATE fallback) {
  const OleDateTime date = DateFromParts(year, month, day);
  return date.valid() ? date.date : fallback;
}

// The last day of the month `ahead` months after year/month.
DATE LastDayOf(int year, int month, int ahead, DATE fallback) {
  month += ahead;
  while (month > 12) {
    month -= 12;
    ++year;
  }
  return DayDate(year, month, DaysInMonth(year, month), fallback);
}

}  // namespace

DATE DueDateFromTerms(DATE invDate, long termsType, long days, long days2) {
  SYSTEMTIME parts{};
  if (!DateToParts(invDate, &parts)) return invDate;
  const int year = parts.wYear, month = parts.wMonth, day = parts.wDay;
  switch (termsType) {
    case kTermsNetDays: {
      // Whole days on the calendar, the time of day kept (a date before
      // 1900 carries its time as a positive fraction below a negative day).
      const double whole = std::trunc(invDate);
      const double time = std::fabs(invDate - whole);
      const double due = whole + static_cast<double>(days);
      const DATE result = due < 0 ? due - time : due + time;
      SYSTEMTIME check{};
      return DateToParts(result, &check) ? result : invDate;
    }
    case kTermsDayOfMonth: {
      if (days == 0 && days2 == 0) return invDate;
      int dueYear = year, dueMonth = month;
      long dueDay = 0;
      if (day <= days) {
        dueDay = days;
      } else if (day <= days2) {
        dueDay = days2;
      } else if (days != 0) {
        dueDay = days;
        if (++dueMonth > 12) {
          dueMonth = 1;
          ++dueYear;
        }
      } else {
        return invDate;
      }
      if (dueDay < 1) return invDate;
      // A day the month does not have (31 in April, 30 in February) is its last.
      const int last = DaysInMonth(dueYear, dueMonth);
      return DayDate(dueYear, dueMonth, static_cast<int>(std::min<long>(dueDay, last)), invDate);
    }
    case kTermsEndOfMonth:
      return LastDayOf(year, month, 0, invDate);
    case kTermsEndOfNextMonth:
      return LastDayOf(year, month, 1, invDate);
    default:
      return invDate;
  }
}

CVendors::CVendors(IUnknown* outer) : ZovXMLObject(outer, kSource, IID_IZovVendors) {}

CVendors::~CVendors() { CZovStationData::CloseStation(); }

HRESULT CVendors::OnOpen(IZovStation*) {
  vendors_ = StationDatabase()->OpenRecordset(kVendorsSql, dao::RecordsetType::Dynaset);
  return S_OK;
}

HRESULT CVendors::Close() {
  const HRESULT hr = GuardMember(kSource, [&] {
    CloseRecordset(&vendors_);
    return S_OK;
  });
  CZovStationData::Close();
  return hr;
}

HRESULT CVendors::FindID(BSTR ID, VARIANT_BOOL* Success) {
  return ListFindFirstValue(Success, vendors_.get(), kVendorCriteria, Variant::FromString(Utf8FromBstr(ID)), kSource);
}

bool CVendors::WriteVendor(bool overwrite, const VendorContact& v) {
  const std::string id = StoredContactId(v.id);
  if (id.empty()) return false;
  dao::Recordset& rs = *vendors_;
  const bool found = FindFirstValue(rs, kVendorCriteria, Variant::FromString(id));
  if (found && !overwrite) return false;
  try {
    if (found) {
      rs.Edit();
    } else {
      rs.AddNew();
      SetTextField(rs, "contact_id", id, static_cast<int>(kContactIdWidth));
      rs.SetField("type", Variant::FromString("V"));
      rs.SetField("account_no", Variant::FromString(kNewVendorAccount));
    }
    SetTextField(rs, "company_name", v.companyName);
    SetTextField(rs, "contact_name", v.contactName);
    SetTextField(rs, "email", v.email);
    SetTextField(rs, "ph1", v.ph1);
    SetTextField(rs, "ext1", v.ext1);
    SetTextField(rs, "add1", v.add1);
    SetTextField(rs, "city1", v.city1);
    SetTextField(rs, "state1", v.state1);
    SetTextField(rs, "zip1", v.zip1);
    SetTextField(rs, "ph2", v.ph2);
    SetTextField(rs, "ext2", v.ext2);
    SetTextField(rs, "add2", v.add2);
    SetTextField(rs, "city2", v.city2);
    SetTextField(rs, "state2", v.state2);
    SetTextField(rs, "zip2", v.zip2);
    SetTextField(rs, "remark", v.remark);
    SetTextField(rs, "gl", v.gl);
    SetTextField(rs, "tax_number", v.taxNumber);
    rs.SetField("days", Variant::FromShort(v.days));
    rs.Update();
  } catch (...) {
    CancelPendingEdit(&rs);
    throw;
  }
  return true;
}

HRESULT CVendors::Add(BSTR ID, BSTR BusinessName) {
  if (!vendors_) return ReportStationNotSetup();
  return GuardMember(kSource, [&] {
    VendorContact vendor;
    vendor.id = Utf8FromBstr(ID);
    vendor.companyName = Utf8FromBstr(BusinessName);
    if (WriteVendor(true, vendor)) vendors_->SetBookmark(vendors_->LastModified());
    return S_OK;
  });
}

HRESULT CVendors::SetLocation(BSTR Address, BSTR City, BSTR State, BSTR Zip, BSTR Phone, BSTR Ext) {
  return SetAddressFields(vendors_.get(), 1, Utf8FromBstr(Address), Utf8FromBstr(City), Utf8FromBstr(State),
                          Utf8FromBstr(Zip), Utf8FromBstr(Phone), Utf8FromBstr(Ext), kSource);
}

HRESULT CVendors::SetLocation2(BSTR Address, BSTR City, BSTR State, BSTR Zip, BSTR Phone, BSTR Ext) {
  return SetAddressFields(vendors_.get(), 2, Utf8FromBstr(Address), Utf8FromBstr(City), Utf8FromBstr(State),
                          Utf8FromBstr(Zip), Utf8FromBstr(Phone), Utf8FromBstr(Ext), kSource);
}

HRESULT CVendors::put_Remark(BSTR Remark) {
  return SetListTextField("remark", Utf8FromBstr(Remark), 150, vendors_.get(), kSource);
}

HRESULT CVendors::get_Remark(BSTR* Remark) {
  if (!Remark) return E_POINTER;
  *Remark = nullptr;
  if (!vendors_) return ReportStationNotSetup();
  return GuardMember(kSource, [&] { return GetStringProperty(VariantToString(vendors_->GetField("remark")), Remark); });
}

HRESULT CVendors::GetDueDate(DATE InvDate, DATE* DueDate) {
  if (!DueDate) return E_POINTER;
  *DueDate = InvDate;
  if (!vendors_) return ReportStationNotSetup();
  // A column that cannot be read counts as 0; only the last read's failure
  // is reported.
  auto read = [&](const char* column, HRESULT* failure) -> long {
    try {
      return VariantToLong(vendors_->GetField(column));
    } catch (const dao::DaoException& e) {
      if (failure) *failure = SetComErrorFromDaoException(e, kSource);
    } catch (const VariantConversionError&) {
    }
    return 0;
  };
  const long type = read("payment_terms_type", nullptr);
  const long days = read("days", nullptr);
  HRESULT result = S_OK;
  const long days2 = read("days2", &result);
  *DueDate = DueDateFromTerms(InvDate, type, days, days2);
  return result;
}

HRESULT CVendors::get_PrintCheck(VARIANT_BOOL* Value) {
  if (!Value) return E_POINTER;
  *Value = VARIANT_FALSE;
  if (!vendors_) return ReportStationNotSetup();
  return GuardMember(kSource, [&] { return VariantBoolOut(VariantToLong(vendors_->GetField("print_check")) != 0, Value); });
}

// ---- XML -------------------------------------------------------------------------------

void CVendors::AppendAllVendors(IXMLDOMDocument* document, IXMLDOMNode* collection) {
  auto all = StationDatabase()->OpenRecordset(kVendorsSql, dao::RecordsetType::ForwardOnly);
  for (; !all->IsEOF(); all->MoveNext()) {
    ComPtr<IXMLDOMNode> element = AppendElement(document, collection, ZovName(Zd::kVENDOR));
    AppendRecordsetFields(document, element.Get(), *all, XMLMapVendor);
  }
  all->Close();
  // The list then stands past its last vendor, as after walking it.
  if (vendors_->IsBOF() && vendors_->IsEOF()) return;
  vendors_->MoveLast();
  vendors_->MoveNext();
}

void CVendors::AppendShiftVendors(IXMLDOMDocument* document, IXMLDOMNode* collection, LONG seq) {
  const Variant shift[] = {Variant::FromLong(StationNumber()), Variant::FromLong(seq)};
  auto ids = CorporateDatabase()->OpenRecordset(kShiftPayablesSql, dao::RecordsetType::ForwardOnly, 0, shift);
  for (; !ids->IsEOF(); ids->MoveNext()) {
    if (!FindFirstValue(*vendors_, kVendorCriteria, ids->GetField("id"))) continue;
    ComPtr<IXMLDOMNode> element = AppendElement(document, collection, ZovName(Zd::kVENDOR));
    AppendRecordsetFields(document, element.Get(), *vendors_, XMLMapVendor);
  }
  ids->Close();
}

HRESULT CVendors::get_XML(IDispatch** Data) {
  // The out pointer holds nothing on entry: it is only written.
  if (!Data) return E_POINTER;
  *Data = nullptr;
  if (!vendors_ || !Station()) return ReportStationNotSetup();
  return GuardMember(kSource, [&]() -> HRESULT {
    ComPtr<IXMLDOMDocument> document;
    LONG seq = 0;
    const HRESULT hr = OpenShiftDocument(kSource, Station(), Version(), Options(), &document, &seq);
    if (FAILED(hr)) return hr;
    if (XMLOptionBool(Options(), kXmlOptionSetup, true)) {
      ComPtr<IXMLDOMNode> collection = AppendSiteCollection(document.Get(), ZovName(Zd::kVENDORS));
      if (collection && XMLOptionBool(Options(), kXmlOptionTransSetup, false))
        AppendShiftVendors(document.Get(), collection.Get(), seq);
      else if (collection)
        AppendAllVendors(document.Get(), collection.Get());
    }
    return document->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(Data));
  });
}

bool CVendors::ImportVendor(XMLFieldTable& fields, IXMLDOMNode* element, bool overwrite) {
  fields.LoadFromNode(element);
  auto text = [&](const char* name) { return VariantToString(fields.Value(name)); };
  VendorContact vendor;
  vendor.id = text("ID");
  vendor.companyName = text("NAME");
  vendor.contactName = text("CONTACTNAME");
  vendor.email = text("EMAIL");
  vendor.ph1 = text("PHONE");
  vendor.ext1 = text("EXTENSION");
  vendor.add1 = text("ADDRESS");
  vendor.city1 = text("CITY");
  vendor.state1 = text("STATE");
  vendor.zip1 = text("ZIP");
  vendor.ph2 = text("PHONE2");
  vendor.ext2 = text("EXTENSION2");
  vendor.add2 = text("ADDRESS2");
  vendor.city2 = text("CITY2");
  vendor.state2 = text("STATE2");
  vendor.zip2 = text("ZIP2");
  vendor.remark = text("REMARK");
  vendor.gl = text("GLACCOUNT");
  vendor.taxNumber = text("TAXNUMBER");
  // Kept to 16 bits, as the column holds it. "ACCOUNT" is not read: a new
  // vendor's account is always the payables account.
  vendor.days = static_cast<SHORT>(VariantToLong(fields.Value("PAYMENTDAYS")));
  return WriteVendor(overwrite, vendor);
}

HRESULT CVendors::putref_XML(IUnknown* Data) {
  if (!vendors_) return ReportStationNotSetup();
  if (!Data) return E_POINTER;
  ComPtr<IXMLDOMDocument> document;
  if (FAILED(Data->QueryInterface(IID_IXMLDOMDocument, document.PutVoid())) || !document) return S_OK;
  const bool overwrite = !XMLOptionBool(Options(), kXmlOptionCorpImport, false) &&
                         !XMLOptionBool(Options(), kXmlOptionCorporateMerge, false);
  return GuardMember(kSource, [&]() -> HRESULT {
    // The vendors before a failing one stay.
    WriteLevel all(*StationDatabase());
    XMLFieldTable fields(XMLMapVendor);
    bool written = false;
    try {
      ForEachImportedItem(document.Get(), Options(), StationNumber(), ZovName(Zd::kVENDORS), ZovName(Zd::kVENDOR),
                          [&](IXMLDOMNode* element) {
                            if (ImportVendor(fields, element, overwrite)) written = true;
                            return true;
                          });
    } catch (...) {
      CancelPendingEdit(vendors_.get());
      all.Commit();
      throw;
    }
    all.Commit();
    // The list then stands on the vendor written last.
    if (written) vendors_->SetBookmark(vendors_->LastModified());
    return S_OK;
  });
}

HRESULT CreateVendors(IUnknown* outer, CUnknown** object) { return CreateObject<CVendors>(outer, object); }

}  // namespace zov
