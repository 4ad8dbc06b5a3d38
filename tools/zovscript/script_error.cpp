// Standard error texts of zovscript, kept in one table.
#include "tools/zovscript/script_error.h"

#include <cstdio>
#include <utility>

namespace zovscript {
namespace {

struct KnownError {
  HRESULT hr;
  const char* text;
};

constexpr KnownError kKnownErrors[] = {
    {kErrInvalidCall, "Invalid procedure call or argument"},
    {kErrOverflow, "Overflow"},
    {kErrOutOfMemory, "Out of memory"},
    {kErrSubscript, "Subscript out of range"},
    {kErrDivisionByZero, "Division by zero"},
    {kErrOutOfStack, "Out of stack space"},
    {kErrUndefinedFunction, "Undefined function"},
    {kErrObjectNotSet, "Object variable not set"},
    {kErrInvalidUseOfNull, "Invalid use of Null"},
    {kErrCannotCreateObject, "Cannot create object"},
    {kErrObjectRequired, "Object required"},
    {kErrWrongArgCount, "Wrong number of arguments or invalid property assignment"},
    {kErrNotCollection, "Object not a collection"},
    {kErrVariableUndefined, "Variable is undefined"},
    {kErrIllegalAssignment, "Illegal assignment"},
    {DISP_E_MEMBERNOTFOUND, "Object doesn't support this property or method"},
    {DISP_E_UNKNOWNNAME, "Object doesn't support this property or method"},
    {DISP_E_TYPEMISMATCH, "Type mismatch"},
    {DISP_E_BADPARAMCOUNT, "Wrong number of arguments or invalid property assignment"},
    {DISP_E_PARAMNOTOPTIONAL, "Argument not optional"},
    {DISP_E_PARAMNOTFOUND, "Parameter not found"},
    {DISP_E_NONAMEDARGS, "Named arguments not supported"},
    {DISP_E_BADVARTYPE, "Variable uses an Automation type not supported"},
    {DISP_E_OVERFLOW, "Overflow"},
    {DISP_E_BADINDEX, "Subscript out of range"},
    {DISP_E_EXCEPTION, "Exception occurred"},
    {DISP_E_UNKNOWNINTERFACE, "Unknown interface"},
    {E_NOTIMPL, "Not implemented"},
    {E_NOINTERFACE, "No such interface supported"},
    {E_POINTER, "Invalid pointer"},
    {E_ABORT, "Operation aborted"},
    {E_FAIL, "Unspecified error"},
    {E_UNEXPECTED, "Catastrophic failure"},
    {E_ACCESSDENIED, "Permission denied"},
    {E_OUTOFMEMORY, "Out of memory"},
    {E_INVALIDARG, "Invalid procedure call or argument"},
    {CLASS_E_NOAGGREGATION, "Class does not support aggregation"},
    {CLASS_E_CLASSNOTAVAILABLE, "Class not available"},
    {REGDB_E_CLASSNOTREG, "Class not registered"},
    {CO_E_CLASSSTRING, "Invalid class string"},
    {CO_E_DLLNOTFOUND, "Server library not found"},
    {CO_E_ERRORINDLL, "Error in the server library"},
    {CO_E_NOTINITIALIZED, "CoInitialize has not been called"},
};

}  // namespace

ScriptError::ScriptError(HRESULT hr) : ScriptError(hr, kSource, StandardText(hr)) {}

ScriptError::ScriptError(HRESULT hr, std::string description)
    : ScriptError(hr, kSource, std::move(description)) {}

ScriptError::ScriptError(HRESULT hr, std::string source, std::string description)
    : hr_(hr), source_(std::move(source)), description_(std::move(description)) {}

std::string StandardText(HRESULT hr) {
  for (const KnownError& e : kKnownErrors)
    if (e.hr == hr) return e.text;
  return "Unknown runtime error";
}

std::string HexCode(HRESULT hr) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(hr));
  return buf;
}

}  // namespace zovscript
