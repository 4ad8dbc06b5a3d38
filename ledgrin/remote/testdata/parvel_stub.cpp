// A stand-in for the outside EDI library, under a name of its own (the
// tests name it through ZOV_PARVEL_LIBRARY): DownloadEDIFromEasyLink writes
// one invoice file into the download folder, records what it was given in
// $ZOV_PARVEL_RECORD (one "name=value" line each, the port block's error
// and whether its line is open), and returns $ZOV_PARVEL_RESULT (0 when
// unset).
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "ledgrin/remote/parvel.h"

extern "C" __attribute__((visibility("default"))) int32_t DownloadEDIFromEasyLink(
    HelvikPort* port, int32_t baud, const char* terminalType, const char* loginId, const char* userName,
    const char* password, int16_t scanHold, const char* downloadFolder, void* statusContext) {
  if (const char* record = getenv("ZOV_PARVEL_RECORD")) {
    if (FILE* f = fopen(record, "w")) {
      fprintf(f, "port=%d open=%d\nbaud=%d\nterminal=%s\nlogin=%s\nuser=%s\npassword=%s\nscan_hold=%d\n",
              port ? port->port : -1, port && port->fd >= 0 ? 1 : 0, baud, terminalType, loginId, userName,
              password, scanHold);
      fprintf(f, "folder=%s\nstatus=%s\n", downloadFolder, statusContext ? "given" : "none");
      fclose(f);
    }
  }
  if (FILE* f = fopen((std::string(downloadFolder) + "EASYLINK.EDI").c_str(), "w")) {
    fputs("ISA*00*EASYLINK~\r\n", f);
    fclose(f);
  }
  const char* result = getenv("ZOV_PARVEL_RESULT");
  return result ? atoi(result) : 0;
}
