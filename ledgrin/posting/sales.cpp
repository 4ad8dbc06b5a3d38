// "Ledgrin.Sales": opening and closing, the master-data objects and the sets,
// the properties, the sale header, the pass-throughs to the inventory, and
// the guarded write of every writing member.
#include "ledgrin/posting/sales.h"

#include <cmath>

#include "ledgrin/base/error_boundary.h"
#include "ledgrin/base/variant_helpers.h"
#include "ledgrin/base/write_level.h"
#include "ledgrin/masterdata/contact_lists.h"
#include "ledgrin/posting/sale_internal.h"
#include "ledgrin/station/station.h"

namespace zov {

using sale::kSource;
using sale::Text;

namespace {

// The shift's sales, bound to the shift's number.
constexpr char kShiftSalesSql[] = "SELECT * FROM tx_sales WHERE sale_closed_seq_no = ? ORDER BY id";
// The current sale's header on its own.
constexpr char kHeaderSql[] = "SELECT * FROM tx_sales WHERE id = ?";
// The current sale's department totals.
constexpr char kDeptTotalsSql[] = "SELECT * from tx_sales_invoice_accounts WHERE id = ? ORDER BY id, dept_no";

constexpr char kCouldNotCreateServices[] = "Could not create Services object: %x";
constexpr char kCouldNotCreateSequence[] = "Could not create Sequence object: %x";
constexpr char kCouldNotCreateCustomers[] = "Could not create Customers object: %x";

// Creates a master-data object of this server; a failure is reported with
// the text (the HRESULT in hexadecimal, code 0) and its HRESULT returned.
template <class I>
HRESULT MakeObject(REFCLSID clsid, REFIID iid, ComPtr<I>* out, const char* failText) {
  const HRESULT hr = CreateLedgrinObject(clsid, iid, out->PutVoid());
  if (SUCCEEDED(hr) && *out) return S_OK;
  out->Reset();
  const HRESULT result = FAILED(hr) ? hr : E_NOINTERFACE;
  SetComErrorInfoFormat(kSource, kErrGeneral, failText, static_cast<unsigned>(result));
  return result;
}

// Puts the version into a station-bound object and opens it on the station.
template <class I>
HRESULT OpenOn(I* object, LONG version, IZovStation* station) {
  object->put_Version(version);
  return object->Open(station);
}

}  // namespace

namespace sale {

std::string Trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  size_t begin = 0, end = text.size();
  while (begin < end && blank(text[begin])) ++begin;
  while (end > begin && blank(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

HRESULT HeaderNotSetup() {
  SetComErrorInfoText(kSource, msg::kHeaderNotSetup, kErrGeneral);
  return E_POINTER;
}

}  // namespace sale

CA::CA(IUnknown* outer) : ZovXMLObject(outer, kSource, IID_ILedgrinSales) {}

CA::~CA() { CZovStationData::CloseStation(); }

// ---- Opening and closing ---------------------------------------------------------

HRESULT CA::OpenMasterData(IZovStation* station) {
  HRESULT hr = MakeObject(CLSID_ZovDepartments, IID_IZovDepartments, &departments_, msg::kCouldNotCreateDepartments);
  if (FAILED(hr)) return hr;
  hr = MakeObject(CLSID_ZovInventory, IID_IZovInventory, &inventory_, msg::kCouldNotCreateInventory);
  if (FAILED(hr)) return hr;
  {
    Bstr source(source_);
    inventory_->put_Source(source.Get());
  }
  if (GetTableVersion() >= 6) {
    hr = MakeObject(CLSID_ZovInventoryLinks, IID_IZovInventoryLinks, &links_, msg::kCouldNotCreateInventoryLinks);
    if (FAILED(hr)) return hr;
  }
  hr = MakeObject(CLSID_ZovServices, IID_IZovServices, &services_, kCouldNotCreateServices);
  if (FAILED(hr)) return hr;
  ComPtr<IZovSequence> sequence;
  hr = MakeObject(CLSID_ZovSequence, IID_IZovSequence, &sequence, kCouldNotCreateSequence);
  if (FAILED(hr)) return hr;

  // Each open's failure is the object's own error info.
  if (FAILED(hr = OpenOn(services_.Get(), Version(), station))) return hr;
  if (FAILED(hr = OpenOn(departments_.Get(), Version(), station))) return hr;
  if (FAILED(hr = OpenOn(inventory_.Get(), Version(), station))) return hr;
  if (links_ && FAILED(hr = OpenOn(links_.Get(), Version(), station))) return hr;
  if (FAILED(hr = OpenOn(sequence.Get(), Version(), station))) return hr;

  LONG seq = 0;
  if (FAILED(hr = sequence->get_CurrentSeq(&seq))) return hr;
  Variant start;
  Bstr column("seq_dttm");
  if (FAILED(hr = sequence->GetFieldValue(column.Get(), start.Put()))) return hr;
  const OleDateTime date = VariantToDate(start);
  seqNumber_ = seq;
  shiftDate_ = date.valid() ? date.date : 0;
  sequence->CloseStation();
  return S_OK;
}

HRESULT CA::OnOpen(IZovStation* station) {
  HRESULT hr = OpenMasterData(station);
  if (SUCCEEDED(hr)) {
    hr = GuardMember(kSource, [&] {
      OpenShiftSales(seqNumber_);
      dao::Database& db = *StationDatabase();
      auto writer = std::make_unique<SaleWriter>(db, GetTableVersion());
      writer->ReadDepartmentTaxes();
      writer_ = std::move(writer);
      kept_.Bind(&db);
      taxInputQuery_ = db.HasTable("qry_sale_tax_input");
      return S_OK;
    });
  }
  if (FAILED(hr)) {
    // Nothing of a failed open stays: the objects made so far, the sets and
    // the station's handles are let go (the error info stays the failure's).
    CloseSets();
    ReleaseObjects();
    CZovStationData::Close();
  }
  return hr;
}

void CA::OnReset() {
  ClearStationNumber();
  seqNumber_ = 0;
  expand_ = true;
  EndSale();
}

void CA::CloseSets() {
  for (auto* set : {&sales_, &deptTotals_, &header_, &payments_, &taxInput_, &spareDeptTotals_}) {
    try {
      CloseRecordset(set);
    } catch (const std::exception&) {
      set->reset();
    }
  }
  writer_.reset();
  kept_.Release();
}

void CA::ReleaseObjects() {
  kits_.Release();
  masterShared_ = false;
  inventory_.Reset();
  links_.Reset();
  departments_.Reset();
  services_.Reset();
  customers_.Reset();
}

HRESULT CA::Close() {
  const HRESULT hr = GuardMember(kSource, [&] {
    CloseRecordset(&sales_);
    CloseRecordset(&deptTotals_);
    CloseRecordset(&header_);
    CloseRecordset(&payments_);
    CloseRecordset(&taxInput_);
    CloseRecordset(&spareDeptTotals_);
    return S_OK;
  });
  CloseSets();
  ReleaseObjects();
  CZovStationData::Close();
  return hr;
}

HRESULT CA::OpenStation(BSTR ZovSetup, SHORT Station) {
  OnReset();
  ComPtr<IZovStation> station;
  HRESULT hr = OpenStationObject(Utf8FromBstr(ZovSetup), Station, Version(), &station, kSource);
  if (FAILED(hr)) return hr;
  // The object's open keeps its own reference to the station.
  return CZovStationData::Open(station.Get());
}

void CA::OpenShiftSales(LONG shift) {
  const Variant params[] = {Variant::FromLong(shift)};
  auto set = StationDatabase()->OpenRecordset(kShiftSalesSql, dao::RecordsetType::Dynaset, 0, params);
  try {
    CloseRecordset(&sales_);
  } catch (const std::exception&) {
  }
  sales_ = std::move(set);
}

HRESULT CA::GetCustomers(IZovCustomers** out) {
  *out = nullptr;
  if (!customers_) {
    ComPtr<IZovCustomers> customers;
    HRESULT hr = MakeObject(CLSID_ZovCustomers, IID_IZovCustomers, &customers, kCouldNotCreateCustomers);
    if (FAILED(hr)) return hr;
    if (FAILED(hr = OpenOn(customers.Get(), Version(), Station()))) return hr;
    customers_ = std::move(customers);
  }
  *out = customers_.Get();
  return S_OK;
}

// ---- The current sale --------------------------------------------------------------

void CA::EndSale() {
  sale_ = SaleState{};
  saleDepth_ = 0;
  headerMark_ = dao::Bookmark();
  if (writer_) writer_->ForgetIncludedTaxes();
  // The department totals' set is kept for the next sale, without an edit.
  if (deptTotals_ && deptTotals_->IsOpen()) {
    CancelPendingEdit(deptTotals_.get());
    try {
      CloseRecordset(&spareDeptTotals_);
    } catch (const std::exception&) {
      spareDeptTotals_.reset();
    }
    spareDeptTotals_ = std::move(deptTotals_);
  }
  for (auto* set : {&deptTotals_, &header_}) {
    try {
      CloseRecordset(set);
    } catch (const std::exception&) {
      set->reset();
    }
  }
}

bool CA::HasSale() {
  if (sale_.saleId == 0 || !sales_ || !StationDatabase()) return false;
  const int depth = StationDatabase()->TransactionDepth();
  if (depth >= saleDepth_) return true;
  try {
    Header();
    saleDepth_ = depth;
    return true;
  } catch (const std::exception&) {
    // The level that held the header was rolled back: the sale is gone.
    EndSale();
    return false;
  }
}

dao::Recordset& CA::Header() {
  if (header_) {
    header_->Requery();
    if (header_->IsEOF()) throw dao::DaoException(dao::kJetRecordDeleted, "The sale's header is gone.");
    return *header_;
  }
  sales_->SetBookmark(headerMark_);
  return *sales_;
}

dao::Recordset& CA::HeaderForEdit() {
  // Edit reads the row from the file itself: the set needs only to stand on it.
  if (!header_) {
    try {
      if (sales_->GetBookmark() == headerMark_) return *sales_;
    } catch (const dao::DaoException&) {
      // No current row: put it back on the header.
    }
  }
  return Header();
}

dao::Recordset& CA::SaleSet(std::unique_ptr<dao::Recordset>* set, const char* sql, dao::RecordsetType type) {
  const Variant params[] = {Variant::FromLong(sale_.saleId)};
  if (*set && (*set)->IsOpen()) {
    (*set)->Requery(params);
  } else {
    *set = StationDatabase()->OpenRecordset(sql, type, 0, params);
  }
  return **set;
}

bool CA::HeaderFlag(dao::Recordset& header, const char* column) {
  return VariantToLong(header.GetField(column)) != 0;
}

HRESULT CA::Write(Rows rows, const std::function<HRESULT()>& body, bool keepCodedFailure) {
  const SaleState saved = sale_;
  bool kept = false;
  const HRESULT hr = GuardMember(kSource, [&]() -> HRESULT {
    std::unique_ptr<WriteLevel> level;
    if (rows == Rows::kSeveral) level = std::make_unique<WriteLevel>(*StationDatabase());
    const HRESULT result = body();
    if (SUCCEEDED(result) || keepCodedFailure) {
      if (level) level->Commit();
      kept = true;
    }
    return result;
  });
  if (FAILED(hr) && !kept) {
    sale_ = saved;
    // Rows taken back may stay listed in the sets they were added through;
    // those sets are read again (cheaply: only their first row) so that
    // none lists a row twice. The sales set keeps its place on the header.
    for (auto* set : {&sales_, &deptTotals_, &header_, &payments_}) {
      if (!*set) continue;
      CancelPendingEdit(set->get());
      if (set == &sales_ && sale_.saleId != 0) continue;
      try {
        (*set)->Requery();
      } catch (const std::exception&) {
      }
    }
  }
  return hr;
}

HRESULT CA::ReportNoHeader() { return sale::HeaderNotSetup(); }

// ---- Properties ----------------------------------------------------------------------

HRESULT CA::get_SaleID(LONG* pID) {
  if (!pID) return E_POINTER;
  *pID = HasSale() ? sale_.saleId : 0;
  return S_OK;
}

HRESULT CA::get_SeqNumber(LONG* Data) {
  if (!Data) return E_POINTER;
  *Data = seqNumber_;
  return S_OK;
}

HRESULT CA::put_SeqNumber(LONG Data) {
  // Before the object is open there is no set to reopen: the number is kept
  // (the open sets the station's current shift).
  if (!StationDatabase()) {
    seqNumber_ = Data;
    return S_OK;
  }
  // A sale still open goes on: the header members edit its own row, not
  // the current row of the shift's sales.
  return GuardMember(kSource, [&] {
    OpenShiftSales(Data);
    seqNumber_ = Data;
    if (sale_.saleId != 0 && !header_) {
      const Variant params[] = {Variant::FromLong(sale_.saleId)};
      header_ = StationDatabase()->OpenRecordset(kHeaderSql, dao::RecordsetType::Dynaset, 0, params);
    }
    return S_OK;
  });
}

HRESULT CA::get_Source(BSTR* Data) { return GetStringProperty(source_, Data); }
HRESULT CA::put_Source(BSTR Data) {
  if (!Data) return E_POINTER;
  return PutStringProperty(Data, &source_);
}
HRESULT CA::get_UserName(BSTR* Data) { return GetStringProperty(userName_, Data); }
HRESULT CA::put_UserName(BSTR Data) {
  if (!Data) return E_POINTER;
  return PutStringProperty(Data, &userName_);
}

HRESULT CA::put_ExpandLinkedItems(BOOL newVal) {
  // Any true value turns the expansion on, a C++ client's TRUE (1) too.
  expand_ = newVal != 0;
  return S_OK;
}

HRESULT CA::get_ExpandLinkedItems(BOOL* Expand) {
  if (!Expand) return E_POINTER;
  *Expand = expand_ ? -1 : 0;
  return S_OK;
}

// ---- The master-data objects -----------------------------------------------------------

HRESULT CA::get_Object(BSTR ObjectName, IDispatch** Unknown) {
  if (!Unknown) return E_POINTER;
  *Unknown = nullptr;
  const std::u16string_view name = BstrView(ObjectName);
  const auto is = [&](std::u16string_view wanted) {
    if (name.size() != wanted.size()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
      char16_t a = name[i], b = wanted[i];
      if (a >= u'a' && a <= u'z') a = static_cast<char16_t>(a - 32);
      if (b >= u'a' && b <= u'z') b = static_cast<char16_t>(b - 32);
      if (a != b) return false;
    }
    return true;
  };
  void** out = reinterpret_cast<void**>(Unknown);
  if (departments_ && is(u"Ledgrin.Departments")) return departments_->QueryInterface(IID_IZovDepartments, out);
  if ((inventory_ && is(u"Ledgrin.Inventory")) || (links_ && is(u"Ledgrin.InventoryLinks"))) masterShared_ = true;
  if (inventory_ && is(u"Ledgrin.Inventory")) return inventory_->QueryInterface(IID_IZovInventory, out);
  if (links_ && is(u"Ledgrin.InventoryLinks")) return links_->QueryInterface(IID_IZovInventoryLinks, out);
  if (services_ && is(u"Ledgrin.Services")) return services_->QueryInterface(IID_IZovServices, out);
  if (!is(u"Ledgrin.Customers")) return S_OK;
  if (!Station()) return S_OK;
  IZovCustomers* customers = nullptr;
  const HRESULT hr = GetCustomers(&customers);
  if (FAILED(hr)) return hr;
  return customers->QueryInterface(IID_IZovCustomers, out);
}

HRESULT CA::AddInvItem(BSTR InvID, SHORT PackSize, BSTR UPCCode, SHORT UPCPackSize, DOUBLE List, DOUBLE Cost,
                       SHORT Dept, SHORT SubDept, BSTR Description) {
  if (!inventory_) return ReportStationNotSetup();
  return inventory_->AddInvItem(InvID, PackSize, UPCCode, UPCPackSize, List, Cost, Dept, SubDept, Description);
}

HRESULT CA::get_MarlixUPCCode(BSTR UPC, BSTR* MarlixUPC) {
  if (!MarlixUPC) return E_POINTER;
  *MarlixUPC = nullptr;
  if (!inventory_) return ReportStationNotSetup();
  return inventory_->get_MarlixUPCCode(UPC, MarlixUPC);
}

HRESULT CA::AddInventoryItemFromExpenseItem(BSTR InvID, SHORT PackSize, SHORT DefaultDept) {
  // Before the open there is no inventory to change: reported, not passed
  // over as done.
  if (!inventory_ || !StationDatabase()) return ReportStationNotSetup();
  const std::string id = writer_->StoredItemId(Text(InvID));
  Bstr key(id);
  VARIANT_BOOL found = VARIANT_FALSE;
  HRESULT hr = inventory_->FindUPC(key.Get(), PackSize, &found);
  if (SUCCEEDED(hr) && found != VARIANT_TRUE) hr = inventory_->FindID(key.Get(), PackSize, &found);
  if (FAILED(hr)) return hr;
  if (found != VARIANT_TRUE)
    return SetComErrorInfoText(kSource, msg::kUnknownInventoryItem + id, kErrUnknownInventoryItem);
  // The three changes go together: a failing one is reported and the item
  // stays as it was.
  return Write(Rows::kSeveral, [&] {
    HRESULT result = inventory_->put_Department(DefaultDept);
    if (FAILED(result)) return result;
    Bstr type("I");
    if (FAILED(result = inventory_->put_InventoryType(type.Get()))) return result;
    return inventory_->put_NoSend(VARIANT_FALSE);
  });
}

// ---- The header ------------------------------------------------------------------------------

HRESULT CA::CreateSale(BSTR CustID, BSTR CustName, BSTR RefNo, DATE DateIn, DATE DateOut, BOOL Taxable,
                       BOOL TaxOverride, BSTR PostType) {
  SaleHeaderRow row;
  row.custId = Text(CustID);
  row.custName = Text(CustName);
  row.reference = Text(RefNo);
  row.postType = Text(PostType);
  row.dateIn = DateIn;
  row.dateOut = DateOut;
  row.taxable = Taxable != 0;
  row.taxOverride = TaxOverride != 0;
  return StartSale(std::move(row));
}

HRESULT CA::StartSale(SaleHeaderRow row) {
  // Before any check: even a failing call ends the previous sale.
  EndSale();
  if (!sales_ || !StationDatabase()) return ReportStationNotSetup();
  const HRESULT checked = GuardMember(kSource, [&] {
    SaleDateParts(row.dateIn, "DateIn");
    SaleDateParts(row.dateOut, "DateOut");
    return S_OK;
  });
  if (FAILED(checked)) return checked;
  if (!row.custId.empty()) {
    // The customer's own name replaces the caller's, also when it is empty.
    IZovCustomers* customers = nullptr;
    const HRESULT hr = GetCustomers(&customers);
    if (FAILED(hr)) return hr;
    row.custName = ContactDisplayName(customers, row.custId);
  }
  std::unique_ptr<dao::Recordset> totals;
  LONG id = 0;
  // A row, and a set that must open: a failing open takes the row back.
  const HRESULT hr = Write(Rows::kSeveral, [&] {
    // The set goes to the header when a member next needs it there.
    id = writer_->WriteHeader(*sales_, row, /*standOnIt=*/false);
    const Variant params[] = {Variant::FromLong(id)};
    if (spareDeptTotals_ && spareDeptTotals_->IsOpen()) {
      spareDeptTotals_->Requery(params);
      totals = std::move(spareDeptTotals_);
    } else {
      totals = StationDatabase()->OpenRecordset(kDeptTotalsSql, dao::RecordsetType::Dynaset, 0, params);
    }
    return S_OK;
  });
  if (FAILED(hr)) return hr;
  sale_.saleId = id;
  saleDepth_ = StationDatabase()->TransactionDepth();
  headerMark_ = sales_->LastModified();
  deptTotals_ = std::move(totals);
  return S_OK;
}

HRESULT CA::SetCardNumber(BSTR CardNumber) { return SetCard(Text(CardNumber)); }

HRESULT CA::SetCard(const std::string& card) {
  if (!sales_ || !HasSale()) return ReportNoHeader();
  return Write(Rows::kOne, [&] {
    dao::Recordset& header = HeaderForEdit();
    header.Edit();
    SetTextField(header, "card_number", card);
    header.Update();
    return S_OK;
  });
}

HRESULT CreateSales(IUnknown* outer, CUnknown** object) { return CreateObject<CA>(outer, object); }

}  // namespace zov
