// The C++ writer of zov_idlgen. The header holds only what callers compile
// against; the source holds the data the runtime reads (ZovTypeLibDesc) and
// one call stub per member, which is the only code that touches a member's
// C++ signature on behalf of late-bound callers.
#include "tools/idlgen/idl_writer.h"

#include <cstdio>
#include <functional>
#include <set>
#include <sstream>

namespace zov::idl {
namespace {

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A C++ string literal. Bytes from 0x80 up pass through (the text is UTF-8);
// control characters become three-digit octal escapes, which cannot run on
// into a following digit the way \x escapes do.
std::string Literal(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string GuidInitializer(const Guid& g) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "{0x%08X, 0x%04X, 0x%04X, {0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X}}",
                g.data1, g.data2, g.data3, g.data4[0], g.data4[1], g.data4[2], g.data4[3], g.data4[4], g.data4[5],
                g.data4[6], g.data4[7]);
  return buf;
}

std::string VtName(uint16_t vt) {
  if (vt & kVtArray) return "VT_ARRAY | " + VtName(vt & ~kVtArray);
  switch (vt) {
    case kVtEmpty: return "VT_EMPTY";
    case kVtI2: return "VT_I2";
    case kVtI4: return "VT_I4";
    case kVtR4: return "VT_R4";
    case kVtR8: return "VT_R8";
    case kVtCy: return "VT_CY";
    case kVtDate: return "VT_DATE";
    case kVtBstr: return "VT_BSTR";
    case kVtDispatch: return "VT_DISPATCH";
    case kVtError: return "VT_ERROR";
    case kVtBool: return "VT_BOOL";
    case kVtVariant: return "VT_VARIANT";
    case kVtUnknown: return "VT_UNKNOWN";
    case kVtDecimal: return "VT_DECIMAL";
    case kVtI1: return "VT_I1";
    case kVtUi1: return "VT_UI1";
    case kVtUi2: return "VT_UI2";
    case kVtUi4: return "VT_UI4";
    case kVtI8: return "VT_I8";
    case kVtUi8: return "VT_UI8";
    case kVtInt: return "VT_INT";
    case kVtUint: return "VT_UINT";
    case kVtVoid: return "VT_VOID";
    case kVtHresult: return "VT_HRESULT";
  }
  return std::to_string(vt);
}

// The VARIANT member that holds a value of the base type.
std::string SlotField(uint16_t vt) {
  if (vt & kVtArray) return "parray";
  switch (vt) {
    case kVtI2: return "iVal";
    case kVtI4: return "lVal";
    case kVtR4: return "fltVal";
    case kVtR8: return "dblVal";
    case kVtCy: return "cyVal";
    case kVtDate: return "date";
    case kVtBstr: return "bstrVal";
    case kVtDispatch: return "pdispVal";
    case kVtError: return "scode";
    case kVtBool: return "boolVal";
    case kVtUnknown: return "punkVal";
    case kVtDecimal: return "decVal";
    case kVtI1: return "cVal";
    case kVtUi1: return "bVal";
    case kVtUi2: return "uiVal";
    case kVtUi4: return "ulVal";
    case kVtI8: return "llVal";
    case kVtUi8: return "ullVal";
    case kVtInt: return "intVal";
    case kVtUint: return "uintVal";
  }
  return "";
}

// The argument expression a stub passes for parameter i.
std::string StubArgument(const Param& p, size_t i) {
  std::string slot = "a[" + std::to_string(i) + "]";
  const Type& t = p.type;
  bool pointer = t.Indirection() == 1;
  if (t.vt == kVtVariant) return pointer ? "&" + slot : slot;
  std::string field = slot + "." + SlotField(t.vt);
  if (!t.interfaceName.empty()) {
    // The slot holds the interface the runtime asked for by its IID.
    if (pointer) return "reinterpret_cast<" + t.cppName + "**>(&" + field + ")";
    return "static_cast<" + t.cppName + "*>(" + field + ")";
  }
  return pointer ? "&" + field : field;
}

std::string DispidText(int32_t id) {
  if (id < 0) return id == INT32_MIN ? "(-2147483647 - 1)" : std::to_string(id);
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(id));
  return buf;
}

std::string IntText(int32_t v) { return v == INT32_MIN ? "(-2147483647 - 1)" : std::to_string(v); }

std::string RealText(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  std::string s = buf;
  if (s.find_first_of(".eE") == std::string::npos) s += ".0";
  return s;
}

std::string ParamFlagsText(unsigned f) {
  std::string out;
  auto add = [&](unsigned bit, const char* name) {
    if (!(f & bit)) return;
    if (!out.empty()) out += " | ";
    out += name;
  };
  add(kParamIn, "PARAMFLAG_FIN");
  add(kParamOut, "PARAMFLAG_FOUT");
  add(kParamRetval, "PARAMFLAG_FRETVAL");
  add(kParamOptional, "PARAMFLAG_FOPT");
  add(kParamHasDefault, "PARAMFLAG_FHASDEFAULT");
  return out.empty() ? "PARAMFLAG_NONE" : out;
}

const char* KindText(InvokeKind k) {
  switch (k) {
    case kPropGet: return "INVOKE_PROPERTYGET";
    case kPropPut: return "INVOKE_PROPERTYPUT";
    case kPropPutRef: return "INVOKE_PROPERTYPUTREF";
    default: return "INVOKE_FUNC";
  }
}

std::string FlagList(std::initializer_list<std::pair<bool, const char*>> flags) {
  std::string out;
  for (auto& [on, name] : flags) {
    if (!on) continue;
    if (!out.empty()) out += " | ";
    out += name;
  }
  return out.empty() ? "0" : out;
}

std::string DefaultText(const DefaultValue& d) {
  switch (d.kind) {
    case DefaultValue::kInt:
      return "{VT_I4, " + IntText(d.intValue) + ", " + RealText(d.intValue) + ", nullptr}";
    case DefaultValue::kReal: return "{VT_R8, 0, " + RealText(d.realValue) + ", nullptr}";
    case DefaultValue::kString: return "{VT_BSTR, 0, 0.0, " + Literal(d.text) + "}";
    default: return "{VT_EMPTY, 0, 0.0, nullptr}";
  }
}

// Interfaces with every base before the interfaces derived from it, otherwise
// in declaration order, so that each struct's base is complete.
std::vector<const Interface*> BaseFirst(const File& file) {
  std::vector<const Interface*> order;
  std::set<std::string> done;
  std::function<void(const Interface&)> visit = [&](const Interface& i) {
    if (done.count(i.name)) return;
    if (const Interface* base = file.FindInterface(i.baseName)) visit(*base);
    done.insert(i.name);
    order.push_back(&i);
  };
  for (const Interface& i : file.interfaces) visit(i);
  return order;
}

size_t IndexOf(const File& file, const std::string& name) {
  for (size_t i = 0; i < file.interfaces.size(); ++i)
    if (file.interfaces[i].name == name) return i;
  return file.interfaces.size();
}

// The header of an imported IDL file: "ledgrin/station/station.idl" -> "station_idl.h".
std::string ImportHeaderName(const std::string& import) {
  std::string base = BaseName(import);
  size_t dot = base.rfind('.');
  if (dot != std::string::npos) base = base.substr(0, dot);
  return base + "_idl.h";
}

std::string StubName(const Interface& i, const Member& m) { return "ZovCall_" + i.name + "_" + m.CppName(); }
std::string ParamsName(const Interface& i, const Member& m) { return "kParams_" + i.name + "_" + m.CppName(); }

}  // namespace

std::string WriteHeader(const File& file) {
  std::ostringstream o;
  o << "// Generated by zov_idlgen from " << BaseName(file.path) << "; do not edit.\n";
  if (file.hasLibrary)
    o << "// Interfaces in slot order, their IIDs, the CLSIDs and LIBID of library " << file.library.name << ",\n"
      << "// and the description that the runtime's type information is made from.\n";
  else
    o << "// Interfaces in slot order, their IIDs and the CLSIDs; the library that imports\n"
      << "// this file describes them.\n";
  o << "#pragma once\n\n"
    << "#include \"platform/com/com.h\"\n";
  for (const std::string& imp : file.imports) o << "#include \"" << ImportHeaderName(imp) << "\"\n";
  o << "\n";
  bool any = false;
  for (const Interface& i : file.interfaces)
    if (!i.imported) {
      o << "struct " << i.name << ";\n";
      any = true;
    }
  if (any) o << "\n";
  for (const Interface* i : BaseFirst(file)) {
    if (i->imported) continue;
    if (!i->helpString.empty()) o << "// " << i->helpString << "\n";
    o << "struct " << i->name << " : " << i->baseName << " {\n";
    for (const Member& m : i->members) {
      o << "  virtual " << m.returnType.Cpp() << " STDMETHODCALLTYPE " << m.CppName() << "(";
      for (size_t k = 0; k < m.params.size(); ++k) {
        if (k) o << ", ";
        o << m.params[k].type.Cpp() << " " << m.params[k].name;
      }
      o << ") = 0;\n";
    }
    o << "};\n\n";
  }
  for (const Interface& i : file.interfaces)
    if (!i.imported) o << "extern const IID IID_" << i.name << ";\n";
  for (const CoClass& c : file.coclasses)
    if (!c.imported) o << "extern const CLSID CLSID_" << c.name << ";\n";
  if (file.hasLibrary)
    o << "extern const GUID LIBID_" << file.library.name << ";\n\n"
      << "// The library's description (platform/com/typedesc.h), for zov::TypeLibFromDesc\n"
      << "// and the server's ZovGetTypeLibDesc export.\n"
      << "const ZovTypeLibDesc* " << file.library.name << "_Desc();\n";
  return o.str();
}

std::string WriteSource(const File& file, const std::string& headerName) {
  std::ostringstream o;
  o << "// Generated by zov_idlgen from " << BaseName(file.path) << "; do not edit.\n"
    << (file.hasLibrary ? "// The GUIDs, one typed call stub per member and the static description of\n// library " + file.library.name + ".\n"
                        : std::string("// The GUIDs.\n"))
    << "#include \"" << headerName << "\"\n\n"
    << "#include \"platform/com/typedesc.h\"\n\n";
  for (const Interface& i : file.interfaces)
    if (!i.imported) o << "const IID IID_" << i.name << " = " << GuidInitializer(i.iid) << ";\n";
  for (const CoClass& c : file.coclasses)
    if (!c.imported) o << "const CLSID CLSID_" << c.name << " = " << GuidInitializer(c.clsid) << ";\n";
  // Without a library block the importing file's library describes these.
  if (!file.hasLibrary) return o.str();
  o << "const GUID LIBID_" << file.library.name << " = " << GuidInitializer(file.library.libid) << ";\n\n";
  o << "namespace {\n\n";

  // Stubs.
  for (const Interface& i : file.interfaces)
    for (const Member& m : i.members) {
      if (m.returnType.vt != kVtHresult || m.returnType.stars) continue;
      o << "HRESULT " << StubName(i, m) << "(void* p, VARIANT*" << (m.params.empty() ? "" : " a") << ") {\n"
        << "  return static_cast<" << i.name << "*>(p)->" << m.CppName() << "(";
      for (size_t k = 0; k < m.params.size(); ++k) o << (k ? ", " : "") << StubArgument(m.params[k], k);
      o << ");\n}\n";
    }
  o << "\n";

  // Parameters and members.
  for (const Interface& i : file.interfaces) {
    for (const Member& m : i.members) {
      if (m.params.empty()) continue;
      o << "const ZovParamDesc " << ParamsName(i, m) << "[] = {\n";
      for (const Param& p : m.params) {
        o << "    {" << Literal(p.name) << ", " << VtName(p.type.vt) << ", " << ParamFlagsText(p.flags) << ", "
          << p.type.Indirection() << ", "
          << (p.type.interfaceName.empty() ? std::string("nullptr") : "&IID_" + p.type.interfaceName) << ", "
          << Literal(p.type.Written()) << ", " << DefaultText(p.defaultValue) << "},\n";
      }
      o << "};\n";
    }
    if (i.members.empty()) continue;
    o << "const ZovMemberDesc kMembers_" << i.name << "[] = {\n";
    for (const Member& m : i.members) {
      bool callable = m.returnType.vt == kVtHresult && !m.returnType.stars;
      o << "    {" << Literal(m.name) << ", " << DispidText(m.dispid) << ", " << KindText(m.kind) << ", "
        << FlagList({{m.hidden, "ZOV_MEMBER_HIDDEN"}, {m.hasExplicitId, "ZOV_MEMBER_EXPLICIT_ID"}}) << ", "
        << (m.params.empty() ? std::string("nullptr") : ParamsName(i, m)) << ", " << m.params.size() << ", "
        << VtName(m.returnType.stars ? (m.returnType.isInterface ? m.returnType.vt : static_cast<uint16_t>(kVtEmpty)) : m.returnType.vt)
        << ", " << Literal(m.helpString) << ", " << (callable ? StubName(i, m) : std::string("nullptr")) << "},\n";
    }
    o << "};\n\n";
  }

  // Interfaces, in declaration order (the type index order).
  size_t count = file.interfaces.size();
  if (count) {
    o << "const ZovInterfaceDesc kInterfaces[" << count << "] = {\n";
    for (const Interface& i : file.interfaces) {
      bool localBase = file.FindInterface(i.baseName) != nullptr;
      o << "    {&IID_" << i.name << ", " << Literal(i.name) << ", "
        << (localBase ? "&kInterfaces[" + std::to_string(IndexOf(file, i.baseName)) + "]" : std::string("nullptr"))
        << ", &IID_" << i.baseName << ", " << Literal(i.baseName) << ",\n     "
        << FlagList({{i.dual, "ZOV_IFACE_DUAL"},
                     {i.oleautomation, "ZOV_IFACE_OLEAUTOMATION"},
                     {i.hidden, "ZOV_IFACE_HIDDEN"},
                     {i.nonextensible, "ZOV_IFACE_NONEXTENSIBLE"}})
        << ", " << Literal(i.helpString) << ", "
        << (i.members.empty() ? std::string("nullptr") : "kMembers_" + i.name) << ", " << i.members.size() << "},\n";
    }
    o << "};\n\n";
  }

  // Coclasses.
  for (const CoClass& c : file.coclasses) {
    std::vector<size_t> local;
    for (const CoClassEntry& e : c.interfaces)
      if (file.FindInterface(e.interfaceName)) local.push_back(IndexOf(file, e.interfaceName));
    if (local.empty()) continue;
    o << "const ZovInterfaceDesc* const kCoClassInterfaces_" << c.name << "[] = {";
    for (size_t k = 0; k < local.size(); ++k) o << (k ? ", " : "") << "&kInterfaces[" << local[k] << "]";
    o << "};\n";
  }
  if (!file.coclasses.empty()) {
    o << "const ZovCoClassDesc kCoClasses[" << file.coclasses.size() << "] = {\n";
    for (const CoClass& c : file.coclasses) {
      std::string def = "nullptr";
      size_t localCount = 0;
      for (const CoClassEntry& e : c.interfaces) {
        if (!file.FindInterface(e.interfaceName)) continue;
        ++localCount;
        if (e.isDefault) def = "&kInterfaces[" + std::to_string(IndexOf(file, e.interfaceName)) + "]";
      }
      o << "    {&CLSID_" << c.name << ", " << Literal(c.name) << ", " << Literal(c.helpString) << ", "
        << FlagList({{c.noncreatable, "ZOV_COCLASS_NONCREATABLE"}, {c.hidden, "ZOV_COCLASS_HIDDEN"}}) << ", " << def
        << ", " << (localCount ? "kCoClassInterfaces_" + c.name : std::string("nullptr")) << ", " << localCount
        << "},\n";
    }
    o << "};\n\n";
  }

  const Library& lib = file.library;
  o << "const ZovTypeLibDesc kLibrary = {&LIBID_" << lib.name << ", " << Literal(lib.name) << ", " << lib.major << ", "
    << lib.minor << ", " << Literal(lib.helpString) << ",\n    " << (count ? "kInterfaces" : "nullptr") << ", "
    << count << ", " << (file.coclasses.empty() ? "nullptr" : "kCoClasses") << ", " << file.coclasses.size()
    << "};\n\n"
    << "}  // namespace\n\n"
    << "const ZovTypeLibDesc* " << lib.name << "_Desc() { return &kLibrary; }\n";
  return o.str();
}

}  // namespace zov::idl
