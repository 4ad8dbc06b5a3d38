// The message model: composed messages against golden files, the date line,
// recipient lists, wrapping, header parsing, received multipart bodies with
// their attachments saved safely (and removed after a killed reader), and a
// short fuzz of the parser.
#include "wirrow/mail/mail_message.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <random>

#include "wirrow/mail/mail_test_support.h"
#include "wirrow/mail/mime_codecs.h"

namespace zov {
namespace {

using mailtest::FolderEntries;
using mailtest::ReadFileText;
using mailtest::WriteFileText;

// A clock that stands still: 15 Dec 2026 06:07:08 UTC, in a zone of the test's choosing.
class FixedMailClock : public MailClock {
 public:
  explicit FixedMailClock(int offsetMinutes = -300, std::string name = "Eastern Standard Time")
      : offset_(offsetMinutes), name_(std::move(name)) {}
  MailTime Now() const override { return {1797314828, offset_, name_}; }

 private:
  int offset_;
  std::string name_;
};

std::string Golden(const char* name) { return ReadFileText(std::string(ZOV_MAIL_TESTDATA) + "/golden/" + name); }

class MailMessageFixture : public ::testing::Test {
 protected:
  // Two attachment files of fixed content.
  void SetUp() override {
    std::string bytes(100, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 3);
    WriteFileText(dir_.File("report.txt"), "Total sales 1234.56\r\n");
    WriteFileText(dir_.File("data.bin"), bytes);
  }
  zov::testing::TempDir dir_;
  FixedMailClock clock_;
};

TEST_F(MailMessageFixture, ComposesTheGoldenMessages) {
  {
    SCOPED_TRACE("a plain message");
    CMailMessage m;
    m.SetClock(&clock_);
    m.Sender = "\"Site 12\" <s12@example.com>";
    ASSERT_TRUE(m.AppendRecipientList("HQ <hq@example.com>;x@example.com", kRecipientTo));
    ASSERT_TRUE(m.AppendRecipientList("cc@example.com", kRecipientCc));
    ASSERT_TRUE(m.AppendRecipientList("hidden@example.com", kRecipientBcc));
    m.Subject = "Shift report";
    m.Body = "Line one\r\n.starts with a dot\r\n";
    ASSERT_TRUE(m.ComposeMessage());
    EXPECT_EQ(m.Header + m.Body, Golden("plain.eml"));
    EXPECT_EQ(m.DateTime, 1797314828);
  }
  {
    SCOPED_TRACE("a body and two attachments");
    CMIMEMessage m;
    m.SetClock(&clock_);
    m.Sender = "s12@example.com";
    m.AppendRecipientList("hq@example.com", kRecipientTo);
    m.Subject = "VORN_Remote_Export-12";
    m.Body = "The files of today.  " + std::string(30, 'x') + " and a line long enough to be wrapped at its last space "
             "before the limit of seventy-six characters.";
    m.InsertPart(dir_.File("report.txt"), 1, "", kEncodingBase64, true);
    m.InsertPart("  " + dir_.File("data.bin") + "  ", 1, "", kEncodingBase64, true);
    ASSERT_TRUE(m.ComposeMessage());
    EXPECT_EQ(m.Header + m.Body, Golden("mime_two_attachments.eml"));
  }
  {
    SCOPED_TRACE("an attachment and no body: no text part");
    CMIMEMessage m;
    m.SetClock(&clock_);
    m.Sender = "s12@example.com";
    m.AppendRecipientList("hq@example.com", kRecipientTo);
    m.InsertPart(dir_.File("report.txt"), 1, "", kEncodingBase64, true);
    ASSERT_TRUE(m.ComposeMessage());
    EXPECT_NE(m.Body.find("This is a multi-part message in MIME format.\r\n\r\n--ZT_MAIL_PaRt_BoUnDaRy_05151998\r\n"
                          "Content-Type: application/octet-stream; file=\"report.txt\"\r\n"),
              std::string::npos)
        << m.Body;
    EXPECT_EQ(m.Body.find("text/plain"), std::string::npos);
  }
  {
    SCOPED_TRACE("text beyond ASCII");
    CMIMEMessage m;
    m.SetClock(&clock_);
    m.Sender = "\"Zoë Café\" <zoe@example.com>";
    m.AppendRecipientList("Jürgen <j@example.com>", kRecipientTo);
    m.Subject = "Grüße aus der Filiale";
    m.Body = "Schöne Grüße\r\n";
    m.InsertPart(dir_.File("report.txt"), 1, "", kEncodingBase64, true);
    ASSERT_TRUE(m.ComposeMessage());
    EXPECT_EQ(m.Header + m.Body, Golden("utf8.eml"));
    CMailMessage plain;
    plain.SetClock(&clock_);
    plain.AppendRecipientList("j@example.com", kRecipientTo);
    plain.Body = "Grüße\n";  // a bare LF becomes CR LF
    ASSERT_TRUE(plain.ComposeMessage());
    EXPECT_NE(plain.Header.find("MIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n"
                                "Content-Transfer-Encoding: 8bit\r\n\r\n"),
              std::string::npos)
        << plain.Header;
    EXPECT_EQ(plain.Body, "Grüße\r\n");
  }
}

TEST_F(MailMessageFixture, AnAttachmentThatCannotBeOpenedFailsTheComposition) {
  for (const std::string& path : {dir_.File("missing.dat"), dir_.path()}) {
    CMIMEMessage m;
    m.AppendRecipientList("hq@example.com", kRecipientTo);
    m.InsertPart(dir_.File("report.txt"), 1, "", kEncodingBase64, true);
    m.InsertPart(path, 1, "", kEncodingBase64, true);
    EXPECT_FALSE(m.ComposeMessage());
    EXPECT_EQ(m.ComposeError(), "Unable to open the attachment " + path);
  }
}

TEST(MailMessage, DateLineCarriesHoursAndMinutesOfTheOffset) {
  const struct {
    int offset;
    const char* zone;
    const char* text;
  } cases[] = {
      {-300, "Eastern Standard Time", "Tue, 15 Dec 2026 01:07:08 -0500 (Eastern Standard Time)"},
      {330, "India Standard Time", "Tue, 15 Dec 2026 11:37:08 +0530 (India Standard Time)"},
      {-210, "Newfoundland Standard Time", "Tue, 15 Dec 2026 02:37:08 -0330 (Newfoundland Standard Time)"},
      {0, "Coordinated Universal Time", "Tue, 15 Dec 2026 06:07:08 +0000 (Coordinated Universal Time)"},
      {-420, "Mountain Standard Time", "Mon, 14 Dec 2026 23:07:08 -0700 (Mountain Standard Time)"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatMailDate({1797314828, c.offset, c.zone}), c.text);
  // The system clock names a zone and writes a well-formed line.
  const std::string now = FormatMailDate(SystemMailClock().Now());
  EXPECT_GT(now.size(), 31u) << now;
  EXPECT_EQ(now.back(), ')') << now;
}

TEST(MailMessage, RecipientListsAndTheirLines) {
  CMailMessage m;
  ASSERT_TRUE(m.AppendRecipientList("Head Office <hq@example.com>;x@example.com", kRecipientTo));
  std::string address, name;
  ASSERT_TRUE(m.RecipientAt(0, kRecipientTo, address, name));
  EXPECT_EQ(address, "hq@example.com");
  EXPECT_EQ(name, "Head Office ");  // the space before '<' stays
  ASSERT_TRUE(m.RecipientAt(1, kRecipientTo, address, name));
  EXPECT_EQ(address, "x@example.com");
  EXPECT_EQ(name, "");
  address = "kept";
  EXPECT_FALSE(m.RecipientAt(2, kRecipientTo, address, name));
  EXPECT_FALSE(m.RecipientAt(-1, kRecipientTo, address, name));
  EXPECT_EQ(address, "kept");
  EXPECT_EQ(m.RecipientCount(7), 0);
  EXPECT_FALSE(m.AppendRecipient("a@b", "", 7));

  const struct {
    const char* list;
    bool ok;
    int added;
    const char* bad;
  } cases[] = {
      {"", true, 1, ""},             // one empty address
      {"a@b;", true, 2, ""},         // and one after the last ';'
      {";;", true, 3, ""},
      {"a <b", false, 0, "a <b"},    // no '>'
      {">x", false, 0, ">x"},        // '>' without '<'
      {"c@d;x>y<z", false, 1, "x>y<z"},  // the first entry stays added
      {"<a@b>", true, 1, ""},
  };
  for (const auto& c : cases) {
    CMailMessage list;
    std::string bad;
    EXPECT_EQ(list.AppendRecipientList(c.list, kRecipientCc, &bad), c.ok) << c.list;
    EXPECT_EQ(list.RecipientCount(kRecipientCc), c.added) << c.list;
    EXPECT_EQ(bad, c.bad) << c.list;
  }

  FixedMailClock clock;
  m.SetClock(&clock);
  m.Sender = "s@example.com";
  ASSERT_TRUE(m.ComposeMessage());
  EXPECT_NE(m.Header.find("\r\nTo: Head Office <hq@example.com>,<x@example.com>\r\nCc: \r\n"), std::string::npos)
      << m.Header;
}

TEST(MailMessage, UnsafeHeaderTextIsNamed) {
  const struct {
    const char* sender;
    const char* subject;
    const char* to;
    const char* field;
  } cases[] = {
      {"a@b", "fine", "c@d", ""},
      {"a@b\r\nBcc: x@y", "s", "c@d", "From"},
      {"a@b", "s\nX-Injected: 1", "c@d", "Subject"},
      {"a@b", "s", "c@d\r\nRCPT TO:<x@y>", "To address"},
      {"a@b", "s", "Name\r\n <c@d>", "To address"},
  };
  for (const auto& c : cases) {
    CMailMessage m;
    m.Sender = c.sender;
    m.Subject = c.subject;
    m.AppendRecipientList(c.to, kRecipientTo);
    EXPECT_EQ(m.UnsafeHeaderField(), c.field) << c.subject;
  }
  CMailMessage nul;
  nul.Subject = std::string("a\0b", 3);
  EXPECT_EQ(nul.UnsafeHeaderField(), "Subject");
}

TEST(MailMessage, WrapTextBreaksLongLinesAtTheirLastSpace) {
  using mime::WrapText;
  const std::string words = std::string(70, 'a') + " bbbb cccc dddd";
  EXPECT_EQ(WrapText(words, 76), std::string(70, 'a') + " bbbb\r\ncccc dddd");
  EXPECT_EQ(WrapText("short line\r\n" + words, 76), "short line\r\n" + std::string(70, 'a') + " bbbb\r\ncccc dddd");
  // Blanks around the cut go.
  EXPECT_EQ(WrapText(std::string(74, 'a') + "   bbb", 76), std::string(74, 'a') + "\r\nbbb");
  // A line without a space is left as it is, however long.
  const std::string word(200, 'w');
  EXPECT_EQ(WrapText(word, 76), word);
  EXPECT_EQ(WrapText("", 76), "");
  // A paragraph: every line within the limit plus the word the scan resumed in.
  std::string paragraph;
  for (int i = 0; i < 60; ++i) paragraph += "word" + std::to_string(i) + " ";
  const std::string wrapped = WrapText(paragraph, 76);
  size_t start = 0;
  while (start < wrapped.size()) {
    size_t end = wrapped.find("\r\n", start);
    if (end == std::string::npos) end = wrapped.size();
    EXPECT_LE(end - start, 76u + 8u) << wrapped;
    start = end + 2;
  }
  EXPECT_EQ(wrapped.find("  "), std::string::npos);
  // 100 MB in one line without a space: one pass, unchanged.
  const std::string huge(100u << 20, 'z');
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_EQ(WrapText(huge, 76).size(), huge.size());
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(30));
}

TEST(MailMessage, ParsesHeaderFieldsFromTheFirstLineOn) {
  CMailMessage m;
  m.Header = "From: Site 12 <s12@example.com>\r\nTo: <hq@example.com>,Bob <b@example.com>\r\n"
             "Cc: c@example.com; \"Doe, J\" <j@example.com>\r\nDate: Tue, 15 Dec 2026 01:07:08 -0500\r\n"
             "Subject: =?utf-8?B?R3LDvMOfZQ==?=";
  ASSERT_TRUE(m.ParseHeader());
  EXPECT_EQ(m.Sender, "Site 12 <s12@example.com>");
  EXPECT_EQ(m.DateText, "Tue, 15 Dec 2026 01:07:08 -0500");
  EXPECT_EQ(m.Subject, "=?utf-8?B?R3LDvMOfZQ==?=");  // kept as it arrived
  ASSERT_EQ(m.RecipientCount(kRecipientTo), 2);
  std::string address, name;
  m.RecipientAt(1, kRecipientTo, address, name);
  EXPECT_EQ(address, "b@example.com");
  EXPECT_EQ(name, "Bob");
  ASSERT_EQ(m.RecipientCount(kRecipientCc), 2);
  m.RecipientAt(1, kRecipientCc, address, name);
  EXPECT_EQ(address, "j@example.com");
  EXPECT_EQ(name, "Doe, J");

  for (const char* header : {"To: a@b\r\nDate: x", "From: a@b\r\nDate: x", "From: a@b\r\nTo: c@d", "",
                             "from: a@b\r\nTo: c@d\r\nDate: x"}) {
    CMailMessage missing;
    missing.Header = header;
    EXPECT_FALSE(missing.ParseHeader()) << header;
  }
  CMailMessage noSubject;
  noSubject.Subject = "old";
  noSubject.Header = "From: a@b\r\nTo: c@d\r\nDate: x";
  EXPECT_TRUE(noSubject.ParseHeader());
  EXPECT_EQ(noSubject.Subject, "");
}

// A received message: header + body, parsed as the POP3 client does.
struct Received {
  explicit Received(const std::string& header, const std::string& body, bool save = true) {
    m.SetSaveAttachments(save);
    m.Header = header;
    m.Body = body;
    m.ParseHeader();
    parsed = m.ParseBody();
  }
  ~Received() { m.RemoveSavedFiles(); }
  std::vector<std::string> Files() const {
    std::vector<std::string> files;
    for (const auto& p : m.Parts())
      if (p.isFile) files.push_back(p.content);
    return files;
  }
  CMIMEMessage m;
  bool parsed = false;
};

const char kMimeHeader[] =
    "From: a@example.com\r\nTo: b@example.com\r\nDate: d\r\nSubject: s\r\nMIME-Version: 1.0\r\n"
    "Content-Type: multipart/mixed;\r\n\tboundary=\"XYZ\"";

std::string FilePart(const std::string& disposition, const std::string& content,
                     const std::string& type = "application/octet-stream") {
  return "--XYZ\r\nContent-Type: " + type + "\r\nContent-Transfer-Encoding: base64\r\n" + disposition + "\r\n\r\n" +
         CBase64::EncodeText(content.data(), content.size()) + "\r\n";
}

TEST(MailMessage, ReceivedPartsLandInTheBodyOrInAPrivateFolder) {
  zov::testing::TempDir tmp;
  mailtest::ScopedEnv env("TMPDIR", tmp.path());
  const std::string text = "--XYZ\r\nContent-Type: text/plain\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
                           CBase64::EncodeText("Hello ", 6) + "\r\n";
  const std::string qp = "--XYZ\r\nContent-Type: text/plain\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
                         "wor=\r\nld=21 username=3Dbob\r\n";
  Received r(kMimeHeader,
             "preamble\r\n" + text + qp + FilePart("Content-Disposition: attachment; filename=\"a.dat\"", "one") +
                 FilePart("Content-Disposition: attachment; filename=\"a.dat\"", "two") +
                 FilePart("Content-Disposition: attachment; filename=\"..\\x\\-a b.dat\"", "three") +
                 FilePart("Content-Disposition: attachment; filename=\"???\"", "four") +
                 FilePart("Content-Disposition: attachment; filename=\"..\"", "five") +
                 FilePart("Content-Disposition: attachment; filename=\"/etc/passwd\"", "six") +
                 FilePart("Content-Disposition: attachment; filename=\"\"", "seven", "text/plain") +
                 "--XYZ--\r\nepilogue\r\n");
  ASSERT_TRUE(r.parsed) << r.m.SaveError();
  EXPECT_EQ(r.m.Boundary, "XYZ");
  EXPECT_EQ(r.m.Body, "Hello world! username=bobseven");
  const std::string folder = r.m.AttachmentFolder();
  ASSERT_EQ(folder.rfind(tmp.path() + "/zovmail-", 0), 0u) << folder;
  struct stat st {};
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  const std::vector<std::string> expected = {folder + "/a.dat", folder + "/a-1.dat", folder + "/aab.dat",
                                             folder + "/NoNameFile", folder + "/NoNameFile-1", folder + "/passwd"};
  EXPECT_EQ(r.Files(), expected);
  const char* contents[] = {"one", "two", "three", "four", "five", "six"};
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(ReadFileText(expected[i]), contents[i]) << expected[i];
  EXPECT_EQ(FolderEntries(tmp.path()).size(), 1u);  // nothing outside the message's folder
}

TEST(MailMessage, NamesAreTakenFromPartHeadersOnly) {
  // A text part whose text says "username=bob" is text, not a file "bob".
  const std::string part = "--XYZ\r\nContent-Type: text/plain\r\n\r\nlogin: username=bob\r\n"
                           "Content-Transfer-Encoding: base64\r\n--XYZ--\r\n";
  Received r(kMimeHeader, part, false);
  EXPECT_TRUE(r.Files().empty());
  EXPECT_EQ(r.m.Body, "login: username=bob\r\nContent-Transfer-Encoding: base64");
  const struct {
    const char* part;
    const char* name;
  } cases[] = {
      {"\r\nContent-Type: application/x; name=report.csv\r\n\r\nx", "report.csv"},
      {"\r\nContent-Type: application/x; file=\"a b.txt\"; name=c\r\n\r\nx", "a b.txt"},
      {"\r\nContent-Disposition: attachment; filename=plain.txt; size=3\r\n\r\nx", "plain.txt"},
      {"\r\nContent-Disposition: attachment; filename=two words\r\n\r\nx", "two"},
      {"\r\nContent-Disposition: attachment; filename=\"C:\\dir/sub\\x.dat\"\r\n\r\nx", "x.dat"},
      {"\r\nContent-Type: text/plain\r\n\r\nname=body", ""},
      // RFC 2231: a whole name, pieces (%-encoded or not), another character
      // set; the extended form before the plain one, and a name after an
      // empty filename.
      {"\r\nContent-Disposition: attachment; filename*=UTF-8''%E2%82%AC%20rates.txt\r\n\r\nx", "\u20AC rates.txt"},
      {"\r\nContent-Disposition: attachment;\r\n filename*0*=utf-8''na%C3%AF;\r\n filename*2=\".csv\";\r\n"
       " filename*1*=ve%2Ddata\r\n\r\nx",
       "na\u00EFve-data.csv"},
      {"\r\nContent-Disposition: attachment; filename=\"plain.txt\"; FILENAME*=iso-8859-1'fr'd%E9j%E0.txt\r\n\r\nx",
       "d\u00E9j\u00E0.txt"},
      {"\r\nContent-Type: application/x; name=\"typed.dat\"\r\nContent-Disposition: attachment; filename=\"\"\r\n\r\nx",
       "typed.dat"},
      {"\r\nContent-Type: application/x; name*=us-ascii''..%2Fetc%5Cpasswd\r\n\r\nx", "passwd"},
      {"\r\nContent-Disposition: attachment; filename*=x-no-such-set''ab%FF.txt\r\n\r\nx", "ab\xFF.txt"},
      {"\r\nContent-Disposition: attachment; filename*=utf-8''100%.txt\r\n\r\nx", "100%.txt"},
      {"\r\nContent-Disposition: attachment; filename*=no-quotes.txt\r\n\r\nx", "no-quotes.txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(mime::PartFileName(c.part), c.name) << c.part;
  EXPECT_EQ(mime::CleanFileName(std::string(300, 'n') + ".txt").size(), 200u);
  EXPECT_EQ(mime::CleanFileName("-x"), "ax");
  EXPECT_EQ(mime::CleanFileName("caf\xE9 \xC3\xA9.txt"), "caf_\xC3\xA9.txt");  // Latin-1 byte, then UTF-8
  EXPECT_EQ(mime::CleanFileName("."), "NoNameFile");
  EXPECT_EQ(mime::HeaderParameter("multipart/mixed; BOUNDARY=\"q r\"", "boundary"), "q");
  EXPECT_EQ(mime::HeaderParameter("multipart/mixed; boundary x", "boundary"), "");
}

TEST(MailMessage, ReceivedBodiesOfOddShapes) {
  {
    SCOPED_TRACE("no closing boundary: the last part stays as it came");
    const std::string last = FilePart("Content-Disposition: attachment", "raw", "text/plain");
    Received r(kMimeHeader, FilePart("", "first", "text/plain") + last, false);
    EXPECT_EQ(r.m.Body, "first\r\n" + last);
  }
  {
    SCOPED_TRACE("no boundary parameter: one part, the whole message");
    Received r("From: a@b\r\nTo: c@d\r\nDate: x\r\nContent-Type: text/plain; charset=utf-8\r\n"
               "Content-Transfer-Encoding: quoted-printable",
               "caf=C3=A9\r\n", false);
    EXPECT_EQ(r.m.Body, "café\r\n");
  }
  {
    SCOPED_TRACE("a header without From: the whole message as one part");
    Received r("Subject: x\r\nContent-Type: application/pdf; name=\"doc.pdf\"\r\nContent-Transfer-Encoding: base64",
               CBase64::EncodeText("%PDF", 4), false);
    EXPECT_EQ(r.m.Body, "");
    EXPECT_EQ(r.Files(), std::vector<std::string>{"doc.pdf"});
  }
  {
    SCOPED_TRACE("a body that begins with the boundary, and a part without a header");
    Received r(kMimeHeader, "--XYZ\r\n\r\nbare text\r\n--XYZ--", false);
    EXPECT_EQ(r.m.Body, "bare text");
  }
  {
    // A part whose header runs into its body is not read, so that the
    // message stays in the mailbox; header lines alone are an empty body.
    const struct {
      const char* part;  // after the first part, before "\r\n--XYZ--"
      bool read;
      std::vector<std::string> files;
    } cases[] = {
        {"--XYZ\r\nContent-Type: application/octet-stream; name=a.dat\r\nContent-Transfer-Encoding: base64\r\nQUJD",
         false, {}},
        {"--XYZ\r\nContent-Type: text/plain\r\nHello", false, {}},
        {"--XYZ\r\nContent-Type: text/plain\r\nTotal sales: 5", false, {}},  // a name with a blank
        {"--XYZ\r\nbare text", false, {}},
        {"--XYZ\r\n continued", false, {}},
        {"--XYZ\r\nContent-Type: application/octet-stream;\r\n name=empty.dat\r\n", true, {"first.dat", "empty.dat"}},
        {"--XYZ\r\nContent-Type: text/plain", true, {"first.dat"}},
        {"--XYZ  ", true, {"first.dat"}},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.part);
      Received r(kMimeHeader,
                 FilePart("Content-Disposition: attachment; filename=first.dat", "1") + c.part + "\r\n--XYZ--\r\n",
                 false);
      EXPECT_EQ(r.parsed, c.read);
      EXPECT_EQ(r.m.SaveError(), c.read ? "" : "Unable to read a part of the message: no empty line ends its header");
      if (c.read) {
        EXPECT_EQ(r.Files(), c.files);
        EXPECT_EQ(r.m.Body, "");
      }
    }
  }
  {
    SCOPED_TRACE("10,000 parts");
    std::string body;
    for (int i = 0; i < 10000; ++i) body += "--XYZ\r\nContent-Type: text/plain\r\n\r\n" + std::to_string(i % 10) + "\r\n";
    body += "--XYZ--\r\n";
    const auto begin = std::chrono::steady_clock::now();
    Received r(kMimeHeader, body, false);
    EXPECT_EQ(r.m.Body.size(), 10000u);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(10));
  }
  {
    SCOPED_TRACE("names only when saving is off: still unique");
    Received r(kMimeHeader,
               FilePart("Content-Disposition: attachment; filename=x.txt", "1") +
                   FilePart("Content-Disposition: attachment; filename=x.txt", "2") + "--XYZ--\r\n",
               false);
    EXPECT_EQ(r.Files(), (std::vector<std::string>{"x.txt", "x-1.txt"}));
    EXPECT_EQ(r.m.AttachmentFolder(), "");
  }
}

TEST(MailMessage, FilesInsideNestedMultipartsAndWithoutNamesAreKept) {
  // A multipart/alternative and a file inside a multipart part, an unnamed
  // PDF, an unnamed HTML part (text: it stays in the body as before).
  const std::string nested =
      "--XYZ\r\nContent-Type: multipart/mixed;\r\n\tboundary=\"in\"\r\n\r\npreamble\r\n"
      "--in\r\nContent-Type: multipart/alternative; boundary=alt\r\n\r\n"
      "--alt\r\nContent-Type: text/plain\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\nplain=21\r\n"
      "--alt--\r\n"
      "--in\r\nContent-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n"
      "Content-Disposition: attachment; filename=inner.dat\r\n\r\n" + CBase64::EncodeText("inner", 5) +
      "\r\n--in--\r\n";
  Received r(kMimeHeader,
             nested + FilePart("", "%PDF", "application/pdf") + "--XYZ\r\nContent-Type: text/html\r\n\r\n<p>\r\n" +
                 "--XYZ--\r\n",
             false);
  ASSERT_TRUE(r.parsed);
  EXPECT_EQ(r.Files(), (std::vector<std::string>{"inner.dat", "NoNameFile"}));
  EXPECT_EQ(r.m.Body, "plain!<p>");

  // Saved, the unnamed file holds its decoded bytes.
  zov::testing::TempDir tmp;
  mailtest::ScopedEnv env("TMPDIR", tmp.path());
  Received saved(kMimeHeader, FilePart("Content-Disposition: attachment; filename=\"\"", "%PDF", "application/pdf") +
                                  "--XYZ--\r\n");
  ASSERT_TRUE(saved.parsed) << saved.m.SaveError();
  ASSERT_EQ(saved.Files().size(), 1u);
  EXPECT_EQ(ReadFileText(saved.Files()[0]), "%PDF");

  // Multiparts nested past any sense: the parse ends, the deepest kept as text.
  std::string deep = "innermost";
  for (int level = 100; level >= 0; --level)
    deep = "--b" + std::to_string(level) + "x\r\nContent-Type: multipart/mixed; boundary=b" +
           std::to_string(level + 1) + "x\r\n\r\n" + deep + "\r\n--b" + std::to_string(level) + "x--";
  Received r2("From: a@b\r\nTo: c@d\r\nDate: x\r\nContent-Type: multipart/mixed; boundary=b0x", deep, false);
  EXPECT_TRUE(r2.parsed);
  EXPECT_NE(r2.m.Body.find("innermost"), std::string::npos);
}

// Runs a reader in a child process that tells its attachment folder on a
// pipe, then either hands its files over and ends, or is killed before it
// could. The folder.
std::string FolderOfAReaderThatEnded(const std::string& body, bool handedOver) {
  const zov::testing::ChildReport child = zov::testing::RunChild([&](const auto& tell) {
    Received r(kMimeHeader, body);
    const bool kept = !handedOver || r.m.KeepSavedFiles();
    tell(r.m.AttachmentFolder());
    if (!handedOver) kill(getpid(), SIGKILL);
    _exit(kept ? 0 : 1);  // the program ends: the test's own clean-up does not run
    return 1;
  });
  return (handedOver ? child.ExitedWith(0) : child.Killed()) ? child.text : std::string();
}

TEST(MailMessage, TheFolderOfAKilledReaderGoesAtTheNextMessage) {
  zov::testing::TempDir tmp;
  mailtest::ScopedEnv env("TMPDIR", tmp.path());
  const std::string body = FilePart("Content-Disposition: attachment; filename=a.dat", "one") + "--XYZ--\r\n";
  // One that handed its file over and ended; then one killed with its
  // attachment saved, before it could hand it over.
  const std::string ended = FolderOfAReaderThatEnded(body, true);
  const std::string killed = FolderOfAReaderThatEnded(body, false);
  ASSERT_FALSE(killed.empty());
  ASSERT_FALSE(ended.empty());
  ASSERT_EQ(ReadFileText(killed + "/a.dat"), "one");

  Received first(kMimeHeader, body);
  ASSERT_TRUE(first.parsed) << first.m.SaveError();
  Received second(kMimeHeader, body);
  ASSERT_TRUE(second.parsed) << second.m.SaveError();
  std::vector<std::string> live = {first.m.AttachmentFolder().substr(tmp.path().size() + 1),
                                   second.m.AttachmentFolder().substr(tmp.path().size() + 1),
                                   ended.substr(tmp.path().size() + 1)};
  std::sort(live.begin(), live.end());
  EXPECT_EQ(FolderEntries(tmp.path()), live) << "the killed reader's folder went, the others stay";
  EXPECT_EQ(ReadFileText(ended + "/a.dat"), "one");
}

TEST(MailMessage, AnAttachmentThatCannotBeSavedFailsTheParse) {
  zov::testing::TempDir tmp;
  mailtest::ScopedEnv env("TMPDIR", tmp.File("missing/folder"));
  Received r(kMimeHeader, FilePart("Content-Disposition: attachment; filename=x.txt", "1") + "--XYZ--\r\n");
  EXPECT_FALSE(r.parsed);
  EXPECT_NE(r.m.SaveError().find("Unable to make a folder for the attachments in " + tmp.File("missing/folder")),
            std::string::npos)
      << r.m.SaveError();
  EXPECT_TRUE(r.Files().empty());
}

TEST(MailMessage, ShortFuzzOfTheParser) {
  // Cut, doubled and changed bytes of a valid multipart message: the parse
  // ends, whatever it finds.
  std::string valid = std::string(kMimeHeader) + "\r\n\r\n" + "--XYZ\r\nContent-Type: text/plain\r\n"
                      "Content-Transfer-Encoding: quoted-printable\r\n\r\nab=3D=\r\n--XYZ\r\n" +
                      FilePart("Content-Disposition: attachment; filename=\"f.bin\"", "payload") + "--XYZ--\r\n";
  std::mt19937 gen(2026);
  const char kTokens[][12] = {"--XYZ", "\r\n", "\r\n\r\n", "=", "filename=", "\"", ";", "--", "base64", "\0"};
  for (int round = 0; round < 3000; ++round) {
    std::string text = valid;
    const int edits = 1 + gen() % 6;
    for (int e = 0; e < edits && !text.empty(); ++e) {
      const size_t at = gen() % text.size();
      switch (gen() % 4) {
        case 0: text.erase(at, gen() % 20); break;
        case 1: text.insert(at, kTokens[gen() % 10]); break;
        case 2: text[at] = static_cast<char>(gen()); break;
        default: text.insert(at, text.substr(at, gen() % 40)); break;
      }
    }
    const size_t split = text.find("\r\n\r\n");
    Received r(split == std::string::npos ? "" : text.substr(0, split),
               split == std::string::npos ? text : text.substr(split + 4), false);
    ASSERT_LE(r.m.Body.size(), text.size() + 4);
  }
}

}  // namespace
}  // namespace zov
