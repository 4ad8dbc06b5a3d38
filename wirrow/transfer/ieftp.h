// "Wirrow.IEFTP": IZovFTP over the internet library's FTP functions
// (platform/inet) instead of Wirrow's own engine: no TLS, no keys, no
// appending, listing lines built from directory entries in the DOS form
// that the listing parser reads back. Failures are a FALSE result with the
// library's text and the server's last reply in LastErrorMessage; a member
// that needs the connection and finds none returns E_POINTER.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/comserver/com_frame.h"
#include "platform/inet/inet.h"
#include "wirrow/transfer/listing_parser.h"
#include "wirrow_idl.h"

namespace zov {

// The listing line of one directory entry: the bare name, or with
// `longFileInfo` "MM-DD-YY  HH:MMAM" (a 12-hour clock), the size right-aligned
// in 21 columns or the directory column, a blank and the name. Empty when
// the entry's time is no date.
std::string FindDataLine(const ListingEntry& entry, bool longFileInfo);

// The directory entries of a LIST answer: lines that the Unix or the DOS
// form accepts (others dropped), without entries named "ftpd: ...".
std::vector<ListingEntry> FindDataEntries(const std::vector<std::string>& lines);

class CIEFTP final : public GenericDispatchObject<IZovFTP> {
 public:
  explicit CIEFTP(IUnknown* outer);
  ~CIEFTP() override;

  HRESULT STDMETHODCALLTYPE put_Server(BSTR newVal) override;
  HRESULT STDMETHODCALLTYPE get_Server(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE put_Port(SHORT newVal) override;
  HRESULT STDMETHODCALLTYPE get_Port(SHORT* pVal) override;
  HRESULT STDMETHODCALLTYPE put_UserName(BSTR newVal) override;
  HRESULT STDMETHODCALLTYPE get_UserName(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE put_Password(BSTR newVal) override;
  HRESULT STDMETHODCALLTYPE get_Password(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE put_Passive(VARIANT_BOOL newVal) override;
  HRESULT STDMETHODCALLTYPE get_Passive(VARIANT_BOOL* pVal) override;
  HRESULT STDMETHODCALLTYPE get_LastErrorMessage(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE Connect(VARIANT_BOOL* pVal) override;
  HRESULT STDMETHODCALLTYPE SendCommand(BSTR Command, VARIANT_BOOL* pVal) override;
  HRESULT STDMETHODCALLTYPE PutFile(BSTR Source, BSTR Dest, VARIANT_BOOL* pVal) override;
  HRESULT STDMETHODCALLTYPE GetFile(BSTR Source, BSTR Dest, VARIANT_BOOL* pVal) override;
  HRESULT STDMETHODCALLTYPE FindFirst(BSTR FileMask, BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE FindNext(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE Disconnect() override;
  HRESULT STDMETHODCALLTYPE put_LongFileInfo(VARIANT_BOOL newVal) override;
  HRESULT STDMETHODCALLTYPE get_LongFileInfo(VARIANT_BOOL* pVal) override;
  HRESULT STDMETHODCALLTYPE ParseLongFileInfo(BSTR Line, BSTR* Filename, LONG* FileSize, DATE* DateTime,
                                              VARIANT_BOOL* Dir, VARIANT_BOOL* pVal) override;
  HRESULT STDMETHODCALLTYPE PutFileAppend(BSTR Source, BSTR Dest, VARIANT_BOOL* pVal) override;
  HRESULT STDMETHODCALLTYPE GetFileAppend(BSTR Source, BSTR Dest, VARIANT_BOOL* pVal) override;
  HRESULT STDMETHODCALLTYPE get_SecureLogin(VARIANT_BOOL* Value) override;
  HRESULT STDMETHODCALLTYPE put_SecureLogin(VARIANT_BOOL Value) override;
  HRESULT STDMETHODCALLTYPE get_SecureTransfer(VARIANT_BOOL* Value) override;
  HRESULT STDMETHODCALLTYPE put_SecureTransfer(VARIANT_BOOL Value) override;
  HRESULT STDMETHODCALLTYPE get_VerifyServerCertificate(VARIANT_BOOL* Value) override;
  HRESULT STDMETHODCALLTYPE put_VerifyServerCertificate(VARIANT_BOOL Value) override;
  HRESULT STDMETHODCALLTYPE put_PathPrefix(BSTR newVal) override;
  HRESULT STDMETHODCALLTYPE get_PathPrefix(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE DeleteFile(BSTR File, VARIANT_BOOL* pVal) override;
  HRESULT STDMETHODCALLTYPE MakeDir(BSTR Path, VARIANT_BOOL* pVal) override;
  HRESULT STDMETHODCALLTYPE RemoveDir(BSTR Path, VARIANT_BOOL* pVal) override;
  HRESULT STDMETHODCALLTYPE Rename(BSTR Source, BSTR Dest, VARIANT_BOOL* pVal) override;
  HRESULT STDMETHODCALLTYPE put_ASCII(VARIANT_BOOL newVal) override;
  HRESULT STDMETHODCALLTYPE get_ASCII(VARIANT_BOOL* pVal) override;
  HRESULT STDMETHODCALLTYPE GenerateKeys(BSTR PrivateKeyPathFilename, BSTR PublicKeyPathFilename, BSTR Passcode,
                                         BSTR PublicKeyUserAndHostname, VARIANT_BOOL* pVal) override;
  HRESULT STDMETHODCALLTYPE LoadPrivateKeyPathFilename(BSTR PrivateKeyPathFilename, BSTR Passcode,
                                                       VARIANT_BOOL* pVal) override;

 private:
  HRESULT ConnectOneWinInetServer(const std::string& host, VARIANT_BOOL* result);
  // LastErrorMessage = the library's text for the connection's last error,
  // two blanks, the server's last reply.
  void WinInetErrorText();
  // "VERB argument" through the object's own SendCommand; an argument with
  // CR, LF or NUL is refused before anything goes out.
  HRESULT SendArgumentCommand(const char* verb, BSTR argument, VARIANT_BOOL* pVal);

  // The state of one listing (the find handle).
  struct FindState {
    std::vector<ListingEntry> entries;
    size_t next = 0;
  };

  std::unique_ptr<inet::FtpConnection> connection_;
  std::unique_ptr<FindState> find_;
  std::string server_;
  std::string userName_;
  std::string password_;
  std::string pathPrefix_;
  std::string lastErrorMessage_;
  SHORT port_ = 21;
  bool passive_ = true;
  bool longFileInfo_ = false;
  bool ascii_ = false;
};

HRESULT CreateIEFTP(IUnknown* outer, CUnknown** object);

}  // namespace zov
