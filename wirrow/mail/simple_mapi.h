// Simple MAPI as a provider library offers it: the message, recipient and
// file structures, the result codes and flags, and the seven entry points
// that SimpleMapiSession looks up ("MAPILogon", "MAPILogoff",
// "MAPISendMail", "MAPIFindNext", "MAPIReadMail", "MAPIFreeBuffer",
// "MAPIDeleteMail"). Plain C, so that any provider can be written to it.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t MapiULong;
typedef uintptr_t MapiHandle;  // a session; 0 is none
typedef uintptr_t MapiUiParam;  // a window handle; never used here

typedef struct MapiRecipDesc {
  MapiULong ulReserved;
  MapiULong ulRecipClass;  // MAPI_ORIG, MAPI_TO, MAPI_CC, MAPI_BCC
  char* lpszName;
  char* lpszAddress;  // "SMTP:addr"
  MapiULong ulEIDSize;
  void* lpEntryID;
} MapiRecipDesc;

typedef struct MapiFileDesc {
  MapiULong ulReserved;
  MapiULong flFlags;
  MapiULong nPosition;  // 0xFFFFFFFF: no place in the text
  char* lpszPathName;
  char* lpszFileName;
  void* lpFileType;
} MapiFileDesc;

typedef struct MapiMessage {
  MapiULong ulReserved;
  char* lpszSubject;
  char* lpszNoteText;
  char* lpszMessageType;
  char* lpszDateReceived;  // "YYYY/MM/DD HH:MM"
  char* lpszConversationID;
  MapiULong flFlags;
  MapiRecipDesc* lpOriginator;
  MapiULong nRecipCount;
  MapiRecipDesc* lpRecips;
  MapiULong nFileCount;
  MapiFileDesc* lpFiles;
} MapiMessage;

// Result codes.
enum {
  SUCCESS_SUCCESS = 0,
  MAPI_USER_ABORT = 1,
  MAPI_E_FAILURE = 2,
  MAPI_E_LOGIN_FAILURE = 3,
  MAPI_E_DISK_FULL = 4,
  MAPI_E_INSUFFICIENT_MEMORY = 5,
  MAPI_E_TOO_MANY_SESSIONS = 8,
  MAPI_E_TOO_MANY_FILES = 9,
  MAPI_E_TOO_MANY_RECIPIENTS = 10,
  MAPI_E_ATTACHMENT_NOT_FOUND = 11,
  MAPI_E_ATTACHMENT_OPEN_FAILURE = 12,
  MAPI_E_ATTACHMENT_WRITE_FAILURE = 13,
  MAPI_E_UNKNOWN_RECIPIENT = 14,
  MAPI_E_BAD_RECIPTYPE = 15,
  MAPI_E_NO_MESSAGES = 16,
  MAPI_E_INVALID_MESSAGE = 17,
  MAPI_E_TEXT_TOO_LARGE = 18,
  MAPI_E_INVALID_SESSION = 19,
  MAPI_E_AMBIGUOUS_RECIPIENT = 21,
  MAPI_E_INVALID_RECIPS = 25,
};

// Recipient classes.
enum { MAPI_ORIG = 0, MAPI_TO = 1, MAPI_CC = 2, MAPI_BCC = 3 };

// Flags.
enum {
  MAPI_LOGON_UI = 0x00000001,
  MAPI_NEW_SESSION = 0x00000002,
  MAPI_UNREAD = 0x00000001,
  MAPI_GUARANTEE_FIFO = 0x00000100,
  MAPI_SUPPRESS_ATTACH = 0x00000800,
  MAPI_FORCE_DOWNLOAD = 0x00001000,
  MAPI_LONG_MSGID = 0x00004000,
};

// The room a message id needs with MAPI_LONG_MSGID (512 characters and NUL),
// and without it.
#define MAPI_LONG_MSGID_SIZE 513
#define MAPI_SHORT_MSGID_SIZE 64

typedef MapiULong (*MapiLogonFunction)(MapiUiParam ui, const char* profile, const char* password, MapiULong flags,
                                       MapiULong reserved, MapiHandle* session);
typedef MapiULong (*MapiLogoffFunction)(MapiHandle session, MapiUiParam ui, MapiULong flags, MapiULong reserved);
typedef MapiULong (*MapiSendMailFunction)(MapiHandle session, MapiUiParam ui, const MapiMessage* message,
                                          MapiULong flags, MapiULong reserved);
typedef MapiULong (*MapiFindNextFunction)(MapiHandle session, MapiUiParam ui, const char* messageType,
                                          const char* seedMessageId, MapiULong flags, MapiULong reserved,
                                          char* messageId);
typedef MapiULong (*MapiReadMailFunction)(MapiHandle session, MapiUiParam ui, const char* messageId,
                                          MapiULong flags, MapiULong reserved, MapiMessage** message);
typedef MapiULong (*MapiFreeBufferFunction)(void* buffer);
typedef MapiULong (*MapiDeleteMailFunction)(MapiHandle session, MapiUiParam ui, const char* messageId,
                                            MapiULong flags, MapiULong reserved);

#ifdef __cplusplus
}
#endif
