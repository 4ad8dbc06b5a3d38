// The NAXML maintenance-request writer: the builder's root handling and
// its four states (setup, inventory, item, fuel grade).
#include "ledgrin/interchange/naxml_builder.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "ledgrin/base/message_exception.h"
#include "ledgrin/interchange/marlix_reader.h"
#include "ledgrin/xmldata/xml_document.h"
#include "platform/com/dispatch_driver.h"
#include "platform/xml/dom_access.h"

namespace zov {
namespace {

using xml::Node;

constexpr char kRootName[] = "NAXML-MaintenanceRequest";
constexpr char kHeaderName[] = "TransmissionHeader";
constexpr const char* kHeaderValues[] = {"StoreLocationID", "VendorName", "VendorModelVersion"};

bool EqualsNoCase(const std::string& text, const char* expected) {
  size_t i = 0;
  for (; i < text.size() && expected[i]; ++i)
    if (std::toupper(static_cast<unsigned char>(text[i])) != std::toupper(static_cast<unsigned char>(expected[i])))
      return false;
  return i == text.size() && !expected[i];
}

// OPTIMIZATION: the request is built on the DOM layer behind the document
// object (dom_access.h), not through the document's COM interfaces: each
// element made there costs a node object, and each name and text a round
// through UTF-16. The calls are the ones the interfaces' members make, so
// the document is the same; what differs is kept the same here:
// - a name or text reaches the layer as the interfaces pass it, through
//   UTF-16, which reads bytes that are no UTF-8 as U+FFFD;
// - the layer's failure is thrown as the ComError that a failed member's
//   error info gives (its HRESULT, source and text).
std::string_view AsPassed(std::string_view text, std::string* scratch) {
  // Eight bytes at a time: nearly every name and text is ASCII.
  const char* p = text.data();
  const size_t n = text.size();
  uint64_t seen = 0;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t word;
    std::memcpy(&word, p + i, 8);
    seen |= word;
  }
  for (; i < n; ++i) seen |= static_cast<unsigned char>(p[i]);
  if (!(seen & 0x8080808080808080u)) return text;
  *scratch = Utf16ToUtf8(Utf8ToUtf16(text));
  return *scratch;
}

template <class F>
auto OnDom(F&& body) {
  try {
    return body();
  } catch (const xml::DomError& e) {
    throw ComError(xmlcom::DomErrorResult(e), xmlcom::kDomErrorSource, e.what());
  }
}

Node NewElement(const Node& doc, std::string_view name) {
  std::string scratch;
  return doc.CreateElement(AsPassed(name, &scratch));
}

// A new empty element appended to parent.
Node AppendElement(Node& parent, std::string_view name) {
  std::string scratch;
  return parent.AppendElement(AsPassed(name, &scratch));
}

// An element holding the text appended to parent; empty text is one empty
// text child (<NAME></NAME>), as the document helpers write it.
void AppendTextElement(Node& parent, std::string_view name, std::string_view text) {
  std::string nameScratch, textScratch;
  parent.AppendTextElement(AsPassed(name, &nameScratch), AsPassed(text, &textScratch));
}

// The first child element named exactly name, or none. A name that is no
// UTF-8 names no element, as the interfaces compare it.
Node SelectChild(const Node& parent, std::string_view name) {
  std::string scratch;
  if (AsPassed(name, &scratch) != name) return Node();
  return parent.ChildElement(name);
}

void RemoveChildren(Node& parent, std::string_view name) {
  while (Node child = SelectChild(parent, name)) parent.RemoveChild(child);
}

// The element named name under parent, appended when there is none.
Node ChildOrNew(Node& parent, const char* name) {
  Node child = SelectChild(parent, name);
  return child ? child : AppendElement(parent, name);
}

// The document object's node; none when the object is of another implementation.
Node DocumentNode(IXMLDOMDocument* document) { return xmlcom::NodeOf(document); }

// One open element of the setup tree: the values it collected, with the
// owning builder's mappers and its document.
class NAXMLMapperBuilderState : public HierarchyDataBuilderStateStringMapMapper {
 public:
  NAXMLMapperBuilderState(NAXMLBuilder& owner, Node doc)
      : HierarchyDataBuilderStateStringMapMapper(&owner), owner_(owner), doc_(std::move(doc)) {}

 protected:
  // When the value was given: takes it (erased when asked), replaces every
  // elementName child of parent by one holding the value. True when given.
  bool CopyValue(Node& parent, const char* valueName, const char* elementName, bool erase) {
    if (!HasValue(valueName)) return false;
    const std::string value = GetValue(valueName);
    if (erase) RemoveValue(valueName);
    Replace(parent, elementName, value);
    return true;
  }
  // The same with the value translated by the mapper of its name; a value
  // that maps to the empty text writes nothing and sets *drop when given.
  bool CopyMappedValue(Node& parent, const char* valueName, const char* elementName, bool erase, bool* drop) {
    if (!HasValue(valueName)) return false;
    const std::string value = GetMappedValue(valueName, GetValue(valueName));
    if (erase) RemoveValue(valueName);
    if (!value.empty())
      Replace(parent, elementName, value);
    else if (drop)
      *drop = true;
    return true;
  }
  // Writes every value still collected as an element of its own name, in
  // name order, when the owner keeps extras.
  void CopyExtras(Node& parent) {
    if (owner_.PureNAXML) return;
    for (const auto& [name, value] : Values()) Replace(parent, name, value);
  }
  void Replace(Node& parent, std::string_view elementName, const std::string& value) {
    if (MayHold(parent, elementName)) RemoveChildren(parent, elementName);
    AppendTextElement(parent, elementName, value);
    Wrote(parent, elementName);
  }
  // An element with one attribute appended to parent.
  // (One attribute set: the flags are written once per record.)
  void AppendFlagged(Node& parent, const char* name, const char* attribute, const std::string& value) {
    std::string scratch;
    parent.AppendElementWithAttribute(name, attribute, AsPassed(value, &scratch));
    Wrote(parent, name);
  }
  // The first child of that name, or none.
  Node Child(const Node& parent, const char* name) {
    return MayHold(parent, name) ? SelectChild(parent, name) : Node();
  }

  // OPTIMIZATION: an element this state made holds only what the state
  // wrote into it, so a name it never wrote there needs no search of the
  // element's children. NAXMLBuilder::TrackOwnElements false searches
  // every time.
  Node Own(Node element) {
    own_[owned_++] = element.Raw();
    return element;
  }
  bool MayHold(const Node& parent, std::string_view name) const {
    return !NAXMLBuilder::TrackOwnElements || !IsOwn(parent) || HasWritten(parent, name);
  }
  // `name` must outlive the state: the names written are literals and the
  // keys of the state's values, which stay until it goes.
  void Wrote(const Node& parent, std::string_view name) {
    if (!IsOwn(parent) || HasWritten(parent, name)) return;
    if (written_.empty()) written_.reserve(16);
    written_.emplace_back(parent.Raw(), name);
  }
  const Node& Doc() const { return doc_; }
  NAXMLBuilder& Owner() const { return owner_; }

 private:
  bool IsOwn(const Node& element) const {
    for (size_t i = 0; i < owned_; ++i)
      if (own_[i] == element.Raw()) return true;
    return false;
  }
  bool HasWritten(const Node& parent, std::string_view name) const {
    for (const auto& [element, written] : written_)
      if (element == parent.Raw() && written == name) return true;
    return false;
  }

  NAXMLBuilder& owner_;
  Node doc_;
  // A few elements and names per record: searched in place.
  const _xmlNode* own_[3] = {};
  size_t owned_ = 0;
  std::vector<std::pair<const _xmlNode*, std::string_view>> written_;
};

// The values an item's steps read, in fixed places (see AddValue below).
enum ItemValue {
  kRecordAction,
  kPOSCodeFormat,
  kPOSCode,
  kPOSCodeModifier,
  kPackSize,
  kActiveFlag,
  kInventoryValuePrice,
  kRegularSellPrice,
  kMerchandiseCode,
  kPaymentSystemsProductCode,
  kDescription,
  kItemID,
  kSellingUnits,
  kUnitCostPrice,
  kItemValues
};

const std::string& ItemValueName(ItemValue value) {
  static const std::string names[kItemValues] = {
      "RecordAction",     "POSCodeFormat",   "POSCode",     "POSCodeModifier",
      "PackSize",         "ActiveFlag",      "InventoryValuePrice",
      "RegularSellPrice", "MerchandiseCode", "PaymentSystemsProductCode",
      "Description",      "ItemID",          "SellingUnits", "UnitCostPrice"};
  return names[value];
}

// The place of a value name, kItemValues for another name; a name is
// compared only with the names of its length.
int ItemValueOf(std::string_view name) {
  static const auto byLength = [] {
    std::array<std::vector<int>, 32> places;
    for (int i = 0; i < kItemValues; ++i) places[ItemValueName(static_cast<ItemValue>(i)).size()].push_back(i);
    return places;
  }();
  if (name.size() >= byLength.size()) return kItemValues;
  for (int i : byLength[name.size()])
    if (std::memcmp(name.data(), ItemValueName(static_cast<ItemValue>(i)).data(), name.size()) == 0) return i;
  return kItemValues;
}

class NAXMLSetupInventoryItemBuilder final : public NAXMLMapperBuilderState {
 public:
  NAXMLSetupInventoryItemBuilder(NAXMLBuilder& owner, const Node& doc, Node& root)
      : NAXMLMapperBuilderState(owner, doc) {
    OnDom([&] {
      maintenance_ = ChildOrNew(root, "ItemMaintenance");
      detail_ = Own(AppendElement(maintenance_, "ITTDetail"));
      AppendFlagged(detail_, "RecordAction", "type", "addchange");
      itemCode_ = Own(AppendElement(detail_, "ItemCode"));
      data_ = Own(AppendElement(detail_, "ITTData"));
    });
  }

  // OPTIMIZATION: the values the steps read are kept in fixed places, found
  // by name as they arrive, instead of in the string map under names looked
  // up again by each step; the map keeps the others, the extras (every value
  // the steps read is taken before the extras are written). The first value
  // of a name counts, as in the map.
  using NAXMLMapperBuilderState::AddValue;
  void AddValue(const std::string& name, const std::string& value) override {
    if (!Keep(name, value)) NAXMLMapperBuilderState::AddValue(name, value);
  }
  void AddValue(const char* name, const char* value) override {
    const std::string_view text = value ? value : "";
    if (!Keep(name ? name : "", text)) NAXMLMapperBuilderState::AddValue(name, value);
  }

  void Done() override {
    OnDom([&] { Write(); });
  }

 private:
  bool Keep(std::string_view name, std::string_view value) {
    const int i = ItemValueOf(name);
    if (i == kItemValues) return false;
    if (!given_[i]) {
      given_[i] = true;
      values_[i].assign(value);
    }
    return true;
  }
  bool Has(ItemValue v) const { return given_[v]; }
  const std::string& Get(ItemValue v) const { return values_[v]; }
  // The value, taken: the step that reads it last.
  std::string Take(ItemValue v) {
    given_[v] = false;
    return std::move(values_[v]);
  }
  // CopyValue and CopyMappedValue (erasing) over the fixed places.
  void Copy(Node& parent, ItemValue v, const char* elementName) {
    if (Has(v)) Replace(parent, elementName, Take(v));
  }
  void CopyMapped(Node& parent, ItemValue v, const char* elementName) {
    if (!Has(v)) return;
    const std::string value = GetMappedValue(ItemValueName(v), Get(v));
    Take(v);
    if (!value.empty())
      Replace(parent, elementName, value);
    else
      drop_ = true;
  }

  void Write() {
    Node& code = itemCode_;
    Node& data = data_;
    if (Has(kRecordAction)) {
      const std::string type = Take(kRecordAction);
      if (MayHold(detail_, "RecordAction")) RemoveChildren(detail_, "RecordAction");
      AppendFlagged(detail_, "RecordAction", "type", type);
    }
    if (Has(kPOSCodeFormat)) {
      const std::string format = Take(kPOSCodeFormat);
      if (MayHold(code, "POSCodeFormat")) RemoveChildren(code, "POSCodeFormat");
      AppendFlagged(code, "POSCodeFormat", "format", format);
    }
    if (Has(kPOSCode)) {
      const std::string posCode = Take(kPOSCode);
      if (!Child(code, "POSCodeFormat")) {
        // Short codes that spell a positive number are PLUs; the rest UPCs.
        const bool plu = posCode.size() <= 6 && marlix_export::LeadingInteger(posCode) > 0;
        AppendFlagged(code, "POSCodeFormat", "format", plu ? "4" : "0");
      }
      AppendTextElement(code, "POSCode", posCode);
      Wrote(code, "POSCode");
    }
    Copy(code, kPOSCodeModifier, "POSCodeModifier");
    if (Has(kPackSize)) {
      const std::string& pack = Get(kPackSize);
      Replace(code, "POSCodeModifier", marlix_export::LeadingInteger(pack) == 1 ? "0" : pack);
    }
    if (Has(kActiveFlag))
      AppendFlagged(data, "ActiveFlag", "value", EqualsNoCase(Take(kActiveFlag), "TRUE") ? "Yes" : "No");
    Copy(data, kInventoryValuePrice, "InventoryValuePrice");
    if (Has(kRegularSellPrice) && !Child(data, "InventoryValuePrice"))
      Replace(data, "InventoryValuePrice", Get(kRegularSellPrice));
    CopyMapped(data, kMerchandiseCode, "MerchandiseCode");
    CopyMapped(data, kPaymentSystemsProductCode, "PaymentSystemsProductCode");
    Copy(data, kRegularSellPrice, "RegularSellPrice");
    Copy(data, kDescription, "Description");
    Copy(data, kItemID, "ItemID");
    Copy(data, kSellingUnits, "SellingUnits");
    Copy(data, kPackSize, "SellingUnits");
    Copy(data, kUnitCostPrice, "UnitCostPrice");
    CopyExtras(data);
    if (drop_) maintenance_.RemoveChild(detail_);
  }

  Node maintenance_, detail_, itemCode_, data_;
  bool given_[kItemValues] = {};
  std::string values_[kItemValues];
  bool drop_ = false;
};

class NAXMLSetupFuelGradeBuilder final : public NAXMLMapperBuilderState {
 public:
  NAXMLSetupFuelGradeBuilder(NAXMLBuilder& owner, const Node& doc, Node& root) : NAXMLMapperBuilderState(owner, doc) {
    OnDom([&] {
      maintenance_ = ChildOrNew(root, "FuelGradeMaintenance");
      detail_ = Own(AppendElement(maintenance_, "FGTDetail"));
      // Its data is attached last, after every other child.
      data_ = Own(NewElement(Doc(), "FGTData"));
      AppendFlagged(detail_, "RecordAction", "type", "addchange");
    });
  }

  void Done() override {
    OnDom([&] { Write(); });
  }

 private:
  void Write() {
    Node& detail = detail_;
    if (HasValue("RecordAction")) {
      const std::string type = GetValue("RecordAction");
      RemoveValue("RecordAction");
      if (MayHold(detail, "RecordAction")) RemoveChildren(detail, "RecordAction");
      AppendFlagged(detail, "RecordAction", "type", type);
    }
    CopyMappedValue(detail, "FuelGradeID", "FuelGradeID", true, &drop_);
    CopyValue(detail, "Description", "DescriptionID", true);
    CopyMappedValue(detail, "FuelProductID", "FuelProductID", true, &drop_);
    CopyMappedValue(detail, "MerchandiseCode", "MerchandiseCode", true, &drop_);
    CopyMappedValue(detail, "PaymentSystemsProductCode", "PaymentSystemsProductCode", true, nullptr);
    if (HasValue("FuelGradeActiveFlag")) {
      const bool active = EqualsNoCase(GetValue("FuelGradeActiveFlag"), "TRUE");
      RemoveValue("FuelGradeActiveFlag");
      AppendFlagged(detail, "FuelGradeActiveFlag", "value", active ? "Yes" : "No");
    }
    CopyMappedValue(detail, "FuelProductIDHigh", "FuelProductIDHigh", true, &drop_);
    CopyMappedValue(detail, "ServiceLevelCode", "ServiceLevelCode", true, &drop_);
    CopyValue(data_, "FuelProductBlendPercent", "FuelProductBlendPercent", true);
    CopyValue(data_, "RegularSellPrice", "RegularSellPrice", true);
    CopyExtras(detail);
    detail.AppendChild(data_);
    if (drop_) maintenance_.RemoveChild(detail);
  }

  Node maintenance_, detail_, data_;
  bool drop_ = false;
};

// "Inventory": opens items; its own values are never written.
class NAXMLSetupInventoryBuilder final : public NAXMLMapperBuilderState {
 public:
  NAXMLSetupInventoryBuilder(NAXMLBuilder& owner, const Node& doc, Node root)
      : NAXMLMapperBuilderState(owner, doc), root_(std::move(root)) {}

  std::unique_ptr<HierarchyDataBuilderState> CreateChild(const char* name) override {
    if (NameIs(name, "Item")) return std::make_unique<NAXMLSetupInventoryItemBuilder>(Owner(), Doc(), root_);
    return nullptr;
  }

 private:
  Node root_;
};

class NAXMLSetupBuilder final : public NAXMLMapperBuilderState {
 public:
  explicit NAXMLSetupBuilder(NAXMLBuilder& owner) : NAXMLMapperBuilderState(owner, DocumentNode(owner.GetDocument().Get())) {
    OnDom([&] {
      Node doc = Doc();
      root_ = SelectChild(doc, kRootName);
      if (!root_) {
        root_ = AppendElement(doc, kRootName);
        Node version = doc.CreateAttribute("version");
        version.SetValue("3.2");
        root_.SetAttributeNode(version);
      }
      header_ = SelectChild(root_, kHeaderName);
      if (!header_) {
        header_ = AppendElement(root_, kHeaderName);
        for (const char* name : kHeaderValues) AppendTextElement(header_, name, "");
      }
    });
  }

  std::unique_ptr<HierarchyDataBuilderState> CreateChild(const char* name) override {
    if (NameIs(name, "Inventory")) return std::make_unique<NAXMLSetupInventoryBuilder>(Owner(), Doc(), root_);
    if (NameIs(name, "FuelGrade")) return std::make_unique<NAXMLSetupFuelGradeBuilder>(Owner(), Doc(), root_);
    return nullptr;
  }

  using NAXMLMapperBuilderState::AddValue;
  // Header values are written at once, the last one counting; others are
  // extras under the request's root.
  void AddValue(const char* name, const char* value) override {
    const std::string key = name ? name : "", text = value ? value : "";
    for (const char* header : kHeaderValues) {
      if (key != header) continue;
      const std::string mapped = GetMappedValue(key, text);
      OnDom([&] { Replace(header_, header, mapped); });
      return;
    }
    if (!Owner().PureNAXML) OnDom([&] { AppendTextElement(root_, key, text); });
  }

 private:
  Node root_, header_;
};

}  // namespace

bool NAXMLBuilder::TrackOwnElements = true;

NAXMLBuilder::NAXMLBuilder() {
  CLSID clsid{};
  ComPtr<IUnknown> unknown;
  if (FAILED(CLSIDFromProgID(u"Microsoft.XMLDOM", &clsid)) ||
      FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, unknown.PutVoid())) || !unknown ||
      FAILED(unknown->QueryInterface(IID_IXMLDOMDocument, document_.PutVoid())) || !document_ ||
      !DocumentNode(document_.Get()))
    throw MessageException("Unable to create Microsoft.XMLDOM object.", 0);
  AddXMLDeclaration(document_.Get(), false);
}

NAXMLBuilder::~NAXMLBuilder() { DiscardOpenElements(); }

bool NAXMLBuilder::Create(const char* name) {
  if (Depth() != 0) return HierarchyDataBuilder::Create(name);
  if (!NameIs(name, "Setup")) return false;
  auto setup = std::make_unique<NAXMLSetupBuilder>(*this);
  for (const char* header : kHeaderValues) {
    auto it = rootValues_.find(header);
    if (it != rootValues_.end()) setup->AddValue(header, it->second.c_str());
  }
  Push(std::move(setup));
  return true;
}

void NAXMLBuilder::AddValue(const char* name, const char* value) {
  if (Depth() != 0) return HierarchyDataBuilder::AddValue(name, value);
  rootValues_[name ? name : ""] = value ? value : "";
}

}  // namespace zov
