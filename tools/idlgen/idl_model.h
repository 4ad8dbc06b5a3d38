// The parsed form of an IDL file: the library, its interfaces with members
// and parameters, and its coclasses, with every type resolved to its C++
// spelling and automation type and every member's DISPID assigned. The parser
// (idl_parser.h) makes it; the writer (idl_writer.h) turns it into C++.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace zov::idl {

// A syntax or meaning error, located in the IDL file. what() is
// "file:line: message", the form compilers use.
class Error : public std::runtime_error {
 public:
  Error(const std::string& file, int line, const std::string& message)
      : std::runtime_error(file + ":" + std::to_string(line) + ": " + message), line_(line) {}
  int line() const { return line_; }

 private:
  int line_;
};

// Automation type codes, as in platform/com/types.h (the generator does not
// link the runtime, so it keeps its own copy of the few it needs).
enum : uint16_t {
  kVtEmpty = 0,
  kVtI2 = 2,
  kVtI4 = 3,
  kVtR4 = 4,
  kVtR8 = 5,
  kVtCy = 6,
  kVtDate = 7,
  kVtBstr = 8,
  kVtDispatch = 9,
  kVtError = 10,
  kVtBool = 11,
  kVtVariant = 12,
  kVtUnknown = 13,
  kVtDecimal = 14,
  kVtI1 = 16,
  kVtUi1 = 17,
  kVtUi2 = 18,
  kVtUi4 = 19,
  kVtI8 = 20,
  kVtUi8 = 21,
  kVtInt = 22,
  kVtUint = 23,
  kVtVoid = 24,
  kVtHresult = 25,
  kVtArray = 0x2000,
};

// Member kinds, equal to the runtime's INVOKEKIND bits.
enum InvokeKind : int { kFunc = 1, kPropGet = 2, kPropPut = 4, kPropPutRef = 8 };

// Parameter flags, equal to the runtime's PARAMFLAG_* bits.
enum : unsigned { kParamIn = 0x01, kParamOut = 0x02, kParamRetval = 0x08, kParamOptional = 0x10, kParamHasDefault = 0x20 };

struct Guid {
  uint32_t data1 = 0;
  uint16_t data2 = 0;
  uint16_t data3 = 0;
  uint8_t data4[8] = {};
};

struct Type {
  std::string spelling;    // as written, e.g. "unsigned long", "SAFEARRAY(BSTR)", "IZovTestItem"
  bool isConst = false;
  int stars = 0;           // pointer marks as written
  // Filled in when the file is resolved:
  std::string cppName;     // "ULONG", "SAFEARRAY*", "IZovTestItem"
  uint16_t vt = kVtEmpty;  // base automation type; kVtArray | element for SAFEARRAY(type)
  bool isInterface = false;   // IUnknown, IDispatch or an interface of the file
  std::string interfaceName;  // an interface of the file, else empty
  std::vector<Type> element;  // SAFEARRAY(type): the element type, one entry

  // Pointer levels beyond the one an interface type always carries.
  int Indirection() const { return stars - (isInterface ? 1 : 0); }
  std::string Cpp() const { return (isConst ? "const " : "") + cppName + std::string(stars, '*'); }
  std::string Written() const { return (isConst ? "const " : "") + spelling + std::string(stars, '*'); }
};

struct DefaultValue {
  enum Kind { kNone, kInt, kReal, kString } kind = kNone;
  int32_t intValue = 0;
  double realValue = 0;
  std::string text;  // the string of kString (UTF-8, escapes resolved)
};

struct Param {
  std::string name;
  Type type;
  unsigned flags = 0;  // kParam*
  DefaultValue defaultValue;
  int line = 0;
};

struct Member {
  std::string name;
  InvokeKind kind = kFunc;
  bool hasExplicitId = false;
  int32_t explicitId = 0;
  int32_t dispid = 0;  // assigned when resolved
  bool hidden = false;
  std::string helpString;
  Type returnType;
  std::vector<Param> params;
  int line = 0;

  // The C++ method name: the property accessors get their get_/put_/putref_ prefix.
  std::string CppName() const {
    switch (kind) {
      case kPropGet: return "get_" + name;
      case kPropPut: return "put_" + name;
      case kPropPutRef: return "putref_" + name;
      default: return name;
    }
  }
};

struct Interface {
  std::string name;
  std::string baseName;
  Guid iid;
  bool dual = false;
  bool oleautomation = false;
  bool hidden = false;
  bool nonextensible = false;
  std::string helpString;
  std::vector<Member> members;
  int line = 0;
  // Filled in when resolved: ancestors up to IUnknown (IUnknown's own children
  // have depth 1, IDispatch's children depth 2), and whether the chain passes
  // through IDispatch.
  int depth = 0;
  bool dispatchBased = false;
  // Declared in an imported project file: its C++ comes from that file's
  // header and GUID definitions; this file only describes it in its library.
  bool imported = false;
};

struct CoClassEntry {
  std::string interfaceName;
  bool isDefault = false;
  int line = 0;
};

struct CoClass {
  std::string name;
  Guid clsid;
  std::string helpString;
  bool noncreatable = false;
  bool hidden = false;
  std::vector<CoClassEntry> interfaces;
  int line = 0;
  bool imported = false;  // as Interface::imported
};

struct Library {
  std::string name;
  Guid libid;
  uint16_t major = 0;
  uint16_t minor = 0;
  std::string helpString;
  int line = 0;
};

struct File {
  std::string path;
  // The project IDL files this file imports directly, as written ("ledgrin/station/station.idl");
  // their declarations (and those they import) are in `interfaces` and `coclasses`, marked imported.
  std::vector<std::string> imports;
  // Every file read, this one and all it imports (for build dependencies).
  std::vector<std::string> filesRead;
  bool hasLibrary = false;
  Library library;
  std::vector<Interface> interfaces;  // in declaration order
  std::vector<CoClass> coclasses;

  const Interface* FindInterface(const std::string& name) const {
    for (const Interface& i : interfaces)
      if (i.name == name) return &i;
    return nullptr;
  }
};

}  // namespace zov::idl
