// The rule file through the registered DOM class: the kind's POLLER element,
// the five rule lists, EXISTING's carried mode, the sub-path and the
// composed destination, and files that do not load.
#include "quorvane/engine/transfer_rules.h"

#include <gtest/gtest.h>

#include <memory>

#include "quorvane/engine/engine_test_support.h"

namespace zov::quorvane {
namespace {

using testing::WriteFile;

const char kRuleFile[] = R"(<?xml version="1.0"?>
<POLLERS>
  <POLLER><NAME>POLL99</NAME><FILE><NAME>NOT.THIS</NAME><TRANSFER>NEVER</TRANSFER></FILE></POLLER>
  <poller><NAME>poll07</NAME>
    <ADDDESTBASEPATH>  Sites\###  </ADDDESTBASEPATH>
    <FILE><NAME>SALES.###</NAME><PATH>EXPORT\DAY\</PATH><TRANSFER>NEVER</TRANSFER></FILE>
    <FILE><NAME>A.PLU</NAME><PATH></PATH><TRANSFER>IMPORT</TRANSFER><EXISTING>OVERWRITE</EXISTING></FILE>
    <FILE><NAME>B.PLU</NAME><TRANSFER>import</TRANSFER><SOURCEREQUIRED>true</SOURCEREQUIRED></FILE>
    <FILE><NAME>C.PLU</NAME><TRANSFER>IMPORT</TRANSFER><EXISTING>SOMETIMES</EXISTING><SOURCEREQUIRED>1</SOURCEREQUIRED></FILE>
    <FILE><NAME>D.PLU</NAME><TRANSFER>IMPORT</TRANSFER><EXISTING>neverOverwrite</EXISTING><SOURCEREQUIRED>no</SOURCEREQUIRED></FILE>
    <FILE><NAME>*.OLD</NAME><PATH>ARCH\</PATH><TRANSFER>PURGE</TRANSFER></FILE>
    <FILE><NAME>KEEP.DAT</NAME><PATH>X\</PATH><TRANSFER>NeverOverwrite</TRANSFER></FILE>
    <FILE><NAME></NAME><TRANSFER>NEVER</TRANSFER></FILE>
    <FILE><NAME>ORDINARY.DAT</NAME><TRANSFER>SOMETIMES</TRANSFER></FILE>
    <FILE><NAME>FIRST.DAT</NAME><NAME>SECOND.DAT</NAME><TRANSFER>NEVER</TRANSFER></FILE>
  </poller>
  <POLLER><NAME>NOTAKIND</NAME></POLLER>
</POLLERS>
)";

class TransferRulesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(testing::RegisterServers()); }
  // Rules for the site and kind over a rule file of the given text.
  TransferRules& Rules(const std::string& text, short site, int kind) {
    WriteFile(dir_.File("Quorvane.xml"), text);
    rules_ = std::make_unique<TransferRules>();  // after SetUp has registered the DOM class
    rules_->SetProgramFolder(dir_.path());
    rules_->SetSite(site);
    rules_->SetPollerKind(kind);
    return *rules_;
  }
  static std::vector<std::string> Names(const FileInfoList& list) {
    std::vector<std::string> names;
    for (const FileInfo& rule : list)
      names.push_back(rule.directory + "|" + rule.name + "|" + std::to_string(rule.mode));
    return names;
  }
  zov::testing::TempDir dir_;
  testing::KeptSinks sinks_;
  std::unique_ptr<TransferRules> rules_;
};

TEST_F(TransferRulesTest, TheKindsRulesFillTheirLists) {
  TransferRules& rules = Rules(kRuleFile, 12, 7);
  ASSERT_TRUE(rules.Load()) << sinks_.error.lines[0];
  FileInfoList list;
  rules.GetExcludedRules('/', &list);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"EXPORT/DAY/|SALES.012|1", "|A.PLU|0", "|B.PLU|0", "|C.PLU|0",
                                                   "|D.PLU|2", "|FIRST.DAT|2"}));
  rules.GetImportRules('/', &list);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"|A.PLU|0", "|D.PLU|2"}));
  rules.GetImportSourceRequiredRules('/', &list);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"|B.PLU|0", "|C.PLU|0"}));
  rules.GetPurgeRules(&list);
  EXPECT_EQ(Names(list), std::vector<std::string>{"ARCH\\|*.OLD|2"});
  rules.GetNeverOverwriteRules('\\', &list);
  EXPECT_EQ(Names(list), std::vector<std::string>{"X\\|KEEP.DAT|2"});
  // B.PLU lacks EXISTING and C.PLU names an unknown mode: both reported,
  // each time the list is read; both keep the mode of the rule before them,
  // and every later rule carries the last IMPORT rule's mode.
  EXPECT_EQ(sinks_.error.lines.size(), 10u);
  EXPECT_EQ(sinks_.error.lines[0], "File with TRANSFER type IMPORT but has no EXISTING tag found in Quorvane.xml.");

  EXPECT_EQ(rules.GetDestinationSubPath('\\'), "Sites\\012\\");
  EXPECT_EQ(ComposeDestinationPath(rules, "ftp://synch1.example.com"), "ftp://synch1.example.com/~/Sites/012/");
  EXPECT_EQ(ComposeDestinationPath(rules, "ftp://synch1.example.com/base"), "ftp://synch1.example.com/base/Sites/012/");
  EXPECT_EQ(ComposeDestinationPath(rules, "/srv/dest/"), "/srv/dest/Sites/012/");
}

TEST_F(TransferRulesTest, KindsWithoutRulesAndFilesWithoutPollers) {
  struct Case {
    std::string text;
    int kind;
    const char* subPath;
  };
  const Case cases[] = {
      {"<POLLERS/>", 7, ""},
      {"<R><OTHER><POLLER><NAME>POLL07</NAME></POLLER></OTHER></R>", 7, ""},
      {kRuleFile, 8, ""},
      {"<R><POLLER><NAME>NOTAKIND</NAME><FILE><NAME>A</NAME><TRANSFER>NEVER</TRANSFER></FILE></POLLER></R>", 24, ""},
      {"<R><POLLER><NAME> POLL07 </NAME><ADDDESTBASEPATH>S###\\</ADDDESTBASEPATH></POLLER></R>", 7, ""},
      {"<R><POLLER><NAME>POLL07</NAME><ADDDESTBASEPATH>S###\\</ADDDESTBASEPATH></POLLER></R>", 7, "S007\\"},
  };
  for (const Case& c : cases) {
    TransferRules rules;
    WriteFile(dir_.File("Quorvane.xml"), c.text);
    rules.SetProgramFolder(dir_.path());
    rules.SetSite(7);
    rules.SetPollerKind(c.kind);
    ASSERT_TRUE(rules.Load()) << c.text;
    FileInfoList list{FileInfo()};
    for (int kind = 0; kind < 5; ++kind) {
      rules.GetRules(static_cast<TransferRules::ListKind>(kind), '/', &list);
      EXPECT_TRUE(list.empty()) << c.text;
    }
    EXPECT_EQ(rules.GetDestinationSubPath('\\'), c.subPath) << c.text;
  }
  // An empty sub-path composes to the base path with its separator.
  TransferRules empty;
  EXPECT_EQ(ComposeDestinationPath(empty, "/srv/dest"), "/srv/dest/");
  EXPECT_EQ(ComposeDestinationPath(empty, ""), "");
  EXPECT_TRUE(sinks_.error.lines.empty());
}

TEST_F(TransferRulesTest, FilesThatDoNotLoadAreReported) {
  std::string deep;
  for (int i = 0; i < 300; ++i) deep += "<a>";
  const std::pair<std::string, const char*> cases[] = {
      {"<POLLERS><POLLER></POLLERS>", "Line 1 "},
      {"", "Line "},
      {deep, "Line 1 "},
  };
  const std::string path = dir_.File("Quorvane.xml");
  for (const auto& [text, where] : cases) {
    sinks_.error.lines.clear();
    EXPECT_FALSE(Rules(text, 7, 7).Load()) << text.substr(0, 40);
    ASSERT_EQ(sinks_.error.lines.size(), 1u);
    EXPECT_EQ(sinks_.error.lines[0].rfind("Unable to load poller settings from " + path + ".  " + where, 0), 0u)
        << sinks_.error.lines[0];
  }
  std::remove(path.c_str());
  sinks_.error.lines.clear();
  TransferRules missing;
  missing.SetProgramFolder(dir_.path());
  missing.SetSite(7);
  missing.SetPollerKind(7);
  EXPECT_FALSE(missing.Load());
  EXPECT_EQ(sinks_.error.lines.size(), 1u);

  // What Load needs before it reads anything: no message.
  sinks_.error.lines.clear();
  EXPECT_FALSE(Rules(kRuleFile, 0, 7).Load());
  EXPECT_FALSE(Rules(kRuleFile, 7, 0).Load());
  TransferRules noFolder;
  noFolder.SetSite(7);
  noFolder.SetPollerKind(7);
  EXPECT_FALSE(noFolder.Load());
  EXPECT_TRUE(sinks_.error.lines.empty());
}

}  // namespace
}  // namespace zov::quorvane
