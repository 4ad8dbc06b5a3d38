// What the FTP and HTTP parts of the internet layer share: libcurl's one-time
// set-up, the options every handle takes (time-outs, the trust store, no
// signals), URLs made from their parts, and the check for line breaks.
#pragma once

#include <cstdint>
#include <string>

typedef void CURL;

namespace zov::inet {

// curl_global_init, once per process.
void GlobalInit();

// Time-outs, the trust store of platform/net, no signals, the error buffer.
void SetCommonOptions(CURL* curl, char* errorBuffer);

// True when the text holds CR, LF or NUL.
bool HasLineBreak(const std::string& text);

// "scheme://host:port/path" with the path percent-encoded where needed; an
// IPv6 address is put in brackets. 0, or kErrNameNotResolved for a host
// that is no name or address, kErrInvalidUrl for anything else.
uint32_t BuildUrl(const std::string& scheme, const std::string& host, uint16_t port, const std::string& path,
                  std::string* url);

}  // namespace zov::inet
