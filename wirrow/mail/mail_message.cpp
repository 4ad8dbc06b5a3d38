// Composing and parsing CMailMessage and CMIMEMessage, their content agents
// and the attachment store of received messages.
#include "wirrow/mail/mail_message.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "wirrow/mail/mime_codecs.h"

namespace zov {

namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr char kSpaces[] = " \t\r\n\v\f";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s, const char* set = kSpaces) {
  const size_t b = s.find_first_not_of(set);
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(set) - b + 1);
}

bool IsAscii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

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

// RFC 2047 words ("=?utf-8?B?...?=") for a non-ASCII text, each of at most
// 45 bytes of whole characters, joined by a space; ASCII text as it is.
std::string EncodeWords(std::string_view text) {
  if (IsAscii(text)) return std::string(text);
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    size_t end = i + 45 < text.size() ? i + 45 : text.size();
    // Never split a character: back off continuation bytes.
    while (end < text.size() && end > i + 1 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    if (!out.empty()) out += ' ';
    out += "=?utf-8?B?" + CBase64::EncodeText(text.data() + i, end - i) + "?=";
    i = end;
  }
  return out;
}

// A display name for a header: non-ASCII names (unquoted) as RFC 2047
// words, the blanks around it kept.
std::string EncodeDisplayName(std::string_view name) {
  if (IsAscii(name)) return std::string(name);
  const size_t b = name.find_first_not_of(" \t");
  const size_t e = name.find_last_not_of(" \t");
  std::string_view core = name.substr(b, e - b + 1);
  if (core.size() >= 2 && core.front() == '"' && core.back() == '"') core = core.substr(1, core.size() - 2);
  return std::string(name.substr(0, b)) + EncodeWords(core) + std::string(name.substr(e + 1));
}

// A From text "Name <addr>" with a non-ASCII name written as words.
std::string EncodeAddressText(std::string_view text) {
  if (IsAscii(text)) return std::string(text);
  const size_t lt = text.rfind('<');
  if (lt == std::string_view::npos || Trim(text.substr(0, lt)).empty()) return std::string(text);
  return EncodeDisplayName(text.substr(0, lt)) + std::string(text.substr(lt));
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

std::string ZoneDisplayName(bool daylight, const char* fallback) {
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::detectHostTimeZone());
  std::string name;
  if (zone) {
    icu::UnicodeString text;
    zone->getDisplayName(daylight, icu::TimeZone::LONG, icu::Locale::getUS(), text);
    text.toUTF8String(name);
  }
  if (name.empty() || name.rfind("GMT", 0) == 0) return fallback ? fallback : name;
  return name;
}

class SystemClockImpl final : public MailClock {
 public:
  MailTime Now() const override {
    MailTime t;
    const time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    t.utcSeconds = now;
    t.offsetMinutes = static_cast<int>(local.tm_gmtoff / 60);
    t.zoneName = ZoneDisplayName(local.tm_isdst > 0, local.tm_zone);
    return t;
  }
};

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

// The name and extension of a path (folders, with either separator, dropped).
std::string_view BaseName(std::string_view path) {
  const size_t sep = path.find_last_of("/\\");
  return sep == std::string_view::npos ? path : path.substr(sep + 1);
}

}  // namespace

const MailClock& SystemMailClock() {
  static const SystemClockImpl clock;
  return clock;
}

std::string FormatMailDate(const MailTime& time) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const time_t local = static_cast<time_t>(time.utcSeconds + int64_t{time.offsetMinutes} * 60);
  struct tm t {};
  gmtime_r(&local, &t);
  const int offset = time.offsetMinutes < 0 ? -time.offsetMinutes : time.offsetMinutes;
  char text[96];
  snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d %c%02d%02d", kDays[t.tm_wday % 7], t.tm_mday,
           kMonths[t.tm_mon % 12], t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec, time.offsetMinutes < 0 ? '-' : '+',
           offset / 60, offset % 60);
  return std::string(text) + " (" + time.zoneName + ")";
}

bool HasLineBreakOrNul(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// ---- CMailMessage ----

CMailMessage::CMailMessage() : clock_(&SystemMailClock()) {}

const std::vector<CMailMessage::CRecipient>* CMailMessage::List(int kind) const {
  switch (kind) {
    case kRecipientTo: return &to_;
    case kRecipientCc: return &cc_;
    case kRecipientBcc: return &bcc_;
    default: return nullptr;
  }
}

bool CMailMessage::AppendRecipient(const std::string& address, const std::string& displayName, int kind) {
  auto* list = const_cast<std::vector<CRecipient>*>(List(kind));
  if (!list) return false;
  list->push_back({address, displayName});
  return true;
}

bool CMailMessage::AppendRecipientList(std::string_view text, int kind, std::string* badEntry) {
  size_t start = 0;
  for (;;) {
    const size_t semi = text.find(';', start);
    const std::string_view entry = text.substr(start, semi == std::string_view::npos ? std::string_view::npos : semi - start);
    const size_t lt = entry.find('<');
    const size_t gt = entry.find('>');
    if (lt == std::string_view::npos) {
      if (gt != std::string_view::npos) {
        if (badEntry) *badEntry = entry;
        return false;
      }
      AppendRecipient(std::string(entry), "", kind);
    } else {
      if (gt == std::string_view::npos || gt < lt) {
        if (badEntry) *badEntry = entry;
        return false;
      }
      AppendRecipient(std::string(entry.substr(lt + 1, gt - lt - 1)), std::string(entry.substr(0, lt)), kind);
    }
    if (semi == std::string_view::npos) return true;
    start = semi + 1;
  }
}

int CMailMessage::RecipientCount(int kind) const {
  const auto* list = List(kind);
  return list ? static_cast<int>(list->size()) : 0;
}

bool CMailMessage::RecipientAt(int index, int kind, std::string& address, std::string& displayName) const {
  const auto* list = List(kind);
  if (!list || index < 0 || static_cast<size_t>(index) >= list->size()) return false;
  address = (*list)[index].address;
  displayName = (*list)[index].displayName;
  return true;
}

std::vector<CMailMessage::CRecipient> CMailMessage::ReceivedRecipients(std::string_view value) {
  std::vector<CRecipient> out;
  auto add = [&](std::string_view entry) {
    entry = Trim(entry);
    if (entry.empty()) return;
    const size_t lt = entry.rfind('<');
    const size_t gt = lt == std::string_view::npos ? std::string_view::npos : entry.find('>', lt);
    if (gt == std::string_view::npos) {
      out.push_back({std::string(entry), ""});
      return;
    }
    std::string_view name = Trim(entry.substr(0, lt));
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
    out.push_back({std::string(Trim(entry.substr(lt + 1, gt - lt - 1))), std::string(name)});
  };
  bool quoted = false;
  int angle = 0;
  size_t start = 0;
  for (size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && c == '<') {
      ++angle;
    } else if (!quoted && c == '>' && angle > 0) {
      --angle;
    } else if (!quoted && angle == 0 && (c == ',' || c == ';')) {
      add(value.substr(start, i - start));
      start = i + 1;
    }
  }
  add(value.substr(start));
  return out;
}

std::string CMailMessage::UnsafeHeaderField() const {
  if (HasLineBreakOrNul(Sender)) return "From";
  if (HasLineBreakOrNul(Subject)) return "Subject";
  if (HasLineBreakOrNul(MailerName)) return "X-Mailer";
  static const char* const kNames[] = {"To", "CC", "BCC"};
  for (int kind = kRecipientTo; kind <= kRecipientBcc; ++kind)
    for (const CRecipient& r : *List(kind))
      if (HasLineBreakOrNul(r.address) || HasLineBreakOrNul(r.displayName) || r.address.find_first_of("<>") != std::string::npos)
        return std::string(kNames[kind]) + " address";
  return {};
}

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

std::string CMailMessage::RecipientLine(int kind) const {
  std::string line;
  for (const CRecipient& r : *List(kind)) {
    if (!line.empty()) line += ',';
    line += EncodeDisplayName(r.displayName) + "<" + r.address + ">";
  }
  return line;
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

// ---- agents ----

void CMIMEMessage::CMIMETypeManager::RegisterAgent(std::unique_ptr<CMIMEContentAgent> agent) {
  if (!agent) return;
  std::lock_guard<std::mutex> lock(mutex_);
  agents_.push_back(std::move(agent));
}

CMIMEMessage::CMIMEContentAgent* CMIMEMessage::CMIMETypeManager::FindAgent(int code) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& agent : agents_)
    if (agent->HandlesType(code)) return agent.get();
  return nullptr;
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

// ---- CMIMEMessage ----

CMIMEMessage::CMIMEMessage() {
  agents_.RegisterAgent(std::make_unique<CTextPlain>(LineWidth));
  agents_.RegisterAgent(std::make_unique<CAppOctetStream>());
}

void CMIMEMessage::InsertPart(std::string_view content, int atTail, const std::string& parameters, int encoding,
                              bool isFile) {
  CMIMEPart part;
  part.encoding = encoding;
  part.contentType = atTail;
  part.parameters = parameters;
  part.isFile = isFile;
  part.content = Trim(content);
  if (atTail == 0)
    parts_.insert(parts_.begin(), std::move(part));
  else
    parts_.push_back(std::move(part));
}

bool CMIMEMessage::PartAt(int index, std::string& content, int& contentType, std::string& parameters,
                          bool& isFile) const {
  if (index < 0 || static_cast<size_t>(index) >= parts_.size()) {
    content.clear();
    contentType = kContentOctetStream;
    parameters.clear();
    isFile = false;
    return false;
  }
  const CMIMEPart& p = parts_[index];
  content = p.content;
  contentType = p.contentType;
  parameters = p.parameters;
  isFile = p.isFile;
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

bool CMIMEMessage::SaveAttachment(const std::string& name, const std::function<bool(int fd)>& write,
                                  std::string& path) {
  const size_t dot = name.rfind('.');
  const std::string base = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  const std::string extension = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
  auto candidate = [&](int n) { return n == 0 ? name : base + "-" + std::to_string(n) + extension; };

  if (!saveAttachments_) {
    for (int n = 0; n <= 9999; ++n) {
      std::string c = candidate(n);
      if (usedNames_.insert(c).second) {
        path = std::move(c);
        return true;
      }
    }
    saveError_ = "Unable to find a free name for the attachment " + name;
    return false;
  }

  if (folder_.empty()) {
    const char* tmpdir = getenv("TMPDIR");
    const std::string root = tmpdir && *tmpdir ? tmpdir : "/tmp";
    std::string pattern = root + "/zovmail-XXXXXX";
    if (!mkdtemp(pattern.data())) {
      saveError_ = "Unable to make a folder for the attachments in " + root + ": " + strerror(errno);
      return false;
    }
    folder_ = pattern;
  }
  for (int n = 0; n <= 9999; ++n) {
    const std::string c = candidate(n);
    if (usedNames_.count(c)) continue;
    const std::string full = folder_ + "/" + c;
    const int fd = open(full.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) {
      saveError_ = "Unable to save the attachment " + name + ": " + strerror(errno);
      return false;
    }
    errno = 0;
    const bool written = write(fd);
    const int writeErrno = errno ? errno : EIO;
    if (close(fd) != 0 || !written) {
      unlink(full.c_str());
      saveError_ = "Unable to save the attachment " + name + ": " + strerror(written ? errno : writeErrno);
      return false;
    }
    usedNames_.insert(c);
    savedFiles_.push_back(full);
    path = full;
    return true;
  }
  saveError_ = "Unable to find a free name for the attachment " + name;
  return false;
}

void CMIMEMessage::RemoveSavedFiles() {
  for (const std::string& file : savedFiles_) unlink(file.c_str());
  savedFiles_.clear();
  if (!folder_.empty()) rmdir(folder_.c_str());
  folder_.clear();
}

// ---- part helpers ----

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

// The length of the valid UTF-8 sequence at text[i], or 0.
size_t Utf8SequenceLength(std::string_view text, size_t i) {
  const auto c = static_cast<unsigned char>(text[i]);
  size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
  if (n == 0 || i + n > text.size() || (n == 2 && c < 0xC2)) return 0;
  for (size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
  return n;
}

std::string CleanFileName(std::string_view raw) {
  // Bytes that are not UTF-8 become '_', so that the name saved is the name
  // reported (texts reach clients as UTF-16).
  std::string name;
  name.reserve(raw.size());
  for (size_t i = 0; i < raw.size();) {
    const size_t n = Utf8SequenceLength(raw, i);
    if (n == 0) {
      name += '_';
      ++i;
    } else {
      name.append(raw.substr(i, n));
      i += n;
    }
  }
  std::string out;
  out.reserve(name.size());
  for (char c : name) {
    switch (c) {
      case '/': case '|': case '*': case '?': case ':': case '\\': case '>': case '<':
      case '\r': case '\n': case ' ': case '\0':
        break;
      default:
        out += c;
    }
  }
  // A name the file system cannot take is shortened, its extension kept.
  constexpr size_t kMaxName = 200;
  if (out.size() > kMaxName) {
    const size_t dot = out.rfind('.');
    const size_t extension = dot != std::string::npos && out.size() - dot <= 20 ? out.size() - dot : 0;
    size_t keep = kMaxName - extension;
    while (keep > 0 && (static_cast<unsigned char>(out[keep]) & 0xC0) == 0x80) --keep;
    out = out.substr(0, keep) + out.substr(out.size() - extension);
  }
  if (out.empty() || out == "." || out == "..") return "NoNameFile";
  if (out[0] == '-') out[0] = 'a';
  return out;
}

std::string WrapText(std::string_view text, size_t width) {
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

}  // namespace mime

}  // namespace zov
