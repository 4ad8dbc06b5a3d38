// libzovxml.so: the DOM document server's class table, module description
// and exports. One class under two rows sharing its CLSID, so that both
// ProgIDs the system's code creates it by are registered.
#include "platform/comserver/com_frame.h"
#include "platform/xml/xmldom_object.h"
#include "xmldom_idl.h"

namespace zov::xmlcom {

namespace {
const CoclassTableEntry kRows[] = {
    {&CLSID_DOMDocument, CreateDocument, "XML DOM Document", "Microsoft.XMLDOM.1.0", "Microsoft.XMLDOM",
     &LIBID_ZovXmlLib, nullptr, nullptr, "Both"},
    {&CLSID_DOMDocument, CreateDocument, "XML DOM Document", "MSXML2.DOMDocument.3.0", "MSXML2.DOMDocument",
     &LIBID_ZovXmlLib, nullptr, nullptr, "Both"},
};
const ULONG kRowCount = sizeof kRows / sizeof kRows[0];
}  // namespace

// Node wrappers come and go by the thousand: their type information is made
// from the description, never looked up in the registry.
const ServerModule g_xmlModule = {kRows, &kRowCount, &LIBID_ZovXmlLib, 1, 0, "libzovxml.so", ZovXmlLib_Desc};

}  // namespace zov::xmlcom

ZOV_SERVER_EXPORTS(::zov::xmlcom::g_xmlModule)

ZOV_EXPORT const ZovTypeLibDesc* ZovGetTypeLibDesc() { return ZovXmlLib_Desc(); }
