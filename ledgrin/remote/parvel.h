// The outside EDI library as Ledgrin calls it ($ZOV_PARVEL_LIBRARY, else
// libparvel.so beside libledgrin.so; not part of this project). It offers
// one function, C linkage, looked up by name at each download:
//
//   int32_t DownloadEDIFromEasyLink(port, baud, terminalType, loginId, userName,
//                                   password, scanHold, downloadFolder, statusContext)
//
// It reaches the EasyLink network over the modem line the caller has opened
// and dialled (the utility library's port block), saves what it fetches
// into the download folder (which ends with a separator), may show status
// lines and test for a cancel through the utility library with the status
// context, and returns its result, which becomes the download's (-1 is
// read as cancelled). Texts are narrow (UTF-8).
#pragma once

#include <stdint.h>

#include "ledgrin/remote/helvik/helvik.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t (*ParvelDownloadEDIFromEasyLink)(HelvikPort* port, int32_t baud, const char* terminalType,
                                                 const char* loginId, const char* userName, const char* password,
                                                 int16_t scanHold, const char* downloadFolder, void* statusContext);

#ifdef __cplusplus
}
#endif
