// The import pass between a poller folder and a server folder (both real
// folders here): the EXISTING modes, the source-required files, pattern
// rules, merges done once, and a merged file that cannot be put.
#include "quorvane/engine/import_pass.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "quorvane/engine/engine_test_support.h"
#include "quorvane/filesystem/local_file_system.h"

namespace zov::quorvane {
namespace {

using testing::HasLine;
using testing::ReadFile;
using testing::SetModified;
using testing::WriteFile;

const char kImportFiles[] = R"(
<FILE><NAME>OVER.###</NAME><PATH>IN\</PATH><TRANSFER>IMPORT</TRANSFER><EXISTING>OVERWRITE</EXISTING></FILE>
<FILE><NAME>ADD.###</NAME><PATH>IN\</PATH><TRANSFER>IMPORT</TRANSFER><EXISTING>APPEND</EXISTING></FILE>
<FILE><NAME>KEEP.###</NAME><PATH>IN\</PATH><TRANSFER>IMPORT</TRANSFER><EXISTING>NEVEROVERWRITE</EXISTING></FILE>
<FILE><NAME>*.PLU</NAME><PATH>IN\</PATH><TRANSFER>IMPORT</TRANSFER><EXISTING>OVERWRITE</EXISTING></FILE>
<FILE><NAME>BOTH.###</NAME><PATH>IN\</PATH><TRANSFER>IMPORT</TRANSFER><EXISTING>APPEND</EXISTING>
  <SOURCEREQUIRED>TRUE</SOURCEREQUIRED></FILE>
<FILE><NAME>REQ.###</NAME><PATH>IN\</PATH><TRANSFER>IMPORT</TRANSFER><EXISTING>OVERWRITE</EXISTING>
  <SOURCEREQUIRED>TRUE</SOURCEREQUIRED></FILE>)";

class ImportPass : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testing::RegisterServers());
    const std::string files = kImportFiles;
    WriteFile(dir_.File("Quorvane.xml"), "<POLLERS><POLLER><NAME>POLL01</NAME>" + files +
                                             "</POLLER><POLLER><NAME>POLL02</NAME>" + files + "</POLLER></POLLERS>");
    for (const char* folder : {"poller", "poller/IN", "server", "server/IN"})
      mkdir(dir_.File(folder).c_str(), 0755);
    poller_.SetKeptCaseRoot(Poller(""));
    server_.SetKeptCaseRoot(Server(""));
  }
  std::string Poller(const std::string& name) const { return dir_.File("poller/" + name); }
  std::string Server(const std::string& name) const { return dir_.File("server/" + name); }
  int32_t Receive(int kind) {
    TransferRules rules;
    rules.SetProgramFolder(dir_.path());
    rules.SetSite(101);
    rules.SetPollerKind(kind);
    EXPECT_TRUE(rules.Load());
    return ReceiveImportFiles(poller_, server_, nullptr, rules, Server(""), Poller(""), false);
  }

  zov::testing::TempDir dir_;
  testing::KeptSinks sinks_;
  LocalWinFileSystem poller_, server_;
  const time_t now_ = time(nullptr);
};

TEST_F(ImportPass, EachModeOnce) {
  WriteFile(Server("IN/OVER.101"), "server over");
  WriteFile(Poller("IN/OVER.101"), "old over");
  WriteFile(Server("IN/ADD.101"), "+added");
  WriteFile(Poller("IN/add.101"), "base");
  WriteFile(Server("IN/KEEP.101"), "server keep");
  WriteFile(Poller("IN/KEEP.101"), "poller keep");
  WriteFile(Server("IN/A.PLU"), "a");
  WriteFile(Server("IN/B.PLU"), "b");
  WriteFile(Server("IN/BOTH.101"), "+both");
  WriteFile(Poller("IN/BOTH.101"), "base");
  SetModified(Poller("IN/BOTH.101"), now_ - 86400);
  WriteFile(Poller("IN/REQ.101"), "poller req");

  EXPECT_EQ(Receive(2), 5);
  EXPECT_EQ(ReadFile(Poller("IN/OVER.101")), "server over");
  EXPECT_FALSE(FileExists(Server("IN/OVER.101")));
  // Appended, under the upper-cased name; the lower-case file is gone.
  EXPECT_EQ(ReadFile(Poller("IN/ADD.101")), "base+added");
  EXPECT_FALSE(FileExists(Poller("IN/add.101")));
  EXPECT_FALSE(FileExists(Server("IN/ADD.101")));
  EXPECT_EQ(ReadFile(Poller("IN/KEEP.101")), "poller keep");
  EXPECT_TRUE(FileExists(Server("IN/KEEP.101")));
  EXPECT_TRUE(HasLine(sinks_.error.lines, "File KEEP.101 found at destination path " + Poller("IN/") +
                                              " and EXISTING tag is NEVEROVERWRITE.  File not transferred."));
  // A pattern rule: every file that came over is taken off the server.
  EXPECT_EQ(ReadFile(Poller("IN/A.PLU")), "a");
  EXPECT_EQ(ReadFile(Poller("IN/B.PLU")), "b");
  EXPECT_FALSE(FileExists(Server("IN/A.PLU")));
  EXPECT_FALSE(FileExists(Server("IN/B.PLU")));
  // Source required: merged from the kept server copy; given to the server.
  EXPECT_EQ(ReadFile(Poller("IN/BOTH.101")), "base+both");
  EXPECT_EQ(ReadFile(Server("IN/BOTH.101")), "+both");
  EXPECT_EQ(ReadFile(Server("IN/REQ.101")), "poller req");
  EXPECT_EQ(sinks_.error.lines.size(), 1u);

  // The next run merges the kept server copy no more; the source-required
  // OVERWRITE file comes back as the rule says.
  EXPECT_EQ(Receive(2), 1);
  EXPECT_EQ(ReadFile(Poller("IN/BOTH.101")), "base+both");
  EXPECT_EQ(ReadFile(Poller("IN/KEEP.101")), "poller keep");
}

TEST_F(ImportPass, PollersThatReadWholeFilesGetTheServersFile) {
  WriteFile(Server("IN/ADD.101"), "new prices");
  WriteFile(Poller("IN/ADD.101"), "old prices");
  EXPECT_EQ(Receive(1), 1);
  EXPECT_EQ(ReadFile(Poller("IN/ADD.101")), "new prices");
  EXPECT_FALSE(FileExists(Server("IN/ADD.101")));
  EXPECT_FALSE(MergeImportFile(2, Poller("IN/ADD.101"), dir_.File("missing")));
  EXPECT_FALSE(MergeImportFile(1, Poller("IN/ADD.101"), dir_.File("missing")));
}

// A poller folder on a full disk for one name.
class FullFolder : public LocalWinFileSystem {
 public:
  bool PutFile(const std::string& localPath, const std::string& path) override {
    if (path.size() < 7 || path.compare(path.size() - 7, 7, "ADD.101") != 0)
      return LocalWinFileSystem::PutFile(localPath, path);
    lastErrorText_ = "No space left on device";
    return false;
  }
};

TEST_F(ImportPass, AMergeThatCannotBePutIsKept) {
  WriteFile(Server("IN/ADD.101"), "+added");
  WriteFile(Poller("IN/add.101"), "base");
  FullFolder full;
  full.SetKeptCaseRoot(Poller(""));
  TransferRules rules;
  rules.SetProgramFolder(dir_.path());
  rules.SetSite(101);
  rules.SetPollerKind(2);
  ASSERT_TRUE(rules.Load());
  EXPECT_EQ(ReceiveImportFiles(full, server_, nullptr, rules, Server(""), Poller(""), false), 0);
  // Nothing is lost: the old file, the server's file and the merged file stay.
  EXPECT_EQ(ReadFile(Poller("IN/add.101")), "base");
  EXPECT_TRUE(FileExists(Server("IN/ADD.101")));
  ASSERT_EQ(sinks_.error.lines.size(), 2u);
  EXPECT_EQ(sinks_.error.lines[0], "Unable to transfer file to " + Poller("IN/ADD.101") + ".");
  const std::string prefix = "The merged import file is kept as ";
  const std::string& kept = sinks_.error.lines[1];
  ASSERT_EQ(kept.rfind(prefix, 0), 0u) << kept;
  const std::string path = kept.substr(prefix.size(), kept.size() - prefix.size() - 1);
  EXPECT_EQ(ReadFile(path), "base+added");
  unlink(path.c_str());
}

}  // namespace
}  // namespace zov::quorvane
