// The string table's texts, kept as one table.
#include "quorvane/engine/string_table.h"

namespace zov::quorvane {

namespace {

struct StringRow {
  int id;
  const char* text;
};

constexpr StringRow kStrings[] = {
    {kIdsStatusHeading, "Status"},
    {kIdsSiteTitle, "Site %d"},
    {kIdsCannotProcessCommandLine, "Can not process command line."},
    {kIdsUnableToInitCom, "Unable to init COM."},
    {kIdsInvalidTarnsetDir, "Invalid tarnsetig dir."},
    {kIdsUnableToLoadRulesFrom, "Unable to load poller settings from %s.  %s"},
    {kIdsUnableToLoadPollerSettings, "Unable to load poller settings."},
};

}  // namespace

const char* LoadStringId(int id) {
  for (const StringRow& row : kStrings)
    if (row.id == id) return row.text;
  return "";
}

}  // namespace zov::quorvane
