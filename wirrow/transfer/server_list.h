// The text helpers and the server-list rule shared by Wirrow's file-transfer
// objects (FTP, WinInet FTP, SFTP): Connect tries each host of a
// ';'-separated Server text in turn.
//
//   SplitByString("a;;b;", ";")        -> {"a", "", "b"}
//   TrimCharacters(" host\r\n", " \t\r\n") -> "host"
//   ConnectToServerList(server, [&](const std::string& host, VARIANT_BOOL* ok) { return ConnectOne(host, ok); }, &ok);
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/com.h"

namespace zov {

// The pieces between occurrences of `separator`, found left to right without
// overlap. An empty text gives none; a separator at the very end adds no
// empty last piece; one at the start, or two adjacent, give empty pieces.
// An empty separator gives the whole text as one piece.
std::vector<std::string> SplitByString(std::string_view text, std::string_view separator);

// Removes every character of `characters` from the end, then from the start.
std::string TrimCharacters(std::string_view text, std::string_view characters);

// The attempt for one host: sets *result and returns an HRESULT.
using ConnectOneServer = std::function<HRESULT(const std::string& host, VARIANT_BOOL* result)>;

// Tries each host of `server` (split at ';', each trimmed of blanks, tabs,
// CR and LF; empty ones skipped) until an attempt succeeds with TRUE. The
// last attempt's HRESULT and result are returned; S_OK and FALSE when no
// host was tried.
HRESULT ConnectToServerList(const std::string& server, const ConnectOneServer& attempt, VARIANT_BOOL* result);

}  // namespace zov
