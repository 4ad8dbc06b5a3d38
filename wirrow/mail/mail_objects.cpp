// The SMTP and POP3 mail objects and the Simple MAPI sender and reader.
#include "wirrow/mail/mail_objects.h"

#include <unistd.h>

#include <tuple>

#include "platform/comserver/com_error.h"
#include "wirrow/module.h"

namespace zov {

namespace {

constexpr char16_t kSendSmtpSource[] = u"Wirrow.SendEMailSMTP";
constexpr char16_t kReadPop3Source[] = u"Wirrow.ReadEMailPOP3";
constexpr char16_t kSendMapiSource[] = u"Wirrow.SendEMailMAPI";
// The MAPI reader names its older twin as the source of its errors.
constexpr char16_t kReadMapiSource[] = u"Wirrow.ReadMail";
constexpr char kMapiInitFailed[] = "Unable to initialize MAPI.";
// A member of the SMTP sender or the POP3 reader before Init.
constexpr char kNotInitialized[] = "The object is not initialized: call Init first.";
// The MAPI sender's failures.
constexpr ULONG kErrSendMapi = 8223;

VARIANT_BOOL Bool(bool b) { return b ? VARIANT_TRUE : VARIANT_FALSE; }

HRESULT ReturnText(BSTR* out, const std::string& text) {
  if (!out) return E_POINTER;
  *out = BstrFromUtf8(text);
  return *out ? S_OK : E_OUTOFMEMORY;
}

// E_POINTER with error info: the member needs the connection that Init makes.
HRESULT NotInitialized(const char16_t* source) {
  SetComErrorInfoText(source, kNotInitialized, kErrGeneral);
  return E_POINTER;
}

HRESULT Store(std::string& field, BSTR value) {
  field = Utf8FromBstr(value);
  return S_OK;
}

// The first character of a separator text ("" for an empty text).
std::string FirstCharacter(BSTR text) {
  std::u16string_view view = BstrView(text);
  if (view.empty()) return {};
  const size_t units = view.size() >= 2 && view[0] >= 0xD800 && view[0] <= 0xDBFF ? 2 : 1;
  return Utf16ToUtf8(view.substr(0, units));
}

// The pieces between ';', empty ones dropped.
std::vector<std::string> SplitPaths(const std::string& text) {
  std::vector<std::string> pieces;
  size_t start = 0;
  for (;;) {
    const size_t semi = text.find(';', start);
    std::string piece = text.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
    if (!piece.empty()) pieces.push_back(std::move(piece));
    if (semi == std::string::npos) return pieces;
    start = semi + 1;
  }
}

std::string JoinAddresses(const std::vector<CMailMessage::CRecipient>& list, const std::string& separator) {
  std::string out;
  for (const auto& r : list) {
    if (!out.empty()) out += separator;
    out += r.address;
  }
  return out;
}

// The name of the first text that would break a header or command line.
const char* UnsafeField(std::initializer_list<std::pair<const char*, const std::string*>> fields) {
  for (const auto& [name, text] : fields)
    if (HasLineBreakOrNul(*text)) return name;
  return nullptr;
}

std::string UnsafeFieldText(const char* name) {
  return std::string("Invalid character (CR, LF or NUL) in the ") + name + ".";
}

// Clears the [out] texts of Read so that a caller never sees stale values.
void ClearOutputs(std::initializer_list<BSTR*> outputs) {
  for (BSTR* out : outputs)
    if (out) *out = nullptr;
}

void SetOutput(BSTR* out, const std::string& text) {
  if (out) *out = BstrFromUtf8(text);
}

}  // namespace

// ---- the senders' message properties ----

template <class I>
HRESULT SendEMailObject<I>::get_Attachment(BSTR* pVal) { return ReturnText(pVal, attachment_); }
template <class I>
HRESULT SendEMailObject<I>::put_Attachment(BSTR newVal) { return Store(attachment_, newVal); }
template <class I>
HRESULT SendEMailObject<I>::get_BCC(BSTR* pVal) { return ReturnText(pVal, bcc_); }
template <class I>
HRESULT SendEMailObject<I>::put_BCC(BSTR newVal) { return Store(bcc_, newVal); }
template <class I>
HRESULT SendEMailObject<I>::get_CC(BSTR* pVal) { return ReturnText(pVal, cc_); }
template <class I>
HRESULT SendEMailObject<I>::put_CC(BSTR newVal) { return Store(cc_, newVal); }
template <class I>
HRESULT SendEMailObject<I>::get_Subject(BSTR* pVal) { return ReturnText(pVal, subject_); }
template <class I>
HRESULT SendEMailObject<I>::put_Subject(BSTR newVal) { return Store(subject_, newVal); }
template <class I>
HRESULT SendEMailObject<I>::get_Body(BSTR* pVal) { return ReturnText(pVal, body_); }
template <class I>
HRESULT SendEMailObject<I>::put_Body(BSTR newVal) { return Store(body_, newVal); }
template <class I>
HRESULT SendEMailObject<I>::get_To(BSTR* pVal) { return ReturnText(pVal, to_); }
template <class I>
HRESULT SendEMailObject<I>::put_To(BSTR newVal) { return Store(to_, newVal); }

template class SendEMailObject<IZovSendEMailSMTP>;
template class SendEMailObject<IZovSendEMailMAPI>;

// ---- Wirrow.SendEMailSMTP ----

CSendEMailSMTP::CSendEMailSMTP(IUnknown* outer)
    : SendEMailObject(outer, g_wirrowModule, kSendSmtpSource, IID_IZovSendEMailSMTP) {}

CSendEMailSMTP::~CSendEMailSMTP() {
  if (connection_) connection_->QuitConnection();
}

bool CSendEMailSMTP::IsOwnInterface(REFIID riid) const {
  return IsEqualIID(riid, IID_IZovSendEMailSMTP) || IsEqualIID(riid, IID_IZovSendEMail);
}

HRESULT CSendEMailSMTP::Init(BSTR Server, BSTR UserName, BSTR Password) {
  if (connection_) {
    connection_->QuitConnection();
    connection_.reset();
  }
  connection_ = std::make_unique<CSMTPTLS>(Utf8FromBstr(Server), Utf8FromBstr(UserName), Utf8FromBstr(Password), port_);
  connection_->SecureLogin = secureLogin_;
  connection_->VerifyServerCertificate = verifyServerCertificate_;
  if (!connection_->OpenConnection()) return SetComErrorInfoText(kSendSmtpSource, connection_->LastError(), kErrSetup);
  return S_OK;
}

HRESULT CSendEMailSMTP::Send(LONG* Result) {
  if (!Result) return E_POINTER;
  *Result = 0;
  if (!connection_) return NotInitialized(kSendSmtpSource);
  if (const char* field = UnsafeField({{"From", &from_}, {"FromScreenName", &fromScreenName_}, {"Subject", &subject_}}))
    return SetComErrorInfoText(kSendSmtpSource, UnsafeFieldText(field), kErrSetup);
  const std::vector<std::string> paths = SplitPaths(attachment_);
  std::unique_ptr<CMailMessage> message;
  if (paths.empty())
    message = std::make_unique<CMailMessage>();
  else
    message = std::make_unique<CMIMEMessage>();
  // A malformed entry would drop recipients without a word: nothing is sent.
  std::string bad;
  for (const auto& [name, text, kind] : {std::tuple<const char*, const std::string*, int>{"To", &to_, kRecipientTo},
                                         {"CC", &cc_, kRecipientCc},
                                         {"BCC", &bcc_, kRecipientBcc}}) {
    if (kind != kRecipientTo && text->empty()) continue;
    if (!message->AppendRecipientList(*text, kind, &bad))
      return SetComErrorInfoText(kSendSmtpSource, std::string("Invalid recipient in ") + name + ": " + bad, kErrSetup);
  }
  message->Sender = fromScreenName_.empty() ? from_ : "\"" + fromScreenName_ + "\" <" + from_ + ">";
  message->Subject = subject_;
  message->Body = body_;
  for (const std::string& path : paths)
    static_cast<CMIMEMessage&>(*message).InsertPart(path, 1, "", kEncodingBase64, true);
  if (!connection_->SubmitMessage(*message))
    return SetComErrorInfoText(kSendSmtpSource, connection_->LastError(), kErrSetup);
  return S_OK;
}

HRESULT CSendEMailSMTP::Close() {
  if (!connection_) return NotInitialized(kSendSmtpSource);
  connection_->QuitConnection();
  return S_OK;
}

HRESULT CSendEMailSMTP::put_From(BSTR newVal) { return Store(from_, newVal); }
HRESULT CSendEMailSMTP::get_From(BSTR* pVal) { return ReturnText(pVal, from_); }
HRESULT CSendEMailSMTP::put_FromScreenName(BSTR newVal) { return Store(fromScreenName_, newVal); }
HRESULT CSendEMailSMTP::get_FromScreenName(BSTR* pVal) { return ReturnText(pVal, fromScreenName_); }

HRESULT CSendEMailSMTP::put_Port(SHORT newVal) {
  port_ = newVal;
  return S_OK;
}
HRESULT CSendEMailSMTP::get_Port(SHORT* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = port_;
  return S_OK;
}
HRESULT CSendEMailSMTP::get_SecureLogin(VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = Bool(secureLogin_);
  return S_OK;
}
HRESULT CSendEMailSMTP::put_SecureLogin(VARIANT_BOOL newVal) {
  secureLogin_ = newVal != 0;
  return S_OK;
}
HRESULT CSendEMailSMTP::get_VerifyServerCertificate(VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = Bool(verifyServerCertificate_);
  return S_OK;
}
HRESULT CSendEMailSMTP::put_VerifyServerCertificate(VARIANT_BOOL newVal) {
  verifyServerCertificate_ = newVal != 0;
  return S_OK;
}

HRESULT CreateSendEMailSMTP(IUnknown* outer, CUnknown** object) { return CreateObject<CSendEMailSMTP>(outer, object); }

// ---- Wirrow.ReadEMailPOP3 ----

CReadEMailPOP3::CReadEMailPOP3(IUnknown* outer)
    : GenericDispatchObject(outer, g_wirrowModule, kReadPop3Source, IID_IZovReadEMailPOP3) {}

CReadEMailPOP3::~CReadEMailPOP3() {
  if (connection_) connection_->CloseMailbox();
  RemoveEmptyFolders();
}

bool CReadEMailPOP3::IsOwnInterface(REFIID riid) const {
  return IsEqualIID(riid, IID_IZovReadEMailPOP3) || IsEqualIID(riid, IID_IZovReadEMail);
}

void CReadEMailPOP3::RemoveEmptyFolders() {
  // Folders whose files the caller still keeps are not empty and stay.
  for (const std::string& folder : folders_) rmdir(folder.c_str());
  folders_.clear();
}

HRESULT CReadEMailPOP3::Init(BSTR Server, BSTR UserName, BSTR Password) {
  if (connection_) {
    connection_->CloseMailbox();
    connection_.reset();
  }
  count_ = 0;
  current_ = 0;
  connection_ =
      std::make_unique<CPOP3>(Utf8FromBstr(Server), kPop3ReaderPort, Utf8FromBstr(UserName), Utf8FromBstr(Password));
  if (!connection_->OpenMailbox()) return SetComErrorInfoText(kReadPop3Source, connection_->LastError(), kErrSetup);
  return S_OK;
}

HRESULT CReadEMailPOP3::put_Seperator(BSTR newVal) {
  if (!connection_) return NotInitialized(kReadPop3Source);
  seperator_ = FirstCharacter(newVal);
  return S_OK;
}
HRESULT CReadEMailPOP3::get_Seperator(BSTR* pVal) {
  if (!connection_) return NotInitialized(kReadPop3Source);
  return ReturnText(pVal, seperator_);
}
HRESULT CReadEMailPOP3::put_SaveAttachments(VARIANT_BOOL newVal) {
  if (!connection_) return NotInitialized(kReadPop3Source);
  saveAttachments_ = newVal != 0;
  return S_OK;
}
HRESULT CReadEMailPOP3::get_SaveAttachments(VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  if (!connection_) return NotInitialized(kReadPop3Source);
  *pVal = Bool(saveAttachments_);
  return S_OK;
}

HRESULT CReadEMailPOP3::MoveFirst(VARIANT_BOOL* Result) {
  if (!Result) return E_POINTER;
  if (!connection_) return NotInitialized(kReadPop3Source);
  current_ = 0;
  *Result = VARIANT_FALSE;
  count_ = connection_->MessageCount();
  if (count_ > 0) {
    current_ = 1;
    *Result = VARIANT_TRUE;
  }
  return S_OK;
}

HRESULT CReadEMailPOP3::MoveNext(VARIANT_BOOL* Result) {
  if (!Result) return E_POINTER;
  if (!connection_) return NotInitialized(kReadPop3Source);
  *Result = VARIANT_FALSE;
  if (current_ > 0 && current_ < count_) {
    ++current_;
    *Result = VARIANT_TRUE;
  }
  return S_OK;
}

HRESULT CReadEMailPOP3::Read(BSTR* From, BSTR* To, BSTR* CC, BSTR* BCC, BSTR* Subject, BSTR* Date, BSTR* Body,
                             BSTR* Attachment, VARIANT_BOOL* Result) {
  ClearOutputs({From, To, CC, BCC, Subject, Date, Body, Attachment});
  if (!Result) return E_POINTER;
  *Result = VARIANT_FALSE;
  if (!connection_) return NotInitialized(kReadPop3Source);
  if (current_ <= 0 || current_ > count_) return S_OK;
  CMIMEMessage message;
  message.SetSaveAttachments(saveAttachments_);
  if (!connection_->RetrieveMessage(current_, message))
    return SetComErrorInfoText(kReadPop3Source, connection_->LastError(), kErrSetup);
  // A message whose attachment could not be kept is not reported as read,
  // so that a caller that deletes what it read does not lose it.
  if (!message.SaveError().empty() || !message.KeepSavedFiles()) {
    message.RemoveSavedFiles();
    return SetComErrorInfoText(kReadPop3Source, message.SaveError(), kErrSetup);
  }
  if (!message.AttachmentFolder().empty()) folders_.push_back(message.AttachmentFolder());
  std::string attachments;
  for (const auto& part : message.Parts()) {
    if (!part.isFile) continue;
    if (!attachments.empty()) attachments += seperator_;
    attachments += part.content;
  }
  SetOutput(From, message.Sender);
  SetOutput(To, JoinAddresses(*message.List(kRecipientTo), seperator_));
  SetOutput(CC, JoinAddresses(*message.List(kRecipientCc), seperator_));
  SetOutput(BCC, JoinAddresses(*message.List(kRecipientBcc), seperator_));
  SetOutput(Subject, message.Subject);
  SetOutput(Date, message.DateText);
  SetOutput(Body, message.Body);
  SetOutput(Attachment, attachments);
  *Result = VARIANT_TRUE;
  return S_OK;
}

HRESULT CReadEMailPOP3::Delete(VARIANT_BOOL* Result) {
  if (!Result) return E_POINTER;
  if (!connection_) return NotInitialized(kReadPop3Source);
  *Result = Bool(current_ > 0 && current_ <= count_ && connection_->DeleteMessage(current_));
  return S_OK;
}

HRESULT CReadEMailPOP3::Close() {
  if (!connection_) return NotInitialized(kReadPop3Source);
  connection_->CloseMailbox();
  RemoveEmptyFolders();
  return S_OK;
}

HRESULT CreateReadEMailPOP3(IUnknown* outer, CUnknown** object) { return CreateObject<CReadEMailPOP3>(outer, object); }

// ---- Wirrow.SendEMailMAPI ----

CSendEMailMAPI::CSendEMailMAPI(IUnknown* outer)
    : SendEMailObject(outer, g_wirrowModule, kSendMapiSource, IID_IZovSendEMailMAPI) {}

bool CSendEMailMAPI::IsOwnInterface(REFIID riid) const {
  return IsEqualIID(riid, IID_IZovSendEMailMAPI) || IsEqualIID(riid, IID_IZovSendEMail);
}

HRESULT CSendEMailMAPI::InitMail(VARIANT_BOOL UserInterface) {
  const MapiULong code = session_.OpenMapiSession(profile_, password_, UserInterface != 0, false);
  if (code != SUCCESS_SUCCESS)
    return SetComErrorInfoText(kSendMapiSource, SimpleMapiSession::MapiErrorText(code), kErrSendMapi);
  return S_OK;
}

HRESULT CSendEMailMAPI::Send(LONG* Result) {
  if (!Result) return E_POINTER;
  *Result = 0;
  if (const char* field = UnsafeField({{"To", &to_}, {"CC", &cc_}, {"BCC", &bcc_}, {"Subject", &subject_}}))
    return SetComErrorInfoText(kSendMapiSource, UnsafeFieldText(field), kErrSendMapi);
  MapiMailFields fields;
  fields.To = to_;
  fields.CC = cc_;
  fields.BCC = bcc_;
  fields.Subject = subject_;
  fields.Body = body_;
  fields.Attachment = attachment_;
  const MapiULong code = session_.SendMapiMail(fields);
  *Result = static_cast<LONG>(code);
  if (code != SUCCESS_SUCCESS)
    return SetComErrorInfoText(kSendMapiSource, SimpleMapiSession::MapiErrorText(code), kErrSendMapi);
  return S_OK;
}

HRESULT CSendEMailMAPI::Close() {
  session_.CloseMapiSession();
  return S_OK;
}

HRESULT CSendEMailMAPI::get_Profile(BSTR* pVal) { return ReturnText(pVal, profile_); }
HRESULT CSendEMailMAPI::put_Profile(BSTR newVal) { return Store(profile_, newVal); }
HRESULT CSendEMailMAPI::get_Password(BSTR* pVal) { return ReturnText(pVal, password_); }
HRESULT CSendEMailMAPI::put_Password(BSTR newVal) { return Store(password_, newVal); }
HRESULT CSendEMailMAPI::get_UIHandle(ULONG* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = uiHandle_;
  return S_OK;
}
HRESULT CSendEMailMAPI::put_UIHandle(ULONG newVal) {
  uiHandle_ = newVal;
  return S_OK;
}

HRESULT CreateSendEMailMAPI(IUnknown* outer, CUnknown** object) { return CreateObject<CSendEMailMAPI>(outer, object); }

// ---- Wirrow.ReadEMailMAPI ----

CReadEMailMAPI::CReadEMailMAPI(IUnknown* outer)
    : GenericDispatchObject(outer, g_wirrowModule, kReadMapiSource, IID_IZovReadEMailMAPI) {}

bool CReadEMailMAPI::IsOwnInterface(REFIID riid) const {
  return IsEqualIID(riid, IID_IZovReadEMailMAPI) || IsEqualIID(riid, IID_IZovReadEMail);
}

HRESULT CReadEMailMAPI::Init(BSTR Profile, BSTR Password, ULONG UIHandle, VARIANT_BOOL UserInterface) {
  const MapiULong code =
      session_.OpenMapiSession(Utf8FromBstr(Profile), Utf8FromBstr(Password), UserInterface != 0, true);
  if (code != SUCCESS_SUCCESS) return SetComErrorInfoText(kReadMapiSource, kMapiInitFailed, kErrSetup);
  return S_OK;
}

HRESULT CReadEMailMAPI::put_Seperator(BSTR newVal) {
  session_.Seperator = FirstCharacter(newVal);
  return S_OK;
}
HRESULT CReadEMailMAPI::get_Seperator(BSTR* pVal) { return ReturnText(pVal, session_.Seperator); }
HRESULT CReadEMailMAPI::put_SaveAttachments(VARIANT_BOOL newVal) {
  session_.SaveAttachments = newVal != 0;
  return S_OK;
}
HRESULT CReadEMailMAPI::get_SaveAttachments(VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = Bool(session_.SaveAttachments);
  return S_OK;
}

HRESULT CReadEMailMAPI::MoveFirst(VARIANT_BOOL* Result) {
  if (!Result) return E_POINTER;
  *Result = Bool(session_.FindFirstMessage() == SUCCESS_SUCCESS);
  return S_OK;
}

HRESULT CReadEMailMAPI::MoveNext(VARIANT_BOOL* Result) {
  if (!Result) return E_POINTER;
  *Result = Bool(session_.FindNextMessage() == SUCCESS_SUCCESS);
  return S_OK;
}

HRESULT CReadEMailMAPI::Read(BSTR* From, BSTR* To, BSTR* CC, BSTR* BCC, BSTR* Subject, BSTR* Date, BSTR* Body,
                             BSTR* Attachment, VARIANT_BOOL* Result) {
  ClearOutputs({From, To, CC, BCC, Subject, Date, Body, Attachment});
  if (!Result) return E_POINTER;
  *Result = VARIANT_FALSE;
  MapiMailFields fields;
  if (session_.ReadCurrentMessage(fields) != SUCCESS_SUCCESS) return S_OK;
  SetOutput(From, fields.From);
  SetOutput(To, fields.To);
  SetOutput(CC, fields.CC);
  SetOutput(BCC, fields.BCC);
  SetOutput(Subject, fields.Subject);
  SetOutput(Date, fields.Date);
  SetOutput(Body, fields.Body);
  SetOutput(Attachment, fields.Attachment);
  *Result = VARIANT_TRUE;
  return S_OK;
}

HRESULT CReadEMailMAPI::Delete(VARIANT_BOOL* Result) {
  if (!Result) return E_POINTER;
  *Result = Bool(session_.DeleteCurrentMessage() == SUCCESS_SUCCESS);
  return S_OK;
}

// The session stays open until the object goes.
HRESULT CReadEMailMAPI::Close() { return S_OK; }

HRESULT CreateReadEMailMAPI(IUnknown* outer, CUnknown** object) { return CreateObject<CReadEMailMAPI>(outer, object); }

}  // namespace zov
