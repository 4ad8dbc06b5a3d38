// "Ledgrin.BWAccess" through the registered libledgrin.so: the command file,
// runs of testdata/fake_bwaccess.sh that succeed, report a failure, exit
// without a result or cannot start, the temporary files, and the checks
// file read back.
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "bwaccess_runner_idl.h"
#include "ledgrin/base/error_boundary.h"
#include "ledgrin/interchange/bwaccess_run.h"
#include "ledgrin/interchange/interchange_test_support.h"
#include "posting_idl.h"

namespace zov::testing {
namespace {

const std::string kFakeUtility = ZOV_INTERCHANGE_TESTDATA "/fake_bwaccess.sh";

std::string TextOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Sets an environment variable for the scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_.empty())
      unsetenv(name_);
    else
      setenv(name_, old_.c_str(), 1);
  }

 private:
  const char* name_;
  std::string old_;
};

TEST(BWAccessCommandFile, LinesAndRange) {
  const Variant null = Variant::Null(), empty;
  const Variant begin = Variant::FromDate(DateFromParts(2004, 1, 15).date);
  const Variant end = Variant::FromDate(DateFromParts(2004, 1, 31, 17, 30).date);
  const Variant words = Variant::FromString("soon");
  struct Case {
    const char* what;
    const Variant& begin;
    const Variant& end;
    const char* line;
  };
  const Case cases[] = {
      {"no range", null, null, "/EXPORT,PRT,/t/PCX1,QA,OVERWRITE,1,15,16"},
      {"empty is no range either", empty, empty, "/EXPORT,PRT,/t/PCX1,QA,OVERWRITE,1,15,16"},
      {"both dates", begin, end, "/EXPORT,PRT,/t/PCX1,QA,OVERWRITE,R15,01/15/04,01/31/04,1,15,16"},
      {"only the begin", begin, null, "/EXPORT,PRT,/t/PCX1,QA,OVERWRITE,R15,01/15/04,,1,15,16"},
      {"a text that is no date", words, end, "/EXPORT,PRT,/t/PCX1,QA,OVERWRITE,R15,,01/31/04,1,15,16"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(bwaccess::ExportLine("/t/PCX1", *c.begin.Get(), *c.end.Get()), c.line) << c.what;

  bwaccess::RunSettings settings;
  EXPECT_EQ(bwaccess::CommandFileText(settings, "/EXPORT,X"), "/EXPORT,X\r\n");
  settings.programDir = "/opt/bw";
  settings.company = "ACME";
  EXPECT_EQ(bwaccess::CommandFileText(settings, "/EXPORT,X"), "/PROGRAM,/opt/bw\r\n/COMPANY,ACME\r\n/EXPORT,X\r\n");
}

// What reading the file throws; a test failure when it is read.
CodedError Refusal(const std::string& path) {
  try {
    bwaccess::ReadChecksFile(path);
  } catch (const CodedError& e) {
    return e;
  }
  ADD_FAILURE() << path << " was read";
  return CodedError(0, "");
}

TEST(BWAccessChecksFile, LinesKeptSkippedAndRefused) {
  const std::vector<bwaccess::CheckLine> checks =
      bwaccess::ReadChecksFile(ZOV_INTERCHANGE_TESTDATA "/payroll_checks.txt");
  ASSERT_EQ(checks.size(), 2u);
  EXPECT_EQ(checks[0].number, 123);
  EXPECT_EQ(checks[0].date, DateFromParts(2004, 3, 15).date);
  EXPECT_DOUBLE_EQ(checks[0].net, 1234.56);
  EXPECT_EQ(checks[1].number, 125);
  EXPECT_DOUBLE_EQ(checks[1].net, 987.65);

  TempDir dir;
  struct Case {
    const char* what;
    const char* text;
    size_t checks;  // or a failure naming line 2 when npos
  };
  const Case cases[] = {
      {"short lines have no Net", "00126\r\n00127,\"03/15/04\"\r\n", 0},
      {"a number with a tail", "12x,\"3/1/04\",5\n", 1},
      {"a Net 0 line needs no date", "1,,0.00\n", 0},
      {"a blank Net is 0", "1,\"03/15/04\", \n", 0},
      {"a Net without a date", "1,\"03/15/04\",5\n2,,7.5\n", std::string::npos},
      {"a date that is none", "1,\"03/15/04\",5\n2,\"13/45/04\",7.5\n", std::string::npos},
  };
  for (const Case& c : cases) {
    const std::string path = dir.path() + "/checks.txt";
    std::ofstream(path, std::ios::binary) << c.text;
    if (c.checks == std::string::npos) {
      const CodedError refusal = Refusal(path);
      EXPECT_EQ(refusal.code(), 8227u) << c.what;
      EXPECT_NE(std::string(refusal.what()).find("Line 2 of " + path), std::string::npos) << refusal.what();
    } else {
      EXPECT_EQ(bwaccess::ReadChecksFile(path).size(), c.checks) << c.what;
    }
  }
  EXPECT_TRUE(bwaccess::ReadChecksFile(dir.path() + "/missing.txt").empty());
}

// A Net that is no finite number, or not wholly a number (which strtod
// would read as 0 or as its leading digits), refuses the file, naming the
// line and the text, as a line without a date does. Blanks around a number
// are kept out of the reading, as strtod skips them.
TEST(BWAccessChecksFile, NetsThatAreNoWholeFiniteNumbersRefuseTheFile) {
  TempDir dir;
  const std::string path = dir.path() + "/checks.txt";
  for (const char* text : {"NaN", "nan", "Infinity", "-Infinity", "inf", "1e309", "abc", "12abc", "1.2.3", "12 34",
                           "0x10", "-", "+-5", ".", "5e", "$5.00"}) {
    SCOPED_TRACE(text);
    std::ofstream(path, std::ios::binary) << "1,\"03/15/04\",5\r\n2,\"03/15/04\"," << text << "\r\n";
    const CodedError refusal = Refusal(path);
    EXPECT_EQ(refusal.code(), 8227u);
    EXPECT_EQ(std::string(refusal.what()), "Line 2 of " + path + " has no valid net amount: " + text);
  }
  const struct {
    const char* text;
    double net;
  } numbers[] = {{"1e300", 1e300}, {" 12.50 ", 12.5}, {"\t-3", -3}, {"+7.", 7}, {".25", 0.25}, {"1E2", 100}};
  for (const auto& number : numbers) {
    SCOPED_TRACE(number.text);
    std::ofstream(path, std::ios::binary) << "1,\"03/15/04\",5\r\n2,\"03/15/04\"," << number.text << "\r\n";
    const std::vector<bwaccess::CheckLine> checks = bwaccess::ReadChecksFile(path);
    ASSERT_EQ(checks.size(), 2u);
    EXPECT_EQ(checks[1].net, number.net);
  }
}

class BWAccessTest : public ServersTest {
 protected:
  void SetUp() override {
    ServersTest::SetUp();
    runner_ = Create<IZovBWAccess>(u"Ledgrin.BWAccess", IID_IZovBWAccess);
    ASSERT_TRUE(runner_);
    std::filesystem::create_directories(Path("fake"));
    env_ = std::make_unique<ScopedEnv>("FAKE_BWACCESS_DIR", Path("fake"));
    ASSERT_EQ(runner_->put_BWAccess(Bstr(kFakeUtility).Get()), S_OK);
  }
  void TearDown() override {
    runner_.Reset();
    env_.reset();
    ServersTest::TearDown();
  }

  void Reports(const char* result) { std::ofstream(Path("fake/result")) << result << "\n"; }
  // The checks file the utility was told to write.
  std::string ExportPath() {
    const std::string command = TextOf(Path("fake/command.txt"));
    const size_t at = command.find("/EXPORT,PRT,") + 12;
    return command.substr(at, command.find(',', at) - at);
  }

  // The call's outcome; *file receives the path on success.
  Outcome Run(std::string* file = nullptr) {
    BSTR path = nullptr;
    const HRESULT hr = runner_->CreatePayrollChecksFile(&path);
    Outcome o = Result(hr);
    if (file) *file = path ? Utf8FromBstr(path) : "";
    SysFreeString(path);
    return o;
  }

  // The checks of a file, "number date net" each.
  std::string Checks(const std::string& file, HRESULT expected = S_OK) {
    Variant value;
    const HRESULT hr = runner_->ReadPayrollChecksFile(Bstr(file).Get(), value.Put());
    EXPECT_EQ(hr, expected) << ErrorOf(hr);
    if (FAILED(hr)) {
      EXPECT_EQ(value.Type(), VT_EMPTY);
      return ErrorOf(hr).description;
    }
    EXPECT_EQ(value.Type(), VT_ARRAY | VT_VARIANT);
    SAFEARRAY* array = value.Get()->parray;
    LONG low = 0, high = -1;
    SafeArrayGetLBound(array, 1, &low);
    SafeArrayGetUBound(array, 1, &high);
    EXPECT_EQ(low, 0);
    std::string out;
    for (LONG i = low; i <= high; ++i) {
      Variant element;
      SafeArrayGetElement(array, &i, element.Put());
      ComPtr<IZovPayrollCheck> check;
      EXPECT_EQ(element.Get()->pdispVal->QueryInterface(IID_IZovPayrollCheck, check.PutVoid()), S_OK);
      BSTR number = nullptr;
      DATE date = 0;
      double net = 0;
      check->get_Number(&number);
      check->get_Date(&date);
      check->get_Net(&net);
      char text[96];
      std::snprintf(text, sizeof text, "%s %s %.2f;", Utf8FromBstr(number).c_str(),
                    VariantToString(Variant::FromDate(date)).c_str(), net);
      SysFreeString(number);
      out += text;
    }
    return out;
  }

  ComPtr<IZovBWAccess> runner_;
  std::unique_ptr<ScopedEnv> env_;
};

TEST_F(BWAccessTest, RunThatSucceedsLeavesTheChecksFileForTheCaller) {
  ASSERT_EQ(runner_->put_ProgramDir(Bstr("/opt/bw").Get()), S_OK);
  ASSERT_EQ(runner_->put_Company(Bstr("ACME").Get()), S_OK);
  ASSERT_EQ(runner_->put_BeginDate(*Variant::FromDate(DateFromParts(2004, 1, 15).date).Get()), S_OK);
  ASSERT_EQ(runner_->put_EndDate(*Variant::FromDate(DateFromParts(2004, 1, 31).date).Get()), S_OK);
  ASSERT_EQ(runner_->put_Verbose(1), S_OK);
  ASSERT_EQ(runner_->put_Pause(0x10000), S_OK);  // 16 bits kept: no pause
  Reports("0");
  std::string file;
  ASSERT_EQ(Run(&file), kPosted);
  EXPECT_EQ(file, ExportPath());
  EXPECT_EQ(TextOf(Path("fake/command.txt")),
            "/PROGRAM,/opt/bw\r\n/COMPANY,ACME\r\n/EXPORT,PRT," + file + ",QA,OVERWRITE,R15,01/15/04,01/31/04,1,15,16\r\n");
  // Started in its own folder with the report descriptor, both files and the switches.
  EXPECT_EQ(TextOf(Path("fake/folder.txt")), std::string(ZOV_INTERCHANGE_TESTDATA) + "\n");
  std::istringstream arguments(TextOf(Path("fake/arguments.txt")));
  std::string fd, command, errors, rest;
  arguments >> fd >> command >> errors;
  std::getline(arguments, rest);
  EXPECT_EQ(fd, "3");
  EXPECT_EQ(rest, " /VERBOSE");
  EXPECT_EQ(std::filesystem::path(command).filename().string().substr(0, 3), "CMD");
  EXPECT_EQ(std::filesystem::path(errors).filename().string().substr(0, 3), "ERR");
  EXPECT_EQ(std::filesystem::path(file).filename().string().substr(0, 3), "PCX");
  // The command and error files are gone, the checks file stays (0600).
  EXPECT_FALSE(std::filesystem::exists(command));
  EXPECT_FALSE(std::filesystem::exists(errors));
  ASSERT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(Checks(file), "123 3/15/2004 1234.56;125 3/15/2004 987.65;");
  std::filesystem::remove(file);
}

TEST_F(BWAccessTest, FailedRunsRemoveTheChecksFileAndSayWhy) {
  struct Case {
    const char* result;
    const char* text;  // after the utility's path
  };
  const Case cases[] = {
      {"3", " failed with result code 3.Company not found\r\n"},
      // Exits without reporting: the exit status is the result, no hang.
      {"none", " failed with result code 4.Company not found\r\n"},
  };
  for (const Case& c : cases) {
    Reports(c.result);
    BSTR file = nullptr;
    const HRESULT hr = runner_->CreatePayrollChecksFile(&file);
    EXPECT_EQ(hr, static_cast<HRESULT>(0x80042023)) << c.result;
    const auto error = ErrorOf(hr);
    EXPECT_EQ(error.description, kFakeUtility + c.text);
    EXPECT_EQ(error.source, "Ledgrin.BWAccess");
    EXPECT_EQ(file, nullptr);
    EXPECT_FALSE(std::filesystem::exists(ExportPath())) << c.result;
  }
}

// The utility reports and then runs on until the test lets it go: the call
// ends at the report, while the utility has not ended.
TEST_F(BWAccessTest, UtilityThatGoesOnRunningIsNotWaitedFor) {
  Reports("stay");
  std::string file;
  ASSERT_EQ(Run(&file), kPosted);
  EXPECT_FALSE(std::filesystem::exists(Path("fake/ended")));
  std::ofstream(Path("fake/release")).close();
  // It ends once let go, before its folder is removed.
  const auto ended = [&] { return std::filesystem::exists(Path("fake/ended")); };
  for (int i = 0; i < 2000 && !ended(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(ended());
  std::filesystem::remove(file);
}

TEST_F(BWAccessTest, RunsThatCannotStart) {
  const std::string tmp = Path("tmp");
  std::filesystem::create_directories(tmp);
  ScopedEnv tmpdir("TMPDIR", tmp);
  ASSERT_EQ(runner_->put_BWAccess(Bstr("").Get()), S_OK);
  EXPECT_EQ(Run(), (Outcome{static_cast<HRESULT>(0x80042025),
                            "You must specify the path and filename for the BWAccess utility."}));
  ASSERT_EQ(runner_->put_BWAccess(Bstr(Path("no-such-utility")).Get()), S_OK);
  EXPECT_EQ(Run(), (Outcome{static_cast<HRESULT>(0x80042023),
                            "Unable to execute " + Path("no-such-utility") +
                                ".  Check that path and filename are correct."}));
  // Nothing is left behind in the temporary folder.
  EXPECT_TRUE(std::filesystem::is_empty(tmp));
  {
    ScopedEnv nowhere("TMPDIR", Path("missing"));
    EXPECT_EQ(Run(), (Outcome{static_cast<HRESULT>(0x80042023),
                              "Unable to make a temporary file in " + Path("missing") + "/"}));
  }
  EXPECT_EQ(runner_->put_BWAccess(nullptr), E_POINTER);
  BSTR kept = nullptr;
  ASSERT_EQ(runner_->get_BWAccess(&kept), S_OK);
  EXPECT_EQ(Utf8FromBstr(kept), Path("no-such-utility"));
  SysFreeString(kept);
}

TEST_F(BWAccessTest, LongTemporaryNamesGoToTheShortFolder) {
  const std::string longDir = Path("a-temporary-folder-whose-name-is-rather-long");
  const std::string shortDir = Path("s");
  std::filesystem::create_directories(longDir);
  std::filesystem::create_directories(shortDir);
  ScopedEnv tmpdir("TMPDIR", longDir);
  ASSERT_EQ(runner_->put_ShortTempDir(Bstr(shortDir).Get()), S_OK);
  Reports("0");
  std::string file;
  ASSERT_EQ(Run(&file), kPosted);
  EXPECT_EQ(std::filesystem::path(file).parent_path().string(), shortDir);
  std::istringstream arguments(TextOf(Path("fake/arguments.txt")));
  std::string fd, command, errors;
  arguments >> fd >> command >> errors;
  EXPECT_EQ(std::filesystem::path(command).parent_path().string(), shortDir);
  EXPECT_EQ(std::filesystem::path(errors).parent_path().string(), shortDir);
  EXPECT_TRUE(std::filesystem::is_empty(longDir));
  std::filesystem::remove(file);
}

TEST_F(BWAccessTest, ChecksFileReadBack) {
  EXPECT_EQ(Checks(ZOV_INTERCHANGE_TESTDATA "/payroll_checks.txt"), "123 3/15/2004 1234.56;125 3/15/2004 987.65;");
  EXPECT_EQ(Checks(Path("missing.txt")), "");
  std::ofstream(Path("bad.txt")) << "1,\"03/15/04\",5\n2,\"no date\",7.5\n";
  EXPECT_EQ(Checks(Path("bad.txt"), static_cast<HRESULT>(0x80042023)),
            "Line 2 of " + Path("bad.txt") + " has no valid date: no date");
  Variant value;
  EXPECT_EQ(runner_->ReadPayrollChecksFile(nullptr, value.Put()), E_POINTER);
}

}  // namespace
}  // namespace zov::testing
