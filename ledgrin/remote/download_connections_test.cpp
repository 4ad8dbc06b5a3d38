// The pieces under the EDI download and the site-data transfer: folders and
// received names, export subjects, body files, a message's store (whole or
// not at all, even when the copy is cut short; on the disk before the store
// returns), and the modem connection against a scripted modem on a
// pseudo-terminal.
#include "ledgrin/remote/download_connections.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "ledgrin/remote/attachment_store.h"
#include "ledgrin/remote/edi_connections.h"
#include "ledgrin/remote/site_transfer_test_support.h"
#include "ledgrin/remote/transfer_connections.h"

namespace zov {
namespace {

// The flushes of this program's own code (the store is linked into it): the
// path of each descriptor flushed, in order, while a test watches; a flush
// the test's predicate picks fails with EIO, as a failing disk's would.
struct Flushes {
  std::vector<std::string> paths;
  std::function<bool(const std::string& path)> fails;
};
Flushes* g_flushes = nullptr;

}  // namespace
}  // namespace zov

extern "C" int fsync(int fd) {
  if (zov::g_flushes) {
    char path[4096];
    const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path);
    const std::string flushed = n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
    zov::g_flushes->paths.push_back(flushed);
    if (zov::g_flushes->fails && zov::g_flushes->fails(flushed)) {
      errno = EIO;
      return -1;
    }
  }
  return static_cast<int>(syscall(SYS_fsync, fd));
}

namespace zov {
namespace {

using testing::RecordingStatus;
using testing::ScriptedModem;

TEST(ReceivedFiles, FoldersNamesAndSubjects) {
  const struct {
    const char* stored;
    const char* local;
  } folders[] = {{"C:\\EDI", "C:\\EDI\\"},       {"/srv/edi", "/srv/edi/"},
                 {"/srv/edi/", "/srv/edi/"},     {"edi", "edi/"},
                 {"/mnt/vorn/xfer\\", "/mnt/vorn/xfer/"}, {"", ""}};
  for (const auto& f : folders) EXPECT_EQ(LocalFolder(f.stored), f.local) << f.stored;

  const struct {
    const char* saved;
    std::optional<std::string> name;
  } names[] = {{"/tmp/zovmail-1/a.txt", "a.txt"}, {"C:\\in\\y.dat", "y.dat"}, {"/tmp/z/..", std::nullopt},
               {"/tmp/z/.", std::nullopt},         {"/tmp/z/", std::nullopt}, {"b.txt", std::nullopt},
               {"/tmp/z/a\tb", std::nullopt},      {"/tmp/z/a\x7F", std::nullopt},
               // The hidden names of files still being written are never
               // data names; other hidden names are.
               {"/tmp/z/.zovnew-12-0", std::nullopt}, {"/tmp/z/.zovcopy-1-1", std::nullopt},
               {"/tmp/z/.zov", std::nullopt},       {"/tmp/z/.profile", ".profile"}};
  for (const auto& n : names) EXPECT_EQ(StoredAttachmentName(n.saved), n.name) << n.saved;
  EXPECT_EQ(PrintableName("a\tb\x01"), "a?b?");

  const struct {
    const char* subject;
    const char* prefix;
    SHORT site;
  } subjects[] = {
      {"VORN_Remote_Export-12", kRemoteExportSubject, 12}, {"vorn_hq_export-12", kHqExportSubject, 12},
      {"VORN_HQ_Export-13", kHqExportSubject, 13},         {"VORN_Remote_Export-", kRemoteExportSubject, 0},
      {"VORN_Remote_Export-abc", kRemoteExportSubject, 0}, {"VORN_HQ_Export-70000", kHqExportSubject, 0},
      {"VORN_HQ_Export-32767", kHqExportSubject, 32767},   {"VORN_HQ_Export--5", kHqExportSubject, 0},
      {"VORN_HQ_Export-0", kHqExportSubject, 0},           {"VORN_HQ_Export-7b", kHqExportSubject, 7},
      {"Re: VORN_HQ_Export-7", kHqExportSubject, 0},       {"VORN_HQ_Export-7", kRemoteExportSubject, 0},
  };
  for (const auto& s : subjects) EXPECT_EQ(ExportSubjectSite(s.subject, s.prefix), s.site) << s.subject;
}

TEST(ReceivedFiles, BodyFiles) {
  const struct {
    const char* subject;
    const char* name;
  } names[] = {{"Invoice 12/05: ACME*", "Invoice_12_05__ACME_"},
               {"  padded  ", "padded"},
               {"", ""},
               {"   ", ""},
               {"Caf\xC3\xA9 #1", "Caf__#1"},
               {"a@b`c!d#e$f%g&h'i(j)k-l^m_n{o}p~q.r", "a@b`c!d#e$f%g&h'i(j)k-l^m_n{o}p~q_r"},
               {"../etc/passwd", "___etc_passwd"}};
  for (const auto& n : names) EXPECT_EQ(BodyFileName(n.subject), n.name) << n.subject;
  EXPECT_EQ(BodyFileBytes("a\nb\r\nc\n"), "a\r\nb\r\nc\r\n");
  EXPECT_EQ(BodyFileBytes("Cr\xC3\xA8me \xE6\x97\xA5"), "Cr\xE8me ?");
}

TEST(ReceivedFiles, AMessageIsStoredWhole) {
  testing::TempDir dir;
  std::filesystem::create_directories(dir.File("saved/1"));
  std::filesystem::create_directories(dir.File("folder"));
  for (const char* name : {"saved/data.txt", "saved/1/data.txt"}) std::ofstream(dir.File(name)) << name;
  MessageStore store(dir.File("folder/"));
  std::string target, error;
  ASSERT_TRUE(store.StoreFile(dir.File("saved/data.txt"), &target, &error)) << error;
  EXPECT_EQ(target, dir.File("folder/data.txt"));
  ASSERT_TRUE(store.StoreFile(dir.File("saved/1/data.txt"), &target, &error)) << error;
  EXPECT_EQ(target, dir.File("folder/data-1.txt"));
  EXPECT_EQ(testing::ReadWholeFile(target), "saved/1/data.txt");
  EXPECT_FALSE(store.StoreFile(dir.File("saved/missing.txt"), &target, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(store.StoreFile("bare.txt", &target, &error));
  EXPECT_EQ(store.Stored().size(), 2u);
  store.Abandon();
  EXPECT_TRUE(std::filesystem::is_empty(dir.File("folder")));

  // A link planted in the folder under an arriving name is never written
  // through: the name counts as taken.
  std::filesystem::remove_all(dir.File("folder"));
  std::filesystem::create_directories(dir.File("folder"));
  ASSERT_EQ(symlink(dir.File("victim").c_str(), dir.File("folder/data.txt").c_str()), 0);
  MessageStore linked(dir.File("folder/"));
  ASSERT_TRUE(linked.StoreFile(dir.File("saved/data.txt"), &target, &error)) << error;
  EXPECT_EQ(target, dir.File("folder/data-1.txt"));
  EXPECT_EQ(testing::ReadWholeFile(target), "saved/data.txt");
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir.File("victim"))));

  MessageStore missing(dir.File("no-folder/"));
  EXPECT_FALSE(missing.StoreFile(dir.File("saved/data.txt"), &target, &error));
  EXPECT_EQ(error, "No such file or directory");

  // Only the reader's files go, never a bare name (of the working folder);
  // then a folder they leave empty, and no other.
  std::ofstream(dir.File("bare.txt")) << "x";
  std::ofstream(dir.File("saved/kept.txt")) << "x";
  const std::filesystem::path cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  RemoveSavedAttachments({dir.File("saved/data.txt"), dir.File("saved/1/data.txt"), "bare.txt"});
  std::filesystem::current_path(cwd);
  EXPECT_FALSE(std::filesystem::exists(dir.File("saved/data.txt")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("saved/1")));
  EXPECT_TRUE(std::filesystem::exists(dir.File("saved/kept.txt")));
  EXPECT_TRUE(std::filesystem::exists(dir.File("bare.txt")));
}

// The names in a folder that programs reading it for data take (not
// hidden), and the hidden ones, sorted.
std::vector<std::string> DataNames(const std::string& folder, bool hidden = false) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if ((name[0] == '.') == hidden) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A saved attachment stored into a folder, and a message body saved there,
// as the connections store them.
struct ReceivedStores {
  std::string saved, folder, body;
  bool Attachment(std::string* target) const {
    MessageStore store(folder);
    std::string error;
    return store.StoreFile(saved, target, &error);
  }
  bool Body(std::string* target) const {
    EDIEmailConnection connection(nullptr, nullptr);
    return connection.SaveMessageBody(folder, "Invoice 7", body, target);
  }
};

TEST(ReceivedFiles, ACopyCutShortLeavesNoDataName) {
  // A child process whose files may not grow past 64 KB stores a 1 MB
  // attachment, or a 1 MB message body: the write past the limit kills it
  // as a kill in the middle of the copy would (SIGXFSZ), or fails (EFBIG)
  // when it ignores that signal. Either way no data name holds a part of
  // the file, and the next store takes the first free name.
  testing::TempDir dir;
  std::filesystem::create_directories(dir.File("saved"));
  const std::string folder = dir.File("xfer/");
  const std::string whole(1 << 20, 'd');
  std::ofstream(dir.File("saved/SALES103.DAT")) << whole;
  const std::string body = std::string(1 << 20, 'b');
  const ReceivedStores stores{dir.File("saved/SALES103.DAT"), folder, body};
  auto storeAttachment = [&](std::string* target) { return stores.Attachment(target); };
  auto storeBody = [&](std::string* target) { return stores.Body(target); };
  const struct {
    const char* what;
    std::function<bool(std::string*)> store;
    bool killed;
    const char* name;
    std::string content;
  } cases[] = {
      {"attachment, killed", storeAttachment, true, "SALES103.DAT", whole},
      {"attachment, write fails", storeAttachment, false, "SALES103.DAT", whole},
      {"body, killed", storeBody, true, "Invoice_7", body},
      {"body, write fails", storeBody, false, "Invoice_7", body},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const rlimit noCore{0, 0}, size{64 * 1024, 64 * 1024};
      setrlimit(RLIMIT_CORE, &noCore);
      setrlimit(RLIMIT_FSIZE, &size);
      signal(SIGXFSZ, c.killed ? SIG_DFL : SIG_IGN);
      std::string target;
      _exit(c.store(&target) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (c.killed) {
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
      EXPECT_EQ(DataNames(folder, true).size(), 1u) << "only the hidden copy stays";
    } else {
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
      EXPECT_TRUE(DataNames(folder, true).empty());
    }
    EXPECT_TRUE(DataNames(folder).empty());

    std::string target;
    ASSERT_TRUE(c.store(&target));
    EXPECT_EQ(target, folder + c.name);
    EXPECT_EQ(DataNames(folder), std::vector<std::string>{c.name});
    EXPECT_TRUE(testing::ReadWholeFile(target) == c.content);
  }
}

TEST(ReceivedFiles, AStoredFileIsOnTheDiskBeforeTheStoreReturns) {
  // The message goes from the mailbox once its files are stored: by then
  // each file's data were flushed under its hidden name, before it was
  // named, and the folder after, so a power cut can lose neither. A flush
  // that fails keeps the file out, and the message in the mailbox.
  testing::TempDir dir;
  std::filesystem::create_directories(dir.File("saved"));
  std::filesystem::create_directories(dir.File("xfer"));
  const std::string folder = dir.File("xfer/");
  std::ofstream(dir.File("saved/SALES103.DAT")) << "the site's day";
  const ReceivedStores stores{dir.File("saved/SALES103.DAT"), folder, "the invoice"};
  auto storeAttachment = [&](std::string* target) { return stores.Attachment(target); };
  auto storeBody = [&](std::string* target) { return stores.Body(target); };
  using Picks = std::function<bool(const std::string&)>;
  const Picks hidden = [&](const std::string& path) { return path.rfind(folder + ".zovnew-", 0) == 0; };
  const Picks theFolder = [&](const std::string& path) { return path == dir.File("xfer"); };
  const struct {
    const char* what;
    std::function<bool(std::string*)> store;
    const char* name;
  } ways[] = {{"attachment", storeAttachment, "SALES103.DAT"}, {"body", storeBody, "Invoice_7"}};
  for (const auto& c : ways) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    Flushes flushes;
    g_flushes = &flushes;
    std::string target;
    const bool stored = c.store(&target);
    g_flushes = nullptr;
    ASSERT_TRUE(stored);
    EXPECT_EQ(target, folder + c.name);
    ASSERT_EQ(flushes.paths.size(), 2u);
    EXPECT_TRUE(hidden(flushes.paths[0])) << flushes.paths[0];
    EXPECT_TRUE(theFolder(flushes.paths[1])) << flushes.paths[1];

    for (const Picks& failing : {hidden, theFolder}) {
      std::filesystem::remove_all(folder);
      std::filesystem::create_directories(folder);
      Flushes broken{{}, failing};
      g_flushes = &broken;
      const bool storedAnyway = c.store(&target);
      g_flushes = nullptr;
      EXPECT_FALSE(storedAnyway);
      EXPECT_TRUE(DataNames(folder).empty());
      EXPECT_TRUE(DataNames(folder, true).empty());
    }
  }
}

// A modem connection whose download step records that it ran.
class RecordingModemConnection final : public ModemConnection {
 public:
  explicit RecordingModemConnection(IUnknown* status) : ModemConnection(status) {}
  void Line(int port, const std::string& number, const std::string& init) {
    port_ = port;
    phoneNumber_ = number;
    init_ = init;
  }
  HelvikPort* Block() const { return PortBlock(); }
  int downloads = 0;

 protected:
  int DownloadMessages() override {
    ++downloads;
    return 7;
  }
};

class ModemConnectionTest : public testing::RemoteTest {};

TEST_F(ModemConnectionTest, DialsRunsAndHangsUp) {
  ScriptedModem modem;
  mailtest::ScopedEnv ports("ZOV_SERIAL_PORTS", "1=" + modem.device());
  modem.Run({{"ATZ", "OK"}, {"ATDT5551234", "CONNECT 9600"}}, 2);
  RecordingStatus status;
  {
    RecordingModemConnection connection(&status);
    connection.Line(1, "5551234", "ATZ");
    ASSERT_EQ(connection.Connect(), S_OK);
    // The defaults: port 1 at 19200 baud.
    EXPECT_EQ(connection.Block()->port, 1);
    EXPECT_EQ(connection.Block()->baud, 19200);
    EXPECT_EQ(connection.GetLastStatusText(), "CONNECT 9600");
    EXPECT_EQ(connection.Run(), 7);
    connection.Disconnect();
    EXPECT_EQ(connection.Run(), -1) << "no line after Disconnect";
    EXPECT_EQ(connection.downloads, 1);
  }
  EXPECT_EQ(status.Text(), "Dialing....\nCONNECT 9600\nHanging up modem....\nDisconnected.\n");
  EXPECT_EQ(modem.Commands(), (std::vector<std::string>{"ATZ", "ATDT5551234"}));
  EXPECT_EQ(status.refs, 1u) << "the status object's reference is given back";
}

TEST_F(ModemConnectionTest, PortAndDialFailures) {
  // A pseudo-terminal that is still locked refuses the open with EIO (5).
  const int locked = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(locked, 0);
  grantpt(locked);
  const std::string lockedDevice = ptsname(locked);
  ScriptedModem busy;
  busy.Run({{"ATDT2", "BUSY"}}, 1);
  mailtest::ScopedEnv ports("ZOV_SERIAL_PORTS", "1=" + lockedDevice + ",2=" + busy.device());
  const struct {
    int port;
    const char* number;
    const char* error;
    const char* lines;
  } cases[] = {
      {1, "1", "Unable to open port.  Error 5", "Dialing....\nUnable to open port.  Error 5\n"},
      {0, "1", "Unable to open port.", "Dialing....\nUnable to open port.\n"},
      {2, "2", "BUSY", "Dialing....\nBUSY\nDisconnected.\n"},
  };
  for (const auto& c : cases) {
    RecordingStatus status;
    {
      RecordingModemConnection connection(&status);
      connection.Line(c.port, c.number, "");
      // The refusal is thrown; "Ledgrin.EDI"'s boundary reports it.
      testing::CallError e = testing::ErrorOf(GuardMember(u"Ledgrin.EDI", [&] { return connection.Connect(); }));
      EXPECT_EQ(e.hr, static_cast<HRESULT>(0x80042018)) << c.error;
      EXPECT_EQ(e.source, "Ledgrin.EDI");
      EXPECT_EQ(e.description, c.error);
      EXPECT_EQ(connection.Run(), -1) << "no download after a failed Connect";
      EXPECT_EQ(connection.downloads, 0);
      connection.Disconnect();
    }
    EXPECT_EQ(status.Text(), c.lines) << c.error;
  }
  close(locked);
}

TEST_F(ModemConnectionTest, WithoutTheUtilityLibraryNothingIsShownOrDialled) {
  mailtest::ScopedEnv missing("ZOV_HELVIK_LIBRARY", Path("no-such-library.so"));
  RecordingStatus status;
  RecordingModemConnection connection(&status);
  SetErrorInfo(0, nullptr);
  testing::CallError e = testing::ErrorOf(connection.Connect());
  EXPECT_EQ(e.hr, E_POINTER);
  EXPECT_EQ(e.description, "") << "no error info";
  EXPECT_EQ(connection.Run(), -1);
  EXPECT_TRUE(status.lines.empty());
}

}  // namespace
}  // namespace zov
