// The members of IZovFTP, declared as overrides in one place for the three
// objects that implement it ("Wirrow.FTP", "Wirrow.SFTP", "Wirrow.IEFTP").
#pragma once

#define ZOV_IZOVFTP_OVERRIDES \
  HRESULT STDMETHODCALLTYPE put_Server(BSTR newVal) override;                                                     \
  HRESULT STDMETHODCALLTYPE get_Server(BSTR* pVal) override;                                                      \
  HRESULT STDMETHODCALLTYPE put_Port(SHORT newVal) override;                                                      \
  HRESULT STDMETHODCALLTYPE get_Port(SHORT* pVal) override;                                                       \
  HRESULT STDMETHODCALLTYPE put_UserName(BSTR newVal) override;                                                   \
  HRESULT STDMETHODCALLTYPE get_UserName(BSTR* pVal) override;                                                    \
  HRESULT STDMETHODCALLTYPE put_Password(BSTR newVal) override;                                                   \
  HRESULT STDMETHODCALLTYPE get_Password(BSTR* pVal) override;                                                    \
  HRESULT STDMETHODCALLTYPE put_Passive(VARIANT_BOOL newVal) override;                                            \
  HRESULT STDMETHODCALLTYPE get_Passive(VARIANT_BOOL* pVal) override;                                             \
  HRESULT STDMETHODCALLTYPE get_LastErrorMessage(BSTR* pVal) override;                                            \
  HRESULT STDMETHODCALLTYPE Connect(VARIANT_BOOL* pVal) override;                                                 \
  HRESULT STDMETHODCALLTYPE SendCommand(BSTR Command, VARIANT_BOOL* pVal) override;                               \
  HRESULT STDMETHODCALLTYPE PutFile(BSTR Source, BSTR Dest, VARIANT_BOOL* pVal) override;                         \
  HRESULT STDMETHODCALLTYPE GetFile(BSTR Source, BSTR Dest, VARIANT_BOOL* pVal) override;                         \
  HRESULT STDMETHODCALLTYPE FindFirst(BSTR FileMask, BSTR* pVal) override;                                        \
  HRESULT STDMETHODCALLTYPE FindNext(BSTR* pVal) override;                                                        \
  HRESULT STDMETHODCALLTYPE Disconnect() override;                                                                \
  HRESULT STDMETHODCALLTYPE put_LongFileInfo(VARIANT_BOOL newVal) override;                                       \
  HRESULT STDMETHODCALLTYPE get_LongFileInfo(VARIANT_BOOL* pVal) override;                                        \
  HRESULT STDMETHODCALLTYPE ParseLongFileInfo(BSTR Line, BSTR* Filename, LONG* FileSize, DATE* DateTime,          \
                                              VARIANT_BOOL* Dir, VARIANT_BOOL* pVal) override;                    \
  HRESULT STDMETHODCALLTYPE PutFileAppend(BSTR Source, BSTR Dest, VARIANT_BOOL* pVal) override;                   \
  HRESULT STDMETHODCALLTYPE GetFileAppend(BSTR Source, BSTR Dest, VARIANT_BOOL* pVal) override;                   \
  HRESULT STDMETHODCALLTYPE get_SecureLogin(VARIANT_BOOL* Value) override;                                        \
  HRESULT STDMETHODCALLTYPE put_SecureLogin(VARIANT_BOOL Value) override;                                         \
  HRESULT STDMETHODCALLTYPE get_SecureTransfer(VARIANT_BOOL* Value) override;                                     \
  HRESULT STDMETHODCALLTYPE put_SecureTransfer(VARIANT_BOOL Value) override;                                      \
  HRESULT STDMETHODCALLTYPE get_VerifyServerCertificate(VARIANT_BOOL* Value) override;                            \
  HRESULT STDMETHODCALLTYPE put_VerifyServerCertificate(VARIANT_BOOL Value) override;                             \
  HRESULT STDMETHODCALLTYPE put_PathPrefix(BSTR newVal) override;                                                 \
  HRESULT STDMETHODCALLTYPE get_PathPrefix(BSTR* pVal) override;                                                  \
  HRESULT STDMETHODCALLTYPE DeleteFile(BSTR File, VARIANT_BOOL* pVal) override;                                   \
  HRESULT STDMETHODCALLTYPE MakeDir(BSTR Path, VARIANT_BOOL* pVal) override;                                      \
  HRESULT STDMETHODCALLTYPE RemoveDir(BSTR Path, VARIANT_BOOL* pVal) override;                                    \
  HRESULT STDMETHODCALLTYPE Rename(BSTR Source, BSTR Dest, VARIANT_BOOL* pVal) override;                          \
  HRESULT STDMETHODCALLTYPE put_ASCII(VARIANT_BOOL newVal) override;                                              \
  HRESULT STDMETHODCALLTYPE get_ASCII(VARIANT_BOOL* pVal) override;                                               \
  HRESULT STDMETHODCALLTYPE GenerateKeys(BSTR PrivateKeyPathFilename, BSTR PublicKeyPathFilename, BSTR Passcode,  \
                                         BSTR PublicKeyUserAndHostname, VARIANT_BOOL* pVal) override;             \
  HRESULT STDMETHODCALLTYPE LoadPrivateKeyPathFilename(BSTR PrivateKeyPathFilename, BSTR Passcode,                \
                                                       VARIANT_BOOL* pVal) override;
