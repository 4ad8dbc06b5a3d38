// libhelvik.so, the utility library of remote operation: starting programs,
// status lines and the cancel test for a caller's status object, and a
// serial port with a modem driven by AT commands. Callers load it at run
// time and look its functions up by name (C linkage); texts are narrow
// (UTF-8).
//
//   ExecuteCommandLine(line, folder, wait)      start a program (line split by
//                                               the Windows rules, no shell)
//   ShowStatus(context, text)                   the status object's Status(text)
//   CallCanceled(context)                       its CallCanceled
//   OpenPort(port, baud, parity, bits, stop)    open /dev/ttyS<port-1> (or the
//                                               device ZOV_SERIAL_PORTS maps)
//   DialModem(block, number, init, buffer)      dial; 0 when connected
//   HangUpModem(block), ClosePort(block)
//
// The status context is the address of the caller's pointer to its status
// object (an IUnknown whose IDispatch has Status and CallCanceled); null, or
// a null pointer there, shows nothing and never cancels.
//
// Serial ports: ZOV_SERIAL_PORTS maps port numbers to devices, as
// "1=/dev/pts/7,2=/dev/ttyUSB0"; a port it does not name is /dev/ttyS<n-1>.
// The port block is the library's; its fourth 32-bit field is the errno of
// a failed open (0: open).
//
// Dialling: the init string (when not empty) is sent and answered, then
// "ATDT" and the number; the modem has 60 seconds to answer CONNECT (result
// 0), NO CARRIER, BUSY, NO DIALTONE or ERROR (result 1; a time-out or a
// port error 2). The modem's last line, at most 255 characters, is copied
// into the caller's buffer, which has room for 256 bytes. Hanging up drops
// DTR for half a second.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// What OpenPort hands out. The first four fields are fixed: callers read
// `error`.
typedef struct HelvikPort {
  uint32_t size;  // sizeof(HelvikPort)
  int32_t port;   // the port number asked for
  int32_t baud;
  int32_t error;  // errno of the open; 0 when the port is open
  int fd;         // -1 when not open
} HelvikPort;

// The size of DialModem's message buffer.
#define HELVIK_MESSAGE_SIZE 256

typedef int32_t (*HelvikExecuteCommandLine)(char* commandLine, const char* folder, unsigned char wait);
typedef void (*HelvikShowStatus)(void* statusContext, const char* text);
typedef unsigned char (*HelvikCallCanceled)(void* statusContext);
typedef HelvikPort* (*HelvikOpenPort)(int32_t port, int32_t baud, const char* parity, int32_t dataBits,
                                      int32_t stopBits);
typedef int32_t (*HelvikDialModem)(HelvikPort* port, const char* phoneNumber, const char* initString,
                                   char* message);
typedef void (*HelvikHangUpModem)(HelvikPort* port);
typedef void (*HelvikClosePort)(HelvikPort* port);

#ifdef __cplusplus
}
#endif
