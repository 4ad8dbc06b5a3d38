// The client side of one TLS connection over an already connected socket,
// over OpenSSL 3: credentials, handshake, record encryption and decryption,
// close notify, and the check of the server's certificate against its name.
//
//   TlsChannel tls;
//   tls.LoadSecurityInterface();
//   tls.AcquireClientCredentials(nullptr);
//   if (tls.PerformHandshake(socket, "ftp.example") != SEC_E_OK ||
//       tls.CheckServerCertificate("ftp.example", 0) != SEC_E_OK) report(tls.LastErrorText());
//   std::string record;  tls.EncryptData("PBSZ 0\r\n", 8, record);  socket.SendAll(...);
//   std::string plain;   tls.DecryptData(socket, bytes, n, plain);   // SEC_E_INCOMPLETE_MESSAGE: more needed
//   tls.SendCloseNotify(socket);
//
// The channel does not own the socket. Received bytes go through a memory
// buffer, so bytes that arrive with the server's last handshake message (or
// beyond one record) stay in the channel and come out of the next
// DecryptData; HasBufferedInput() tells an owner to decrypt before it waits
// on the socket.
//
// The handshake sends the server name (SNI, unless it is a numeric address)
// and does not stop at a bad certificate: CheckServerCertificate judges the
// chain afterwards against OpenSSL's default trust store (which honours
// SSL_CERT_FILE and SSL_CERT_DIR) and maps the outcome to one certificate
// error code, written as "Error <signed code> <name> returned by
// CertVerifyCertificateChainPolicy!". A client certificate is offered only
// when ZOV_TLS_CLIENT_CERT and ZOV_TLS_CLIENT_KEY name PEM files and the
// server's list of acceptable issuers names the certificate's issuer.
//
// Statuses keep the numbering the owners and their texts use (SEC_E_OK 0,
// negative failures written in signed decimal).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/socket.h"

typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;
typedef struct ssl_session_st SSL_SESSION;
typedef struct bio_st BIO;
typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;

namespace zov::net {

using SecStatus = int32_t;

constexpr SecStatus SEC_E_OK = 0;
constexpr SecStatus SEC_I_CONTINUE_NEEDED = 0x00090312;
constexpr SecStatus SEC_I_CONTEXT_EXPIRED = 0x00090317;
constexpr SecStatus SEC_I_INCOMPLETE_CREDENTIALS = 0x00090320;
constexpr SecStatus SEC_I_RENEGOTIATE = 0x00090321;
constexpr SecStatus SEC_E_INSUFFICIENT_MEMORY = static_cast<SecStatus>(0x80090300);
constexpr SecStatus SEC_E_INTERNAL_ERROR = static_cast<SecStatus>(0x80090304);
constexpr SecStatus SEC_E_NO_CREDENTIALS = static_cast<SecStatus>(0x8009030E);
constexpr SecStatus SEC_E_WRONG_PRINCIPAL = static_cast<SecStatus>(0x80090322);
constexpr SecStatus SEC_E_INCOMPLETE_MESSAGE = static_cast<SecStatus>(0x80090318);
constexpr SecStatus SEC_E_ILLEGAL_MESSAGE = static_cast<SecStatus>(0x80090326);
constexpr SecStatus SEC_E_DECRYPT_FAILURE = static_cast<SecStatus>(0x80090330);
constexpr SecStatus SEC_E_ALGORITHM_MISMATCH = static_cast<SecStatus>(0x80090331);

// Certificate policy errors.
constexpr uint32_t CERT_E_EXPIRED = 0x800B0101;
constexpr uint32_t CERT_E_UNTRUSTEDROOT = 0x800B0109;
constexpr uint32_t CERT_E_CHAINING = 0x800B010A;
constexpr uint32_t TRUST_E_FAIL = 0x800B010B;
constexpr uint32_t CERT_E_REVOKED = 0x800B010C;
constexpr uint32_t CERT_E_CN_NO_MATCH = 0x800B010F;
constexpr uint32_t CERT_E_WRONG_USAGE = 0x800B0110;

// Flags that let CheckServerCertificate pass over one kind of failure.
constexpr uint32_t SECURITY_FLAG_IGNORE_REVOCATION = 0x00000080;
constexpr uint32_t SECURITY_FLAG_IGNORE_UNKNOWN_CA = 0x00000100;
constexpr uint32_t SECURITY_FLAG_IGNORE_WRONG_USAGE = 0x00000200;
constexpr uint32_t SECURITY_FLAG_IGNORE_CERT_CN_INVALID = 0x00001000;
constexpr uint32_t SECURITY_FLAG_IGNORE_CERT_DATE_INVALID = 0x00002000;

// The record size reported before any handshake.
constexpr size_t kTlsDefaultRecordSize = 16400;
// The most plaintext one record carries.
constexpr size_t kTlsMaxMessage = 16384;

// The sessions one client was given by one server, newest last, for the
// resumption of later connections. A TLS 1.3 session (a ticket) is used
// once; an older session may be resumed again and again. It also keeps the
// key-exchange group that server chose last, which later handshakes offer
// first, so that a server preferring another group than the library's first
// need not ask for a second ClientHello on every connection.
class TlsSessionCache {
 public:
  TlsSessionCache() = default;
  TlsSessionCache(const TlsSessionCache&) = delete;
  TlsSessionCache& operator=(const TlsSessionCache&) = delete;
  ~TlsSessionCache();
  // Keeps `session` (takes the caller's reference).
  void Add(SSL_SESSION* session);
  // The newest resumable session with a reference for the caller, or null.
  SSL_SESSION* Take();
  size_t Size() const { return sessions_.size(); }
  // The group (an OpenSSL NID) of the last key exchange; 0 when none.
  int Group() const { return group_; }
  void SetGroup(int nid) { group_ = nid; }

 private:
  std::vector<SSL_SESSION*> sessions_;
  int group_ = 0;
};

class TlsChannel {
 public:
  TlsChannel() = default;
  TlsChannel(const TlsChannel&) = delete;
  TlsChannel& operator=(const TlsChannel&) = delete;
  ~TlsChannel();

  // Makes the TLS library ready. False with a text when it cannot.
  bool LoadSecurityInterface();
  // Makes the credentials (a client context with the default trust store)
  // unless they exist. `subject` is not used: a client certificate comes only
  // from the configured files.
  SecStatus AcquireClientCredentials(const char* subject);
  // Runs the client handshake over `socket` with `serverName` as SNI.
  // SEC_E_OK, or a failure with LastErrorText() set; a failure deletes the
  // context.
  SecStatus PerformHandshake(Socket& socket, const std::string& serverName);
  // Encrypts `length` bytes into records appended to `out`.
  SecStatus EncryptData(const void* data, size_t length, std::string& out);
  // Takes `length` received bytes and appends what they decrypt to to `plain`.
  // SEC_E_OK when plaintext came out; SEC_E_INCOMPLETE_MESSAGE when more bytes
  // are needed (they are kept); SEC_I_CONTEXT_EXPIRED once the server's close
  // notify is read (after any plaintext before it was returned); a failure
  // status with LastErrorText() otherwise. Post-handshake messages the peer
  // expects an answer to are answered over `socket`.
  SecStatus DecryptData(Socket& socket, const void* bytes, size_t length, std::string& plain);
  // True while received bytes wait in the channel to be decrypted (or the
  // close notify that came with the last plaintext is still to be told).
  bool HasBufferedInput() const;
  // Sends the close notify and deletes the context; SEC_E_OK at once without one.
  SecStatus SendCloseNotify(Socket& socket);
  // Sends the close notify but keeps the context, so that what the server
  // still sends (its own close notify, session tickets) can be decrypted.
  SecStatus SendCloseNotifyKeepReading(Socket& socket);
  // Checks the server's certificate chain and name (see the head of this
  // file). 0 when it passes, else the certificate error code with a text.
  SecStatus CheckServerCertificate(const std::string& serverName, uint32_t ignoreFlags);
  // Header + maximum message + trailer of one record; 16400 before a handshake.
  size_t GetRecordSize() const;
  void FreeCredentials();
  bool ReleaseSecurityInterface();
  // Keeps the sessions this channel is given in `other`'s cache and resumes
  // one of them in each later handshake (FTP data connections resume the
  // control connection's session, or one given on an earlier data connection).
  void ResumeSessionsOf(TlsChannel& other);
  // Whether the last handshake resumed an earlier session.
  bool SessionReused() const;
  // The key-exchange group (an OpenSSL NID) of the last handshake; 0 when
  // there was none (a resumed TLS 1.2 session).
  int NegotiatedGroup() const;
  // Whether the server asked for a second ClientHello in the last handshake
  // (it preferred a key-exchange group of which the first held no share).
  bool HelloRetried() const { return helloRetried_; }
  bool HasContext() const { return ssl_ != nullptr; }

  static const char* CertificateErrorName(uint32_t code);
  const std::string& LastErrorText() const { return lastErrorText_; }

 private:
  SecStatus Fail(SecStatus status, std::string text);
  SecStatus FlushOutput(Socket& socket, const char* what);
  void OfferGroupFirst(int nid);
  void DeleteContext();
  static int NewSessionCallback(SSL* ssl, SSL_SESSION* session);
  static int ClientCertCallback(SSL* ssl, X509** x509, EVP_PKEY** pkey);

  bool loaded_ = false;
  SSL_CTX* ctx_ = nullptr;
  SSL* ssl_ = nullptr;
  BIO* in_ = nullptr;   // received bytes, owned by ssl_
  BIO* out_ = nullptr;  // bytes to send, owned by ssl_
  std::shared_ptr<TlsSessionCache> sessions_ = std::make_shared<TlsSessionCache>();
  bool resume_ = false;  // offer a cached session in each handshake
  bool closeNotifyRead_ = false;
  bool helloRetried_ = false;
  std::string lastErrorText_;
};

}  // namespace zov::net
