// The interface between a remote-desktop client and its channel add-ins: the
// structures and codes a client hands an add-in's VirtualChannelEntry, the
// four functions the add-in calls back, and the two callbacks it gives the
// client. Ledgrin's add-in (ledgrin/remote/channel_addin.h) and zovchannelhost, the
// stand-in client, are the two sides; plain C types only, so that either side
// may be built alone.
//
//   BOOL VirtualChannelEntry(PCHANNEL_ENTRY_POINTS entry);
//     entry->pVirtualChannelInit(&init, defs, n, VIRTUAL_CHANNEL_VERSION_WIN2000, OnInit);
//   OnInit(init, CHANNEL_EVENT_CONNECTED, ...)
//     entry->pVirtualChannelOpen(init, &handle, "ZOV", OnOpen);
//   OnOpen(handle, CHANNEL_EVENT_DATA_RECEIVED, data, dataLength, totalLength, flags)
//     entry->pVirtualChannelWrite(handle, reply, length, userData);
//   OnOpen(handle, CHANNEL_EVENT_WRITE_COMPLETE, userData, ...)
//
// Each chunk of a message arrives as one DATA_RECEIVED event: totalLength is
// the whole message's length, flags say whether the chunk is its first
// (CHANNEL_FLAG_FIRST) or last (CHANNEL_FLAG_LAST). On the wire a chunk is a
// CHANNEL_PDU_HEADER followed by at most CHANNEL_CHUNK_LENGTH bytes.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define CHANNEL_NAME_LEN 7
#define CHANNEL_CHUNK_LENGTH 1600

// Options of a channel definition.
#define CHANNEL_OPTION_ENCRYPT_RDP 0x40000000u
#define CHANNEL_OPTION_SHOW_PROTOCOL 0x00200000u

// Chunk flags.
#define CHANNEL_FLAG_FIRST 0x01u
#define CHANNEL_FLAG_LAST 0x02u

// Init events (InitEventCallback).
#define CHANNEL_EVENT_INITIALIZED 0
#define CHANNEL_EVENT_CONNECTED 1
#define CHANNEL_EVENT_V1_CONNECTED 2
#define CHANNEL_EVENT_DISCONNECTED 3
#define CHANNEL_EVENT_TERMINATED 4
// Open events (OpenEventCallback).
#define CHANNEL_EVENT_DATA_RECEIVED 10
#define CHANNEL_EVENT_WRITE_COMPLETE 11
#define CHANNEL_EVENT_WRITE_CANCELLED 12

// Results of the client's functions.
#define CHANNEL_RC_OK 0
#define CHANNEL_RC_ALREADY_INITIALIZED 1
#define CHANNEL_RC_NOT_INITIALIZED 2
#define CHANNEL_RC_NOT_CONNECTED 4
#define CHANNEL_RC_TOO_MANY_CHANNELS 5
#define CHANNEL_RC_BAD_CHANNEL 6
#define CHANNEL_RC_BAD_CHANNEL_HANDLE 7
#define CHANNEL_RC_BAD_INIT_HANDLE 9
#define CHANNEL_RC_NOT_OPEN 10
#define CHANNEL_RC_BAD_PROC 11
#define CHANNEL_RC_NO_MEMORY 12
#define CHANNEL_RC_UNKNOWN_CHANNEL_NAME 13
#define CHANNEL_RC_ALREADY_OPEN 14
#define CHANNEL_RC_NOT_IN_VIRTUALCHANNELENTRY 15
#define CHANNEL_RC_NULL_DATA 16
#define CHANNEL_RC_ZERO_LENGTH 17

#define VIRTUAL_CHANNEL_VERSION_WIN2000 1

// One channel an add-in asks for: its name (at most 7 characters and a
// terminating zero) and its options.
typedef struct tagCHANNEL_DEF {
  char name[CHANNEL_NAME_LEN + 1];
  uint32_t options;
} CHANNEL_DEF, *PCHANNEL_DEF;

// The header of every chunk on the wire (little-endian).
typedef struct tagCHANNEL_PDU_HEADER {
  uint32_t length;  // the whole message's length in bytes
  uint32_t flags;   // CHANNEL_FLAG_FIRST, CHANNEL_FLAG_LAST
} CHANNEL_PDU_HEADER, *PCHANNEL_PDU_HEADER;

typedef void (*PCHANNEL_INIT_EVENT_FN)(void* initHandle, uint32_t event, void* data, uint32_t dataLength);
typedef void (*PCHANNEL_OPEN_EVENT_FN)(uint32_t openHandle, uint32_t event, void* data, uint32_t dataLength,
                                       uint32_t totalLength, uint32_t dataFlags);

typedef uint32_t (*PVIRTUALCHANNELINIT)(void** initHandle, PCHANNEL_DEF channels, int32_t channelCount,
                                        uint32_t versionRequested, PCHANNEL_INIT_EVENT_FN initEvent);
typedef uint32_t (*PVIRTUALCHANNELOPEN)(void* initHandle, uint32_t* openHandle, const char* channelName,
                                        PCHANNEL_OPEN_EVENT_FN openEvent);
typedef uint32_t (*PVIRTUALCHANNELCLOSE)(uint32_t openHandle);
typedef uint32_t (*PVIRTUALCHANNELWRITE)(uint32_t openHandle, void* data, uint32_t dataLength, void* userData);

// What the client hands VirtualChannelEntry.
typedef struct tagCHANNEL_ENTRY_POINTS {
  uint32_t cbSize;
  uint32_t protocolVersion;
  PVIRTUALCHANNELINIT pVirtualChannelInit;
  PVIRTUALCHANNELOPEN pVirtualChannelOpen;
  PVIRTUALCHANNELCLOSE pVirtualChannelClose;
  PVIRTUALCHANNELWRITE pVirtualChannelWrite;
} CHANNEL_ENTRY_POINTS, *PCHANNEL_ENTRY_POINTS;

// The add-in's export: TRUE (non-zero) keeps the add-in loaded.
typedef int32_t (*PVIRTUALCHANNELENTRY)(PCHANNEL_ENTRY_POINTS entryPoints);

#ifdef __cplusplus
}
#endif
