// NAXMLBuilder: a hierarchy builder that turns a setup tree (root values
// "StoreLocationID", "VendorName", "VendorModelVersion", then "Setup" >
// "Inventory" > "Item" and "Setup" > "FuelGrade") into an NAXML
// maintenance request: "NAXML-MaintenanceRequest" version 3.2 with a
// "TransmissionHeader", one "ITTDetail" per item under "ItemMaintenance" and
// one "FGTDetail" per fuel grade under "FuelGradeMaintenance". A plain
// class, no COM object: "Ledgrin.ImportExport" drives it with the Marlix
// reader's setup walk and hands out its document.
//
//   NAXMLBuilder builder;             // "Microsoft.XMLDOM" with the declaration
//   builder.PureNAXML = false;        // keep values it does not know as extras
//   reader.Build(builder);
//   ComPtr<IXMLDOMDocument> doc = builder.GetDocument();
//
// Items and fuel grades are written at their Done, from the values they
// collected (the first of a name counts); header values are written as
// they arrive (the last counts). A mapped value ("MerchandiseCode" and the
// fuel-grade codes) that a registered mapper turns into the empty text
// drops its record from the document. A failing DOM call throws ComError.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "ledgrin/builders/hierarchy_builder.h"
#include "platform/com/ptr.h"
#include "xmldom_idl.h"

namespace zov {

class NAXMLBuilder : public HierarchyDataBuilder, public MultiMapperMixin {
 public:
  // Throws MessageException "Unable to create Microsoft.XMLDOM object." when
  // the document cannot be made.
  NAXMLBuilder();
  ~NAXMLBuilder() override;

  // At the root only "Setup" (any case) opens an element; it receives the
  // root values given so far.
  bool Create(const char* name) override;
  // At the root: keeps the value (a later one replaces it), writes nothing.
  void AddValue(const char* name, const char* value) override;
  using HierarchyDataBuilder::AddValueString;

  ComPtr<IXMLDOMDocument> GetDocument() const { return document_; }

  // Values the states do not know: dropped when true, extra elements when false.
  bool PureNAXML = true;

  // The records remember what they wrote into the elements they made
  // instead of searching those elements' children again; false (for the
  // tests) searches every time, with the same document.
  static bool TrackOwnElements;

 private:
  ComPtr<IXMLDOMDocument> document_;
  std::map<std::string, std::string> rootValues_;
};

}  // namespace zov
