// The program's string table: the texts that messages and windows load by
// number. Messages written by number go through WriteMessageId.
#pragma once

namespace zov::quorvane {

inline constexpr int kIdsStatusHeading = 61206;  // "Status"
inline constexpr int kIdsSiteTitle = 61209;      // "Site %d"
inline constexpr int kIdsCannotProcessCommandLine = 61213;
inline constexpr int kIdsUnableToInitCom = 61214;
inline constexpr int kIdsInvalidTarnsetDir = 61216;
inline constexpr int kIdsUnableToLoadRulesFrom = 61249;  // path, parser's reason
inline constexpr int kIdsUnableToLoadPollerSettings = 61250;

// The text of a string number; "" for a number the table does not hold.
const char* LoadStringId(int id);

}  // namespace zov::quorvane
