// The NAXML maintenance-request writer: the builder's root handling and
// its four states (setup, inventory, item, fuel grade).
#include "ledgrin/interchange/naxml_builder.h"

#include <cctype>
#include <set>
#include <utility>

#include "ledgrin/builders/message_exception.h"
#include "ledgrin/interchange/marlix_reader.h"
#include "ledgrin/xmldata/xml_document.h"
#include "platform/com/dispatch_driver.h"

namespace zov {
namespace {

constexpr char kRootName[] = "NAXML-MaintenanceRequest";
constexpr char kHeaderName[] = "TransmissionHeader";
constexpr const char* kHeaderValues[] = {"StoreLocationID", "VendorName", "VendorModelVersion"};

void Check(HRESULT hr) {
  if (FAILED(hr)) ThrowIfFailed(hr);
}

bool EqualsNoCase(const std::string& text, const char* expected) {
  size_t i = 0;
  for (; i < text.size() && expected[i]; ++i)
    if (std::toupper(static_cast<unsigned char>(text[i])) != std::toupper(static_cast<unsigned char>(expected[i])))
      return false;
  return i == text.size() && !expected[i];
}

void RemoveChild(IXMLDOMNode* parent, IXMLDOMNode* child) {
  IXMLDOMNode* removed = nullptr;
  Check(parent->removeChild(child, &removed));
  if (removed) removed->Release();
}

// The element named name under parent, appended when there is none.
ComPtr<IXMLDOMNode> ChildOrNew(IXMLDOMDocument* doc, IXMLDOMNode* parent, const char* name) {
  ComPtr<IXMLDOMNode> child = SelectChild(parent, name);
  return child ? child : AppendElement(doc, parent, name);
}

// One open element of the setup tree: the values it collected, with the
// owning builder's mappers and its document.
class NAXMLMapperBuilderState : public HierarchyDataBuilderStateStringMapMapper {
 public:
  explicit NAXMLMapperBuilderState(NAXMLBuilder& owner)
      : HierarchyDataBuilderStateStringMapMapper(&owner), owner_(owner), document_(owner.GetDocument()) {}

 protected:
  // When the value was given: takes it (erased when asked), replaces every
  // elementName child of parent by one holding the value. True when given.
  bool CopyValue(IXMLDOMNode* parent, const char* valueName, const char* elementName, bool erase) {
    if (!HasValue(valueName)) return false;
    const std::string value = GetValue(valueName);
    if (erase) RemoveValue(valueName);
    Replace(parent, elementName, value);
    return true;
  }
  // The same with the value translated by the mapper of its name; a value
  // that maps to the empty text writes nothing and sets *drop when given.
  bool CopyMappedValue(IXMLDOMNode* parent, const char* valueName, const char* elementName, bool erase, bool* drop) {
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
  void CopyExtras(IXMLDOMNode* parent) {
    if (owner_.PureNAXML) return;
    for (const auto& [name, value] : Values()) Replace(parent, name.c_str(), value);
  }
  void Replace(IXMLDOMNode* parent, const char* elementName, const std::string& value) {
    if (MayHold(parent, elementName)) RemoveChildren(parent, elementName);
    AppendTextElement(Doc(), parent, elementName, value);
    Wrote(parent, elementName);
  }
  // An element with one attribute appended to parent.
  // (One setAttribute call: the flags are written once per record.)
  void AppendFlagged(IXMLDOMNode* parent, const char* name, const char* attribute, const std::string& value) {
    ComPtr<IXMLDOMElement> element;
    Check(Doc()->createElement(Bstr(name).Get(), element.Put()));
    Check(element->setAttribute(Bstr(attribute).Get(), *Variant::FromString(value).Get()));
    Check(parent->appendChild(element.Get(), nullptr));
    Wrote(parent, name);
  }
  // The first child of that name, or none.
  ComPtr<IXMLDOMNode> Child(IXMLDOMNode* parent, const char* name) {
    return MayHold(parent, name) ? SelectChild(parent, name) : ComPtr<IXMLDOMNode>();
  }

  // OPTIMIZATION: an element this state made holds only what the state
  // wrote into it, so a name it never wrote there needs no search of the
  // element's children (each child looked at is a DOM call or more).
  // NAXMLBuilder::TrackOwnElements false searches every time.
  ComPtr<IXMLDOMNode> Own(ComPtr<IXMLDOMNode> element) {
    own_.insert(element.Get());
    return element;
  }
  bool MayHold(IXMLDOMNode* parent, const std::string& name) const {
    return !NAXMLBuilder::TrackOwnElements || !own_.count(parent) || written_.count({parent, name});
  }
  void Wrote(IXMLDOMNode* parent, const std::string& name) {
    if (own_.count(parent)) written_.insert({parent, name});
  }
  IXMLDOMDocument* Doc() const { return document_.Get(); }
  NAXMLBuilder& Owner() const { return owner_; }

 private:
  NAXMLBuilder& owner_;
  ComPtr<IXMLDOMDocument> document_;
  std::set<IXMLDOMNode*> own_;
  std::set<std::pair<IXMLDOMNode*, std::string>> written_;
};

class NAXMLSetupInventoryItemBuilder final : public NAXMLMapperBuilderState {
 public:
  NAXMLSetupInventoryItemBuilder(NAXMLBuilder& owner, IXMLDOMNode* root) : NAXMLMapperBuilderState(owner) {
    maintenance_ = ChildOrNew(Doc(), root, "ItemMaintenance");
    detail_ = Own(AppendElement(Doc(), maintenance_.Get(), "ITTDetail"));
    AppendFlagged(detail_.Get(), "RecordAction", "type", "addchange");
    itemCode_ = Own(AppendElement(Doc(), detail_.Get(), "ItemCode"));
    data_ = Own(AppendElement(Doc(), detail_.Get(), "ITTData"));
  }

  void Done() override {
    IXMLDOMNode* code = itemCode_.Get();
    IXMLDOMNode* data = data_.Get();
    if (HasValue("RecordAction")) {
      const std::string type = Take("RecordAction");
      if (MayHold(detail_.Get(), "RecordAction")) RemoveChildren(detail_.Get(), "RecordAction");
      AppendFlagged(detail_.Get(), "RecordAction", "type", type);
    }
    if (HasValue("POSCodeFormat")) {
      const std::string format = Take("POSCodeFormat");
      if (MayHold(code, "POSCodeFormat")) RemoveChildren(code, "POSCodeFormat");
      AppendFlagged(code, "POSCodeFormat", "format", format);
    }
    if (HasValue("POSCode")) {
      const std::string posCode = Take("POSCode");
      if (!Child(code, "POSCodeFormat")) {
        // Short codes that spell a positive number are PLUs; the rest UPCs.
        const bool plu = posCode.size() <= 6 && marlix_export::LeadingInteger(posCode) > 0;
        AppendFlagged(code, "POSCodeFormat", "format", plu ? "4" : "0");
      }
      AppendTextElement(Doc(), code, "POSCode", posCode);
      Wrote(code, "POSCode");
    }
    CopyValue(code, "POSCodeModifier", "POSCodeModifier", true);
    if (HasValue("PackSize")) {
      const std::string pack = GetValue("PackSize");
      Replace(code, "POSCodeModifier", marlix_export::LeadingInteger(pack) == 1 ? "0" : pack);
    }
    if (HasValue("ActiveFlag"))
      AppendFlagged(data, "ActiveFlag", "value", EqualsNoCase(Take("ActiveFlag"), "TRUE") ? "Yes" : "No");
    CopyValue(data, "InventoryValuePrice", "InventoryValuePrice", true);
    if (HasValue("RegularSellPrice") && !Child(data, "InventoryValuePrice"))
      Replace(data, "InventoryValuePrice", GetValue("RegularSellPrice"));
    CopyMappedValue(data, "MerchandiseCode", "MerchandiseCode", true, &drop_);
    CopyMappedValue(data, "PaymentSystemsProductCode", "PaymentSystemsProductCode", true, &drop_);
    CopyValue(data, "RegularSellPrice", "RegularSellPrice", true);
    CopyValue(data, "Description", "Description", true);
    CopyValue(data, "ItemID", "ItemID", true);
    CopyValue(data, "SellingUnits", "SellingUnits", true);
    CopyValue(data, "PackSize", "SellingUnits", true);
    CopyValue(data, "UnitCostPrice", "UnitCostPrice", true);
    CopyExtras(data);
    if (drop_) RemoveChild(maintenance_.Get(), detail_.Get());
  }

 private:
  std::string Take(const char* name) {
    std::string value = GetValue(name);
    RemoveValue(name);
    return value;
  }

  ComPtr<IXMLDOMNode> maintenance_, detail_, itemCode_, data_;
  bool drop_ = false;
};

class NAXMLSetupFuelGradeBuilder final : public NAXMLMapperBuilderState {
 public:
  NAXMLSetupFuelGradeBuilder(NAXMLBuilder& owner, IXMLDOMNode* root) : NAXMLMapperBuilderState(owner) {
    maintenance_ = ChildOrNew(Doc(), root, "FuelGradeMaintenance");
    detail_ = Own(AppendElement(Doc(), maintenance_.Get(), "FGTDetail"));
    // Its data is attached last, after every other child.
    IXMLDOMElement* data = nullptr;
    Check(Doc()->createElement(Bstr("FGTData").Get(), &data));
    data_ = Own(ComPtr<IXMLDOMNode>(data));
    if (data) data->Release();
    AppendFlagged(detail_.Get(), "RecordAction", "type", "addchange");
  }

  void Done() override {
    IXMLDOMNode* detail = detail_.Get();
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
    CopyValue(data_.Get(), "FuelProductBlendPercent", "FuelProductBlendPercent", true);
    CopyValue(data_.Get(), "RegularSellPrice", "RegularSellPrice", true);
    CopyExtras(detail);
    Check(detail->appendChild(data_.Get(), nullptr));
    if (drop_) RemoveChild(maintenance_.Get(), detail);
  }

 private:
  ComPtr<IXMLDOMNode> maintenance_, detail_, data_;
  bool drop_ = false;
};

// "Inventory": opens items; its own values are never written.
class NAXMLSetupInventoryBuilder final : public NAXMLMapperBuilderState {
 public:
  NAXMLSetupInventoryBuilder(NAXMLBuilder& owner, IXMLDOMNode* root) : NAXMLMapperBuilderState(owner), root_(root) {}

  std::unique_ptr<HierarchyDataBuilderState> CreateChild(const char* name) override {
    if (NameIs(name, "Item")) return std::make_unique<NAXMLSetupInventoryItemBuilder>(Owner(), root_.Get());
    return nullptr;
  }

 private:
  ComPtr<IXMLDOMNode> root_;
};

class NAXMLSetupBuilder final : public NAXMLMapperBuilderState {
 public:
  explicit NAXMLSetupBuilder(NAXMLBuilder& owner) : NAXMLMapperBuilderState(owner) {
    root_ = SelectChild(Doc(), kRootName);
    if (!root_) {
      root_ = AppendElement(Doc(), Doc(), kRootName);
      SetAttribute(Doc(), root_.Get(), "version", "3.2");
    }
    header_ = SelectChild(root_.Get(), kHeaderName);
    if (!header_) {
      header_ = AppendElement(Doc(), root_.Get(), kHeaderName);
      for (const char* name : kHeaderValues) AppendTextElement(Doc(), header_.Get(), name, "");
    }
  }

  std::unique_ptr<HierarchyDataBuilderState> CreateChild(const char* name) override {
    if (NameIs(name, "Inventory")) return std::make_unique<NAXMLSetupInventoryBuilder>(Owner(), root_.Get());
    if (NameIs(name, "FuelGrade")) return std::make_unique<NAXMLSetupFuelGradeBuilder>(Owner(), root_.Get());
    return nullptr;
  }

  using NAXMLMapperBuilderState::AddValue;
  // Header values are written at once, the last one counting; others are
  // extras under the request's root.
  void AddValue(const char* name, const char* value) override {
    const std::string key = name ? name : "", text = value ? value : "";
    for (const char* header : kHeaderValues) {
      if (key != header) continue;
      Replace(header_.Get(), header, GetMappedValue(key, text));
      return;
    }
    if (!Owner().PureNAXML) AppendTextElement(Doc(), root_.Get(), key, text);
  }

 private:
  ComPtr<IXMLDOMNode> root_, header_;
};

}  // namespace

bool NAXMLBuilder::TrackOwnElements = true;

NAXMLBuilder::NAXMLBuilder() {
  CLSID clsid{};
  ComPtr<IUnknown> unknown;
  if (FAILED(CLSIDFromProgID(u"Microsoft.XMLDOM", &clsid)) ||
      FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, unknown.PutVoid())) || !unknown ||
      FAILED(unknown->QueryInterface(IID_IXMLDOMDocument, document_.PutVoid())) || !document_)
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
