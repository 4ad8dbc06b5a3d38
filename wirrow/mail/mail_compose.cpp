// Composing: the header and body of a plain message and of a MIME message,
// the text and file parts their agents write, and the wrapping of text.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "wirrow/mail/mail_message.h"
#include "wirrow/mail/mail_text.h"
#include "wirrow/mail/mime_codecs.h"

namespace zov {

using mailtext::EncodeAddressText;
using mailtext::EncodeWords;
using mailtext::IsAscii;
using mailtext::kCrLf;

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Bare LF line ends become CR LF, as SMTP requires.
void NormalizeLineEnds(std::string& text) {
  size_t lf = text.find('\n');
  while (lf != std::string::npos && lf > 0 && text[lf - 1] == '\r') lf = text.find('\n', lf + 1);
  if (lf == std::string::npos) return;
  std::string out;
  out.reserve(text.size() + text.size() / 32);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  text.swap(out);
}

// The name and extension of a path (folders, with either separator, dropped).
std::string_view BaseName(std::string_view path) {
  const size_t sep = path.find_last_of("/\\");
  return sep == std::string_view::npos ? path : path.substr(sep + 1);
}

}  // namespace

void CMailMessage::AppendHeaderLine(std::string_view text) {
  Header.append(text);
  Header.append(kCrLf);
}

bool CMailMessage::ComposeMessage() {
  composeError_.clear();
  NormalizeLineEnds(Body);
  BeginHeader();
  BuildHeader();
  CloseHeader();
  FinishBody();
  return composeError_.empty();
}

void CMailMessage::BuildBaseHeader() {
  AppendHeaderLine("From: " + EncodeAddressText(Sender));
  AppendHeaderLine("To: " + RecipientLine(kRecipientTo));
  AppendHeaderLine("Cc: " + RecipientLine(kRecipientCc));
  const MailTime now = clock_->Now();
  AppendHeaderLine("Date: " + FormatMailDate(now));
  DateTime = now.utcSeconds;
  AppendHeaderLine("Subject: " + EncodeWords(Subject));
  AppendHeaderLine("X-Mailer: " + MailerName);
}

void CMailMessage::BuildHeader() {
  BuildBaseHeader();
  // A plain message whose text is not ASCII says what it is.
  if (!IsAscii(Body)) {
    AppendHeaderLine("MIME-Version: 1.0");
    AppendHeaderLine("Content-Type: text/plain; charset=utf-8");
    AppendHeaderLine("Content-Transfer-Encoding: 8bit");
  }
}

void CMailMessage::FinishBody() {
  if (Body.size() < 2 || Body.compare(Body.size() - 2, 2, kCrLf) != 0) Body.append(kCrLf);
}

std::string CMIMEMessage::CTextPlain::BuildPartHeader(const std::string& content, const std::string& parameters,
                                                      int encoding, bool isFile) {
  if (!IsAscii(content))
    return "Content-Type: text/plain; charset=utf-8" + parameters + "\r\nContent-Transfer-Encoding: 8bit\r\n\r\n";
  return "Content-Type: text/plain" + parameters + "\r\nContent-Transfer-Encoding: 7Bit\r\n\r\n";
}

bool CMIMEMessage::CTextPlain::AppendPart(const std::string& content, const std::string& parameters, int encoding,
                                          bool isFile, std::string& body) {
  body += BuildPartHeader(content, parameters, encoding, isFile);
  body += mime::WrapText(content, lineWidth_);
  return true;
}

std::string CMIMEMessage::CAppOctetStream::BuildPartHeader(const std::string& path, const std::string& parameters,
                                                           int encoding, bool isFile) {
  // A name that would end its quoted string or header line early is written
  // with those characters replaced.
  std::string name(BaseName(path));
  for (char& c : name)
    if (c == '\r' || c == '\n' || c == '\0' || c == '"') c = '_';
  std::string text = "Content-Type: application/octet-stream";
  if (isFile) text += "; file=\"" + name + "\"";
  text += "\r\nContent-Transfer-Encoding: base64\r\n";
  text += "Content-Disposition: attachment; filename=\"" + name + "\"\r\n\r\n";
  return text;
}

bool CMIMEMessage::CAppOctetStream::AppendPart(const std::string& path, const std::string& parameters, int encoding,
                                               bool isFile, std::string& body) {
  if (path.empty()) return false;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return false;
  }
  const size_t mark = body.size();
  body += BuildPartHeader(path, parameters, encoding, true);
  const bool ok = AppendFileContent(fd, kEncodingBase64, body);
  close(fd);
  if (!ok) body.resize(mark);
  return ok;
}

bool CMIMEMessage::CAppOctetStream::AppendFileContent(int fd, int encoding, std::string& body) {
  struct stat st {};
  if (fstat(fd, &st) == 0 && st.st_size > 0) {
    const size_t n = static_cast<size_t>(st.st_size);
    body.reserve(body.size() + (n + 2) / 3 * 4 + (n + 56) / 57 * 2 + 3);
  }
  // Whole 57-byte pieces per read, so that every line has 76 characters.
  constexpr size_t kChunk = 57 * 4096;
  std::unique_ptr<char[]> buffer(new char[kChunk]);
  for (;;) {
    size_t have = 0;
    while (have < kChunk) {
      const ssize_t got = read(fd, buffer.get() + have, kChunk - have);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return false;
      if (got == 0) break;
      have += static_cast<size_t>(got);
    }
    CBase64::EncodeLines(buffer.get(), have, body);
    if (have < kChunk) break;
  }
  body.append(kCrLf);
  return true;
}

void CMIMEMessage::BuildHeader() {
  Boundary = "ZT_MAIL_PaRt_BoUnDaRy_05151998";
  BuildBaseHeader();
  AppendHeaderLine("MIME-Version: 1.0");
  AppendHeaderLine("Content-Type: " + ContentType + "; boundary=" + Boundary);
}

void CMIMEMessage::AppendBoundary() {
  if (Body.size() < 2 || Body.compare(Body.size() - 2, 2, kCrLf) != 0) Body.append(kCrLf);
  Body += "--" + Boundary + "\r\n";
}

void CMIMEMessage::AppendClosingBoundary() {
  if (Body.size() < 2 || Body.compare(Body.size() - 2, 2, kCrLf) != 0) Body.append(kCrLf);
  Body += "--" + Boundary + "--\r\n";
}

void CMIMEMessage::AppendParts() {
  // The body is made once at its whole size: attachments of many megabytes
  // are neither copied nor moved while it grows.
  size_t estimate = 1024;
  for (const CMIMEPart& part : parts_) {
    struct stat st {};
    size_t n = part.content.size();
    if (part.isFile) n = stat(part.content.c_str(), &st) == 0 && st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0;
    estimate += (n + 2) / 3 * 4 + (n + 56) / 57 * 2 + n / 32 + 512;
  }
  Body.reserve(Body.size() + estimate);
  for (const CMIMEPart& part : parts_) {
    CMIMEContentAgent* agent = agents_.FindAgent(part.contentType);
    if (!agent) continue;
    AppendBoundary();
    if (!agent->AppendPart(part.content, part.parameters, part.encoding, part.isFile, Body)) {
      composeError_ = "Unable to open the attachment " + part.content;
      return;
    }
  }
}

void CMIMEMessage::FinishBody() {
  if (!Body.empty()) InsertPart(Body, 0, "", kEncoding7Bit, false);
  Body = Preamble + "\r\n\r\n";
  AppendParts();
  AppendClosingBoundary();
  CMailMessage::FinishBody();
}

std::string mime::WrapText(std::string_view text, size_t width) {
  std::string out;
  out.reserve(text.size() + text.size() / width * 2 + 2);
  const size_t n = text.size();
  size_t lineBegin = 0;  // where the current line starts in `text`
  size_t count = 0;      // characters counted since the last line break
  size_t lastSpace = std::string_view::npos;
  size_t i = 0;
  while (i < n) {
    if (text[i] == '\r' && i + 1 < n && text[i + 1] == '\n') {
      out.append(text.substr(lineBegin, i + 2 - lineBegin));
      i += 2;
      lineBegin = i;
      count = 0;
      lastSpace = std::string_view::npos;
      continue;
    }
    if (text[i] == ' ') lastSpace = i;
    ++count;
    if (count > width && lastSpace != std::string_view::npos) {
      // Cut at the last space of this line: the left side loses its
      // trailing blanks, the right side its leading ones.
      size_t leftEnd = lastSpace;
      while (leftEnd > lineBegin && IsBlank(text[leftEnd - 1])) --leftEnd;
      out.append(text.substr(lineBegin, leftEnd - lineBegin));
      out.append(kCrLf);
      size_t newBegin = lastSpace;
      while (newBegin < n && IsBlank(text[newBegin])) ++newBegin;
      // Scanning goes on at the same index of the rewritten text, with the
      // count started again.
      const size_t shift = leftEnd - lineBegin + 2;  // length of the left side and its CR LF
      const size_t consumed = i - lineBegin;
      size_t resume = consumed >= shift ? newBegin + (consumed - shift) : newBegin;
      if (resume < newBegin) resume = newBegin;
      lineBegin = newBegin;
      count = 0;
      lastSpace = std::string_view::npos;
      for (size_t k = newBegin; k < resume && k < n; ++k)
        if (text[k] == ' ') lastSpace = k;
      i = resume;
      continue;
    }
    ++i;
  }
  out.append(text.substr(lineBegin));
  return out;
}

}  // namespace zov
