// The late-bound "version and open" step.
#include "ledgrin/base/late_bound.h"

#include "platform/com/dispatch_driver.h"
#include "platform/com/ptr.h"

namespace zov {
namespace {

bool FindMember(IDispatch* object, const char16_t* name, DISPID* id) {
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  return object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_SYSTEM_DEFAULT, id) == S_OK;
}

}  // namespace

void PutVersionAndOpen(IDispatch* object, LONG version, IUnknown* station, bool openNeedsVersion) {
  if (!object) throw ComError(E_POINTER, "", "The object to open is missing.");
  DispatchDriver driver(object);
  DISPID id = DISPID_UNKNOWN;
  const bool hasVersion = FindMember(object, u"version", &id);
  if (hasVersion) {
    Variant value = Variant::FromLong(version);
    driver.Invoke(id, DISPATCH_PROPERTYPUT, value.Get(), 1);
  }
  if (openNeedsVersion && !hasVersion) return;
  if (FindMember(object, u"open", &id)) {
    Variant value = Variant::FromUnknown(station);
    driver.Invoke(id, DISPATCH_METHOD, value.Get(), 1);
  }
}

}  // namespace zov
