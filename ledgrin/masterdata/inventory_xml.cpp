// The inventory's ZOVDATA XML: the "INVENTORY" collection of "SITEDATA",
// one "ITEM" per item with a "LINKEDITEM" per link, written for all items
// or (option "TransSetup") for the items whose purchases of a shift decide
// their setup, and read back into t_inv and t_inv_links.
#include <cctype>

#include "ledgrin/calc/calc.h"
#include "ledgrin/masterdata/inventory.h"
#include "ledgrin/masterdata/write_level.h"
#include "ledgrin/station/db_helpers.h"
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

constexpr char kLinkKey[] = "master_inv_id = ? AND master_pack_size = ?";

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

HRESULT CInventory::get_XMLText(BSTR* Data) { return GetXMLTextOf(this, Data); }

HRESULT CInventory::put_XMLText(BSTR Data) { return PutXMLTextOf(this, kSource, Data); }

HRESULT CInventory::get_XMLOption(BSTR Option, VARIANT* Value) { return GetXMLOptionMember(options_, Option, Value); }

HRESULT CInventory::put_XMLOption(BSTR Option, VARIANT Value) { return PutXMLOptionMember(options_, Option, Value); }

HRESULT CInventory::ClearXMLOptions() { return options_.Clear(); }

void CInventory::AppendItemElement(IXMLDOMDocument* document, IXMLDOMNode* collection, dao::Recordset* links) {
  ComPtr<IXMLDOMNode> item = AppendElement(document, collection, ZovName(Zd::kITEM));
  AppendRecordsetFields(document, item.Get(), *items_, XMLMapInventoryItem);
  if (links) {
    const Variant key[] = {items_->GetField("id"), items_->GetField("pack_size")};
    for (bool found = links->FindFirst(kLinkKey, key); found; found = links->FindNext(kLinkKey, key)) {
      ComPtr<IXMLDOMNode> linked = AppendElement(document, item.Get(), ZovName(Zd::kLINKEDITEM));
      AppendRecordsetFields(document, linked.Get(), *links, XMLMapLinkedItem);
    }
  }
}

HRESULT CInventory::get_XML(IDispatch** Data) {
  if (!Data) return E_POINTER;
  *Data = nullptr;
  if (!items_ || !Station()) return ReportStationNotSetup();
  return GuardXML(kSource, [&]() -> HRESULT {
    ComPtr<IZovSequence> sequence;
    HRESULT hr = OpenSequenceObject(Station(), Version(), &sequence);
    if (FAILED(hr)) return hr;
    const LONG seq = ResolveSeqOption(options_, sequence.Get());
    if (seq == 0) return SetComErrorInfoText(kSource, msg::kUnableToFindSeq, kErrSequenceNotFound);
    ComPtr<IXMLDOMDocument> document;
    hr = GetSequenceXMLDocument(kSource, sequence.Get(), &document);
    if (FAILED(hr)) return hr;
    sequence.Reset();

    if (XMLOptionBool(options_, kXmlOptionSetup, true)) {
      ComPtr<IXMLDOMNode> collection = AppendSiteCollection(document.Get(), ZovName(Zd::kINVENTORY));
      if (collection) {
        auto links = StationDatabase()->OpenRecordset("SELECT * FROM t_inv_links", dao::RecordsetType::Snapshot);
        if (XMLOptionBool(options_, kXmlOptionTransSetup, false)) {
          auto chosen = StationDatabase()->OpenRecordset(TransSetupSelection(seq), dao::RecordsetType::Snapshot);
          for (; !chosen->IsEOF(); chosen->MoveNext()) {
            const std::string id = VariantToString(chosen->GetField("inv_id"));
            const SHORT pack = static_cast<SHORT>(VariantToLong(chosen->GetField("pack_size")));
            if (calc::SeekItemKey(*items_, id, pack)) AppendItemElement(document.Get(), collection.Get(), links.get());
          }
          chosen->Close();
        } else if (!(items_->IsBOF() && items_->IsEOF())) {
          for (items_->MoveFirst(); !items_->IsEOF(); items_->MoveNext())
            AppendItemElement(document.Get(), collection.Get(), links.get());
        }
        links->Close();
      }
    }
    return document->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(Data));
  });
}

HRESULT CInventory::putref_XML(IUnknown* Data) {
  if (!items_) return ReportStationNotSetup();
  if (!Data) return E_POINTER;
  ComPtr<IXMLDOMDocument> document;
  if (FAILED(Data->QueryInterface(IID_IXMLDOMDocument, document.PutVoid())) || !document) return S_OK;
  return GuardXML(kSource, [&]() -> HRESULT {
    if (StationNumber() <= 0) return S_OK;
    // The items stored stay when a later one fails; each item (its row,
    // links and opening quantity) is stored whole or not at all.
    WriteLevel all(*StationDatabase());
    auto links = StationDatabase()->OpenRecordset("SELECT * FROM t_inv_links", dao::RecordsetType::Dynaset);
    ZovXMLProcess walk(document.Get(), options_, StationNumber(), Station());
    for (ComPtr<IXMLDOMNode> item = walk.FirstSetupItem(ZovName(Zd::kINVENTORY), ZovName(Zd::kITEM)); item;
         item = walk.NextSetupItem()) {
      if (walk.EmptyCollection()) continue;
      WriteLevel one(*StationDatabase());
      try {
        ImportItemElement(item.Get(), links.get());
      } catch (const ReportedFailure& failure) {
        CancelPendingEdit(items_.get());
        CancelPendingEdit(links.get());
        one.Rollback();
        all.Commit();
        return failure.hr;
      } catch (...) {
        CancelPendingEdit(items_.get());
        CancelPendingEdit(links.get());
        one.Rollback();
        all.Commit();
        throw;
      }
      one.Commit();
    }
    links->Close();
    all.Commit();
    return S_OK;
  });
}

void CInventory::ImportItemElement(IXMLDOMNode* item, dao::Recordset* links) {
  XMLFieldTable fields(XMLMapInventoryItem);
  fields.LoadFromNode(item);
  const std::string id = VariantToString(fields.Value("ID"));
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
  for (ComPtr<IXMLDOMNode> linked = SelectChild(item, name); linked; linked = NextSiblingNamed(linked.Get(), name)) {
    linkFields.LoadFromNode(linked.Get());
    SaveLinkRow(*links, id, packSize, VariantToString(linkFields.Value("ID")),
                VariantToLong(linkFields.Value("PACKSIZE")), VariantToDouble(linkFields.Value("QTY")));
  }
}

bool CInventory::AddOrUpdateFromXML(std::string_view givenId, long packSize, std::string_view description,
                                    std::string_view vendorId, long department, long subdepartment, double unitCost,
                                    double averageCost, double unappliedCost, double list, double openQty,
                                    double minReorderLevel, double maxReorderLevel, double minReorderQty,
                                    std::string_view upc, long upcPackSize, std::string_view vendorItem,
                                    long redemptionId) {
  const std::string id = Upper(givenId);
  if (id.empty() || packSize <= 0 || department <= 0) return false;
  const SHORT pack = ShortValue(packSize);
  const SHORT dept = ShortValue(department);
  const SHORT sub = ShortValue(subdepartment);
  const SHORT upcPack = ShortValue(upcPackSize);
  const bool added = !calc::SeekItemKey(*items_, id, pack);
  if (added) {
    items_->AddNew();
    SetTextField(*items_, "id", id, 19);
    items_->SetField("pack_size", Variant::FromShort(pack));
  } else {
    items_->Edit();
  }
  items_->SetField("change_flag", Variant::FromString("6"));
  SetTextField(*items_, "description", description, 35);
  SetTextField(*items_, "vendor_id", vendorId, 10);
  items_->SetField("department", Variant::FromShort(dept));
  items_->SetField("subdepartment", Variant::FromShort(sub));
  items_->SetField("unit_cost", Variant::FromDouble(unitCost));
  items_->SetField("ave_cost", Variant::FromDouble(averageCost));
  items_->SetField("unapplied_cost", Variant::FromDouble(unappliedCost));
  items_->SetField("unit_list", Variant::FromDouble(list));
  items_->SetField("min_reorder_level", Variant::FromDouble(minReorderLevel));
  items_->SetField("max_reorder_level", Variant::FromDouble(maxReorderLevel));
  items_->SetField("min_reorder_qty", Variant::FromDouble(minReorderQty));
  SetTextField(*items_, "UPC_code", upc, 19);
  items_->SetField("UPC_pack_size", Variant::FromShort(upcPack));
  SetTextField(*items_, "vendor_item", vendorItem, 12);
  items_->SetField("crv_id", redemptionId == 0 ? Variant::Null() : Variant::FromLong(redemptionId));
  items_->Update();
  RecordChange(id, pack, dept, sub, list, added ? "A" : "");
  items_->SetBookmark(items_->LastModified());
  // The opening quantity is the item's start: applied when the item comes
  // in, not again each time the same document is read.
  if (added && openQty != 0) {
    const HRESULT hr = AdjustCurrentItem(openQty);
    if (FAILED(hr)) throw ReportedFailure{hr};
  }
  return true;
}

bool CInventory::SaveLinkRow(dao::Recordset& links, std::string_view masterId, long masterPackSize,
                             std::string_view givenLinkedId, long linkedPackSize, double qty) {
  const std::string linkedId = Upper(givenLinkedId);
  if (linkedId.empty() || linkedPackSize < 1) return false;
  const Variant key[] = {Variant::FromString(masterId), Variant::FromLong(masterPackSize),
                         Variant::FromString(linkedId), Variant::FromLong(linkedPackSize)};
  if (links.FindFirst("master_inv_id = ? AND master_pack_size = ? AND linked_inv_id = ? AND linked_pack_size = ?",
                      key)) {
    links.Edit();
  } else {
    links.AddNew();
    SetTextField(links, "master_inv_id", masterId, 19);
    links.SetField("master_pack_size", Variant::FromShort(ShortValue(masterPackSize)));
  }
  SetTextField(links, "linked_inv_id", linkedId, 19);
  links.SetField("linked_pack_size", Variant::FromShort(ShortValue(linkedPackSize)));
  links.SetField("qty", Variant::FromDouble(qty));
  links.Update();
  links.SetBookmark(links.LastModified());
  return true;
}

}  // namespace zov
