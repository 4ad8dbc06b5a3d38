// A command line run on the user's own PC over the channel "ZOV": one
// RUNCOMMAND software message is written through "Wirrow.TerminalServerChannel"
// and a progress dialog waits for the add-in's RUNCOMMANDRESULT, polling the
// channel every 100 ms.
//
// The wait ends with the reply, with the user's Cancel, or with the first
// failure to open, send or poll (a host that has gone ends it at once with
// the channel's error). There is no time-out otherwise.
#pragma once

#include <memory>
#include <string>

#include "ledgrin/remote/channel_addin.h"
#include "ledgrin/remote/progress_dialog.h"
#include "platform/com/ptr.h"

struct IZovTerminalServerChannel;

namespace zov {

// The server end of the channel with the handler of the messages that come
// back.
class TerminalServerMessageChannel {
 public:
  // Takes ownership of the handler.
  explicit TerminalServerMessageChannel(VornSoftwareMessageHandler* handler);
  ~TerminalServerMessageChannel();

  // Creates the channel object and opens the channel of that name.
  HRESULT Open(const std::string& name);
  // Writes the message's XML text in one write.
  HRESULT Send(IZovSoftwareMessage* message);
  // Takes every chunk there is now; a complete message goes to the handler
  // (whose reply, if any, is sent back). The last ReceiveData's result.
  HRESULT Poll();

 private:
  ComPtr<IZovTerminalServerChannel> channel_;
  std::unique_ptr<VornSoftwareMessageHandler> handler_;
  std::string reply_;  // the bytes of the message being assembled
};

// The dialog that sends the command and waits for its result.
class CVirtualChannelDlg : public CProgressCancelDlg {
 public:
  CVirtualChannelDlg(std::string commandLine, std::string caption, std::string message);

  // A message that came back over the channel.
  virtual void OnSoftwareMessage(IZovSoftwareMessage* message);

  HRESULT Result() const { return result_; }
  const std::string& ErrorText() const { return errorText_; }

 protected:
  // The work slot: opens the channel and sends the command.
  void OnWork() override { StartCommand(); }
  void StartCommand();
  void OnTimer(int id) override;

 private:
  void EndWithFailure(HRESULT hr);

  std::string commandLine_;
  std::string errorText_;
  TerminalServerMessageChannel channel_;
  HRESULT result_ = S_OK;
};

// The folder sent as PROGRAMDIR for a command line: for a line holding
// "ondemand" (in any case), that of its text before the first blank (none
// without a blank); otherwise that of its program part. The folder keeps
// its case.
std::string ProgramFolderForCommand(const std::string& commandLine);

// Runs the command over the channel with the message text in the dialog.
// S_OK when the program started or the user cancelled; the failing HRESULT
// of the channel (its error info as the channel left it). The add-in's
// ERRORMESSAGE is thrown as CodedError 8227 for the caller's boundary.
HRESULT RunCommandOverVirtualChannel(const std::string& commandLine, const std::string& messageText);

}  // namespace zov
