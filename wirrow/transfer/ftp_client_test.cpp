// The FTP engine's dialogue against a scripted server on loopback: reply
// shapes, the logon table of every firewall kind, PASV and PORT, transfers
// that end well or badly, the closing reply, refused arguments, time-outs,
// a TLS start that meets no TLS, and how long the end of a data connection
// (under TLS or not) is read.
#include "wirrow/transfer/ftp_client.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "wirrow/transfer/ftp_test_support.h"

namespace zov {
namespace {

using ftptest::ReadWholeFile;
using ftptest::ScriptContext;
using ftptest::ScriptedFtpServer;
using net::Socket;
using net::testing::ScopedEnv;
using Lines = std::vector<std::string>;

// Closes with a reset, as a server that aborts does.
void Reset(Socket& s) {
  linger l{1, 0};
  setsockopt(s.Fd(), SOL_SOCKET, SO_LINGER, &l, sizeof l);
  s.Close();
}

// A direct logon of user "u" with password "p" to 127.0.0.1.
FtpLogon Direct(uint16_t port) {
  FtpLogon logon;
  logon.host = "127.0.0.1";
  logon.port = port;
  logon.user = "u";
  logon.password = "p";
  return logon;
}

class FtpEngine : public ::testing::Test {
 protected:
  // No dialogue here waits long; a fault shows as a failure, not a hang.
  ScopedEnv timeout_{"ZOV_NET_TIMEOUT", "5"};
  zov::testing::TempDir local_;
};

TEST_F(FtpEngine, ReplyShapes) {
  struct {
    const char* greeting;
    bool ok;
    const char* text;
  } cases[] = {
      // A multi-line reply ends only at its own code and a blank.
      {"220-Welcome\r\n second line\r\n221 another code\r\n220-still going\r\n220 ready\r\n", true, "220 ready"},
      {"200\r\n", true, "200"},
      {"220 LF only\n", true, "220 LF only"},
      {"no code here\r\n", false, "no code here"},
      {"\r\n", false, ""},
      {"421 Too many users\r\n", false, "421 Too many users"},
      // The server closes in the middle of a reply, or before any.
      {"220-first line\r\n", false, "Network error"},
      {"", false, "Network error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.greeting);
    // Sends the greeting and closes once the client has judged it.
    net::testing::LoopbackServer server([&](Socket& s) {
      ftptest::SendText(s, c.greeting);
      if (c.ok) s.WaitReadable(5000);
    });
    CFTPclient ftp;
    EXPECT_EQ(ftp.OpenControlChannel("127.0.0.1", server.Port()), c.ok);
    EXPECT_EQ(ftp.ReplyText, c.text);
    EXPECT_EQ(ftp.Connected(), c.ok);
    ftp.CloseControlChannel();
  }
}

TEST_F(FtpEngine, LongLinesEndlessRepliesAndSilentServers) {
  std::string big = "220 " + std::string(100 * 1024, 'w') + "\r\n";
  {
    ScriptedFtpServer server(big, ftptest::DefaultReply);
    CFTPclient ftp;
    EXPECT_TRUE(ftp.OpenControlChannel("127.0.0.1", server.Port()));
    EXPECT_EQ(ftp.ReplyText.size(), big.size() - 2);
    ftp.Quit();
  }
  {
    net::testing::LoopbackServer endless([](Socket& s) {
      std::string block;
      for (int i = 0; i < 1000; ++i) block += "220-and so on and so forth\r\n";
      for (size_t sent = 0; sent <= net::kMaxReplyBytes + block.size(); sent += block.size())
        if (!ftptest::SendText(s, block)) return;
    });
    CFTPclient ftp;
    EXPECT_FALSE(ftp.OpenControlChannel("127.0.0.1", endless.Port()));
    EXPECT_EQ(ftp.ReplyText, "Network error 90 in ReadControlString at ReadString.");
  }
  {
    // A server that stops answering: the configured time-out ends the wait.
    ScopedEnv quick("ZOV_NET_TIMEOUT", "0.3");
    ScriptedFtpServer server("220 hi\r\n", [](const std::string& command, ScriptContext& ctx) {
      if (command == "NOOP") {
        ctx.control().WaitReadable(3000);  // until the client gives up
        ctx.quit = true;
        return std::string();
      }
      return ftptest::DefaultReply(command, ctx);
    });
    CFTPclient ftp;
    ASSERT_TRUE(ftp.OpenControlChannel("127.0.0.1", server.Port()));
    EXPECT_FALSE(ftp.ExecuteCommand("NOOP"));
    EXPECT_EQ(ftp.ReplyText, "Network error 110 in ReadControlString at ReadString.");
    ftp.CloseControlChannel();
  }
}

struct LogonCase {
  FirewallKind kind;
  int port;
  std::map<std::string, std::string> replies;  // command -> reply line
  Lines commands;
  bool ok;
  const char* text;  // ReplyText after a failure
};

TEST_F(FtpEngine, LogonSequenceOfEveryFirewallKind) {
  const LogonCase cases[] = {
      {0, 21, {{"USER u", "230 In."}}, {"USER u"}, true, ""},
      {0, 21, {}, {"USER u", "PASS p"}, true, ""},
      {0, 21, {{"PASS p", "332 Account?"}, {"ACCT a", "230 In."}}, {"USER u", "PASS p", "ACCT a"}, true, ""},
      {0, 21, {{"PASS p", "332 Account?"}, {"ACCT a", "332 Again?"}}, {"USER u", "PASS p", "ACCT a"}, false,
       "Logon Failed"},
      {0, 21, {{"PASS p", "530 Login incorrect."}}, {"USER u", "PASS p"}, false, "530 Login incorrect."},
      {1, 21, {{"SITE h.example", "200 No."}}, {"USER fu", "PASS fp", "SITE h.example"}, false, "Logon Failed"},
      {1, 21, {}, {"USER fu", "PASS fp", "SITE h.example", "USER u", "PASS p"}, true, ""},
      {2, 2121, {}, {"USER fu", "PASS fp", "USER u@h.example:2121", "PASS p"}, true, ""},
      // A port stored as a negative 16-bit number is written unsigned.
      {2, -1, {}, {"USER fu", "PASS fp", "USER u@h.example:65535", "PASS p"}, true, ""},
      {3, 21, {{"OPEN h.example", "220 Open."}}, {"OPEN h.example", "USER u", "PASS p"}, true, ""},
      {4, 21, {}, {"USER fu", "PASS fp", "USER u", "PASS p"}, true, ""},
      {5, 21, {}, {"USER u@h.example", "PASS p"}, true, ""},
      {6, 21, {}, {"USER fu@h.example", "PASS fp", "USER u", "PASS p"}, true, ""},
      {7, 21, {}, {"USER u@h.example fu", "PASS p"}, true, ""},
      {7, 21, {{"USER u@h.example fu", "230 In."}}, {"USER u@h.example fu"}, false, "Logon Failed"},
      {8, 21, {}, {"USER u@fu@h.example", "PASS p@fp"}, true, ""},
  };
  for (const LogonCase& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind) + " first " + c.commands.front());
    ScriptedFtpServer server("220 firewall\r\n", [&](const std::string& command, ScriptContext& ctx) {
      auto it = c.replies.find(command);
      if (it != c.replies.end()) return it->second + "\r\n";
      if (command.rfind("SITE", 0) == 0) return std::string("331 Site ok.\r\n");
      return ftptest::DefaultReply(command, ctx);
    });
    CFTPclient ftp;
    FtpLogon logon;
    logon.user = "u";
    logon.password = "p";
    logon.account = "a";
    logon.port = c.port;
    logon.firewallUser = "fu";
    logon.firewallPassword = "fp";
    logon.firewallKind = c.kind;
    if (c.kind == 0) {
      logon.host = "127.0.0.1";
      logon.port = server.Port();
    } else {
      logon.host = "h.example";
      logon.firewallHost = "127.0.0.1";
      logon.firewallPort = server.Port();
    }
    EXPECT_EQ(ftp.Logon(logon), c.ok);
    if (!c.ok) {
      EXPECT_EQ(ftp.ReplyText, c.text);
    }
    EXPECT_EQ(ftp.Connected(), c.ok);
    EXPECT_EQ(ftp.HostName, logon.host);
    ftp.Quit();
    server.Join();
    Lines sent = server.Commands();
    if (c.ok) {
      ASSERT_FALSE(sent.empty());
      EXPECT_EQ(sent.back(), "QUIT");
      sent.pop_back();
    }
    EXPECT_EQ(sent, c.commands);
  }
}

TEST_F(FtpEngine, LogonRefusesBadKindsAndArgumentsWithoutConnecting) {
  CFTPclient ftp;
  ftp.ReplyText = "before";
  FtpLogon logon;
  logon.host = "127.0.0.1";
  logon.port = 1;  // nobody listens: any attempt would change the text
  logon.firewallKind = 9;
  EXPECT_FALSE(ftp.Logon(logon));
  EXPECT_EQ(ftp.ReplyText, "before");
  for (const std::string& user : {std::string("u\r\nDELE x"), std::string("u\n"), std::string("u\0x", 3)}) {
    logon.firewallKind = 0;
    logon.user = user;
    EXPECT_FALSE(ftp.Logon(logon));
    EXPECT_EQ(ftp.ReplyText, kBadArgumentText);
  }
  logon.user = "u";
  logon.password = "p\rq";
  EXPECT_FALSE(ftp.Logon(logon));
  EXPECT_EQ(ftp.ReplyText, kBadArgumentText);
}

TEST_F(FtpEngine, PassiveReplyForms) {
  struct {
    const char* reply;
    bool ok;
    const char* address;
    uint16_t port;
  } cases[] = {
      {"227 Entering Passive Mode (10,0,0,5,4,1).", true, "10.0.0.5", 1025},
      {"227 Entering Passive Mode 10,0,0,5,4,1", true, "10.0.0.5", 1025},
      {"227 Entering Passive Mode (10, 0, 0, 5, 195, 80)", true, "10.0.0.5", 50000},
      {"227 =10,0,0,5,4,1", false, "", 0},
      {"227 Entering Passive Mode (10,0,0,5,4)", false, "", 0},
      {"227 Entering Passive Mode (10,0,0,5,4,256)", false, "", 0},
      {"227 Entering Passive Mode (10,0,0,5,-4,1)", false, "", 0},
      {"227 Entering Passive Mode ()", false, "", 0},
      {"227 Entering Passive Mode", false, "", 0},
      {"227 Entering Passive Mode (1,2,3,4,99999999999999999999,1)", false, "", 0},
  };
  for (const auto& c : cases) {
    std::string address;
    uint16_t port = 0;
    EXPECT_EQ(ParsePassiveReply(c.reply, address, port), c.ok) << c.reply;
    if (c.ok) {
      EXPECT_EQ(address, c.address);
      EXPECT_EQ(port, c.port);
    }
  }
}

// A server for one transfer: `onTransfer` runs for RETR/STOR/APPE/LIST/NLST
// after the 150 reply and returns the closing reply.
ScriptedFtpServer TransferServer(std::function<std::string(const std::string&, ScriptContext&)> onTransfer,
                                 std::string announced = "127,0,0,1") {
  return ScriptedFtpServer("220 ready\r\n", [onTransfer, announced](const std::string& command, ScriptContext& ctx) {
    if (command == "PASV") return ctx.Passive(announced);
    for (const char* verb : {"RETR ", "STOR ", "APPE ", "LIST", "NLST"}) {
      if (command.rfind(verb, 0) == 0) {
        ctx.Send("150 Here it comes.\r\n");
        return onTransfer(command, ctx);
      }
    }
    return ftptest::DefaultReply(command, ctx);
  });
}

TEST_F(FtpEngine, PassiveConnectsToTheControlPeerAndActiveAcceptsIt) {
  const std::string content = "line one\r\nline two\r\n";
  for (bool passive : {true, false}) {
    SCOPED_TRACE(passive ? "passive" : "active");
    // The 227 reply names an address nobody should be sent to.
    ScriptedFtpServer server(
        TransferServer(
            [&](const std::string&, ScriptContext& ctx) {
              Socket d = ctx.Data();
              ftptest::SendText(d, content);
              return std::string("226 Transfer complete.\r\n");
            },
            "10,0,0,5"));
    CFTPSclient ftp;
    ASSERT_TRUE(ftp.Logon(Direct(server.Port())));
    std::string path = local_.File("get.txt");
    EXPECT_TRUE(ftp.TransferFile("remote.txt", path, passive, true, false)) << ftp.ReplyText;
    EXPECT_EQ(ftp.ReplyText, "226 Transfer complete.");
    EXPECT_EQ(ReadWholeFile(path), content);
    ftp.Quit();
    EXPECT_EQ(ftp.ReplyText, "Network error");
    server.Join();
    Lines sent = server.Commands();
    ASSERT_EQ(sent.size(), 5u);
    if (passive) {
      EXPECT_EQ(sent[2], "PASV");
    } else {
      EXPECT_EQ(sent[2].rfind("PORT 127,0,0,1,", 0), 0u) << sent[2];
    }
    EXPECT_EQ(sent[3], "RETR remote.txt");
    EXPECT_EQ(sent[4], "QUIT");
  }
}

TEST_F(FtpEngine, ClosingReplyDecidesANormalEnd) {
  struct {
    const char* closing;
    bool ok;
  } cases[] = {{"226 Done.", true}, {"426 Connection closed; transfer aborted.", false}};
  for (const auto& c : cases) {
    ScriptedFtpServer server(TransferServer([&](const std::string&, ScriptContext& ctx) {
      Socket d = ctx.Data();
      ftptest::SendText(d, "partial");
      return std::string(c.closing) + "\r\n";
    }));
    CFTPclient ftp;
    ASSERT_TRUE(ftp.Logon(Direct(server.Port())));
    std::string path = local_.File("closing.txt");
    EXPECT_EQ(ftp.TransferFile("f", path, true, true, false), c.ok);
    EXPECT_EQ(ftp.ReplyText, c.closing);
    EXPECT_EQ(ReadWholeFile(path), "partial");  // a failed download leaves the file as it was
    ftp.Quit();
  }
}

TEST_F(FtpEngine, ABrokenUploadFailsWhateverTheClosingReply) {
  // The server resets the data connection at once and still says 226.
  ScriptedFtpServer server(TransferServer([](const std::string&, ScriptContext& ctx) {
    Socket d = ctx.Data();
    char some[1024];
    d.Receive(some, sizeof some);  // the upload has begun
    Reset(d);
    return std::string("226 Transfer complete.\r\n");
  }));
  CFTPclient ftp;
  ASSERT_TRUE(ftp.Logon(Direct(server.Port())));
  std::string path = local_.File("upload.bin");
  ftptest::WriteRandomFile(path, 8 << 20, 7);
  EXPECT_FALSE(ftp.TransferFile("f", path, true, false, false));
  EXPECT_NE(ftp.ReplyText.find("in WriteDataString at Send."), std::string::npos) << ftp.ReplyText;
  ftp.Quit();
}

TEST_F(FtpEngine, DownloadResetMidStreamIsAReceiveFailure) {
  // The data connection is reset while the client is still receiving.
  ScriptedFtpServer server(TransferServer([](const std::string&, ScriptContext& ctx) {
    Socket d = ctx.Data();
    ftptest::SendText(d, "some bytes");
    usleep(100000);
    Reset(d);
    return std::string("226 Transfer complete.\r\n");
  }));
  CFTPclient ftp;
  ASSERT_TRUE(ftp.Logon(Direct(server.Port())));
  // A reset arrives as ECONNRESET on the client's next receive.
  bool ok = ftp.TransferFile("f", local_.File("mid.bin"), true, true, false);
  if (!ok) {
    EXPECT_EQ(ftp.ReplyText, "Network error 104 in ReceiveData at Receive.");
  } else {
    ADD_FAILURE() << "a reset data connection was taken for a whole file";
  }
  ftp.Quit();
}

TEST_F(FtpEngine, ServerThatClosesMidTransfer) {
  ScriptedFtpServer server(TransferServer([](const std::string&, ScriptContext& ctx) {
    Socket d = ctx.Data();
    ftptest::SendText(d, "half");
    d.Close();
    ctx.quit = true;  // and the control connection goes too
    return std::string();
  }));
  CFTPclient ftp;
  ASSERT_TRUE(ftp.Logon(Direct(server.Port())));
  EXPECT_FALSE(ftp.TransferFile("f", local_.File("half.bin"), true, true, false));
  EXPECT_EQ(ftp.ReplyText, "Network error");
}

TEST_F(FtpEngine, EmptyUploadAppendingDownloadsAndLocalFileErrors) {
  std::string received;
  std::string lastCommand;
  ScriptedFtpServer server(TransferServer([&](const std::string& command, ScriptContext& ctx) {
    lastCommand = command;
    Socket d = ctx.Data();
    if (command.rfind("RETR", 0) == 0) {
      ftptest::SendText(d, "+more");
    } else {
      received = ScriptContext::ReceiveAll(d);
    }
    return std::string("226 OK.\r\n");
  }));
  CFTPclient ftp;
  ASSERT_TRUE(ftp.Logon(Direct(server.Port())));

  std::string empty = local_.File("empty");
  ftptest::WriteRandomFile(empty, 0, 1);
  received = "not yet";
  EXPECT_TRUE(ftp.TransferFile("empty.dat", empty, true, false, false)) << ftp.ReplyText;
  EXPECT_EQ(received, "");
  EXPECT_EQ(lastCommand, "STOR empty.dat");
  EXPECT_TRUE(ftp.TransferFile("log.txt", empty, false, false, true)) << ftp.ReplyText;
  EXPECT_EQ(lastCommand, "APPE log.txt");

  std::string target = local_.File("append.txt");
  EXPECT_TRUE(ftp.TransferFile("a", target, true, true, true));  // missing: created
  EXPECT_EQ(ReadWholeFile(target), "+more");
  EXPECT_TRUE(ftp.TransferFile("a", target, true, true, true));  // existing: added at the end
  EXPECT_EQ(ReadWholeFile(target), "+more+more");

  for (const std::string& unwritable : {local_.File("no/such/folder/x"), local_.path()}) {
    EXPECT_FALSE(ftp.TransferFile("a", unwritable, true, true, false)) << unwritable;
    EXPECT_EQ(ftp.ReplyText, "Unable to open file on local machine");
  }
  EXPECT_FALSE(ftp.TransferFile("a", local_.File("missing-source"), true, false, false));
  EXPECT_EQ(ftp.ReplyText, "Unable to open file on local machine");

  // Names that would carry a second command are refused before anything is sent.
  size_t before = server.Commands().size();
  EXPECT_FALSE(ftp.TransferFile("x\r\nDELE important", target, true, true, false));
  EXPECT_EQ(ftp.ReplyText, kBadArgumentText);
  std::string text;
  EXPECT_FALSE(ftp.ListDirectory("LIST *\nDELE important", true, text));
  EXPECT_EQ(ftp.ReplyText, kBadArgumentText);
  EXPECT_EQ(server.Commands().size(), before);
  EXPECT_TRUE(ftp.ExecuteCommand("NOOP"));
  ftp.Quit();
}

TEST_F(FtpEngine, ADownloadReplacesTheLocalFileOnlyOnceItIsWhole) {
  // Each server breaks the download of a new copy its own way: the old copy
  // stays byte for byte with its mode, and nothing else is left beside it.
  enum Break { kRefused, kClosingReply, kReset, kServerGone, kNone };
  const std::string target = local_.File("books.dat");
  const std::string old = ftptest::WriteRandomFile(target, 50000, 11);
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  const std::string fresh = ftptest::WriteRandomFile(local_.File("fresh"), 200 * 1024, 12);
  unlink(local_.File("fresh").c_str());
  auto serve = [&](Break how) {
    return ScriptedFtpServer("220 ready\r\n", [&fresh, how](const std::string& command, ScriptContext& ctx) {
      if (command.rfind("RETR ", 0) != 0) return ftptest::DefaultReply(command, ctx);
      if (how == kRefused) return std::string("550 No such file.\r\n");
      ctx.Send("150 Here it comes.\r\n");
      Socket d = ctx.Data();
      ftptest::SendText(d, how == kNone ? fresh : fresh.substr(0, 98 * 1024));
      if (how == kReset) {
        usleep(100000);
        Reset(d);
      }
      d.Close();
      if (how == kServerGone) ctx.quit = true;
      return std::string(how == kClosingReply ? "426 Connection closed; transfer aborted.\r\n"
                         : how == kServerGone ? ""
                                              : "226 Transfer complete.\r\n");
    });
  };
  auto folder = [&] {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(local_.path())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  };
  auto modeOf = [](const std::string& path) -> mode_t {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
  };
  for (Break how : {kRefused, kClosingReply, kReset, kServerGone}) {
    SCOPED_TRACE(how);
    ScriptedFtpServer server = serve(how);
    CFTPclient ftp;
    ASSERT_TRUE(ftp.Logon(Direct(server.Port())));
    EXPECT_FALSE(ftp.TransferFile("books.dat", target, true, true, false));
    const std::string now = ReadWholeFile(target);
    EXPECT_TRUE(now == old) << now.size() << " bytes where the old copy had " << old.size();
    EXPECT_EQ(modeOf(target), static_cast<mode_t>(S_IFREG | 0640));
    EXPECT_EQ(folder(), Lines{"books.dat"});
  }

  // A whole download replaces the file and keeps its mode; a new file gets
  // the mode a plain create gives; a link there is replaced, not followed.
  const std::string fresher = local_.File("new.dat"), link = local_.File("link.dat"), aside = local_.File("aside");
  std::ofstream(aside) << "not to be written through a link";
  ASSERT_EQ(symlink(aside.c_str(), link.c_str()), 0);
  const mode_t mask = umask(0);
  umask(mask);
  for (const std::string& path : {target, fresher, link}) {
    SCOPED_TRACE(path);
    ScriptedFtpServer server = serve(kNone);
    CFTPclient ftp;
    ASSERT_TRUE(ftp.Logon(Direct(server.Port())));
    EXPECT_TRUE(ftp.TransferFile("books.dat", path, true, true, false)) << ftp.ReplyText;
    EXPECT_EQ(ftp.ReplyText, "226 Transfer complete.");
    EXPECT_TRUE(ReadWholeFile(path) == fresh);
    EXPECT_EQ(modeOf(path), static_cast<mode_t>(S_IFREG | (path == target ? 0640 : 0666 & ~mask)));
  }
  EXPECT_TRUE(ReadWholeFile(aside) == "not to be written through a link") << "written through the link";

  // A pipe (or a device such as /dev/null) is written in place, not replaced.
  const std::string pipe = local_.File("pipe");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  struct Reader {
    int fd;
    ~Reader() {
      if (fd >= 0) close(fd);
    }
  } reader{open(pipe.c_str(), O_RDONLY | O_NONBLOCK)};
  ASSERT_GE(fcntl(reader.fd, F_SETPIPE_SZ, 1 << 20), static_cast<int>(fresh.size()));
  {
    ScriptedFtpServer server = serve(kNone);
    CFTPclient ftp;
    ASSERT_TRUE(ftp.Logon(Direct(server.Port())));
    EXPECT_TRUE(ftp.TransferFile("books.dat", pipe, true, true, false)) << ftp.ReplyText;
  }
  std::string piped(fresh.size() + 1, '\0');
  piped.resize(std::max<ssize_t>(0, read(reader.fd, piped.data(), piped.size())));
  EXPECT_TRUE(piped == fresh) << piped.size() << " bytes through the pipe";
  EXPECT_TRUE(S_ISFIFO(modeOf(pipe)));
  EXPECT_EQ(folder(), (Lines{"aside", "books.dat", "link.dat", "new.dat", "pipe"}));
}

TEST_F(FtpEngine, PassiveAndPortFailures) {
  ScriptedFtpServer server("220 ready\r\n", [](const std::string& command, ScriptContext& ctx) {
    if (command == "PASV") return std::string("227 Entering Passive Mode (127,0,0,1,4).\r\n");
    if (command.rfind("PORT", 0) == 0) return std::string("500 PORT not allowed.\r\n");
    return ftptest::DefaultReply(command, ctx);
  });
  CFTPclient ftp;
  ASSERT_TRUE(ftp.Logon(Direct(server.Port())));
  std::string text;
  EXPECT_FALSE(ftp.ListDirectory("LIST", true, text));
  EXPECT_EQ(ftp.ReplyText, "227 Entering Passive Mode (127,0,0,1,4).");
  EXPECT_FALSE(ftp.ListDirectory("LIST", false, text));
  EXPECT_EQ(ftp.ReplyText, "500 PORT not allowed.");
  // The control connection is still in step.
  EXPECT_TRUE(ftp.ExecuteCommand("NOOP"));
  EXPECT_EQ(ftp.ReplyText, "200 OK.");
  ftp.Quit();
  server.Join();
  for (const std::string& c : server.Commands()) EXPECT_NE(c.rfind("LIST", 0), 0u) << c;
}

TEST_F(FtpEngine, ListingCollectsEverything) {
  ScriptedFtpServer server(TransferServer([](const std::string&, ScriptContext& ctx) {
    Socket d = ctx.Data();
    ftptest::SendText(d, "total 1\r\n-rw-r--r-- 1 o g 5 Jan 1 2020 a\r\nlast without end");
    return std::string("226 Directory send OK.\r\n");
  }));
  CFTPclient ftp;
  ASSERT_TRUE(ftp.Logon(Direct(server.Port())));
  std::string text;
  EXPECT_TRUE(ftp.ListDirectory("LIST", false, text));
  EXPECT_EQ(text, "total 1\r\n-rw-r--r-- 1 o g 5 Jan 1 2020 a\r\nlast without end");
  ftp.Quit();
}

TEST_F(FtpEngine, SecureLoginMeetsRefusalAndGarbage) {
  {
    ScriptedFtpServer server("220 plain only\r\n", [](const std::string& command, ScriptContext& ctx) {
      if (command == "AUTH TLS") return std::string("500 AUTH not understood.\r\n");
      return ftptest::DefaultReply(command, ctx);
    });
    CFTPSclient ftp;
    ftp.SecureLogin = true;
    EXPECT_FALSE(ftp.Logon(Direct(server.Port())));
    EXPECT_EQ(ftp.ReplyText, "500 AUTH not understood.");
    EXPECT_FALSE(ftp.Connected());
    server.Join();
    EXPECT_EQ(server.Commands(), Lines{"AUTH TLS"});  // no USER in the clear
  }
  {
    ScriptedFtpServer server("220 pretends\r\n", [](const std::string& command, ScriptContext& ctx) {
      if (command == "AUTH TLS") {
        ctx.Send("234 Proceed.\r\n");
        char hello[4096];
        ctx.control().Receive(hello, sizeof hello);
        ctx.Send("this is not a TLS record at all\r\n");
        ctx.quit = true;
      }
      return std::string();
    });
    CFTPSclient ftp;
    ftp.SecureLogin = true;
    EXPECT_FALSE(ftp.Logon(Direct(server.Port())));
    EXPECT_NE(ftp.ReplyText.find(" returned by InitializeSecurityContext (2)"), std::string::npos) << ftp.ReplyText;
    server.Join();
    EXPECT_EQ(server.Commands(), Lines{"AUTH TLS"});
  }
}

TEST_F(FtpEngine, ProtectionLevelFollowsSecureTransfer) {
  // Without TLS on the control connection no PROT is sent; SecureTransfer
  // then fails at the data handshake against a plain server.
  ScriptedFtpServer server(TransferServer([](const std::string&, ScriptContext& ctx) {
    Socket d = ctx.Data();
    char hello[4096];
    d.Receive(hello, sizeof hello);
    ftptest::SendText(d, "plain data, not TLS\r\n");
    d.Close();
    return std::string("226 OK.\r\n");
  }));
  CFTPSclient ftp;
  ftp.SecureTransfer = true;
  ASSERT_TRUE(ftp.Logon(Direct(server.Port())));
  EXPECT_FALSE(ftp.TransferFile("f", local_.File("f"), true, true, false));
  EXPECT_NE(ftp.ReplyText.find("returned by InitializeSecurityContext"), std::string::npos) << ftp.ReplyText;
  EXPECT_TRUE(ftp.ExecuteCommand("NOOP"));  // the closing reply was read
  ftp.Quit();
  server.Join();
  for (const std::string& c : server.Commands()) EXPECT_NE(c.rfind("PROT", 0), 0u);
}


// The server end of a TLS data connection, over memory buffers on the
// scripted server's socket.
class TlsDataEnd {
 public:
  explicit TlsDataEnd(Socket& s) : s_(s), ctx_(SSL_CTX_new(TLS_server_method())) {
    const auto& certs = net::testing::TestCerts::Get();
    SSL_CTX_use_certificate_chain_file(ctx_, certs.File("server.pem").c_str());
    SSL_CTX_use_PrivateKey_file(ctx_, certs.File("server.key").c_str(), SSL_FILETYPE_PEM);
    ssl_ = SSL_new(ctx_);
    in_ = BIO_new(BIO_s_mem());
    out_ = BIO_new(BIO_s_mem());
    BIO_set_mem_eof_return(in_, -1);
    SSL_set_bio(ssl_, in_, out_);
    SSL_set_accept_state(ssl_);
  }
  ~TlsDataEnd() {
    SSL_free(ssl_);
    SSL_CTX_free(ctx_);
  }
  TlsDataEnd(const TlsDataEnd&) = delete;
  TlsDataEnd& operator=(const TlsDataEnd&) = delete;
  // Sends `text` (after the handshake); false once a send has failed.
  bool Write(const std::string& text) {
    size_t n = 0;
    while (Continue(SSL_write_ex(ssl_, text.data(), text.size(), &n))) {
    }
    return sent_;
  }
  // Everything the client sends up to its close notify.
  std::string ReadAll() {
    std::string all;
    char buf[16384];
    for (size_t n = 0;;) {
      int r = SSL_read_ex(ssl_, buf, sizeof buf, &n);
      if (r == 1) all.append(buf, n);
      else if (!Continue(r)) return all;
    }
  }
  void CloseNotify() {
    SSL_shutdown(ssl_);
    Pump();
  }

 private:
  // Sends what the last call wrote; true when it wants more of the client's bytes (which are read).
  bool Continue(int result) {
    Pump();
    if (result == 1 || SSL_get_error(ssl_, result) != SSL_ERROR_WANT_READ) return false;
    char buf[16384];
    ssize_t n = s_.Receive(buf, sizeof buf);
    if (n <= 0) return false;
    BIO_write(in_, buf, static_cast<int>(n));
    return true;
  }
  void Pump() {
    char* p = nullptr;
    long n = BIO_get_mem_data(out_, &p);
    if (n > 0 && !s_.SendAll(p, static_cast<size_t>(n))) sent_ = false;
    (void)BIO_reset(out_);
  }
  Socket& s_;
  bool sent_ = true;
  SSL_CTX* ctx_;
  SSL* ssl_ = nullptr;
  BIO* in_ = nullptr;
  BIO* out_ = nullptr;
};

TEST_F(FtpEngine, TlsDataConnectionIsReadToTheServersCloseBeforeItCloses) {
  // After the client's close notify the server of an upload sends more under
  // TLS than the client's buffers hold unread, then its close notify, then
  // closes: all of it goes only to a client that reads on to the server's
  // close. One that closed at its own close notify would reset the
  // connection.
  ASSERT_TRUE(net::testing::TestCerts::Get().Ok());
  ScopedEnv ca("SSL_CERT_FILE", net::testing::TestCerts::Get().File("ca.pem"));
  const std::string content = ftptest::WriteRandomFile(local_.File("up.bin"), 20000, 3);
  for (bool download : {false, true}) {
    SCOPED_TRACE(download ? "download" : "upload");
    std::string received;
    bool tailSent = false;
    ScriptedFtpServer server(TransferServer([&](const std::string&, ScriptContext& ctx) {
      Socket data = ctx.Data();
      int small = 4096;  // the server's own buffer holds little of the tail
      setsockopt(data.Fd(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
      TlsDataEnd tls(data);
      if (download) {
        tailSent = tls.Write(content);
      } else {
        received = tls.ReadAll();
        tailSent = tls.Write(std::string(768 * 1024, 't'));
      }
      tls.CloseNotify();
      data.Shutdown(SHUT_WR);
      return std::string("226 Done.\r\n");
    }));
    CFTPSclient ftp;
    ftp.SecureTransfer = true;
    ASSERT_TRUE(ftp.Logon(Direct(server.Port())));
    const std::string local = local_.File(download ? "down.bin" : "up.bin");
    EXPECT_TRUE(ftp.TransferFile("f", local, true, download, false)) << ftp.ReplyText;
    EXPECT_EQ(ftp.ReplyText, "226 Done.");
    ftp.Quit();
    server.Join();
    EXPECT_EQ(download ? ReadWholeFile(local) : received, content);
    EXPECT_TRUE(tailSent);
  }
}

TEST_F(FtpEngine, ADataConnectionThatTricklesAfterTheTransferIsNotWaitedFor) {
  // The server has what it needs and has answered 226, then sends one byte
  // at a time for longer than the close of a data connection waits in all:
  // in the clear, under TLS before its close notify, or raw after it (which
  // anyone on the path could do). The client closes while the server is
  // still sending, and the transfer stands.
  ASSERT_TRUE(net::testing::TestCerts::Get().Ok());
  ScopedEnv ca("SSL_CERT_FILE", net::testing::TestCerts::Get().File("ca.pem"));
  ScopedEnv timeout("ZOV_NET_TIMEOUT", "2");  // so the close waits 2 s in all
  enum Trickle { kInTheClear, kUnderTls, kAfterCloseNotify };
  struct {
    const char* name;
    Trickle trickle;
    bool download;
  } cases[] = {
      {"plain upload", kInTheClear, false},
      {"upload, under TLS", kUnderTls, false},
      {"upload, after the close notify", kAfterCloseNotify, false},
      {"download, after the close notify", kAfterCloseNotify, true},
  };
  constexpr int kBytes = 200;  // one each 40 ms: 8 s
  const std::string content = ftptest::WriteRandomFile(local_.File("up.bin"), 20000, 5);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string received;
    int trickled = 0;
    ScriptedFtpServer server(TransferServer([&](const std::string&, ScriptContext& ctx) {
      Socket data = ctx.Data();
      std::unique_ptr<TlsDataEnd> tls;
      if (c.trickle != kInTheClear) tls = std::make_unique<TlsDataEnd>(data);
      if (c.download) tls->Write(content);
      else received = tls ? tls->ReadAll() : ScriptContext::ReceiveAll(data);
      if (c.trickle == kAfterCloseNotify) tls->CloseNotify();
      ctx.Send("226 Done.\r\n");
      for (; trickled < kBytes; ++trickled) {
        if (!(c.trickle == kUnderTls ? tls->Write("x") : ftptest::SendText(data, "x"))) break;
        usleep(40000);
      }
      if (c.trickle == kUnderTls) tls->CloseNotify();
      data.Shutdown(SHUT_WR);
      return std::string();
    }));
    CFTPSclient ftp;
    ftp.SecureTransfer = c.trickle != kInTheClear;
    ASSERT_TRUE(ftp.Logon(Direct(server.Port())));
    const std::string local = local_.File(c.download ? "down.bin" : "up.bin");
    EXPECT_TRUE(ftp.TransferFile("f", local, true, c.download, false)) << ftp.ReplyText;
    EXPECT_EQ(ftp.ReplyText, "226 Done.");
    ftp.Quit();
    server.Join();
    EXPECT_EQ(c.download ? ReadWholeFile(local) : received, content);
    EXPECT_LT(trickled, kBytes) << "the client waited for the server to stop";
  }
}

}  // namespace
}  // namespace zov
