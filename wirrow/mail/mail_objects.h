// Wirrow's mail objects: the SMTP sender ("Wirrow.SendEMailSMTP"), the POP3
// reader ("Wirrow.ReadEMailPOP3"), the Simple MAPI sender and reader
// ("Wirrow.SendEMailMAPI", "Wirrow.ReadEMailMAPI"), and the four older
// objects that forward every call to one of them ("Wirrow.SendMail",
// "Wirrow.SendMailSMTP", "Wirrow.ReadMail", "Wirrow.ReadMailPOP3", also
// under their "Ledgrin." names). The members are thin: messages are built
// and parsed by mail_message.h, the protocols are smtp_client.h,
// pop3_client.h and mapi_session.h.
//
// Failures set error info (8222, the MAPI sender 8223) with the connection's
// own text; a member of the SMTP sender or the POP3 reader called before
// Init gives E_POINTER with error info saying so. CR, LF or NUL in a header text, an address or a display name,
// and a malformed recipient list, fail Send before anything is sent; an
// attachment that cannot be read fails Send naming it; an attachment that
// cannot be saved fails Read (the message is not lost to a following
// Delete).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/comserver/com_frame.h"
#include "wirrow/mail/mapi_session.h"
#include "wirrow/mail/pop3_client.h"
#include "wirrow/mail/smtp_client.h"
#include "wirrow_idl.h"

namespace zov {

// The POP3 reader's port, fixed.
constexpr int kPop3ReaderPort = 110;

// The part both senders share: the twelve message properties of
// IZovSendEMail (Attachment, BCC, CC, Subject, Body and To, each read and
// written), kept as texts for the next Send.
template <class Interface>
class SendEMailObject : public GenericDispatchObject<Interface> {
 public:
  using GenericDispatchObject<Interface>::GenericDispatchObject;

  HRESULT STDMETHODCALLTYPE get_Attachment(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE put_Attachment(BSTR newVal) override;
  HRESULT STDMETHODCALLTYPE get_BCC(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE put_BCC(BSTR newVal) override;
  HRESULT STDMETHODCALLTYPE get_CC(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE put_CC(BSTR newVal) override;
  HRESULT STDMETHODCALLTYPE get_Subject(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE put_Subject(BSTR newVal) override;
  HRESULT STDMETHODCALLTYPE get_Body(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE put_Body(BSTR newVal) override;
  HRESULT STDMETHODCALLTYPE get_To(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE put_To(BSTR newVal) override;

 protected:
  std::string to_, cc_, bcc_, subject_, body_, attachment_;
};

class CSendEMailSMTP final : public SendEMailObject<IZovSendEMailSMTP> {
 public:
  explicit CSendEMailSMTP(IUnknown* outer);
  ~CSendEMailSMTP() override;

  HRESULT STDMETHODCALLTYPE Send(LONG* Result) override;
  HRESULT STDMETHODCALLTYPE Close() override;
  HRESULT STDMETHODCALLTYPE Init(BSTR Server, BSTR UserName, BSTR Password) override;
  HRESULT STDMETHODCALLTYPE put_From(BSTR newVal) override;
  HRESULT STDMETHODCALLTYPE get_From(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE put_FromScreenName(BSTR newVal) override;
  HRESULT STDMETHODCALLTYPE get_FromScreenName(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE put_Port(SHORT newVal) override;
  HRESULT STDMETHODCALLTYPE get_Port(SHORT* pVal) override;
  HRESULT STDMETHODCALLTYPE get_SecureLogin(VARIANT_BOOL* pVal) override;
  HRESULT STDMETHODCALLTYPE put_SecureLogin(VARIANT_BOOL newVal) override;
  HRESULT STDMETHODCALLTYPE get_VerifyServerCertificate(VARIANT_BOOL* pVal) override;
  HRESULT STDMETHODCALLTYPE put_VerifyServerCertificate(VARIANT_BOOL newVal) override;

 protected:
  bool IsOwnInterface(REFIID riid) const override;

 private:
  std::unique_ptr<CSMTPTLS> connection_;
  std::string from_, fromScreenName_;
  SHORT port_ = 25;
  bool secureLogin_ = false;
  bool verifyServerCertificate_ = true;
};

class CReadEMailPOP3 final : public GenericDispatchObject<IZovReadEMailPOP3> {
 public:
  explicit CReadEMailPOP3(IUnknown* outer);
  ~CReadEMailPOP3() override;

  HRESULT STDMETHODCALLTYPE put_Seperator(BSTR newVal) override;
  HRESULT STDMETHODCALLTYPE get_Seperator(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE put_SaveAttachments(VARIANT_BOOL newVal) override;
  HRESULT STDMETHODCALLTYPE get_SaveAttachments(VARIANT_BOOL* pVal) override;
  HRESULT STDMETHODCALLTYPE MoveFirst(VARIANT_BOOL* Result) override;
  HRESULT STDMETHODCALLTYPE MoveNext(VARIANT_BOOL* Result) override;
  HRESULT STDMETHODCALLTYPE Read(BSTR* From, BSTR* To, BSTR* CC, BSTR* BCC, BSTR* Subject, BSTR* Date, BSTR* Body,
                                 BSTR* Attachment, VARIANT_BOOL* Result) override;
  HRESULT STDMETHODCALLTYPE Delete(VARIANT_BOOL* Result) override;
  HRESULT STDMETHODCALLTYPE Close() override;
  HRESULT STDMETHODCALLTYPE Init(BSTR Server, BSTR UserName, BSTR Password) override;

 protected:
  bool IsOwnInterface(REFIID riid) const override;

 private:
  // Removes the attachment folders this reader made that are empty now.
  void RemoveEmptyFolders();

  std::unique_ptr<CPOP3> connection_;
  int count_ = 0;
  int current_ = 0;
  bool saveAttachments_ = false;
  std::string seperator_ = ";";
  std::vector<std::string> folders_;
};

class CSendEMailMAPI final : public SendEMailObject<IZovSendEMailMAPI> {
 public:
  explicit CSendEMailMAPI(IUnknown* outer);

  HRESULT STDMETHODCALLTYPE Send(LONG* Result) override;
  HRESULT STDMETHODCALLTYPE Close() override;
  HRESULT STDMETHODCALLTYPE InitMail(VARIANT_BOOL UserInterface) override;
  HRESULT STDMETHODCALLTYPE get_Profile(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE put_Profile(BSTR newVal) override;
  HRESULT STDMETHODCALLTYPE get_Password(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE put_Password(BSTR newVal) override;
  HRESULT STDMETHODCALLTYPE get_UIHandle(ULONG* pVal) override;
  HRESULT STDMETHODCALLTYPE put_UIHandle(ULONG newVal) override;

 protected:
  bool IsOwnInterface(REFIID riid) const override;

 private:
  SimpleMapiSession session_;
  std::string profile_, password_;
  ULONG uiHandle_ = 0;
};

class CReadEMailMAPI final : public GenericDispatchObject<IZovReadEMailMAPI> {
 public:
  explicit CReadEMailMAPI(IUnknown* outer);

  HRESULT STDMETHODCALLTYPE put_Seperator(BSTR newVal) override;
  HRESULT STDMETHODCALLTYPE get_Seperator(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE put_SaveAttachments(VARIANT_BOOL newVal) override;
  HRESULT STDMETHODCALLTYPE get_SaveAttachments(VARIANT_BOOL* pVal) override;
  HRESULT STDMETHODCALLTYPE MoveFirst(VARIANT_BOOL* Result) override;
  HRESULT STDMETHODCALLTYPE MoveNext(VARIANT_BOOL* Result) override;
  HRESULT STDMETHODCALLTYPE Read(BSTR* From, BSTR* To, BSTR* CC, BSTR* BCC, BSTR* Subject, BSTR* Date, BSTR* Body,
                                 BSTR* Attachment, VARIANT_BOOL* Result) override;
  HRESULT STDMETHODCALLTYPE Delete(VARIANT_BOOL* Result) override;
  HRESULT STDMETHODCALLTYPE Close() override;
  HRESULT STDMETHODCALLTYPE Init(BSTR Profile, BSTR Password, ULONG UIHandle, VARIANT_BOOL UserInterface) override;

 protected:
  bool IsOwnInterface(REFIID riid) const override;

 private:
  SimpleMapiSession session_;
};

HRESULT CreateSendEMailSMTP(IUnknown* outer, CUnknown** object);
HRESULT CreateReadEMailPOP3(IUnknown* outer, CUnknown** object);
HRESULT CreateSendEMailMAPI(IUnknown* outer, CUnknown** object);
HRESULT CreateReadEMailMAPI(IUnknown* outer, CUnknown** object);
HRESULT CreateSendMail(IUnknown* outer, CUnknown** object);
HRESULT CreateSendMailSMTP(IUnknown* outer, CUnknown** object);
HRESULT CreateReadMail(IUnknown* outer, CUnknown** object);
HRESULT CreateReadMailPOP3(IUnknown* outer, CUnknown** object);

}  // namespace zov
