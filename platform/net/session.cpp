// The session engine: connect, TLS upgrade, commands and whole replies, and
// each failure as one code.
#include "platform/net/session.h"

#include <errno.h>
#include <sys/socket.h>

namespace zov::net {

SessionResult StartClientTls(StreamConnection& stream, TlsChannel& tls, const std::string& serverName,
                             bool verifyCertificate) {
  SecStatus status = tls.LoadSecurityInterface() ? SEC_E_OK : SEC_E_INTERNAL_ERROR;
  if (status == SEC_E_OK) status = tls.AcquireClientCredentials(nullptr);
  if (status == SEC_E_OK) status = tls.PerformHandshake(stream.socket(), serverName);
  // The certificate is judged before anything else goes out under TLS.
  if (status == SEC_E_OK && verifyCertificate) status = tls.CheckServerCertificate(serverName, 0);
  if (status != SEC_E_OK) return SessionResult::Failure(SessionError::kTls, tls.LastErrorText());
  stream.SetTls(&tls);
  stream.SetReceiveSize(tls.GetRecordSize());
  return {};
}

SessionResult LineSession::StreamFailure(SessionError socketError) const {
  switch (stream_.LastFailure()) {
    case net::StreamFailure::kTls:
      if (stream_.Tls()) return SessionResult::Failure(SessionError::kTls, stream_.Tls()->LastErrorText());
      break;
    case net::StreamFailure::kTooLong:
      return SessionResult::Failure(SessionError::kTooLong, {}, EMSGSIZE);
    default:
      break;
  }
  return SessionResult::Failure(socketError, {}, LastError());
}

SessionResult LineSession::Connect(const std::string& host, uint16_t port, size_t receiveSize) {
  stream_.Close();
  stream_.SetReceiveSize(receiveSize);
  if (!stream_.socket().Connect(host, port)) return SessionResult::Failure(SessionError::kConnect, {}, LastError());
  stream_.socket().SetNoDelay(true);
  return {};
}

SessionResult LineSession::StartTls(TlsChannel& tls, const std::string& serverName, bool verifyCertificate) {
  stream_.DiscardBuffered();
  return StartClientTls(stream_, tls, serverName, verifyCertificate);
}

SessionResult LineSession::Send(std::string_view command) {
  if (!IsOpen()) return SessionResult::Failure(SessionError::kNotConnected);
  if (stream_.SendLine(command)) return {};
  return StreamFailure(SessionError::kSend);
}

SessionResult LineSession::SendBytes(std::string_view bytes) {
  if (!IsOpen()) return SessionResult::Failure(SessionError::kNotConnected);
  for (size_t done = 0; done < bytes.size(); done += kSendPiece) {
    const size_t n = bytes.size() - done < kSendPiece ? bytes.size() - done : kSendPiece;
    if (!stream_.WriteAll(bytes.data() + done, n)) return StreamFailure(SessionError::kSend);
  }
  return {};
}

SessionResult LineSession::ReadResult(LineStatus status) const {
  switch (status) {
    case LineStatus::kLine:
      return {};
    case LineStatus::kEnd:
      return SessionResult::Failure(SessionError::kClosed);
    case LineStatus::kFailed:
    default:
      return StreamFailure(SessionError::kReceive);
  }
}

SessionResult LineSession::ReadReply(Reply& reply) { return ReadResult(net::ReadReply(stream_, goesOn_, reply)); }

SessionResult LineSession::ReadLine(std::string& line) { return ReadResult(stream_.ReadLine(line)); }

SessionResult LineSession::Exchange(std::string_view command, Reply& reply) {
  SessionResult result = Send(command);
  if (!result) {
    reply.clear();
    return result;
  }
  return ReadReply(reply);
}

void LineSession::Close() {
  if (IsOpen()) {
    if (TlsChannel* tls = stream_.Tls()) tls->SendCloseNotify(stream_.socket());
    stream_.socket().Shutdown(SHUT_WR);
  }
  stream_.Close();
}

}  // namespace zov::net
