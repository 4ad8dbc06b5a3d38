// The dial-up object's work over a DialUpProvider: entry and connection
// lists, a dial that waits for its end (the headless form of the status
// dialog: status texts go to a callback, which may cancel), hang-up that waits
// (bounded) until the connection is gone, states and result texts.
//
// Every call that has a result sets it to 869 first and keeps it on the
// error paths. Errors are returned as their text ("RAS not found." when the
// provider is not installed); success as null.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "wirrow/dialup/dialup_provider.h"

namespace zov {

class RasSession {
 public:
  struct Options {
    // How long HangUpAndWait waits for the connection to be gone.
    std::chrono::milliseconds hangUpBound{30000};
    // The pause between its status calls.
    std::chrono::milliseconds pollInterval{50};
    // The pause after an error reported during a dial, before it ends.
    std::chrono::milliseconds errorPause{500};
  };
  // A status text of the dial; returning false cancels the dial.
  using StatusCallback = std::function<bool(const std::string&)>;

  static constexpr char kNotFound[] = "RAS not found.";

  explicit RasSession(std::unique_ptr<DialUpProvider> provider);
  RasSession(std::unique_ptr<DialUpProvider> provider, Options options);
  // Hangs up a held connection.
  ~RasSession();

  bool Installed();
  const char* GetFirstEntry(std::string* entry, long* result);
  const char* GetNextEntry(std::string* entry, long* result);
  const char* GetFirstConnection(std::string* connection, long* result);
  const char* GetNextConnection(std::string* connection, long* result);
  // Dials and waits for the end: 0 connected, 2 disconnected or cancelled,
  // else the dial's error. Empty user name and password take the entry's
  // stored ones. The connection is held after a successful dial.
  const char* Dial(DialParams params, long* result, StatusCallback status = nullptr);
  // From another thread: ends the dial in progress as the Cancel button did.
  void CancelDial();
  const char* HangUp(long* result);
  const char* ConnectionNotification(long fd, bool onConnect, bool onDisconnect);
  const char* Connected(bool* value);
  const char* Connecting(bool* value);
  const char* Disconnected(bool* value);
  const char* GetResultString(long code, std::string* text);

  ConnHandle HeldConnection() const { return held_; }
  // Hangs a connection up and waits until the provider no longer knows it,
  // at most hangUpBound; 638 (time-out) when it is still there then.
  uint32_t HangUpAndWait(ConnHandle handle);

 private:
  struct DialWait;
  const char* Status(uint32_t* state);

  std::unique_ptr<DialUpProvider> provider_;
  Options options_;
  std::vector<std::string> entries_;
  size_t nextEntry_ = 0;
  std::vector<std::string> connections_;
  size_t nextConnection_ = 0;
  ConnHandle held_ = 0;
  std::mutex dialMutex_;
  std::shared_ptr<DialWait> activeDial_;
};

}  // namespace zov
