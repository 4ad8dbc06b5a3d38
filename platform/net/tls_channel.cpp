// The TLS channel over OpenSSL 3 with memory buffers on both sides: the
// channel turns bytes into records and back, the owner's socket carries them.
#include "platform/net/tls_channel.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>
#include <stdio.h>
#include <stdlib.h>

#include <memory>

namespace zov::net {

namespace {

std::string ErrorText(long long number, const char* tail) { return "Error " + std::to_string(number) + tail; }

// The status of a failed handshake or record step, from OpenSSL's queue.
SecStatus StatusFromQueue() {
  unsigned long e = ERR_peek_last_error();
  ERR_clear_error();
  if (e == 0) return SEC_E_INTERNAL_ERROR;
  int reason = ERR_GET_REASON(e);
  switch (reason) {
    case SSL_R_NO_SHARED_CIPHER:
    case SSL_R_SSLV3_ALERT_HANDSHAKE_FAILURE:
    case SSL_R_UNSUPPORTED_PROTOCOL:
    case SSL_R_TLSV1_ALERT_PROTOCOL_VERSION:
    case SSL_R_NO_PROTOCOLS_AVAILABLE:
      return SEC_E_ALGORITHM_MISMATCH;
    case SSL_R_DECRYPTION_FAILED_OR_BAD_RECORD_MAC:
      return SEC_E_DECRYPT_FAILURE;
    default:
      return ERR_GET_LIB(e) == ERR_LIB_SSL ? SEC_E_ILLEGAL_MESSAGE : SEC_E_INTERNAL_ERROR;
  }
}

// The kinds of certificate failure, most serious first.
enum CertFailure : unsigned {
  kRevoked = 1u << 0,
  kUntrusted = 1u << 1,
  kChaining = 1u << 2,
  kExpired = 1u << 3,
  kUsage = 1u << 4,
  kOther = 1u << 5,
  kName = 1u << 6,
};

// One table from OpenSSL's verification results to the failure kinds.
unsigned KindOfVerifyError(int error) {
  switch (error) {
    case X509_V_OK:
      return 0;
    case X509_V_ERR_CERT_REVOKED:
      return kRevoked;
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_CERT_UNTRUSTED:
    case X509_V_ERR_CERT_REJECTED:
      return kUntrusted;
    case X509_V_ERR_CERT_NOT_YET_VALID:
    case X509_V_ERR_CERT_HAS_EXPIRED:
    case X509_V_ERR_ERROR_IN_CERT_NOT_BEFORE_FIELD:
    case X509_V_ERR_ERROR_IN_CERT_NOT_AFTER_FIELD:
      return kExpired;
    case X509_V_ERR_INVALID_PURPOSE:
      return kUsage;
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_DECRYPT_CERT_SIGNATURE:
    case X509_V_ERR_UNABLE_TO_DECODE_ISSUER_PUBLIC_KEY:
    case X509_V_ERR_CERT_SIGNATURE_FAILURE:
    case X509_V_ERR_INVALID_CA:
    case X509_V_ERR_PATH_LENGTH_EXCEEDED:
    case X509_V_ERR_SUBJECT_ISSUER_MISMATCH:
    case X509_V_ERR_AKID_SKID_MISMATCH:
    case X509_V_ERR_AKID_ISSUER_SERIAL_MISMATCH:
    case X509_V_ERR_KEYUSAGE_NO_CERTSIGN:
      return kChaining;
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
      return kName;
    default:
      return kOther;
  }
}

struct FailureToCode {
  unsigned kind;
  uint32_t ignoredBy;
  uint32_t code;
};
const FailureToCode kFailureCodes[] = {
    {kRevoked, SECURITY_FLAG_IGNORE_REVOCATION, CERT_E_REVOKED},
    {kUntrusted, SECURITY_FLAG_IGNORE_UNKNOWN_CA, CERT_E_UNTRUSTEDROOT},
    {kChaining, 0, CERT_E_CHAINING},
    {kExpired, SECURITY_FLAG_IGNORE_CERT_DATE_INVALID, CERT_E_EXPIRED},
    {kUsage, SECURITY_FLAG_IGNORE_WRONG_USAGE, CERT_E_WRONG_USAGE},
    {kOther, 0, TRUST_E_FAIL},
    {kName, SECURITY_FLAG_IGNORE_CERT_CN_INVALID, CERT_E_CN_NO_MATCH},
};

// Records every failure of the chain and lets verification go on, so that
// one call sees them all.
int CollectVerifyErrors(int ok, X509_STORE_CTX* ctx) {
  if (!ok) {
    auto* kinds = static_cast<unsigned*>(X509_STORE_CTX_get_app_data(ctx));
    if (kinds) *kinds |= KindOfVerifyError(X509_STORE_CTX_get_error(ctx));
  }
  return 1;
}

constexpr uint32_t kCryptNotFound = 0x80092004;

// The library's default key-exchange groups in its own order; a later
// handshake offers them all, the one the server chose last moved first.
const int kDefaultGroups[] = {NID_X25519,    NID_X9_62_prime256v1, NID_X448,      NID_secp521r1,
                              NID_secp384r1, NID_ffdhe2048,        NID_ffdhe3072, NID_ffdhe4096,
                              NID_ffdhe6144, NID_ffdhe8192};

// Counts the ClientHellos a handshake sends (a second one answers the
// server's HelloRetryRequest).
void CountClientHellos(int writing, int /*version*/, int contentType, const void* buf, size_t len, SSL* /*ssl*/,
                       void* arg) {
  if (writing && contentType == SSL3_RT_HANDSHAKE && len > 0 &&
      static_cast<const unsigned char*>(buf)[0] == SSL3_MT_CLIENT_HELLO)
    ++*static_cast<int*>(arg);
}

struct X509Free {
  void operator()(X509* x) const { X509_free(x); }
};
struct PkeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};

}  // namespace

TlsSessionCache::~TlsSessionCache() {
  for (SSL_SESSION* s : sessions_) SSL_SESSION_free(s);
}

void TlsSessionCache::Add(SSL_SESSION* session) {
  if (sessions_.size() >= 16) {  // enough for any pace of connections
    SSL_SESSION_free(sessions_.front());
    sessions_.erase(sessions_.begin());
  }
  sessions_.push_back(session);
}

SSL_SESSION* TlsSessionCache::Take() {
  while (!sessions_.empty()) {
    SSL_SESSION* s = sessions_.back();
    if (!SSL_SESSION_is_resumable(s)) {
      SSL_SESSION_free(s);
      sessions_.pop_back();
      continue;
    }
    if (SSL_SESSION_get_protocol_version(s) >= TLS1_3_VERSION) {
      sessions_.pop_back();  // a ticket serves one connection
      return s;
    }
    SSL_SESSION_up_ref(s);
    return s;
  }
  return nullptr;
}

TlsChannel::~TlsChannel() {
  DeleteContext();
  FreeCredentials();
  lastErrorText_.clear();
}

SecStatus TlsChannel::Fail(SecStatus status, std::string text) {
  lastErrorText_ = std::move(text);
  return status;
}

bool TlsChannel::LoadSecurityInterface() {
  if (OPENSSL_init_ssl(0, nullptr) != 1) {
    lastErrorText_ = ErrorText(static_cast<long long>(ERR_get_error()), " loading libssl.so.3");
    return false;
  }
  loaded_ = true;
  return true;
}

SecStatus TlsChannel::AcquireClientCredentials(const char* /*subject*/) {
  if (ctx_) return SEC_E_OK;
  if (!loaded_ && !LoadSecurityInterface()) return SEC_E_INTERNAL_ERROR;
  ctx_ = SSL_CTX_new(TLS_client_method());
  if (!ctx_) return Fail(SEC_E_INTERNAL_ERROR, ErrorText(SEC_E_INTERNAL_ERROR, " returned by AcquireCredentialsHandle"));
  // The handshake never stops at the certificate: CheckServerCertificate
  // judges it afterwards, so a caller may also choose not to.
  SSL_CTX_set_verify(ctx_, SSL_VERIFY_NONE, nullptr);
  SSL_CTX_set_default_verify_paths(ctx_);
  ERR_clear_error();  // a missing default file or folder is not an error here
  SSL_CTX_set_session_cache_mode(ctx_, SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE);
  SSL_CTX_sess_set_new_cb(ctx_, &TlsChannel::NewSessionCallback);
  SSL_CTX_set_client_cert_cb(ctx_, &TlsChannel::ClientCertCallback);
  return SEC_E_OK;
}

int TlsChannel::NewSessionCallback(SSL* ssl, SSL_SESSION* session) {
  auto* self = static_cast<TlsChannel*>(SSL_get_app_data(ssl));
  if (!self) return 0;
  self->sessions_->Add(session);  // the reference is the cache's
  return 1;
}

int TlsChannel::ClientCertCallback(SSL* ssl, X509** x509, EVP_PKEY** pkey) {
  const char* certFile = getenv("ZOV_TLS_CLIENT_CERT");
  const char* keyFile = getenv("ZOV_TLS_CLIENT_KEY");
  auto notFound = [] {
    printf("Error 0x%x finding cert chain\n", kCryptNotFound);
    fflush(stdout);
    return 0;
  };
  if (!certFile || !*certFile || !keyFile || !*keyFile) return notFound();
  std::unique_ptr<X509, X509Free> cert;
  std::unique_ptr<EVP_PKEY, PkeyFree> key;
  if (FILE* f = fopen(certFile, "r")) {
    cert.reset(PEM_read_X509(f, nullptr, nullptr, nullptr));
    fclose(f);
  }
  if (FILE* f = fopen(keyFile, "r")) {
    key.reset(PEM_read_PrivateKey(f, nullptr, nullptr, nullptr));
    fclose(f);
  }
  ERR_clear_error();
  if (!cert || !key) return notFound();
  // Offered only to a server that names the certificate's issuer.
  bool named = false;
  const STACK_OF(X509_NAME)* issuers = SSL_get_client_CA_list(ssl);
  for (int i = 0; issuers && i < sk_X509_NAME_num(issuers); ++i) {
    if (X509_NAME_cmp(sk_X509_NAME_value(issuers, i), X509_get_issuer_name(cert.get())) == 0) named = true;
  }
  if (!named) return notFound();
  printf("\ncertificate chain found\n");
  if (X509_check_private_key(cert.get(), key.get()) != 1) {
    ERR_clear_error();
    printf("**** Error 0x%x returned by AcquireCredentialsHandle\n", static_cast<uint32_t>(SEC_E_NO_CREDENTIALS));
    return notFound();
  }
  printf("\nnew schannel credential created\n");
  fflush(stdout);
  *x509 = cert.release();
  *pkey = key.release();
  return 1;
}

void TlsChannel::ResumeSessionsOf(TlsChannel& other) {
  sessions_ = other.sessions_;
  resume_ = true;
}

bool TlsChannel::SessionReused() const { return ssl_ && SSL_session_reused(ssl_) == 1; }

int TlsChannel::NegotiatedGroup() const {
  if (!ssl_) return 0;
  int nid = SSL_get_negotiated_group(ssl_);
  return nid > 0 && (nid & TLSEXT_nid_unknown) == 0 ? nid : 0;
}

void TlsChannel::OfferGroupFirst(int nid) {
  int groups[sizeof kDefaultGroups / sizeof kDefaultGroups[0] + 1];
  size_t n = 0;
  groups[n++] = nid;
  for (int g : kDefaultGroups)
    if (g != nid) groups[n++] = g;
  // A group this library cannot offer leaves the default list as it is.
  if (SSL_set1_groups(ssl_, groups, n) != 1) ERR_clear_error();
}

void TlsChannel::DeleteContext() {
  if (ssl_) SSL_free(ssl_);  // frees both memory buffers
  ssl_ = nullptr;
  in_ = out_ = nullptr;
  closeNotifyRead_ = false;
}

SecStatus TlsChannel::FlushOutput(Socket& socket, const char* what) {
  char* data = nullptr;
  long pending = BIO_get_mem_data(out_, &data);
  if (pending <= 0) return SEC_E_OK;
  bool sent = socket.SendAll(data, static_cast<size_t>(pending));
  (void)BIO_reset(out_);
  if (sent) return SEC_E_OK;
  return Fail(SEC_E_INTERNAL_ERROR, ErrorText(LastError(), what));
}

SecStatus TlsChannel::PerformHandshake(Socket& socket, const std::string& serverName) {
  if (!ctx_) {
    SecStatus s = AcquireClientCredentials(nullptr);
    if (s != SEC_E_OK) return s;
  }
  DeleteContext();
  ssl_ = SSL_new(ctx_);
  BIO* in = BIO_new(BIO_s_mem());
  BIO* out = BIO_new(BIO_s_mem());
  if (!ssl_ || !in || !out) {
    BIO_free(in);
    BIO_free(out);
    DeleteContext();
    return Fail(SEC_E_INTERNAL_ERROR, "Out of memory (1)");
  }
  in_ = in;
  out_ = out;
  BIO_set_mem_eof_return(in_, -1);  // an empty buffer means "wait", not "end"
  SSL_set_bio(ssl_, in_, out_);
  SSL_set_app_data(ssl_, this);
  SSL_set_connect_state(ssl_);
  if (!serverName.empty() && !IsNumericHost(serverName)) SSL_set_tlsext_host_name(ssl_, serverName.c_str());
  if (resume_) {
    if (SSL_SESSION* session = sessions_->Take()) {
      SSL_set_session(ssl_, session);
      SSL_SESSION_free(session);
    }
  }
  if (sessions_->Group() != 0) OfferGroupFirst(sessions_->Group());
  int clientHellos = 0;
  SSL_set_msg_callback(ssl_, &CountClientHellos);
  SSL_set_msg_callback_arg(ssl_, &clientHellos);
  helloRetried_ = false;
  ERR_clear_error();

  std::unique_ptr<char[]> buffer(new char[65536]);
  bool first = true;
  for (;;) {
    int r = SSL_do_handshake(ssl_);
    SecStatus sent = FlushOutput(socket, first ? " sending data to server (1)" : " sending data to server (2)");
    if (sent != SEC_E_OK) {
      DeleteContext();
      return sent;
    }
    if (r == 1) {
      SSL_set_msg_callback(ssl_, nullptr);
      helloRetried_ = clientHellos > 1;
      if (int group = NegotiatedGroup()) sessions_->SetGroup(group);
      return SEC_E_OK;
    }
    int err = SSL_get_error(ssl_, r);
    if (err != SSL_ERROR_WANT_READ) {
      SecStatus status = StatusFromQueue();
      DeleteContext();
      return Fail(status, ErrorText(status, first ? " returned by InitializeSecurityContext (1)"
                                                  : " returned by InitializeSecurityContext (2)"));
    }
    first = false;
    ssize_t n = socket.Receive(buffer.get(), 65536);
    if (n < 0) {
      DeleteContext();
      return Fail(SEC_E_INTERNAL_ERROR, ErrorText(LastError(), " reading data from server"));
    }
    if (n == 0) {
      DeleteContext();
      return Fail(SEC_E_INTERNAL_ERROR, "Server unexpectedly disconnected");
    }
    BIO_write(in_, buffer.get(), static_cast<int>(n));
  }
}

SecStatus TlsChannel::EncryptData(const void* data, size_t length, std::string& out) {
  if (!ssl_) return Fail(SEC_E_INTERNAL_ERROR, "Unable to get sizes.");
  if (length > 0) {
    size_t written = 0;
    if (SSL_write_ex(ssl_, data, length, &written) != 1 || written != length) {
      SecStatus status = StatusFromQueue();
      return Fail(status, ErrorText(status, " returned by EncryptMessage"));
    }
  }
  char* bytes = nullptr;
  long pending = BIO_get_mem_data(out_, &bytes);
  if (pending > 0) out.append(bytes, static_cast<size_t>(pending));
  (void)BIO_reset(out_);
  return SEC_E_OK;
}

SecStatus TlsChannel::DecryptData(Socket& socket, const void* bytes, size_t length, std::string& plain) {
  if (!ssl_) return Fail(SEC_E_INTERNAL_ERROR, ErrorText(SEC_E_INTERNAL_ERROR, " returned by DecryptMessage"));
  if (length > 0 && BIO_write(in_, bytes, static_cast<int>(length)) != static_cast<int>(length))
    return Fail(SEC_E_INSUFFICIENT_MEMORY, "Out of memory (2)");
  if (closeNotifyRead_) return SEC_I_CONTEXT_EXPIRED;
  const size_t before = plain.size();
  char chunk[kTlsMaxMessage];
  for (;;) {
    size_t got = 0;
    int r = SSL_read_ex(ssl_, chunk, sizeof chunk, &got);
    if (r == 1) {
      plain.append(chunk, got);
      continue;
    }
    int err = SSL_get_error(ssl_, r);
    // Post-handshake messages (key updates, renegotiation) may want an answer.
    SecStatus sent = FlushOutput(socket, " sending data to server (2)");
    if (sent != SEC_E_OK) return sent;
    if (err == SSL_ERROR_WANT_READ) break;
    if (err == SSL_ERROR_ZERO_RETURN) {
      closeNotifyRead_ = true;
      return plain.size() > before ? SEC_E_OK : SEC_I_CONTEXT_EXPIRED;
    }
    SecStatus status = StatusFromQueue();
    if (status == SEC_E_INTERNAL_ERROR || status == SEC_E_ILLEGAL_MESSAGE) status = SEC_E_DECRYPT_FAILURE;
    return Fail(status, ErrorText(status, " returned by DecryptMessage"));
  }
  return plain.size() > before ? SEC_E_OK : SEC_E_INCOMPLETE_MESSAGE;
}

bool TlsChannel::HasBufferedInput() const {
  // A close notify read with the last plaintext is still to be told.
  return ssl_ && (closeNotifyRead_ || BIO_ctrl_pending(in_) > 0 || SSL_pending(ssl_) > 0);
}

SecStatus TlsChannel::SendCloseNotifyKeepReading(Socket& socket) {
  if (!ssl_) return SEC_E_OK;
  SecStatus status = SEC_E_OK;
  if (!(SSL_get_shutdown(ssl_) & SSL_SENT_SHUTDOWN) && SSL_shutdown(ssl_) < 0) {
    status = StatusFromQueue();
    lastErrorText_ = ErrorText(status, " returned by ApplyControlToken");
  }
  if (socket.IsOpen()) {
    SecStatus sent = FlushOutput(socket, " sending data to server (2)");
    if (status == SEC_E_OK) status = sent;
  }
  ERR_clear_error();
  return status;
}

SecStatus TlsChannel::SendCloseNotify(Socket& socket) {
  SecStatus status = SendCloseNotifyKeepReading(socket);
  DeleteContext();
  return status;
}

SecStatus TlsChannel::CheckServerCertificate(const std::string& serverName, uint32_t ignoreFlags) {
  if (!ssl_) return Fail(SEC_E_INTERNAL_ERROR, ErrorText(SEC_E_INTERNAL_ERROR, " querying remote certificate"));
  X509* leaf = SSL_get0_peer_certificate(ssl_);
  if (!leaf) return Fail(SEC_E_WRONG_PRINCIPAL, ErrorText(SEC_E_WRONG_PRINCIPAL, " querying remote certificate"));
  if (serverName.empty())
    return Fail(SEC_E_WRONG_PRINCIPAL, ErrorText(SEC_E_WRONG_PRINCIPAL, " returned by CertGetCertificateChain!"));

  unsigned kinds = 0;
  X509_STORE_CTX* store = X509_STORE_CTX_new();
  if (!store || X509_STORE_CTX_init(store, SSL_CTX_get_cert_store(ctx_), leaf, SSL_get_peer_cert_chain(ssl_)) != 1) {
    X509_STORE_CTX_free(store);
    ERR_clear_error();
    return Fail(SEC_E_INTERNAL_ERROR, ErrorText(SEC_E_INTERNAL_ERROR, " returned by CertGetCertificateChain!"));
  }
  X509_STORE_CTX_set_default(store, "ssl_server");  // the server-authentication purpose
  X509_STORE_CTX_set_app_data(store, &kinds);
  X509_STORE_CTX_set_verify_cb(store, CollectVerifyErrors);
  if (X509_verify_cert(store) != 1 && kinds == 0) kinds |= KindOfVerifyError(X509_STORE_CTX_get_error(store));
  X509_STORE_CTX_free(store);

  // A server named by a numeric address is checked against the certificate's
  // IP addresses, any other name against its DNS names.
  bool nameMatches = IsNumericHost(serverName)
                         ? X509_check_ip_asc(leaf, serverName.c_str(), 0) == 1
                         : X509_check_host(leaf, serverName.data(), serverName.size(), 0, nullptr) == 1;
  if (!nameMatches) kinds |= kName;
  ERR_clear_error();

  for (const FailureToCode& f : kFailureCodes) {
    if ((kinds & f.kind) && !(f.ignoredBy && (ignoreFlags & f.ignoredBy))) {
      std::string text = "Error " + std::to_string(static_cast<int32_t>(f.code)) + " " +
                         CertificateErrorName(f.code) + " returned by CertVerifyCertificateChainPolicy!";
      return Fail(static_cast<SecStatus>(f.code), std::move(text));
    }
  }
  return SEC_E_OK;
}

size_t TlsChannel::GetRecordSize() const {
  if (!ssl_ || !SSL_is_init_finished(ssl_)) return kTlsDefaultRecordSize;
  // Header, the largest message, and the most a record may add to it.
  return 5 + kTlsMaxMessage + 256;
}

void TlsChannel::FreeCredentials() {
  if (ssl_) DeleteContext();
  if (ctx_) SSL_CTX_free(ctx_);
  ctx_ = nullptr;
}

bool TlsChannel::ReleaseSecurityInterface() {
  loaded_ = false;
  return true;
}

const char* TlsChannel::CertificateErrorName(uint32_t code) {
  static const char* const kNames[] = {
      "CERT_E_EXPIRED",        "CERT_E_VALIDITYPERIODNESTING", "CERT_E_ROLE",
      "CERT_E_PATHLENCONST",   "CERT_E_CRITICAL",              "CERT_E_PURPOSE",
      "CERT_E_ISSUERCHAINING", "CERT_E_MALFORMED",             "CERT_E_UNTRUSTEDROOT",
      "CERT_E_CHAINING",       "TRUST_E_FAIL",                 "CERT_E_REVOKED",
      "CERT_E_UNTRUSTEDTESTROOT", "CERT_E_REVOCATION_FAILURE", "CERT_E_CN_NO_MATCH",
      "CERT_E_WRONG_USAGE",
  };
  if (code >= 0x800B0101 && code <= 0x800B0110) return kNames[code - 0x800B0101];
  return "(unknown)";
}

}  // namespace zov::net
