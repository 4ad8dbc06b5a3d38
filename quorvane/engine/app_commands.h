// The menu's commands without their windows. The commands themselves are
// members of CQuorvaneApp (quorvane_app.h: OpenSettingsFile, SaveSettingsAs,
// ChangeSite, GetSettingsDialogValues, ApplySettingsDialog and the enable
// rules); here is what the Settings dialog asks besides.
//
//   for (const std::string& entry : ListDialUpEntries()) combo.Add(entry);
#pragma once

#include <string>
#include <vector>

namespace zov::quorvane {

// The dial-up entries "Ledgrin.Ras" lists, in its order; none when the
// object cannot be made (its creation reports why) or dial-up is not
// installed. A listing that fails writes the object's text for the result
// to the error sink and keeps the entries listed before.
std::vector<std::string> ListDialUpEntries();

}  // namespace zov::quorvane
