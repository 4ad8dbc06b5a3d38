// The inventory's ZOVDATA XML: the "INVENTORY" collection of "SITEDATA",
// one "ITEM" per item with a "LINKEDITEM" per link, written for all items
// or (option "TransSetup") for the items whose purchases of a shift decide
// their setup, and read back into t_inv and t_inv_links.
#include <cctype>
#include <cstdint>
#include <exception>
#include <unordered_map>
#include <vector>

#include "ledgrin/base/db_helpers.h"
#include "ledgrin/base/error_boundary.h"
#include "ledgrin/base/list_finds.h"
#include "ledgrin/base/money.h"
#include "ledgrin/base/write_level.h"
#include "ledgrin/calc/calc.h"
#include "ledgrin/masterdata/inventory.h"
#include "ledgrin/xmldata/xml_column_maps.h"
#include "ledgrin/xmldata/xml_process.h"

namespace zov {
namespace {

constexpr char16_t kSource[] = u"Ledgrin.Inventory";

// The items whose purchase lines ("I" or "X") of the shift, or of invoices
// not yet closed, decide their setup: every closed invoice of theirs was
// closed in the shift, or none is closed.
std::string TransSetupSelection(LONG seq) {
  const std::string s = std::to_string(seq);
  return "SELECT tx_purchases_line_items.inv_id, tx_purchases_line_items.pack_size FROM (tx_purchases_line_items "
         "INNER JOIN tx_invoices ON tx_purchases_line_items.purchase_id = tx_invoices.id) INNER JOIN (SELECT "
         "tx_purchases_line_items.inv_id, tx_purchases_line_items.pack_size FROM tx_purchases_line_items INNER JOIN "
         "tx_invoices ON tx_purchases_line_items.purchase_id = tx_invoices.id WHERE (pay_closed_seq_no=" +
         s +
         "  OR pay_closed_seq_no is null) AND (((tx_purchases_line_items.type)='I' OR "
         "(tx_purchases_line_items.type)='X')) GROUP BY tx_purchases_line_items.inv_id, "
         "tx_purchases_line_items.pack_size) as possible_items ON (tx_purchases_line_items.inv_id = "
         "possible_items.inv_id) AND (tx_purchases_line_items.pack_size = possible_items.pack_size) WHERE "
         "(((tx_purchases_line_items.type)='I' OR (tx_purchases_line_items.type)='X')) GROUP BY "
         "tx_purchases_line_items.inv_id, tx_purchases_line_items.pack_size HAVING "
         "(((Min(tx_invoices.pay_closed_seq_no))=" +
         s + ") AND ((Max(tx_invoices.pay_closed_seq_no))=" + s +
         ")) OR (((Min(tx_invoices.pay_closed_seq_no)) Is Null) AND ((Max(tx_invoices.pay_closed_seq_no)) Is Null))";
}

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// An item id of a document as its column holds it: cut to the column's
// width before it is looked up, so that a longer id finds the row it was
// stored as instead of adding it (or its link) again.
constexpr size_t kItemIdWidth = 19;
std::string ItemIdOf(std::string_view text) { return CutToCharacters(text, kItemIdWidth); }

constexpr char kLinkKey[] = "master_inv_id = ? AND master_pack_size = ?";

// A linked item of a master as the database compares them.
std::string LinkKey(std::string_view linkedId, long packSize) {
  std::string key(linkedId);
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key + '\x1f' + std::to_string(packSize);
}

// A failure whose error info is set already.
struct ReportedFailure {
  HRESULT hr;
};

// A number of a document for a short column; one out of range is the
// engine's overflow, as a write of it would be.
SHORT ShortValue(long value) {
  if (value < -32768 || value > 32767) throw dao::DaoException(dao::kJetNumericOverflow, "Numeric field overflow.");
  return static_cast<SHORT>(value);
}

}  // namespace

// Masters compare as the database compares ids: without regard to ASCII case.
class CInventory::LinkIndex {
 public:
  explicit LinkIndex(dao::Recordset& links) {
    for (; !links.IsEOF(); links.MoveNext()) {
      std::vector<Variant> values;
      values.reserve(XMLMapLinkedItem.size());
      for (const XMLColumnMapEntry& entry : XMLMapLinkedItem) values.push_back(links.GetField(entry.column));
      byMaster_[Key(links.GetField("master_inv_id"), links.GetField("master_pack_size"))].push_back(std::move(values));
    }
  }
  // The links of a master in the list's order; null when it has none.
  const std::vector<std::vector<Variant>>* Find(const Variant& id, const Variant& packSize) const {
    const auto it = byMaster_.find(Key(id, packSize));
    return it == byMaster_.end() ? nullptr : &it->second;
  }

 private:
  static std::string Key(const Variant& id, const Variant& packSize) {
    std::string key = VariantToString(id);
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key + '\x1f' + std::to_string(VariantToLong(packSize));
  }
  std::unordered_map<std::string, std::vector<std::vector<Variant>>> byMaster_;
};

void CInventory::AppendItemElement(IXMLDOMDocument* document, IXMLDOMNode* collection, dao::Recordset& items,
                                   const LinkIndex* links) {
  ComPtr<IXMLDOMNode> item = AppendElement(document, collection, ZovName(Zd::kITEM));
  AppendRecordsetFields(document, item.Get(), items, XMLMapInventoryItem);
  if (!links) return;
  const auto* linked = links->Find(items.GetField("id"), items.GetField("pack_size"));
  if (!linked) return;
  for (const std::vector<Variant>& values : *linked) {
    ComPtr<IXMLDOMNode> element = AppendElement(document, item.Get(), ZovName(Zd::kLINKEDITEM));
    for (size_t i = 0; i < XMLMapLinkedItem.size(); ++i) {
      const XMLColumnMapEntry& entry = XMLMapLinkedItem[i];
      if (entry.kind == kXmlFlag)
        AppendTextElement(document, element.Get(), entry.element, BoolText(VariantToLong(values[i]) != 0));
      else
        AppendVariantElement(document, element.Get(), entry.element, *values[i].Get(), kDatabaseTextHint,
                             entry.omitWhenEmpty);
    }
  }
}

HRESULT CInventory::get_XML(IDispatch** Data) {
  if (!Data) return E_POINTER;
  *Data = nullptr;
  if (!items_ || !Station()) return ReportStationNotSetup();
  return GuardMember(kSource, [&]() -> HRESULT {
    ComPtr<IZovSequence> sequence;
    HRESULT hr = OpenSequenceObject(Station(), Version(), &sequence);
    if (FAILED(hr)) return hr;
    const LONG seq = ResolveSeqOption(Options(), sequence.Get());
    if (seq == 0) return SetComErrorInfoText(kSource, msg::kUnableToFindSeq, kErrSequenceNotFound);
    ComPtr<IXMLDOMDocument> document;
    hr = GetSequenceXMLDocument(kSource, sequence.Get(), &document);
    if (FAILED(hr)) return hr;
    sequence.Reset();

    if (XMLOptionBool(Options(), kXmlOptionSetup, true)) {
      ComPtr<IXMLDOMNode> collection = AppendSiteCollection(document.Get(), ZovName(Zd::kINVENTORY));
      if (collection) {
        std::unique_ptr<LinkIndex> links;
        {
          auto list = StationDatabase()->OpenRecordset("SELECT * FROM t_inv_links", dao::RecordsetType::ForwardOnly);
          links = std::make_unique<LinkIndex>(*list);
          list->Close();
        }
        if (XMLOptionBool(Options(), kXmlOptionTransSetup, false)) {
          auto chosen = StationDatabase()->OpenRecordset(TransSetupSelection(seq), dao::RecordsetType::Snapshot);
          for (; !chosen->IsEOF(); chosen->MoveNext()) {
            const std::string id = VariantToString(chosen->GetField("inv_id"));
            const SHORT pack = static_cast<SHORT>(VariantToLong(chosen->GetField("pack_size")));
            if (calc::SeekItemKey(*items_, id, pack))
              AppendItemElement(document.Get(), collection.Get(), *items_, links.get());
          }
          chosen->Close();
        } else if (!(items_->IsBOF() && items_->IsEOF())) {
          // Every item in the list's order, read in one pass; the list
          // itself then stands past its end, as after walking it.
          auto all = StationDatabase()->OpenRecordset(upcOrder_ ? kItemsByUpc : kItemsById,
                                                      dao::RecordsetType::ForwardOnly);
          for (; !all->IsEOF(); all->MoveNext()) AppendItemElement(document.Get(), collection.Get(), *all, links.get());
          all->Close();
          items_->MoveLast();
          items_->MoveNext();
        }
      }
    }
    return document->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(Data));
  });
}

void CInventory::ImportItems(IXMLDOMDocument* document, size_t limit, size_t* stored) {
  *stored = 0;
  lastAdded_ = dao::Bookmark();
  auto links = StationDatabase()->OpenRecordset("SELECT * FROM t_inv_links", dao::RecordsetType::Dynaset);
  ZovXMLProcess walk(document, Options(), StationNumber(), Station());
  try {
    for (ComPtr<IXMLDOMNode> item = walk.FirstSetupItem(ZovName(Zd::kINVENTORY), ZovName(Zd::kITEM));
         item && *stored < limit; item = walk.NextSetupItem()) {
      if (walk.EmptyCollection()) continue;
      ImportItemElement(item.Get(), links.get());
      ++*stored;
    }
  } catch (...) {
    CancelPendingEdit(links.get());
    throw;
  }
  links->Close();
  if (lastAdded_.IsValid()) items_->SetBookmark(lastAdded_);
}

// The items are read in one level. When one cannot be stored, the level is
// rolled back and the items before it are read again in a new one, so that
// they stay while nothing of the failing item does; its error is reported.
HRESULT CInventory::putref_XML(IUnknown* Data) {
  if (!items_) return ReportStationNotSetup();
  if (!Data) return E_POINTER;
  ComPtr<IXMLDOMDocument> document;
  if (FAILED(Data->QueryInterface(IID_IXMLDOMDocument, document.PutVoid())) || !document) return S_OK;
  return GuardMember(kSource, [&]() -> HRESULT {
    if (StationNumber() <= 0) return S_OK;
    dao::Database& db = *StationDatabase();
    size_t stored = 0;
    std::exception_ptr failure;
    HRESULT reported = S_OK;
    ComPtr<IErrorInfo> reportedInfo;
    {
      WriteLevel all(db);
      try {
        ImportItems(document.Get(), SIZE_MAX, &stored);
        all.Commit();
        return S_OK;
      } catch (const ReportedFailure& f) {
        reported = f.hr;
        GetErrorInfo(0, reportedInfo.Put());
      } catch (...) {
        failure = std::current_exception();
      }
    }
    AfterFailedWrite();
    if (stored > 0) {
      items_->Requery();
      WriteLevel again(db);
      size_t restored = 0;
      ImportItems(document.Get(), stored, &restored);
      again.Commit();
    }
    if (failure) std::rethrow_exception(failure);
    SetErrorInfo(0, reportedInfo.Get());
    return reported;
  });
}

void CInventory::ImportItemElement(IXMLDOMNode* item, dao::Recordset* links) {
  XMLFieldTable fields(XMLMapInventoryItem);
  fields.LoadFromNode(item);
  const std::string id = ItemIdOf(VariantToString(fields.Value("ID")));
  const long packSize = VariantToLong(fields.Value("PACKSIZE"));
  const bool stored = AddOrUpdateFromXML(
      id, packSize, VariantToString(fields.Value("DESCRIPTION")), VariantToString(fields.Value("VENDORID")),
      VariantToLong(fields.Value("DEPT")), VariantToLong(fields.Value("SUBDEPT")),
      VariantToDouble(fields.Value("COST")), VariantToDouble(fields.Value("AVERAGECOST")),
      VariantToDouble(fields.Value("UNAPPLIEDCOST")), VariantToDouble(fields.Value("LIST")),
      VariantToDouble(fields.Value("OPENQTY")), VariantToDouble(fields.Value("MINREORDERLEVEL")),
      VariantToDouble(fields.Value("MAXREORDERLEVEL")), VariantToDouble(fields.Value("MINREORDERQTY")),
      VariantToString(fields.Value("UPC")), VariantToLong(fields.Value("UPCPACKSIZE")),
      VariantToString(fields.Value("VENDORITEMCODE")), VariantToLong(fields.Value("CRVID")));
  if (!stored || !links) return;
  XMLFieldTable linkFields(XMLMapLinkedItem);
  const char* name = ZovName(Zd::kLINKEDITEM);
  ComPtr<IXMLDOMNode> linked = SelectChild(item, name);
  if (!linked) return;
  // The master's stored links, found once for all its elements.
  MasterLinks known;
  const Variant master[] = {Variant::FromString(id), Variant::FromLong(packSize)};
  for (bool found = links->FindFirst(kLinkKey, master); found; found = links->FindNext(kLinkKey, master)) {
    // The first row of a key in the list's order, as a find would give it.
    known.emplace(LinkKey(VariantToString(links->GetField("linked_inv_id")),
                          VariantToLong(links->GetField("linked_pack_size"))),
                  links->GetBookmark());
  }
  for (; linked; linked = NextSiblingNamed(linked.Get(), name)) {
    linkFields.LoadFromNode(linked.Get());
    SaveLinkRow(*links, id, packSize, VariantToString(linkFields.Value("ID")),
                VariantToLong(linkFields.Value("PACKSIZE")), VariantToDouble(linkFields.Value("QTY")), &known);
  }
}

bool CInventory::AddOrUpdateFromXML(std::string_view givenId, long packSize, std::string_view description,
                                    std::string_view vendorId, long department, long subdepartment, double unitCost,
                                    double averageCost, double unappliedCost, double list, double openQty,
                                    double minReorderLevel, double maxReorderLevel, double minReorderQty,
                                    std::string_view upc, long upcPackSize, std::string_view vendorItem,
                                    long redemptionId) {
  const std::string id = ItemIdOf(Upper(givenId));
  if (id.empty() || packSize <= 0 || department <= 0) return false;
  const SHORT pack = ShortValue(packSize);
  const SHORT dept = ShortValue(department);
  const SHORT sub = ShortValue(subdepartment);
  const SHORT upcPack = ShortValue(upcPackSize);
  const bool added = !calc::SeekItemKey(*items_, id, pack);
  if (added) {
    items_->AddNew();
    SetTextField(*items_, "id", id);
    items_->SetField("pack_size", Variant::FromShort(pack));
  } else {
    items_->Edit();
  }
  items_->SetField("change_flag", Variant::FromString("6"));
  SetTextField(*items_, "description", description);
  SetTextField(*items_, "vendor_id", vendorId);
  items_->SetField("department", Variant::FromShort(dept));
  items_->SetField("subdepartment", Variant::FromShort(sub));
  items_->SetField("unit_cost", Variant::FromDouble(unitCost));
  items_->SetField("ave_cost", Variant::FromDouble(averageCost));
  items_->SetField("unapplied_cost", Variant::FromDouble(unappliedCost));
  items_->SetField("unit_list", Variant::FromDouble(list));
  items_->SetField("min_reorder_level", Variant::FromDouble(minReorderLevel));
  items_->SetField("max_reorder_level", Variant::FromDouble(maxReorderLevel));
  items_->SetField("min_reorder_qty", Variant::FromDouble(minReorderQty));
  SetTextField(*items_, "UPC_code", upc);
  items_->SetField("UPC_pack_size", Variant::FromShort(upcPack));
  SetTextField(*items_, "vendor_item", vendorItem);
  items_->SetField("crv_id", redemptionId == 0 ? Variant::Null() : Variant::FromLong(redemptionId));
  items_->Update();
  RecordChange(id, pack, dept, sub, list, added ? "A" : "");
  if (!added) return true;  // an updated row is the current one already
  lastAdded_ = items_->LastModified();
  // The opening quantity is the item's start: applied when the item comes
  // in, not again each time the same document is read.
  if (openQty != 0) {
    items_->SetBookmark(lastAdded_);
    const HRESULT hr = AdjustCurrentItem(openQty);
    if (FAILED(hr)) throw ReportedFailure{hr};
  }
  return true;
}

bool CInventory::SaveLinkRow(dao::Recordset& links, std::string_view givenMasterId, long masterPackSize,
                             std::string_view givenLinkedId, long linkedPackSize, double qty, MasterLinks* known) {
  const std::string masterId = ItemIdOf(givenMasterId);
  const std::string linkedId = ItemIdOf(Upper(givenLinkedId));
  if (linkedId.empty() || linkedPackSize < 1) return false;
  CheckFinite(qty, "QTY");
  bool found = false;
  if (known) {
    const auto it = known->find(LinkKey(linkedId, linkedPackSize));
    if (it != known->end()) {
      links.SetBookmark(it->second);
      found = true;
    }
  } else {
    const Variant key[] = {Variant::FromString(masterId), Variant::FromLong(masterPackSize),
                           Variant::FromString(linkedId), Variant::FromLong(linkedPackSize)};
    found = links.FindFirst(
        "master_inv_id = ? AND master_pack_size = ? AND linked_inv_id = ? AND linked_pack_size = ?", key);
  }
  if (found) {
    links.Edit();
  } else {
    links.AddNew();
    SetTextField(links, "master_inv_id", masterId);
    links.SetField("master_pack_size", Variant::FromShort(ShortValue(masterPackSize)));
  }
  SetTextField(links, "linked_inv_id", linkedId);
  links.SetField("linked_pack_size", Variant::FromShort(ShortValue(linkedPackSize)));
  links.SetField("qty", Variant::FromDouble(qty));
  links.Update();
  if (known && !found) (*known)[LinkKey(linkedId, linkedPackSize)] = links.LastModified();
  return true;
}

}  // namespace zov
