// Parsing a retrieved message: the header fields, the parts of a MIME body
// (text parts back into the body, file parts decoded into their files), and
// the part header helpers.
#include <errno.h>
#include <strings.h>
#include <unistd.h>

#include <unicode/unistr.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <optional>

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

size_t FindNoCase(std::string_view text, std::string_view key, size_t from = 0) {
  for (size_t at = from; at + key.size() <= text.size(); ++at)
    if (strncasecmp(text.data() + at, key.data(), key.size()) == 0) return at;
  return std::string_view::npos;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// RFC 2231's %XX bytes decoded; a '%' not followed by two hex digits stays.
std::string PercentDecoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Bytes in a named character set as UTF-8: UTF-8 and ASCII as they are, any
// other set ICU knows converted; an unknown set leaves the bytes, whose
// non-UTF-8 ones the file name cleaning replaces.
std::string CharsetToUtf8(const std::string& bytes, const std::string& charset) {
  if (charset.empty() || strcasecmp(charset.c_str(), "utf-8") == 0 || strcasecmp(charset.c_str(), "utf8") == 0 ||
      strcasecmp(charset.c_str(), "us-ascii") == 0)
    return bytes;
  const icu::UnicodeString text(bytes.data(), static_cast<int32_t>(bytes.size()), charset.c_str());
  if (text.isBogus()) return bytes;
  std::string out;
  text.toUTF8String(out);
  return out;
}

// The text of a parameter's value: a quoted value runs to the next '"'; an
// unquoted one to the line end, or earlier to the first ';' or, failing
// that, the first space on the line. Trimmed.
std::string_view ParameterText(std::string_view rest) {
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
  return Trim(value);
}

// The value of parameter `key` in a part's header lines, "" when absent.
// RFC 2231's forms come first: the pieces key*0, key*1, ... (those written
// key*N* %-encoded, the first of them led by charset'language'), else
// key*= (charset'language' and %-encoded); then the plain key=. Names are
// matched without regard to case, each after a ';' or a blank.
std::string ParameterValue(std::string_view header, std::string_view key) {
  std::optional<std::string> plain, extended;
  std::map<int, std::pair<bool, std::string>> pieces;  // number: (%-encoded, text)
  for (size_t at = FindNoCase(header, key); at != std::string_view::npos; at = FindNoCase(header, key, at + 1)) {
    if (at == 0 || !std::strchr("; \t\r\n", header[at - 1])) continue;
    size_t i = at + key.size();
    int number = -1;
    bool encoded = false;
    if (i < header.size() && header[i] == '*') {
      ++i;
      if (i < header.size() && std::isdigit(static_cast<unsigned char>(header[i]))) {
        number = 0;
        while (i < header.size() && std::isdigit(static_cast<unsigned char>(header[i])) && number < 10000)
          number = number * 10 + (header[i++] - '0');
        if (i < header.size() && header[i] == '*') {
          encoded = true;
          ++i;
        }
      } else {
        encoded = true;
      }
    }
    if (i >= header.size() || header[i] != '=') continue;
    std::string text(ParameterText(header.substr(i + 1)));
    if (number >= 0)
      pieces.emplace(number, std::make_pair(encoded, std::move(text)));
    else if (encoded && !extended)
      extended = std::move(text);
    else if (!encoded && !plain)
      plain = std::move(text);
  }
  // charset'language'text: the charset, with the text left in *text.
  auto charsetOf = [](std::string* text) {
    const size_t first = text->find('\'');
    const size_t second = first == std::string::npos ? first : text->find('\'', first + 1);
    if (second == std::string::npos) return std::string();
    std::string charset = text->substr(0, first);
    text->erase(0, second + 1);
    return charset;
  };
  if (pieces.count(0)) {
    std::string bytes, charset;
    for (int n = 0; pieces.count(n); ++n) {
      auto& [encoded, text] = pieces[n];
      if (!encoded) {
        bytes += text;
        continue;
      }
      if (n == 0) charset = charsetOf(&text);
      bytes += PercentDecoded(text);
    }
    return CharsetToUtf8(bytes, charset);
  }
  if (extended) {
    const std::string charset = charsetOf(&*extended);
    return CharsetToUtf8(PercentDecoded(*extended), charset);
  }
  return plain.value_or(std::string());
}

// The value of a header field (name matched without regard to case), its
// folded lines joined; "" when absent.
std::string FieldValue(std::string_view header, std::string_view name) {
  const std::string key = "\r\n" + std::string(name) + ":";
  const size_t at = FindNoCase(header, key);
  if (at == std::string_view::npos) return {};
  std::string value;
  size_t i = at + key.size();
  for (;;) {
    const size_t end = header.find(kCrLf, i);
    value.append(header.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i));
    if (end == std::string_view::npos || end + 2 >= header.size() || (header[end + 2] != ' ' && header[end + 2] != '\t'))
      break;
    i = end + 2;
  }
  return std::string(Trim(value));
}

// True when a part without an empty line has a line that is no header
// field after its header lines: its body follows the header directly, and
// where one ends and the other begins cannot be told. The part's first line
// is the rest of its boundary line. A field is a name of printable
// characters other than ':' followed by ':'; a line that begins with a
// blank continues the field before it. A part of header lines only (a
// trailing CR LF included) has an empty body, as an empty attachment of
// some mailers has.
bool HeaderRunsIntoBody(std::string_view part) {
  size_t at = part.find(kCrLf);
  bool inField = false;
  while (at != std::string_view::npos && at + 2 < part.size()) {
    at += 2;
    const size_t end = part.find(kCrLf, at);
    const std::string_view line = part.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    if (line.empty()) return false;  // the empty line that ends the header
    if (line[0] == ' ' || line[0] == '\t') {
      if (!inField) return true;
    } else {
      const size_t colon = line.find(':');
      if (colon == 0 || colon == std::string_view::npos) return true;
      for (char c : line.substr(0, colon))
        if (c <= ' ' || c > '~') return true;
      inField = true;
    }
    at = end;
  }
  return false;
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

  std::string out;
  if (!ParseParts(Body, Boundary, 0, out)) return false;
  Body = std::move(out);
  return true;
}

bool CMIMEMessage::ParseParts(std::string_view text, const std::string& boundary, int depth, std::string& out) {
  // A body that begins with the boundary line has its first delimiter's
  // CR LF implied.
  const std::string delimiter = "\r\n--" + boundary;
  bool implied = text.rfind(std::string_view(delimiter).substr(2), 0) == 0;
  size_t pos = 0;  // where the current delimiter starts (its CR LF implied when `implied`)
  size_t after = delimiter.size() - 2;
  if (!implied) {
    pos = text.find(delimiter);
    if (pos == std::string_view::npos) {
      // A body without parts stays as it is.
      out.append(text);
      return true;
    }
    after = pos + delimiter.size();
  }
  // The text parts, in order, with nothing between them; the preamble and
  // everything after the closing boundary go.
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
    const std::string inner = depth < kMaxPartDepth ? mime::PartBoundary(part) : std::string();
    const size_t split = part.find("\r\n\r\n");
    if (!inner.empty() && split != std::string_view::npos) {
      // A multipart inside a part: its own parts, text and files, as if they
      // stood here.
      if (!ParseParts(part.substr(split + 4), inner, depth + 1, out)) return false;
    } else {
      const int encoding = mime::PartTransferEncoding(part);
      const int type = mime::PartContentType(part);
      std::string content;
      const bool isFile = DecodePart(part, encoding, type, content);
      if (!saveError_.empty()) return false;
      if (isFile)
        parts_.push_back({encoding, type, "", true, std::move(content)});
      else
        out += content;
    }
    pos = next;
    after = next + delimiter.size();
    implied = false;
  }
  return true;
}

bool CMIMEMessage::DecodePart(std::string_view part, int encoding, int type, std::string& content) {
  content.clear();
  const size_t split = part.find("\r\n\r\n");
  if (split == std::string_view::npos && HeaderRunsIntoBody(part)) {
    // Dropping it would lose it unseen; the message is kept instead.
    saveError_ = "Unable to read a part of the message: no empty line ends its header";
    return false;
  }
  const std::string_view body = split == std::string_view::npos ? std::string_view() : part.substr(split + 4);
  const std::string name = mime::PartFileName(part);
  if (name.empty()) {
    if (type == kContentTextPlain || type == kContentTextXml) {
      if (encoding == kEncodingBase64)
        content = CBase64::DecodeText(body);
      else if (encoding == kEncodingQuotedPrintable)
        content = CQuotedPrintable::DecodeText(body);
      else
        content = body;
      return false;
    }
    if (!mime::IsNonTextPart(part)) {
      content = body;
      return false;
    }
    // A file without a usable name is still a file: it is saved under the
    // name an empty one cleans to, rather than left undecoded in the text.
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
  for (const char* key : {"filename", "file", "name"}) {
    const std::string text = ParameterValue(header, key);
    std::string_view value = Trim(text);
    const size_t backslash = value.rfind('\\');
    if (backslash != std::string_view::npos) value = value.substr(backslash + 1);
    const size_t slash = value.rfind('/');
    if (slash != std::string_view::npos) value = value.substr(slash + 1);
    if (!value.empty()) return std::string(value);
  }
  return {};
}

std::string PartBoundary(std::string_view part) {
  const std::string type = FieldValue(PartHeader(part), "Content-Type");
  if (!StartsWithNoCase(type, "multipart/")) return {};
  return HeaderParameter(type, "boundary");
}

bool IsNonTextPart(std::string_view part) {
  const std::string type = FieldValue(PartHeader(part), "Content-Type");
  return !type.empty() && !StartsWithNoCase(type, "text/") && !StartsWithNoCase(type, "multipart/");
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
