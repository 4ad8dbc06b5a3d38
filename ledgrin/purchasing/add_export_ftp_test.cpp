// ExportADD to an ftp:// target, against vsftpd on loopback (as root):
// two exports appended to the remote file (a shift without rows still
// makes it), and the failures, each reported with 8213 (or 8227 for the
// temporary file) without the password and with no temporary file left.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "ledgrin/purchasing/payables_test_support.h"
#include "platform/com/server_test_support.h"
#include "wirrow/transfer/ftp_test_support.h"

namespace zov::testing {
namespace {

constexpr HRESULT kTransferFailed = static_cast<HRESULT>(0x80040000 | 8213);

class ExportADDOverFtpTest : public PayablesFixture {
 protected:
  void SetUp() override {
    PayablesFixture::SetUp();
    Run({"INSERT INTO t_settings (key_setting, data) VALUES ('ADDAPCompanyNumber', '7')",
         "INSERT INTO t_settings (key_setting, data) VALUES ('ADDAPLocationNumber', '3')"});
    std::filesystem::create_directories(Path("tmp"));
  }
  HRESULT ExportTo(const std::string& target, LONG seq = 57) {
    if (aps_.empty()) OpenAP();
    Bstr name(target);
    return aps_.front()->ExportADD(name.Get(), seq);
  }
  // The temporary files the exports left (the tests' own $TMPDIR).
  size_t TemporaryFiles() {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(Path("tmp"))) ++count;
    return count;
  }
  static std::string Target(const ftptest::FtpAccount& account, const std::string& password, const std::string& host,
                            const std::string& path) {
    return "ftp://" + account.user + ":" + password + "@" + host + "/~/" + path;
  }
};

TEST_F(ExportADDOverFtpTest, TwoExportsAppendToTheRemoteFile) {
  ZOV_NEED_SERVER(ftptest::VsftpdInstalled(), "needs vsftpd (scripts/setup installs it)");
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  APRow("00042", 1234.50, "INV-2004-0315");
  APRow("00117", -5.5, "NOGL");
  ftptest::VsftpdServer server;
  ASSERT_TRUE(server.Ok());
  ftptest::RemoteFolder folder("addap");
  ASSERT_TRUE(folder.Ok());
  net::testing::ScopedEnv tmp("TMPDIR", Path("tmp"));
  const auto& account = ftptest::FtpAccount::Get();
  const std::string host = "127.0.0.1:" + std::to_string(server.Port());

  ASSERT_EQ(ExportTo(Path("local.dat")), S_OK);
  const std::string records = ftptest::ReadWholeFile(Path("local.dat"));
  ASSERT_EQ(records.size(), 2 * kADDRecordBytes);
  // The scheme in any case.
  for (const char* scheme : {"ftp://", "FTP://"}) {
    std::string target = Target(account, account.password, host, folder.Relative() + "/ADDAP.DAT");
    target.replace(0, 6, scheme);
    const HRESULT hr = ExportTo(target);
    ASSERT_EQ(hr, S_OK) << Failure(hr);
  }
  EXPECT_EQ(ftptest::ReadWholeFile(folder.Path() + "/ADDAP.DAT"), records + records);
  // A shift without rows still makes the remote file.
  ASSERT_EQ(ExportTo(Target(account, account.password, host, folder.Relative() + "/EMPTY.DAT"), 56), S_OK);
  EXPECT_TRUE(std::filesystem::exists(folder.Path() + "/EMPTY.DAT"));
  EXPECT_EQ(std::filesystem::file_size(folder.Path() + "/EMPTY.DAT"), 0u);
  EXPECT_EQ(TemporaryFiles(), 0u);
  // Passive mode.
  EXPECT_NE(server.Log().find("PASV"), std::string::npos);
}

TEST_F(ExportADDOverFtpTest, FailuresSayWhyWithoutThePasswordAndLeaveNoTemporaryFile) {
  ZOV_NEED_SERVER(ftptest::VsftpdInstalled(), "needs vsftpd (scripts/setup installs it)");
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  APRow("00042", 12.5);
  ftptest::VsftpdServer server;
  ASSERT_TRUE(server.Ok());
  const auto& account = ftptest::FtpAccount::Get();
  const std::string host = "127.0.0.1:" + std::to_string(server.Port());
  const std::string closed = "127.0.0.1:" + std::to_string(net::testing::FreeLoopbackPort());
  struct Case {
    const char* what;
    std::string target;
    std::string tmpdir;
    HRESULT expected;
  };
  const Case cases[] = {
      {"an unreachable server", Target(account, "S3cret-pw", closed, "ADD.DAT"), Path("tmp"), kTransferFailed},
      {"a refused login", Target(account, "S3cret-pw", host, "ADD.DAT"), Path("tmp"), kTransferFailed},
      {"a missing remote folder", Target(account, account.password, host, "no-such-folder/ADD.DAT"), Path("tmp"),
       kTransferFailed},
      {"a port out of range", Target(account, "S3cret-pw", "127.0.0.1:70000", "ADD.DAT"), Path("tmp"),
       kTransferFailed},
      {"no folder for the temporary file", Target(account, "S3cret-pw", host, "ADD.DAT"), Path("no-such-tmp"),
       static_cast<HRESULT>(0x80040000 | 8227)},
  };
  for (const Case& c : cases) {
    net::testing::ScopedEnv tmp("TMPDIR", c.tmpdir);
    const HRESULT hr = ExportTo(c.target);
    EXPECT_EQ(hr, c.expected) << c.what << ": " << Failure(hr);
    const std::string text = ErrorOf(hr).description;
    EXPECT_NE(text, "") << c.what;
    EXPECT_EQ(text.find("S3cret-pw"), std::string::npos) << c.what << ": " << text;
    EXPECT_EQ(text.find(account.password), std::string::npos) << c.what << ": " << text;
    EXPECT_EQ(TemporaryFiles(), 0u) << c.what;
  }
}

TEST_F(ExportADDOverFtpTest, WithoutTheFtpObject) {
  APRow("00042", 12.5);
  auto unreg = Export<HRESULT (*)()>(ZOV_WIRROW_LIBRARY, "DllUnregisterServer");
  ASSERT_NE(unreg, nullptr);
  ASSERT_EQ(unreg(), S_OK);
  net::testing::ScopedEnv tmp("TMPDIR", Path("tmp"));
  const HRESULT hr = ExportTo("ftp://user:pw@127.0.0.1/ADD.DAT");
  EXPECT_EQ(hr, kTransferFailed);
  EXPECT_EQ(ErrorOf(hr).description, "Unable to create Ledgrin.FTP object.");
  EXPECT_EQ(TemporaryFiles(), 0u);
}

}  // namespace
}  // namespace zov::testing
