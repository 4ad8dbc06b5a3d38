// The remote file system over "Wirrow.SFTP" (sshd), "Ledgrin.FTP" and
// "Wirrow.IEFTP" (vsftpd), all on loopback: files put, dated, listed,
// appended, fetched, renamed and deleted; the date-time lists written back
// at the disconnect and at destruction, read by the next connection, and
// pruned by the names a mask selected; names that would leave the folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "platform/com/server_test_support.h"
#include "quorvane/filesystem/filesystem_test_support.h"
#include "quorvane/filesystem/ftp_file_system.h"
#include "quorvane/filesystem/local_file_system.h"

namespace zov::quorvane {
namespace {

using testing::AccountFolder;
using testing::KeptReports;
using testing::KnownSshd;
using testing::LoopbackVsftpd;
using testing::ReadFile;
using testing::WriteFile;

constexpr char kAccount[] = "zovqfs";

enum class Kind { kSftp, kFtp, kIeFtp };

struct RemoteObject {
  const char* label;
  Kind kind;
};

class RemoteFileSystems : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sshd_ = new KnownSshd(kAccount);
    vsftpd_ = new LoopbackVsftpd(kAccount);
  }
  static void TearDownTestSuite() {
    delete sshd_;
    delete vsftpd_;
  }
  void SetUp() override {
    ZOV_NEED_SERVER(zov::ssh::testing::SshdInstalled() && LoopbackVsftpd::Installed(), "needs sshd, vsftpd and root");
    ASSERT_TRUE(testing::RegisterWirrow());
    ASSERT_TRUE(sshd_->Ok() && vsftpd_->Ok());
    folder_ = std::make_unique<AccountFolder>(kAccount, sshd_->server.Home(), "qfs");
    ASSERT_TRUE(folder_->Ok());
  }

  // A connected file system of the kind, with its date-time lists on.
  std::unique_ptr<FTPFileSystem> Open(Kind kind) {
    auto fs = std::make_unique<FTPFileSystem>(kind == Kind::kIeFtp, kind == Kind::kSftp,
                                              static_cast<int16_t>(sshd_->server.Port()));
    if (!fs->ftp()) return nullptr;
    if (kind != Kind::kSftp) fs->ftp()->SetPort(static_cast<int16_t>(vsftpd_->Port()));
    fs->SetServer("127.0.0.1");
    fs->SetUserName(kAccount);
    fs->SetPassword(sshd_->server.Password());
    fs->EnableDateTimeLists(true);
    if (!fs->Connect()) {
      ADD_FAILURE() << fs->GetLastErrorText();
      return nullptr;
    }
    return fs;
  }
  std::string Remote(const std::string& name) const { return folder_->Relative() + "/" + name; }
  // The same path on this machine.
  std::string Local(const std::string& remote) const {
    return folder_->Path() + remote.substr(folder_->Relative().size() + 1);
  }

  static KnownSshd* sshd_;
  static LoopbackVsftpd* vsftpd_;
  std::unique_ptr<AccountFolder> folder_;
  zov::testing::TempDir dir_;
};

KnownSshd* RemoteFileSystems::sshd_ = nullptr;
LoopbackVsftpd* RemoteFileSystems::vsftpd_ = nullptr;

const RemoteObject kRemotes[] = {{"Wirrow.SFTP", Kind::kSftp}, {"Ledgrin.FTP", Kind::kFtp}, {"Wirrow.IEFTP", Kind::kIeFtp}};

TEST_F(RemoteFileSystems, FilesAndTheirRecordedDates) {
  const DateTime recorded = OleDateFromFields(2024, 3, 5, 14, 7, 9);
  WriteFile(dir_.File("a.txt"), "first ");
  WriteFile(dir_.File("more"), "second");
  for (const RemoteObject& r : kRemotes) {
    SCOPED_TRACE(r.label);
    const std::string sub = Remote(std::string("SUB-") + std::to_string(static_cast<int>(r.kind)) + "/");
    {
      std::unique_ptr<FTPFileSystem> fs = Open(r.kind);
      ASSERT_TRUE(fs);
      ASSERT_TRUE(fs->MakeDirectory(sub));
      ASSERT_TRUE(fs->PutFile(dir_.File("a.txt"), sub + "A.TXT")) << fs->GetLastErrorText();
      fs->SetFileDateTimeIn(sub, "A.TXT", recorded);
      DirFileList list;
      ASSERT_TRUE(fs->ListDirectory(list, sub, "*", true));
      const FileInfo* a = list.Lookup("A.TXT");
      ASSERT_NE(a, nullptr);
      EXPECT_EQ(a->size, 6);
      EXPECT_DOUBLE_EQ(a->dateTime.value, recorded.value);
      fs->Disconnect();
    }
    EXPECT_EQ(ReadFile(Local(sub + ".DateTimeFileList")), "TimeType=UTC\n03/05/2024 14:07:09\tA.TXT\n");
    // The next connection reads the list from the server.
    std::unique_ptr<FTPFileSystem> fs = Open(r.kind);
    ASSERT_TRUE(fs);
    DirFileList list;
    ASSERT_TRUE(fs->ListDirectory(list, sub, "*", true));
    ASSERT_TRUE(list.Lookup("A.TXT"));
    EXPECT_DOUBLE_EQ(list.Lookup("A.TXT")->dateTime.value, recorded.value);
    EXPECT_FALSE(list.localTime);
    if (r.kind == Kind::kIeFtp) {
      // That object cannot append: the call itself fails.
      EXPECT_THROW(fs->PutFileAppend(dir_.File("more"), sub + "A.TXT"), ComError);
    } else {
      EXPECT_TRUE(fs->PutFileAppend(dir_.File("more"), sub + "A.TXT")) << fs->GetLastErrorText();
      EXPECT_EQ(ReadFile(Local(sub + "A.TXT")), "first second");
    }
    ASSERT_TRUE(fs->GetFile(sub + "A.TXT", dir_.File("back")));
    EXPECT_EQ(ReadFile(dir_.File("back")), ReadFile(Local(sub + "A.TXT")));
    EXPECT_TRUE(fs->RenameFile(sub + "A.TXT", sub + "B.TXT"));
    EXPECT_TRUE(fs->DeleteFile(sub + "B.TXT"));
    EXPECT_FALSE(fs->DeleteFile(sub + "B.TXT"));
    EXPECT_FALSE(fs->GetLastErrorText().empty());
    EXPECT_FALSE(fs->GetFile(sub + "MISSING", dir_.File("missing")));
  }
}

TEST_F(RemoteFileSystems, PrunedOnlyByTheNamesTheMaskListed) {
  for (const RemoteObject& r : kRemotes) {
    SCOPED_TRACE(r.label);
    const std::string sub = Remote("PRUNE-" + std::to_string(static_cast<int>(r.kind)) + "/");
    mkdir(Local(sub).c_str(), 0755);
    WriteFile(Local(sub + "KEPT.DAT"), "k");
    WriteFile(Local(sub + ".DateTimeFileList"),
              "TimeType=UTC\n01/01/2024 00:00:00\tKEPT.DAT\n01/01/2024 00:00:00\tGONE.TXT\n");
    folder_->GiveToAccount();
    std::unique_ptr<FTPFileSystem> fs = Open(r.kind);
    ASSERT_TRUE(fs);
    DirFileList listing;
    fs->ListDirectory(listing, sub, "*.DAT", true);
    EXPECT_EQ(fs->PruneDateTimeFileList(listing, "*.DAT"), 0);  // GONE.TXT was not looked at
    fs->ListDirectory(listing, sub, "*", true);
    EXPECT_EQ(fs->PruneDateTimeFileList(listing, "*"), 1);
    fs->Disconnect();
    EXPECT_EQ(ReadFile(Local(sub + ".DateTimeFileList")), "TimeType=UTC\n01/01/2024 00:00:00\tKEPT.DAT\n");
  }
}

TEST_F(RemoteFileSystems, DatesGoBackWhenTheFileSystemGoesWithoutDisconnect) {
  const std::string sub = Remote("END/");
  mkdir(Local(sub).c_str(), 0755);
  folder_->GiveToAccount();
  {
    std::unique_ptr<FTPFileSystem> fs = Open(Kind::kSftp);
    ASSERT_TRUE(fs);
    fs->SetFileDateTimeIn(sub, "X", OleDateFromFields(2024, 1, 2, 3, 4, 5));
  }  // as when an exception ends a run
  EXPECT_EQ(ReadFile(Local(sub + ".DateTimeFileList")), "TimeType=UTC\n01/02/2024 03:04:05\tX\n");
}

TEST_F(RemoteFileSystems, ListedNamesThatLeaveTheFolderAreSkipped) {
  const std::string sub = Remote("NAMES/");
  mkdir(Local(sub).c_str(), 0755);
  WriteFile(Local(sub + "PLAIN.DAT"), "p");
  WriteFile(Local(sub + "back\\slash"), "b");
  folder_->GiveToAccount();
  // The FTP object's own listing parser drops such names from long
  // listings; the SFTP object hands them over refused, and they are said. A
  // short listing hands the server's bare words over; vsftpd answers one
  // with the folder's path before each name, which no file name holds.
  for (const Kind kind : {Kind::kSftp, Kind::kFtp}) {
    SCOPED_TRACE(static_cast<int>(kind));
    KeptReports reports;
    std::unique_ptr<FTPFileSystem> fs = Open(kind);
    ASSERT_TRUE(fs);
    DirFileList list;
    ASSERT_TRUE(fs->ListDirectory(list, sub, "*", true));
    EXPECT_EQ(list.size(), 1u);
    EXPECT_TRUE(list.Lookup("PLAIN.DAT"));
    if (kind == Kind::kSftp) {
      EXPECT_EQ(reports.Of(ReportSink::kError),
                std::vector<std::string>{"Skipped back\\x5Cslash in the listing of " + sub +
                                         ": not a name of a file in that folder."});
    } else {
      EXPECT_TRUE(reports.lines.empty());
    }
  }
  KeptReports reports;
  std::unique_ptr<FTPFileSystem> fs = Open(Kind::kFtp);
  ASSERT_TRUE(fs);
  DirFileList list;
  EXPECT_FALSE(fs->ListDirectory(list, sub, "*", false));
  const std::vector<std::string> errors = reports.Of(ReportSink::kError);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].rfind("Skipped " + sub, 0), 0u) << errors[0];
  EXPECT_NE(errors[0].find(" in the listing of " + sub + ": not a name of a file in that folder."), std::string::npos);
  EXPECT_FALSE(IsPlainListingName(""));
  EXPECT_FALSE(IsPlainListingName(".."));
  EXPECT_FALSE(IsPlainListingName("a/b"));
  EXPECT_FALSE(IsPlainListingName("a\nb"));
  EXPECT_TRUE(IsPlainListingName("A B \xC3\xA9.DAT"));
}

// Over SFTP a name is the server's, blanks included; a link to a file is
// the file, a link to a folder (or to nothing) is skipped with a log line,
// and a name that cannot be used (a line feed in it) with an error line.
// The files that can be copied all are.
TEST_F(RemoteFileSystems, SftpNamesAsTheServerGivesThem) {
  const std::string sub = Remote("ODD/");
  mkdir(Local(sub).c_str(), 0755);
  mkdir(Local(sub + "Folder").c_str(), 0755);
  WriteFile(Local(sub + " LEAD.DAT"), "lead");
  WriteFile(Local(sub + "TRAIL.DAT "), "trail");
  WriteFile(Local(sub + "line\nfeed"), "x");
  WriteFile(Local(sub + "TARGET.DAT"), "target");
  ASSERT_EQ(symlink("TARGET.DAT", Local(sub + "FILELINK").c_str()), 0);
  ASSERT_EQ(symlink("Folder", Local(sub + "DIRLINK").c_str()), 0);
  ASSERT_EQ(symlink("nothing", Local(sub + "DANGLING").c_str()), 0);
  folder_->GiveToAccount();
  KeptReports reports;
  std::unique_ptr<FTPFileSystem> fs = Open(Kind::kSftp);
  ASSERT_TRUE(fs);
  DirFileList list;
  ASSERT_TRUE(fs->ListDirectory(list, sub, "*", true));
  std::vector<std::string> names;
  for (const auto& [name, entry] : list) names.push_back(name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{" LEAD.DAT", "FILELINK", "Folder", "TARGET.DAT", "TRAIL.DAT "}));
  EXPECT_EQ(list.Lookup("FILELINK")->size, 6);
  EXPECT_FALSE(list.Lookup("FILELINK")->isDirectory);
  EXPECT_TRUE(list.Lookup("Folder")->isDirectory);
  EXPECT_EQ(reports.Of(ReportSink::kError),
            std::vector<std::string>{"Skipped line\\x0Afeed in the listing of " + sub +
                                     ": not a name of a file in that folder."});
  std::vector<std::string> logged = reports.Of(ReportSink::kLogScreen);
  std::sort(logged.begin(), logged.end());
  EXPECT_EQ(logged, (std::vector<std::string>{"Skipped " + sub + "DANGLING: a link.",
                                              "Skipped " + sub + "DIRLINK: a link."}));
  LocalWinFileSystem here;
  const std::string into = dir_.path() + "/into/";
  mkdir(into.c_str(), 0755);
  for (const std::string& name : {std::string(" LEAD.DAT"), std::string("TRAIL.DAT "), std::string("FILELINK")})
    EXPECT_TRUE(FileSystem::TransferFile(*fs, *list.Lookup(name), here, into, false, 0)) << name;
  EXPECT_EQ(ReadFile(into + " LEAD.DAT"), "lead");
  EXPECT_EQ(ReadFile(into + "TRAIL.DAT "), "trail");
  EXPECT_EQ(ReadFile(into + "FILELINK"), "target");
}

TEST_F(RemoteFileSystems, AFolderOfTenThousandEntriesIsListedWhole) {
  const std::string sub = Remote("MANY/");
  mkdir(Local(sub).c_str(), 0755);
  for (int i = 0; i < 10000; ++i) WriteFile(Local(sub + "F" + std::to_string(i) + ".DAT"), "");
  folder_->GiveToAccount();
  std::unique_ptr<FTPFileSystem> fs = Open(Kind::kSftp);
  ASSERT_TRUE(fs);
  DirFileList list;
  ASSERT_TRUE(fs->ListDirectory(list, sub, "*", true));
  EXPECT_EQ(list.size(), 10000u);
  EXPECT_TRUE(list.Lookup("F9999.DAT"));
}

TEST_F(RemoteFileSystems, WithoutTheObjectEverythingFails) {
  zov::testing::ScopedRegistry empty;  // Wirrow is not registered there
  KeptReports reports;
  FTPFileSystem fs(false, true, 22);
  EXPECT_EQ(fs.ftp(), nullptr);
  EXPECT_FALSE(fs.Connect());
  EXPECT_EQ(fs.GetLastErrorText(), "");
  const std::vector<std::string> errors = reports.Of(ReportSink::kError);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0],
            "Unable to create object Wirrow.SFTP.  Make sure WIRROW.DLL is in the Windows System directory and "
            "registered.");
  EXPECT_EQ(errors[1].rfind("Exception: ", 0), 0u);
  DirFileList list;
  EXPECT_FALSE(fs.ListDirectory(list, "X/", "*", true));
  EXPECT_FALSE(fs.PutFile("/etc/hostname", "X"));
}

}  // namespace
}  // namespace zov::quorvane
