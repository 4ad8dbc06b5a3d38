// Parsing a retrieved message: the header fields, the parts of a MIME body
// (text parts back into the body, file parts decoded into their files), and
// the part header helpers.
#include <errno.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "wirrow/mail/mail_message.h"
#include "wirrow/mail/mail_text.h"
#include "wirrow/mail/mime_codecs.h"

namespace zov {

using mailtext::kCrLf;
using mailtext::Trim;

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

// The value of "\r\n" + name + ": " in a header text given with a leading
// CR LF; false when the field is absent.
bool FindField(std::string_view header, std::string_view name, std::string& value) {
  const std::string key = "\r\n" + std::string(name) + ": ";
  const size_t at = header.find(key);
  if (at == std::string_view::npos) return false;
  const size_t start = at + key.size();
  const size_t end = header.find(kCrLf, start);
  value.assign(header.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
  return true;
}

bool WriteAll(int fd, const char* data, size_t length) {
  while (length > 0) {
    const ssize_t n = write(fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool CMailMessage::ParseHeader() {
  // Searched after a CR LF, so that the first line's field is found too.
  const std::string header = "\r\n" + Header;
  std::string value;
  if (!FindField(header, "From", value)) return false;
  Sender = value;
  if (!FindField(header, "To", value)) return false;
  for (CRecipient& r : ReceivedRecipients(value)) to_.push_back(std::move(r));
  if (!FindField(header, "Date", value)) return false;
  DateText = value;
  DateTime = clock_->Now().utcSeconds;
  Subject = FindField(header, "Subject", value) ? value : std::string();
  if (FindField(header, "Cc", value))
    for (CRecipient& r : ReceivedRecipients(value)) cc_.push_back(std::move(r));
  return true;
}

bool CMIMEMessage::ParseHeader() {
  const bool ok = CMailMessage::ParseHeader();
  Boundary.clear();
  if (!ok) return false;
  const std::string header = "\r\n" + Header;
  size_t at = std::string::npos;
  size_t length = 0;
  for (const char* key : {"\r\nContent-Type: ", "\r\nContent-type: ", "\r\ncontent-type: "}) {
    at = header.find(key);
    if (at != std::string::npos) {
      length = strlen(key);
      break;
    }
  }
  if (at == std::string::npos) return true;
  const std::string_view value = std::string_view(header).substr(at + length);
  const size_t semi = value.find(';');
  if (semi != std::string_view::npos) {
    ContentType = value.substr(0, semi);
    Boundary = mime::HeaderParameter(value, "boundary");
  }
  return true;
}

bool CMIMEMessage::ParseBody() {
  CMailMessage::ParseBody();
  saveError_.clear();
  if (Boundary.empty()) {
    // The whole message is one part.
    std::string part = "\r\n" + Header + "\r\n\r\n" + Body;
    if (Header.empty()) part.erase(0, 2);
    std::string content;
    const bool isFile = DecodePart(part, mime::PartTransferEncoding(part), mime::PartContentType(part), content);
    if (!saveError_.empty()) return false;
    if (isFile) {
      Body.clear();
      parts_.push_back({mime::PartTransferEncoding(part), mime::PartContentType(part), "", true, content});
    } else {
      Body = std::move(content);
    }
    return true;
  }

  // A body that begins with the boundary line has its first delimiter's
  // CR LF implied.
  const std::string delimiter = "\r\n--" + Boundary;
  const std::string_view text(Body);
  bool implied = text.rfind(std::string_view(delimiter).substr(2), 0) == 0;
  size_t pos = 0;  // where the current delimiter starts (its CR LF implied when `implied`)
  size_t after = delimiter.size() - 2;
  if (!implied) {
    pos = text.find(delimiter);
    if (pos == std::string_view::npos) return true;
    after = pos + delimiter.size();
  }
  // The text parts, in order, with nothing between them; the preamble and
  // everything after the closing boundary go.
  std::string out;
  for (;;) {
    if (text.compare(after, 2, "--") == 0) break;
    const size_t next = text.find(delimiter, after);
    if (next == std::string_view::npos) {
      // No closing boundary: the last part stays as it came.
      if (implied) out += "\r\n";
      out.append(text.substr(pos));
      break;
    }
    const std::string_view part = text.substr(after, next - after);
    const int encoding = mime::PartTransferEncoding(part);
    const int type = mime::PartContentType(part);
    std::string content;
    const bool isFile = DecodePart(part, encoding, type, content);
    if (!saveError_.empty()) return false;
    if (isFile)
      parts_.push_back({encoding, type, "", true, std::move(content)});
    else
      out += content;
    pos = next;
    after = next + delimiter.size();
    implied = false;
  }
  Body = std::move(out);
  return true;
}

bool CMIMEMessage::DecodePart(std::string_view part, int encoding, int type, std::string& content) {
  content.clear();
  const size_t split = part.find("\r\n\r\n");
  if (split == std::string_view::npos) return false;
  const std::string_view body = part.substr(split + 4);
  const std::string name = mime::PartFileName(part);
  if (name.empty()) {
    if (type == kContentTextPlain || type == kContentTextXml) {
      if (encoding == kEncodingBase64)
        content = CBase64::DecodeText(body);
      else if (encoding == kEncodingQuotedPrintable)
        content = CQuotedPrintable::DecodeText(body);
      else
        content = body;
    } else {
      content = body;
    }
    return false;
  }
  // A file is decoded straight into its file, a piece at a time.
  auto write = [&](int fd) {
    if (encoding == kEncodingQuotedPrintable) {
      const std::string bytes = CQuotedPrintable::DecodeText(body);
      return WriteAll(fd, bytes.data(), bytes.size());
    }
    if (encoding != kEncodingBase64) return WriteAll(fd, body.data(), body.size());
    constexpr size_t kPiece = 64 * 1024;
    std::unique_ptr<char[]> buffer(new char[kPiece / 4 * 3 + 8]);
    Base64Decoder decoder;
    for (size_t done = 0; done < body.size(); done += kPiece) {
      const size_t n = decoder.Update(body.data() + done, std::min(kPiece, body.size() - done), buffer.get());
      if (!WriteAll(fd, buffer.get(), n)) return false;
    }
    const size_t n = decoder.Finish(buffer.get());
    return WriteAll(fd, buffer.get(), n);
  };
  if (!SaveAttachment(mime::CleanFileName(name), write, content)) {
    content.clear();
    return false;
  }
  return true;
}

namespace mime {

std::string PartHeader(std::string_view part) {
  const size_t split = part.find("\r\n\r\n");
  return "\r\n" + std::string(split == std::string_view::npos ? part : part.substr(0, split));
}

int PartTransferEncoding(std::string_view part) {
  const std::string header = PartHeader(part);
  static const char kKey[] = "\r\nContent-Transfer-Encoding: ";
  const size_t at = header.find(kKey);
  if (at == std::string::npos) return kEncoding7Bit;
  const std::string_view value = std::string_view(header).substr(at + sizeof kKey - 1);
  if (StartsWithNoCase(value, "7bit")) return kEncoding7Bit;
  if (StartsWithNoCase(value, "8bit")) return kEncoding8Bit;
  if (value.rfind("binary", 0) == 0) return kEncodingBinary;
  if (StartsWithNoCase(value, "quoted-printable")) return kEncodingQuotedPrintable;
  if (StartsWithNoCase(value, "base64")) return kEncodingBase64;
  return kEncoding7Bit;
}

int PartContentType(std::string_view part) {
  const std::string header = PartHeader(part);
  static const char kKey[] = "\r\nContent-Type: ";
  const size_t at = header.find(kKey);
  if (at == std::string::npos) return kContentOctetStream;
  const std::string_view value = std::string_view(header).substr(at + sizeof kKey - 1);
  if (StartsWithNoCase(value, "text/plain")) return kContentTextPlain;
  if (StartsWithNoCase(value, "text/xml")) return kContentTextXml;
  return kContentOctetStream;
}

std::string PartFileName(std::string_view part) {
  const std::string header = PartHeader(part);
  size_t at = std::string::npos;
  size_t length = 0;
  for (const char* key : {"filename=", "file=", "name="}) {
    at = header.find(key);
    if (at != std::string::npos) {
      length = strlen(key);
      break;
    }
  }
  if (at == std::string::npos) return {};
  const std::string_view rest = std::string_view(header).substr(at + length);
  size_t lineEnd = rest.find('\r');
  if (lineEnd == std::string_view::npos) lineEnd = rest.find('\n');
  if (lineEnd == std::string_view::npos) lineEnd = rest.size();
  std::string_view value;
  if (!rest.empty() && rest[0] == '"') {
    size_t close = rest.find('"', 1);
    if (close == std::string_view::npos) close = lineEnd;
    value = rest.substr(1, close > 0 ? close - 1 : 0);
  } else {
    value = rest.substr(0, lineEnd);
    const size_t semi = value.find(';');
    if (semi != std::string_view::npos) {
      value = value.substr(0, semi);
    } else {
      const size_t space = value.find(' ');
      if (space != std::string_view::npos) value = value.substr(0, space);
    }
  }
  value = Trim(value);
  const size_t backslash = value.rfind('\\');
  if (backslash != std::string_view::npos) value = value.substr(backslash + 1);
  const size_t slash = value.rfind('/');
  if (slash != std::string_view::npos) value = value.substr(slash + 1);
  return std::string(value);
}

std::string HeaderParameter(std::string_view text, std::string_view name) {
  size_t at = text.find(name);
  if (at == std::string_view::npos && name == "boundary") at = text.find("BOUNDARY");
  if (at == std::string_view::npos) return {};
  size_t i = at + name.size();
  if (i >= text.size() || text[i] != '=') return {};
  ++i;
  if (i < text.size() && text[i] == '"') ++i;
  const size_t end = text.find_first_of("\"\r\n; \t", i);
  return std::string(text.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i));
}

}  // namespace mime

}  // namespace zov
