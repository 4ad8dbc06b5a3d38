// Ledgrin's build of the library, as the payables' ftp:// export uses it:
// an address split, "Ledgrin.FTP" in passive mode appending the export file
// on vsftpd, the reason of a failure, and nothing reported anywhere.
#include <gtest/gtest.h>

#include "platform/com/server_test_support.h"
#include "quorvane/filesystem/filesystem_test_support.h"
#include "quorvane/filesystem/ftp_file_system.h"
#include "quorvane/filesystem/split_ftp_url.h"

#ifndef ZOV_FILESYSTEM_FTP_ONLY
#error "this program tests the library's FTP-only build"
#endif

namespace zov::quorvane {
namespace {

using testing::AccountFolder;
using testing::KeptReports;
using testing::LoopbackVsftpd;
using testing::ReadFile;
using testing::WriteFile;

constexpr char kAccount[] = "zovqexport";

TEST(FtpOnlyBuild, AppendsTheExportFileAndReportsNothing) {
  ZOV_NEED_SERVER(LoopbackVsftpd::Installed(), "needs vsftpd and root");
  ASSERT_TRUE(testing::RegisterWirrow());
  LoopbackVsftpd server(kAccount);
  ASSERT_TRUE(server.Ok());
  AccountFolder folder(kAccount, server.Home(), "ap");
  ASSERT_TRUE(folder.Ok());
  zov::testing::TempDir dir;
  WriteFile(dir.File("APEXPORT.DAT"), "record 1\r\n");
  KeptReports reports;

  const FtpUrlParts target = SplitFtpUrl("ftp://" + std::string(kAccount) + ":" + server.Password() +
                                             "@127.0.0.1/~/" + folder.Relative() + "/AP.DAT",
                                         '/');
  for (int run = 0; run < 2; ++run) {
    FTPFileSystem fs(false, false, 22);
    ASSERT_NE(fs.ftp(), nullptr);
    fs.ftp()->SetPort(static_cast<int16_t>(server.Port()));
    fs.SetUserName(target.user);
    fs.SetPassword(target.password);
    fs.SetServer(target.host);
    ASSERT_TRUE(fs.Connect()) << fs.GetLastErrorText();
    EXPECT_TRUE(fs.PutFileAppend(dir.File("APEXPORT.DAT"), target.path)) << fs.GetLastErrorText();
    fs.Disconnect();
  }
  EXPECT_EQ(ReadFile(folder.Path() + "AP.DAT"), "record 1\r\nrecord 1\r\n");

  FTPFileSystem refused(false, false, 22);
  refused.ftp()->SetPort(static_cast<int16_t>(server.Port()));
  refused.SetServer("127.0.0.1");
  refused.SetUserName(kAccount);
  refused.SetPassword("not the password");
  EXPECT_FALSE(refused.Connect());
  EXPECT_NE(refused.GetLastErrorText(), "");

  {
    zov::testing::ScopedRegistry empty;
    FTPFileSystem none(false, false, 22);
    EXPECT_EQ(none.ftp(), nullptr);
    EXPECT_FALSE(none.Connect());
    EXPECT_FALSE(none.PutFileAppend(dir.File("APEXPORT.DAT"), "AP.DAT"));
    EXPECT_EQ(none.GetLastErrorText(), "");
  }
  EXPECT_TRUE(reports.lines.empty());
}

}  // namespace
}  // namespace zov::quorvane
