// The six commands of the channel add-in.
#include "ledgrin/remote/message_handler.h"

#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "bwaccess_runner_idl.h"
#include "platform/text/windows1252.h"
#include "ledgrin/remote/command_line.h"
#include "ledgrin/remote/message_box.h"
#include "ledgrin/remote/printf_text.h"
#include "platform/com/ptr.h"
#include "platform/comserver/com_error.h"
#include "remote_peers_idl.h"

namespace zov {

namespace {

bool Is(const std::string& text, const char* word) { return strcasecmp(text.c_str(), word) == 0; }

// A parameter's text (binary: its decoded bytes); "" when it is missing.
Bstr GetMessageParameter(IZovSoftwareMessage* message, const char* name, bool binary) {
  Bstr key(name), value;
  const HRESULT hr = binary ? message->get_BinaryParameter(key.Get(), value.Put())
                            : message->get_Parameter(key.Get(), value.Put());
  if (FAILED(hr) || !value) return Bstr(u"");
  return value;
}

std::string Text(IZovSoftwareMessage* message, const char* name) {
  return GetMessageParameter(message, name, false).Utf8();
}

void SetText(IZovSoftwareMessage* message, const char* name, const std::string& value) {
  Bstr key(name), text(value);
  message->put_Parameter(key.Get(), text.Get());
}

// A new reply of the type; null when it cannot be created (shown unless
// quiet).
ComPtr<IZovSoftwareMessage> CreateReply(const char* type, bool quiet = false) {
  ComPtr<IZovSoftwareMessage> reply;
  if (FAILED(NewSoftwareMessage(reply.Put()))) {
    if (!quiet) ShowMessageBox("Error", "Unable to create ZovSoftwareMessage.");
    return {};
  }
  Bstr replyType(type);
  reply->put_Type(replyType.Get());
  return reply;
}

// A reply with one text parameter, handed over as a new reference.
IZovSoftwareMessage* Reply(const char* type, const char* name, const std::string& value) {
  ComPtr<IZovSoftwareMessage> reply = CreateReply(type);
  if (!reply) return nullptr;
  SetText(reply.Get(), name, value);
  return reply.Detach();
}

// ---- The commands --------------------------------------------------------------

IZovSoftwareMessage* Ping() {
  ComPtr<IZovSoftwareMessage> reply = CreateReply("PONG", true);
  return reply.Detach();
}

// Writes the file; the error text, "" on success.
std::string TransferFile(const std::string& destination, const Bstr& data, bool append, bool unicode) {
  FILE* file = std::fopen(destination.c_str(), append ? "ab" : "wb");
  if (!file) return Printf("Unable to open %s for writing.", destination.c_str());
  std::string converted;
  const void* bytes = data.Get();
  size_t length = SysStringByteLen(data.Get());
  if (!unicode) {
    converted = Utf16ToWindows1252(data.View());
    bytes = converted.data();
    length = converted.size();
  }
  const bool written = length > 0 && std::fwrite(bytes, 1, length, file) == length;
  // Data the system could not store shows at the close at the latest.
  const bool closed = std::fclose(file) == 0;
  return written && closed ? std::string() : Printf("Error writing data to %s.", destination.c_str());
}

IZovSoftwareMessage* FileTransfer(IZovSoftwareMessage* message) {
  const std::string destination = Text(message, "DESTINATION");
  const Bstr data = GetMessageParameter(message, "SOURCEDATA", true);
  const bool append = Is(Text(message, "MODE"), "APPEND");
  const bool unicode = Is(Text(message, "OUTPUT"), "UNICODE");
  const std::string error = TransferFile(destination, data, append, unicode);
  return Reply("FILETRANSFERRESULT", "ERRORMESSAGE", error);
}

IZovSoftwareMessage* RunCommand(IZovSoftwareMessage* message) {
  const std::string command = Text(message, "COMMAND");
  const std::string folder = Text(message, "PROGRAMDIR");
  std::string error;
  if (command.empty()) {
    error = "No COMMAND to run specified.";
  } else {
    pid_t pid = 0;
    const int result = StartCommandLine(command, folder, &pid);
    if (result == 0) {
      ReapWhenDone(pid);
    } else {
      error = Printf("Unable to run command %s.  Error %ld.  %s", command.c_str(), static_cast<long>(result),
                     SystemErrorText(result).c_str());
    }
  }
  return Reply("RUNCOMMANDRESULT", "ERRORMESSAGE", error);
}

IZovSoftwareMessage* GetMitchellData() {
  // The reply comes first: an entry taken off the queue must not be lost
  // for want of a reply to carry it.
  ComPtr<IZovSoftwareMessage> reply = CreateReply("GETMITCHELLDATARESULT");
  if (!reply) return nullptr;
  std::string text;
  if (IZovGlobalQueue* queue = IncomingQueue()) {
    VARIANT_BOOL empty = VARIANT_TRUE;
    if (SUCCEEDED(queue->get_Empty(&empty)) && !empty) {
      Bstr entry;
      VARIANT_BOOL taken = VARIANT_FALSE;
      if (SUCCEEDED(queue->Remove(entry.Put(), &taken)) && taken) text = entry.Utf8();
    }
  }
  SetText(reply.Get(), "MESSAGE", text);
  return reply.Detach();
}

IZovSoftwareMessage* SendMitchellData(IZovSoftwareMessage* message) {
  const Bstr text = GetMessageParameter(message, "MESSAGE", false);
  if (IZovGlobalQueue* queue = OutgoingQueue()) queue->Add(text.Get());
  return Reply("SENDMITCHELLDATARESULT", "MESSAGE", "");
}

// A date parameter read in the runtime's fixed forms; Null when empty or
// not a date.
Variant TextToDateVariant(const Bstr& text) {
  Variant date = Variant::Null();
  if (text.Length() == 0) return date;
  VARIANT source;
  VariantInit(&source);
  source.vt = VT_BSTR;
  source.bstrVal = text.Get();
  Variant converted;
  if (SUCCEEDED(VariantChangeType(converted.Get(), &source, 0, VT_DATE))) date = converted;
  return date;
}

// The file's Windows-1252 text as UTF-8; false when it is missing, empty or
// cannot be read.
bool ReadWindows1252File(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad() || bytes.empty()) return false;
  text->clear();
  Windows1252ToUtf8(bytes, *text);
  return true;
}

IZovSoftwareMessage* BWAccess(IZovSoftwareMessage* message) {
  ComPtr<IZovBWAccess> runner;
  if (FAILED(CoCreateInstance(CLSID_ZovBWAccess, nullptr, CLSCTX_INPROC_SERVER, IID_IZovBWAccess, runner.PutVoid()))) {
    ShowMessageBox("Error", "Unable to create BWAccess object.");
    return nullptr;
  }
  runner->put_Company(GetMessageParameter(message, "COMPANY", false).Get());
  runner->put_BWAccess(GetMessageParameter(message, "BWACCESS", false).Get());
  runner->put_ProgramDir(GetMessageParameter(message, "PROGRAMDIR", false).Get());
  runner->put_ShortTempDir(GetMessageParameter(message, "SHORTTEMPDIR", false).Get());
  runner->put_Verbose(Is(Text(message, "VERBOSE"), "TRUE") ? -1 : 0);
  runner->put_Pause(Is(Text(message, "PAUSE"), "TRUE") ? -1 : 0);
  runner->put_BeginDate(*TextToDateVariant(GetMessageParameter(message, "BEGINDATE", false)).Get());
  runner->put_EndDate(*TextToDateVariant(GetMessageParameter(message, "ENDDATE", false)).Get());
  if (!Is(Text(message, "PAYROLLCHECKS"), "TRUE")) return nullptr;

  ComPtr<IZovSoftwareMessage> reply = CreateReply("BWACCESSRESULT", true);
  if (!reply) return nullptr;
  Bstr file;
  std::string text, error;
  if (FAILED(runner->CreatePayrollChecksFile(file.Put()))) {
    error = GetLastComErrorText();
  } else {
    const std::string path = file.Utf8();
    if (!ReadWindows1252File(path, &text)) error = Printf("Unable to read data from %s.", path.c_str());
    if (!path.empty()) unlink(path.c_str());
  }
  SetText(reply.Get(), error.empty() ? "PAYROLLCHECKS" : "ERRORMESSAGE", error.empty() ? text : error);
  return reply.Detach();
}

}  // namespace

std::string Utf16ToWindows1252(std::u16string_view text) {
  std::string utf8;
  Utf16ToUtf8(text.substr(0, text.find(u'\0')), &utf8);
  std::string out;
  Utf8ToWindows1252Lossy(utf8, out);
  return out;
}

IZovSoftwareMessage* ZovSoftwareMessageHandler::HandleMessage(IZovSoftwareMessage* message) {
  if (!message) return nullptr;
  Bstr typeText;
  if (FAILED(message->get_Type(typeText.Put()))) return nullptr;
  const std::string type = typeText.Utf8();
  if (Is(type, "BWACCESS")) return BWAccess(message);
  if (Is(type, "PING")) return Ping();
  if (Is(type, "FILETRANSFER")) return FileTransfer(message);
  if (Is(type, "RUNCOMMAND")) return RunCommand(message);
  if (Is(type, "GETMITCHELLDATA")) return GetMitchellData();
  if (Is(type, "SENDMITCHELLDATA")) return SendMitchellData(message);
  return nullptr;
}

}  // namespace zov
