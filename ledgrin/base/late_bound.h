// The late-bound "version and open" step of objects created by ProgID: the
// station's CreateObject and the XML merge's AddObject prepare the objects
// they create this way. Callers report failures in their own manner.
#pragma once

#include "platform/com/com.h"

namespace zov {

// Puts "version" when the object has that member, and calls "open"(station)
// when it has that one; with openNeedsVersion, "open" is called only on an
// object that has "version" too. Members are looked up by name (the system
// default locale); a missing one is skipped. A failing put or call throws
// ComError carrying the callee's description.
void PutVersionAndOpen(IDispatch* object, LONG version, IUnknown* station, bool openNeedsVersion);

}  // namespace zov
