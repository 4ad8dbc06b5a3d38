// SimpleMapiSession: mail through a Simple MAPI provider library loaded when
// a session is opened: $ZOV_MAPI_LIBRARY when set, else "libzovmapi.so"
// beside the library that holds this code (libwirrow.so). Wirrow's own
// provider reads its settings from profiles (see mapi_provider.cpp).
//
//   SimpleMapiSession s;
//   if (ULONG code = s.OpenMapiSession("office", password, false, true)) report(s.MapiErrorText(code));
//   for (ULONG c = s.FindFirstMessage(); c == 0; c = s.FindNextMessage()) {
//     MapiMailFields f;
//     if (s.ReadCurrentMessage(f) == 0) use(f.Subject, f.Attachment);
//   }
//
// Results are Simple MAPI codes: 0 success, 2 the general failure (also for
// a missing library or entry, and for a session never opened).
#pragma once

#include <memory>
#include <string>

#include "wirrow/mail/simple_mapi.h"

namespace zov {

// The eight texts of a message as the mail objects hand them over; lists
// inside To, CC, BCC and Attachment are joined by the session's Seperator.
struct MapiMailFields {
  std::string From, To, CC, BCC, Subject, Date, Body, Attachment;
};

class SimpleMapiSession {
 public:
  SimpleMapiSession() = default;
  ~SimpleMapiSession() { CloseMapiSession(); }
  SimpleMapiSession(const SimpleMapiSession&) = delete;
  SimpleMapiSession& operator=(const SimpleMapiSession&) = delete;

  MapiULong OpenMapiSession(const std::string& profile, const std::string& password, bool userInterface,
                            bool forcedDownload);
  void CloseMapiSession();
  MapiULong FindFirstMessage();
  MapiULong FindNextMessage();
  MapiULong DeleteCurrentMessage();
  MapiULong ReadCurrentMessage(MapiMailFields& fields);
  MapiULong SendMapiMail(const MapiMailFields& fields);
  static std::string MapiErrorText(MapiULong code);

  // The provider library this session loads.
  static std::string LibraryPath();
  // The session handle (0 when none).
  MapiHandle Handle() const { return session_; }

  std::string Seperator = ";";  // one character, or none
  bool SaveAttachments = false;

 private:
  MapiHandle session_ = 0;
  void* library_ = nullptr;
  MapiLogonFunction logon_ = nullptr;
  MapiLogoffFunction logoff_ = nullptr;
  MapiSendMailFunction sendMail_ = nullptr;
  MapiFindNextFunction findNext_ = nullptr;
  MapiReadMailFunction readMail_ = nullptr;
  MapiFreeBufferFunction freeBuffer_ = nullptr;
  MapiDeleteMailFunction deleteMail_ = nullptr;
  std::unique_ptr<char[]> messageId_;  // MAPI_LONG_MSGID_SIZE bytes once FindFirstMessage ran
  MapiMessage* lastRead_ = nullptr;
};

}  // namespace zov
