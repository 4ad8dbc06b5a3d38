// Test support of the master-data objects: the XML station fixtures (station
// 3 with shifts 55 to 57 and its corporate database; a second copy of site
// 3's books, "other", as head office keeps it), objects created and opened
// through the registered libledgrin.so, and small readers of their results.
#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

#include "ledgrin/xmldata/xml_station_test_support.h"
#include "masterdata_idl.h"

namespace zov::testing {

class MasterDataTest : public XmlStationTest {
 protected:
  // A Ledgrin object by ProgID, opened on the station.
  template <class I>
  ComPtr<I> OpenObject(const char16_t* progId, const IID& iid, IZovStation* station) {
    auto object = Create<I>(progId, iid);
    if (!object) return object;
    const HRESULT hr = object->Open(station);
    EXPECT_EQ(hr, S_OK) << ErrorOf(hr);
    return object;
  }

  // Runs Jet SQL statements on a database of the test.
  void Rows(const std::string& file, const std::vector<std::string>& statements) {
    auto db = dao::OpenDatabase(Path(file));
    for (const std::string& sql : statements) db->Execute(sql);
    db->Close();
  }

  // Every row of a query on a database of the test, columns joined by "|",
  // rows by ";" ("<null>" for Null).
  std::string Table(const std::string& file, const std::string& sql) { return QueryRows(Path(file), sql); }

  // A list's column of the current row as text ("<null>" for Null, the
  // error for a failed read).
  template <class I>
  std::string Field(I* list, const char* name) {
    Variant value;
    Bstr field(name);
    const HRESULT hr = list->GetFieldValue(field.Get(), value.Put());
    if (FAILED(hr)) return "<error " + ErrorOf(hr).description + ">";
    return value.Type() == VT_NULL ? "<null>" : VariantToString(value);
  }

  // The document of an object's XML get, without line ends ("<error ...>"
  // when it fails).
  template <class I>
  std::string XmlText(I* object) {
    Bstr text;
    const HRESULT hr = object->get_XMLText(text.Put());
    if (FAILED(hr)) return "<error " + ErrorOf(hr).description + ">";
    return Flat(text.Utf8());
  }

  // Reads a document's text through an object's XML putref.
  template <class I>
  HRESULT PutXmlText(I* object, const std::string& text) {
    Bstr xml(text);
    return object->put_XMLText(xml.Get());
  }

  template <class I>
  void SetOption(I* object, const char* name, const char* value) {
    Bstr option(name);
    EXPECT_EQ(object->put_XMLOption(option.Get(), *Variant::FromString(std::string_view(value)).Get()), S_OK);
  }
};

// A document of station 3 with the setup collections in site and, unless
// shift is null, one shift: the shift started at start (shift 55 of the
// fixtures by default) holding shift.
inline std::string StationDocument(const std::string& site, const char* shift = nullptr,
                                   const char* start = "3/2/2009 6:00:00 AM", int siteNumber = 3) {
  std::string text = "<ZOVDATA><SITEDATA><SITE>" + std::to_string(siteNumber) + "</SITE>" + site;
  if (shift)
    text += std::string("<SHIFTDATA><SEQ>9</SEQ><STARTDATETIME>") + start + "</STARTDATETIME>" + shift +
            "</SHIFTDATA>";
  return text + "</SITEDATA></ZOVDATA>";
}

// The text between the first "<name>" after from and its "</name>" ("<none>").
inline std::string Between(const std::string& text, const std::string& name, size_t from = 0) {
  const std::string open = "<" + name + ">", close = "</" + name + ">";
  const size_t at = text.find(open, from);
  if (at == std::string::npos) return "<none>";
  const size_t end = text.find(close, at);
  return end == std::string::npos ? "<none>" : text.substr(at + open.size(), end - at - open.size());
}

}  // namespace zov::testing
