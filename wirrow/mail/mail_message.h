// One Internet mail message in memory: CMailMessage (RFC 822: sender, three
// recipient lists, subject, header and body text) and CMIMEMessage (a
// multipart/mixed message of parts written by content agents), composed for
// sending or rebuilt from a retrieved message.
//
//   CMIMEMessage m;
//   m.Sender = "Site 12 <s12@example.com>";
//   m.AppendRecipientList("HQ <hq@example.com>;x@example.com", kRecipientTo);
//   m.Subject = "Export";  m.Body = "Files attached.";
//   m.InsertPart("/data/a.dat", 1, "", kEncodingBase64, true);
//   if (!m.ComposeMessage()) report(m.ComposeError());   // m.Header, m.Body: the text to send
//
//   CMIMEMessage r;  r.Header = ...;  r.Body = ...;       // as retrieved, dots unstuffed
//   r.ParseHeader();  r.ParseBody();                       // text parts in Body, files saved
//
// Text is UTF-8. Mail whose text is ASCII is written byte for byte as the
// mail of old was; a non-ASCII text part is labelled "charset=utf-8" and
// "8bit", and non-ASCII sender, display names and subject are written as
// RFC 2047 words. Parsing keeps header values as they arrive.
//
// Received attachments are written into a new private folder (0700) per
// message under the temporary folder, each file created exclusively, never
// through a link, under its cleaned name made unique; with saving switched
// off the parts are only named. The folder's name carries the process that
// made it: a later message removes the folders of this user's processes
// that ended without removing theirs (killed, say). A file that cannot be
// written is a failure (SaveError), not a dropped part, and so is a part
// whose header runs into its body without the empty line between them. A
// part that is not text is a file even without a usable name
// ("NoNameFile"), and the parts of a multipart inside a part are read as
// the message's own.
//
// One file per concern: mail_message.cpp (the model and its parts),
// mail_address.cpp (recipient lists), mail_words.cpp (RFC 2047 words),
// mail_date.cpp (clock, zone and Date text), mail_compose.cpp,
// mail_parse.cpp and mail_attachments.cpp (saving received files).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zov {

// Which recipient list: To, Cc or Bcc. Any other value selects nothing.
enum RecipientKind { kRecipientTo = 0, kRecipientCc = 1, kRecipientBcc = 2 };

enum TransferEncodingCode {
  kEncoding7Bit = 0,
  kEncoding8Bit = 1,
  kEncodingBinary = 2,
  kEncodingQuotedPrintable = 3,
  kEncodingBase64 = 4,
};

enum ContentTypeCode {
  kContentTextPlain = 0,
  kContentOctetStream = 1,
  kContentTextXml = 2,
};

// The instant a message is dated with, and the local zone then.
struct MailTime {
  int64_t utcSeconds = 0;  // since 1970
  int offsetMinutes = 0;   // local time minus UTC
  std::string zoneName;    // "Eastern Standard Time", or the daylight name when it applies
};

class MailClock {
 public:
  virtual ~MailClock() = default;
  virtual MailTime Now() const = 0;
};

// The system's clock and zone (TZ, else the machine's own), the zone named
// by its English long name.
const MailClock& SystemMailClock();

// "Tue, 15 Dec 2026 01:07:00 -0500 (Eastern Standard Time)": the local time
// in English, the offset in hours and minutes, the zone name.
std::string FormatMailDate(const MailTime& time);

// True when the text holds CR, LF or NUL: such text would start a header
// line or command of its own.
bool HasLineBreakOrNul(std::string_view text);

class CMailMessage {
 public:
  struct CRecipient {
    std::string address;
    std::string displayName;
  };

  CMailMessage();
  virtual ~CMailMessage() = default;
  CMailMessage(const CMailMessage&) = delete;
  CMailMessage& operator=(const CMailMessage&) = delete;

  // Appends one recipient to the kind's list; false for an unknown kind.
  bool AppendRecipient(const std::string& address, const std::string& displayName, int kind);
  // Adds the entries of a ';'-separated list: "addr" or "Name <addr>" (an
  // empty entry is an empty address). False at the first malformed entry
  // ('<' without a '>' after it, or '>' without a '<' before it), whose text
  // goes to *badEntry; the entries before it stay added.
  bool AppendRecipientList(std::string_view text, int kind, std::string* badEntry = nullptr);
  int RecipientCount(int kind) const;
  // False, outputs unchanged, for an index outside the kind's list.
  bool RecipientAt(int index, int kind, std::string& address, std::string& displayName) const;
  const std::vector<CRecipient>* List(int kind) const;

  // The recipients of a received To or Cc value: entries separated by ','
  // or ';' outside quotes and angle brackets; "Name <addr>" gives addr with
  // the name (trimmed, unquoted), a bare entry itself trimmed; empty entries
  // are skipped.
  static std::vector<CRecipient> ReceivedRecipients(std::string_view value);

  // Builds Header and Body for sending: BeginHeader, BuildHeader,
  // CloseHeader, FinishBody. False with ComposeError() when a part could
  // not be written (an attachment that cannot be opened).
  bool ComposeMessage();
  void BeginHeader() { Header.clear(); }
  void AppendHeaderLine(std::string_view text);
  void CloseHeader() { Header += "\r\n"; }

  // Reads From, To, Date (all three needed), Subject and Cc from Header.
  virtual bool ParseHeader();
  // Rewrites Body as received (dots were unstuffed by the POP3 client).
  virtual bool ParseBody() { return true; }

  // The field whose text would break the header ("Subject", "From", "To
  // address", ...), or "" when every field is clean.
  std::string UnsafeHeaderField() const;
  void SetClock(const MailClock* clock) { clock_ = clock ? clock : &SystemMailClock(); }
  const std::string& ComposeError() const { return composeError_; }

  std::string Sender;  // the From text: "addr" or "Name <addr>"
  std::string Subject;
  std::string MailerName = "Wirrow Mail";
  std::string Header;
  std::string DateText;
  int64_t DateTime = 0;  // seconds since 1970
  std::string Body;
  size_t LineWidth = 76;

 protected:
  virtual void BuildHeader();
  virtual void FinishBody();
  // The lines From to X-Mailer.
  void BuildBaseHeader();
  // "display name<address>" entries joined by ",".
  std::string RecipientLine(int kind) const;

  const MailClock* clock_;
  std::string composeError_;

 private:
  std::vector<CRecipient> to_, cc_, bcc_;
};

class CMIMEMessage : public CMailMessage {
 public:
  struct CMIMEPart {
    int encoding = kEncoding7Bit;
    int contentType = kContentOctetStream;
    std::string parameters;
    bool isFile = false;
    std::string content;  // the text, or the file's path (its name when not saved)
  };

  // Writes one kind of part into a message body.
  class CMIMEContentAgent {
   public:
    explicit CMIMEContentAgent(int id) : id_(id) {}
    virtual ~CMIMEContentAgent() = default;
    bool HandlesType(int code) const { return code == id_; }
    // Appends the part (its header lines and content) to `body`; false when
    // its content cannot be had.
    virtual bool AppendPart(const std::string& content, const std::string& parameters, int encoding, bool isFile,
                            std::string& body) = 0;
    virtual std::string ContentTypeName() const = 0;
    virtual std::string BuildPartHeader(const std::string& content, const std::string& parameters, int encoding,
                                        bool isFile) = 0;

   private:
    int id_;
  };

  // text/plain, wrapped at the line width.
  class CTextPlain final : public CMIMEContentAgent {
   public:
    explicit CTextPlain(size_t lineWidth) : CMIMEContentAgent(kContentTextPlain), lineWidth_(lineWidth) {}
    bool AppendPart(const std::string& content, const std::string& parameters, int encoding, bool isFile,
                    std::string& body) override;
    std::string ContentTypeName() const override { return "text/plain"; }
    std::string BuildPartHeader(const std::string& content, const std::string& parameters, int encoding,
                                bool isFile) override;

   private:
    size_t lineWidth_;
  };

  // An attached file as application/octet-stream in base64.
  class CAppOctetStream final : public CMIMEContentAgent {
   public:
    CAppOctetStream() : CMIMEContentAgent(kContentOctetStream) {}
    bool AppendPart(const std::string& path, const std::string& parameters, int encoding, bool isFile,
                    std::string& body) override;
    std::string ContentTypeName() const override { return "application/octet-stream"; }
    std::string BuildPartHeader(const std::string& path, const std::string& parameters, int encoding,
                                bool isFile) override;
    // Appends the base64 of the open file in 76-character lines and one
    // more CR LF; false on a read failure.
    bool AppendFileContent(int fd, int encoding, std::string& body);
  };

  // The message's agents, looked up by content type.
  class CMIMETypeManager {
   public:
    void RegisterAgent(std::unique_ptr<CMIMEContentAgent> agent);
    CMIMEContentAgent* FindAgent(int code);

   private:
    std::mutex mutex_;
    std::vector<std::unique_ptr<CMIMEContentAgent>> agents_;
  };

  CMIMEMessage();
  ~CMIMEMessage() override = default;

  // Adds a part: content trimmed of white space; atTail 0 puts a text/plain
  // part at the head, 1 an application/octet-stream part at the tail.
  void InsertPart(std::string_view content, int atTail, const std::string& parameters, int encoding, bool isFile);
  // "", 1, "", false (and false) for an index outside the list.
  bool PartAt(int index, std::string& content, int& contentType, std::string& parameters, bool& isFile) const;
  int PartCount() const { return static_cast<int>(parts_.size()); }
  const std::vector<CMIMEPart>& Parts() const { return parts_; }

  bool ParseHeader() override;
  bool ParseBody() override;

  // Whether received attachments are written (default) or only named.
  void SetSaveAttachments(bool save) { saveAttachments_ = save; }
  // The folder made for this message's attachments ("" while none).
  const std::string& AttachmentFolder() const { return folder_; }
  // Why the parts could not all be kept: an attachment that could not be
  // written, or a part whose body cannot be told from its header ("" when
  // all were kept).
  const std::string& SaveError() const { return saveError_; }
  // Deletes every file written for this message and its folder.
  void RemoveSavedFiles();
  // The saved files are handed to the caller and stay: their folder is no
  // longer one being filled, which a later reader would take for a killed
  // reader's and remove. False with SaveError() when that cannot be marked.
  bool KeepSavedFiles();

  std::string Preamble = "This is a multi-part message in MIME format.";
  std::string Boundary = "ZT_MAIL_PaRt_BoUnDaRy_05151998";
  std::string ContentType = "multipart/mixed";

 protected:
  void BuildHeader() override;
  void FinishBody() override;
  void AppendParts();

 private:
  void AppendBoundary();
  void AppendClosingBoundary();
  // How deep multiparts inside parts are opened; a deeper one stays text.
  static constexpr int kMaxPartDepth = 8;
  // The parts of a multipart text between `boundary` lines, at `depth`
  // inside the message: text parts appended to `out`, files saved into the
  // part list, a part that is itself a multipart opened in turn. False when
  // a file could not be saved (SaveError).
  bool ParseParts(std::string_view text, const std::string& boundary, int depth, std::string& out);
  // Decodes one received part (its text from the end of the boundary line):
  // true when it is a file part, `content` its path (or name); otherwise
  // `content` is the text for the body. A part whose header is followed by
  // a line that is no header field, without an empty line first, is kept
  // by no one: false with SaveError().
  bool DecodePart(std::string_view part, int encoding, int type, std::string& content);
  // Makes the file of an attachment under its cleaned name (made unique)
  // and fills it through `write`; false with SaveError(). With saving off,
  // only the name is chosen.
  bool SaveAttachment(const std::string& name, const std::function<bool(int fd)>& write, std::string& path);

  std::vector<CMIMEPart> parts_;
  CMIMETypeManager agents_;
  bool saveAttachments_ = true;
  std::string folder_;
  std::vector<std::string> savedFiles_;
  std::set<std::string> usedNames_;
  std::string saveError_;
};

// The pieces of the received-part helpers, for the tests.
namespace mime {
// "\r\n" + the part's header lines (the text before its first empty line).
std::string PartHeader(std::string_view part);
int PartTransferEncoding(std::string_view part);
int PartContentType(std::string_view part);
// The file name of a part: the first of its "filename", "file" and "name"
// parameters (matched without regard to case, after a ';' or a blank) that
// gives a name once only what follows its last '\' or '/' is kept. RFC
// 2231's forms of a parameter come before its plain form: "filename*=" with
// charset'language' and %XX bytes, and the pieces "filename*0*=",
// "filename*1*=", ... (or unencoded "filename*0=", ...) joined in order; a
// name in another character set is turned into UTF-8.
std::string PartFileName(std::string_view part);
// The boundary of a part that is itself a multipart ("" for any other part).
std::string PartBoundary(std::string_view part);
// True for a part whose Content-Type names neither text nor a multipart: a
// file even when it has no usable name. A part without a Content-Type is
// text.
bool IsNonTextPart(std::string_view part);
// The value of name= in a header text ("" when absent or not followed by '=').
std::string HeaderParameter(std::string_view text, std::string_view name);
// The name a received file is saved under: '/', '|', '*', '?', ':', '\',
// '>', '<', CR, LF, space and NUL removed, "" "." and ".." as "NoNameFile",
// a leading '-' as 'a', bytes that are not UTF-8 as '_', cut to 200 bytes.
std::string CleanFileName(std::string_view name);
// Breaks lines longer than `width` at their last space.
std::string WrapText(std::string_view text, size_t width);
}  // namespace mime

}  // namespace zov
