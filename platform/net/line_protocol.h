// The byte stream under the line-based command/reply protocols (the session
// engine of session.h runs FTP's control connection, SMTP and POP3 over it;
// FTP's data connections use it bare): one socket, in the clear or through a
// TLS channel, with a buffered line reader, a command writer and a reply
// collector whose shape the protocol gives.
//
//   StreamConnection c;
//   c.socket().Connect(host, 21);
//   std::vector<std::string> lines;
//   ReadReply(c, FtpReplyGoesOn, lines);          // the greeting
//   c.SendLine("AUTH TLS");  ReadReply(c, FtpReplyGoesOn, lines);
//   tls.PerformHandshake(c.socket(), host);  c.SetTls(&tls);   // from now on encrypted
//
// Reading stops at the limits below rather than growing without end: a line
// longer than kMaxLineLength or a reply of more than kMaxReplyBytes fails
// with EMSGSIZE. A time-out comes from the socket (see socket.h).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/socket.h"
#include "platform/net/tls_channel.h"

namespace zov::net {

constexpr size_t kMaxLineLength = 1 << 20;
constexpr size_t kMaxReplyBytes = 4 << 20;

// Why the last read or write failed.
enum class StreamFailure {
  kNone,
  kSocket,   // the socket layer; its number is LastError()
  kTls,      // the TLS channel; its text is Tls()->LastErrorText()
  kTooLong,  // a line or reply beyond the limits (LastError() is EMSGSIZE)
};

enum class LineStatus { kLine, kEnd, kFailed };

class StreamConnection {
 public:
  StreamConnection() = default;
  StreamConnection(const StreamConnection&) = delete;
  StreamConnection& operator=(const StreamConnection&) = delete;

  Socket& socket() { return socket_; }
  const Socket& socket() const { return socket_; }

  // Runs the stream through `tls` (a channel whose handshake is done on this
  // socket), or in the clear with null. Bytes already read ahead stay.
  void SetTls(TlsChannel* tls) { tls_ = tls; }
  TlsChannel* Tls() const { return tls_; }
  // How many bytes one receive asks for.
  void SetReceiveSize(size_t size) { receiveSize_ = size ? size : 1; }

  // Reads up to `length` bytes: the count, 0 at the end of the stream (the
  // peer closed, or sent its close notify), -1 on failure (LastFailure()).
  ssize_t Read(void* buffer, size_t length);
  // Writes all bytes (encrypted under TLS); false on failure.
  bool WriteAll(const void* data, size_t length);
  // Writes `text` followed by CR LF in one piece.
  bool SendLine(std::string_view text);
  // Reads one line without its LF or CR LF. A last line that the peer closed
  // without a line end is still a line; after it comes kEnd.
  LineStatus ReadLine(std::string& line);

  StreamFailure LastFailure() const { return failure_; }
  // Drops bytes read ahead (a new connection starts clean).
  void DiscardBuffered();
  // Closes the socket and drops what was buffered; the TLS channel is
  // forgotten (its owner sends the close notify first when it wants one).
  void Close();

 private:
  friend LineStatus ReadReply(StreamConnection&, bool (*)(std::string_view, std::string_view),
                              std::vector<std::string>&);
  // Adds received (and decrypted) bytes to the buffer: 1 added, 0 end, -1 failure.
  int Fill();

  Socket socket_;
  TlsChannel* tls_ = nullptr;
  std::string buffer_;  // bytes read ahead, from pos_ on
  size_t pos_ = 0;
  std::string chunk_;  // receive space under TLS
  std::string out_;    // encrypted bytes waiting to be sent
  size_t receiveSize_ = 4096;
  bool ended_ = false;
  StreamFailure failure_ = StreamFailure::kNone;
};

// Whether a reply goes on after `line`, given its first line. Each protocol
// gives its own rule; FTP's: a first line with '-' after its code goes on
// until a line that starts with that code and a blank.
using ReplyGoesOn = bool (*)(std::string_view first, std::string_view line);

// Reads one whole reply into `lines` (replaced). kLine when it is complete;
// kEnd when the stream ended first; kFailed on failure (LastFailure()).
LineStatus ReadReply(StreamConnection& connection, ReplyGoesOn goesOn, std::vector<std::string>& lines);

}  // namespace zov::net
