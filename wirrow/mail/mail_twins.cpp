// The four older mail objects: each makes its newer twin in process when it
// is built and forwards every member to it, so results and error info are
// the twin's. Without a twin every member gives E_POINTER.
#include "platform/com/ptr.h"
#include "wirrow/mail/mail_objects.h"
#include "wirrow/module.h"

namespace zov {

namespace {

// A new object of this module by class ID, asked for `iid`; made through the
// module's own class table, so the registry is not needed.
template <class I>
ComPtr<I> CreateTwin(const CLSID& clsid, const IID& iid) {
  ComPtr<IClassFactory> factory;
  ComPtr<I> twin;
  if (FAILED(ServerGetClassObject(g_wirrowModule, clsid, IID_IClassFactory, factory.PutVoid())) || !factory)
    return twin;
  factory->CreateInstance(nullptr, iid, twin.PutVoid());
  return twin;
}

#define ZOV_FORWARD(call) return twin_ ? twin_->call : E_POINTER

class CSendMail final : public GenericDispatchObject<IZovSendMail> {
 public:
  explicit CSendMail(IUnknown* outer)
      : GenericDispatchObject(outer, g_wirrowModule, u"Wirrow.SendMail", IID_IZovSendMail),
        twin_(CreateTwin<IZovSendEMailMAPI>(CLSID_ZovSendEMailMAPI, IID_IZovSendEMailMAPI)) {}

  HRESULT STDMETHODCALLTYPE InitMail(VARIANT_BOOL UserInterface) override { ZOV_FORWARD(InitMail(UserInterface)); }
  HRESULT STDMETHODCALLTYPE Send(BSTR bstrTo, LONG* Result) override {
    if (!twin_) return E_POINTER;
    twin_->put_To(bstrTo);
    return twin_->Send(Result);
  }
  HRESULT STDMETHODCALLTYPE Close() override { ZOV_FORWARD(Close()); }
  HRESULT STDMETHODCALLTYPE get_Attachment(BSTR* pVal) override { ZOV_FORWARD(get_Attachment(pVal)); }
  HRESULT STDMETHODCALLTYPE put_Attachment(BSTR newVal) override { ZOV_FORWARD(put_Attachment(newVal)); }
  HRESULT STDMETHODCALLTYPE get_BCC(BSTR* pVal) override { ZOV_FORWARD(get_BCC(pVal)); }
  HRESULT STDMETHODCALLTYPE put_BCC(BSTR newVal) override { ZOV_FORWARD(put_BCC(newVal)); }
  HRESULT STDMETHODCALLTYPE get_CC(BSTR* pVal) override { ZOV_FORWARD(get_CC(pVal)); }
  HRESULT STDMETHODCALLTYPE put_CC(BSTR newVal) override { ZOV_FORWARD(put_CC(newVal)); }
  HRESULT STDMETHODCALLTYPE get_Subject(BSTR* pVal) override { ZOV_FORWARD(get_Subject(pVal)); }
  HRESULT STDMETHODCALLTYPE put_Subject(BSTR newVal) override { ZOV_FORWARD(put_Subject(newVal)); }
  HRESULT STDMETHODCALLTYPE get_Body(BSTR* pVal) override { ZOV_FORWARD(get_Body(pVal)); }
  HRESULT STDMETHODCALLTYPE put_Body(BSTR newVal) override { ZOV_FORWARD(put_Body(newVal)); }
  HRESULT STDMETHODCALLTYPE get_Profile(BSTR* pVal) override { ZOV_FORWARD(get_Profile(pVal)); }
  HRESULT STDMETHODCALLTYPE put_Profile(BSTR newVal) override { ZOV_FORWARD(put_Profile(newVal)); }
  HRESULT STDMETHODCALLTYPE get_Password(BSTR* pVal) override { ZOV_FORWARD(get_Password(pVal)); }
  HRESULT STDMETHODCALLTYPE put_Password(BSTR newVal) override { ZOV_FORWARD(put_Password(newVal)); }
  HRESULT STDMETHODCALLTYPE get_UIHandle(ULONG* pVal) override { ZOV_FORWARD(get_UIHandle(pVal)); }
  HRESULT STDMETHODCALLTYPE put_UIHandle(ULONG newVal) override { ZOV_FORWARD(put_UIHandle(newVal)); }

 private:
  ComPtr<IZovSendEMailMAPI> twin_;
};

class CSendMailSMTP final : public GenericDispatchObject<IZovSendMailSMTP> {
 public:
  explicit CSendMailSMTP(IUnknown* outer)
      : GenericDispatchObject(outer, g_wirrowModule, u"Wirrow.SendMailSMTP", IID_IZovSendMailSMTP),
        twin_(CreateTwin<IZovSendEMailSMTP>(CLSID_ZovSendEMailSMTP, IID_IZovSendEMailSMTP)) {}

  HRESULT STDMETHODCALLTYPE Init(BSTR Server, BSTR UserName, BSTR Password) override {
    ZOV_FORWARD(Init(Server, UserName, Password));
  }
  HRESULT STDMETHODCALLTYPE put_From(BSTR newVal) override { ZOV_FORWARD(put_From(newVal)); }
  HRESULT STDMETHODCALLTYPE get_From(BSTR* pVal) override { ZOV_FORWARD(get_From(pVal)); }
  HRESULT STDMETHODCALLTYPE put_CC(BSTR newVal) override { ZOV_FORWARD(put_CC(newVal)); }
  HRESULT STDMETHODCALLTYPE get_CC(BSTR* pVal) override { ZOV_FORWARD(get_CC(pVal)); }
  HRESULT STDMETHODCALLTYPE put_BCC(BSTR newVal) override { ZOV_FORWARD(put_BCC(newVal)); }
  HRESULT STDMETHODCALLTYPE get_BCC(BSTR* pVal) override { ZOV_FORWARD(get_BCC(pVal)); }
  HRESULT STDMETHODCALLTYPE put_Subject(BSTR newVal) override { ZOV_FORWARD(put_Subject(newVal)); }
  HRESULT STDMETHODCALLTYPE get_Subject(BSTR* pVal) override { ZOV_FORWARD(get_Subject(pVal)); }
  HRESULT STDMETHODCALLTYPE put_Body(BSTR newVal) override { ZOV_FORWARD(put_Body(newVal)); }
  HRESULT STDMETHODCALLTYPE get_Body(BSTR* pVal) override { ZOV_FORWARD(get_Body(pVal)); }
  HRESULT STDMETHODCALLTYPE put_Attachment(BSTR newVal) override { ZOV_FORWARD(put_Attachment(newVal)); }
  HRESULT STDMETHODCALLTYPE get_Attachment(BSTR* pVal) override { ZOV_FORWARD(get_Attachment(pVal)); }
  HRESULT STDMETHODCALLTYPE Send(BSTR To, LONG* Result) override {
    if (!twin_) return E_POINTER;
    twin_->put_To(To);
    return twin_->Send(Result);
  }
  HRESULT STDMETHODCALLTYPE Close() override { ZOV_FORWARD(Close()); }

 private:
  ComPtr<IZovSendEMailSMTP> twin_;
};

// The two older readers share their members; only Init differs.
template <class Older, class Newer>
class ReaderTwin : public GenericDispatchObject<Older> {
 public:
  ReaderTwin(IUnknown* outer, const char16_t* progId, const IID& iid, const CLSID& twinClass, const IID& twinIid)
      : GenericDispatchObject<Older>(outer, g_wirrowModule, progId, iid), twin_(CreateTwin<Newer>(twinClass, twinIid)) {}

  HRESULT STDMETHODCALLTYPE put_Seperator(BSTR newVal) override { ZOV_FORWARD(put_Seperator(newVal)); }
  HRESULT STDMETHODCALLTYPE get_Seperator(BSTR* pVal) override { ZOV_FORWARD(get_Seperator(pVal)); }
  HRESULT STDMETHODCALLTYPE put_SaveAttachments(VARIANT_BOOL newVal) override {
    ZOV_FORWARD(put_SaveAttachments(newVal));
  }
  HRESULT STDMETHODCALLTYPE get_SaveAttachments(VARIANT_BOOL* pVal) override {
    ZOV_FORWARD(get_SaveAttachments(pVal));
  }
  HRESULT STDMETHODCALLTYPE MoveFirst(VARIANT_BOOL* Result) override { ZOV_FORWARD(MoveFirst(Result)); }
  HRESULT STDMETHODCALLTYPE MoveNext(VARIANT_BOOL* Result) override { ZOV_FORWARD(MoveNext(Result)); }
  HRESULT STDMETHODCALLTYPE Read(BSTR* From, BSTR* To, BSTR* CC, BSTR* BCC, BSTR* Subject, BSTR* Date, BSTR* Body,
                                 BSTR* Attachment, VARIANT_BOOL* Result) override {
    ZOV_FORWARD(Read(From, To, CC, BCC, Subject, Date, Body, Attachment, Result));
  }
  HRESULT STDMETHODCALLTYPE Delete(VARIANT_BOOL* Result) override { ZOV_FORWARD(Delete(Result)); }
  HRESULT STDMETHODCALLTYPE Close() override { ZOV_FORWARD(Close()); }

 protected:
  ComPtr<Newer> twin_;
};

class CReadMail final : public ReaderTwin<IZovReadMail, IZovReadEMailMAPI> {
 public:
  explicit CReadMail(IUnknown* outer)
      : ReaderTwin(outer, u"Wirrow.ReadMail", IID_IZovReadMail, CLSID_ZovReadEMailMAPI, IID_IZovReadEMailMAPI) {}
  HRESULT STDMETHODCALLTYPE Init(BSTR Profile, BSTR Password, ULONG UIHandle, VARIANT_BOOL UserInterface) override {
    ZOV_FORWARD(Init(Profile, Password, UIHandle, UserInterface));
  }
};

class CReadMailPOP3 final : public ReaderTwin<IZovReadMailPOP3, IZovReadEMailPOP3> {
 public:
  explicit CReadMailPOP3(IUnknown* outer)
      : ReaderTwin(outer, u"Wirrow.ReadMailPOP3", IID_IZovReadMailPOP3, CLSID_ZovReadEMailPOP3,
                   IID_IZovReadEMailPOP3) {}
  HRESULT STDMETHODCALLTYPE Init(BSTR Server, BSTR UserName, BSTR Password) override {
    ZOV_FORWARD(Init(Server, UserName, Password));
  }
};

#undef ZOV_FORWARD

}  // namespace

HRESULT CreateSendMail(IUnknown* outer, CUnknown** object) { return CreateObject<CSendMail>(outer, object); }
HRESULT CreateSendMailSMTP(IUnknown* outer, CUnknown** object) { return CreateObject<CSendMailSMTP>(outer, object); }
HRESULT CreateReadMail(IUnknown* outer, CUnknown** object) { return CreateObject<CReadMail>(outer, object); }
HRESULT CreateReadMailPOP3(IUnknown* outer, CUnknown** object) { return CreateObject<CReadMailPOP3>(outer, object); }

}  // namespace zov
