// The lien-sale file through the registered "Ledgrin.ezLienBuilder": the
// line of a LienSale field by field, the file it goes to, and the lines it
// refuses.
#include <fstream>
#include <sstream>

#include "ledgrin/interchange/interchange_test_support.h"

namespace zov::testing {
namespace {

class LienBuilderTest : public ServersTest {
 protected:
  void SetUp() override {
    ServersTest::SetUp();
    lien_ = Create<IZovezLienBuilder>(u"Ledgrin.ezLienBuilder", IID_IZovezLienBuilder);
    ASSERT_TRUE(lien_);
  }
  void TearDown() override {
    lien_.Reset();
    ServersTest::TearDown();
  }

  void SetFile(const std::string& path) { ASSERT_EQ(lien_->put_Filename(Bstr(path).Get()), S_OK); }
  static std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // One LienSale with the values given ("name=value" pairs).
  Outcome Sale(std::initializer_list<std::pair<const char*, const char*>> values) {
    VARIANT_BOOL accepted = VARIANT_FALSE;
    HRESULT hr = lien_->Create(Bstr("LienSale").Get(), &accepted);
    if (FAILED(hr)) return Outcome{hr, ErrorOf(hr).description};
    EXPECT_EQ(accepted, VARIANT_TRUE);
    for (const auto& [name, value] : values) EXPECT_EQ(lien_->AddValue(Bstr(name).Get(), Bstr(value).Get()), S_OK);
    hr = lien_->Done();
    return Outcome{hr, FAILED(hr) ? ErrorOf(hr).description : std::string()};
  }

  ComPtr<IZovezLienBuilder> lien_;
};

TEST_F(LienBuilderTest, LinesFieldByField) {
  struct Case {
    const char* what;
    std::initializer_list<std::pair<const char*, const char*>> values;
    const char* line;  // without CR LF
  };
  const Case cases[] = {
      {"only a control number", {{"ControlNumber", "12345"}},
       "\"DD12345\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"0\",\"\",\"\",\"\",\"0.00\",\"0.00\",\"0\""},
      {"blanks around the control number stay inside", {{"ControlNumber", " 123 "}},
       "\"DD 123\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"0\",\"\",\"\",\"\",\"0.00\",\"0.00\",\"0\""},
      {"a long control number is cut", {{"ControlNumber", "123456789"}},
       "\"DD12345678\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"0\",\"\",\"\",\"\",\"0.00\",\"0.00\",\"0\""},
      {"texts trimmed and cut, a year read as a number",
       {{"ControlNumber", "7"}, {"Year", "1999x"}, {"Make", "  Abcdefghijklmnopqrstuvwxy\t"}, {"BodyType", "SEDAN"},
        {"State", "\r\nTexas"}},
       "\"DD7\",\"1999\",\"Abcdefghijklmnopqrst\",\"\",\"SE\",\"\",\"\",\"\",\"Tex\",\"0\",\"\",\"\",\"\",\"0.00\","
       "\"0.00\",\"0\""},
      {"commas and quotes are written as they are", {{"ControlNumber", "1,\"2"}, {"Value", "-12.6"}},
       "\"DD1,\"2\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"0\",\"\",\"\",\"\",\"0.00\",\"0.00\",\"-13\""},
      // A line break inside a value would start a second, forged vehicle.
      {"CR and LF inside a value become blanks",
       {{"ControlNumber", "1\r\n\"DD9\""}, {"Make", "Ford\n\"DD666\",\"2024\""}, {"Model", "A\rB"},
        {"Source", " \r\nTow\r\nLot\n"}},
       "\"DD1  \"DD9\"\",\"\",\"Ford \"DD666\",\"2024\"\",\"A B\",\"\",\"\",\"\",\"\",\"\",\"0\",\"Tow  Lot\","
       "\"\",\"\",\"0.00\",\"0.00\",\"0\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir_.File("lines.txt");
    std::remove(path.c_str());
    SetFile(path);
    ASSERT_EQ(Sale(c.values), Outcome{});
    EXPECT_EQ(FileText(path), std::string(c.line) + "\r\n");
  }
}

TEST_F(LienBuilderTest, TheSampleAndASecondLineWithNothingOfTheFirst) {
  const std::string path = dir_.File("lien.txt");
  SetFile(path);
  // The sample vehicle (the values of testdata/lien_sale.trace) gives the
  // line of testdata/lien_sale.txt.
  std::string error;
  ASSERT_EQ(trace::ReplayTraceFile(ZOV_INTERCHANGE_TESTDATA "/lien_sale.trace", lien_.Get(), &error), S_OK) << error;
  // A sale without a control number writes nothing; a value given twice
  // keeps its first.
  ASSERT_EQ(Sale({{"Year", "2001"}}), Outcome{});
  ASSERT_EQ(Sale({{"ControlNumber", "2"}, {"ControlNumber", "3"}}), Outcome{});
  EXPECT_EQ(FileText(path), FileText(ZOV_INTERCHANGE_TESTDATA "/lien_sale.txt") +
                                "\"DD2\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"0\",\"\",\"\",\"\",\"0.00\",\"0.00\","
                                "\"0\"\r\n");
}

TEST_F(LienBuilderTest, NumbersThatDoNotFitAndDatesThatAreNoneFailTheLine) {
  const std::string path = dir_.File("lien.txt");
  SetFile(path);
  const Outcome refused{ComErrorResult(kErrBuilder), "Unable to write Lien record."};
  // Each failed line ends its element: the next vehicle is written.
  EXPECT_EQ(Sale({{"ControlNumber", "1"}, {"Value", "1234567"}}), refused);
  EXPECT_EQ(Sale({{"ControlNumber", "1"}, {"Mileage", "1234567"}}), refused);
  EXPECT_EQ(Sale({{"ControlNumber", "1"}, {"DateTimeIn", "31/31/2024"}}),
            (Outcome{ComErrorResult(kErrBuilder), "DateTimeIn \"31/31/2024\" is not a date."}));
  EXPECT_EQ(FileText(path), "");
  EXPECT_EQ(Sale({{"ControlNumber", "1"}, {"Value", "999999"}}), Outcome{});
  EXPECT_NE(FileText(path).find("\"999999\"\r\n"), std::string::npos);
}

TEST_F(LienBuilderTest, TheFileOpensAtARootCreateAndFollowsFilename) {
  VARIANT_BOOL accepted = VARIANT_TRUE;
  EXPECT_EQ(Result(lien_->Create(Bstr("LienSale").Get(), &accepted)),
            (Outcome{ComErrorResult(kErrBuilder), "Specify a filename first."}));
  // A folder that does not exist yet: the open fails, and is tried again.
  const std::string first = dir_.File("out/first.txt");
  SetFile(first);
  EXPECT_EQ(Result(lien_->Create(Bstr("LienSale").Get(), &accepted)),
            (Outcome{ComErrorResult(kErrBuilder), "Unable to open ezLien file for writing."}));
  std::filesystem::create_directories(dir_.File("out"));
  // Any root name opens (and makes) the file; only LienSale is accepted.
  EXPECT_EQ(lien_->Create(Bstr("Vehicle").Get(), &accepted), S_OK);
  EXPECT_EQ(accepted, VARIANT_FALSE);
  EXPECT_TRUE(std::filesystem::exists(first));
  EXPECT_EQ(Sale({{"ControlNumber", "1"}}), Outcome{});
  EXPECT_EQ(lien_->Create(Bstr("LienSale").Get(), &accepted), S_OK);
  EXPECT_EQ(lien_->Create(Bstr("LienSale").Get(), &accepted), S_OK);
  EXPECT_EQ(accepted, VARIANT_FALSE);  // nothing inside a LienSale
  EXPECT_EQ(lien_->Done(), S_OK);

  // A new Filename closes the first file; lines go to the new one.
  const std::string second = dir_.File("out/second.txt");
  SetFile(second);
  Bstr name;
  EXPECT_EQ(lien_->get_Filename(name.Put()), S_OK);
  EXPECT_EQ(name.Utf8(), second);
  EXPECT_EQ(Sale({{"ControlNumber", "2"}}), Outcome{});
  EXPECT_EQ(FileText(first).substr(0, 6), "\"DD1\",");
  EXPECT_EQ(FileText(second).substr(0, 6), "\"DD2\",");
  EXPECT_EQ(lien_->put_Filename(nullptr), E_POINTER);
}

TEST_F(LienBuilderTest, ALineTheDiskDoesNotTakeFailsItsDone) {
  // Every write to /dev/full fails: the line is checked as it is written,
  // not when the builder is released.
  SetFile("/dev/full");
  const Outcome refused{ComErrorResult(kErrBuilder), "Unable to write Lien record."};
  EXPECT_EQ(Sale({{"ControlNumber", "1"}}), refused);
  EXPECT_EQ(Sale({{"ControlNumber", "2"}}), refused);
}

}  // namespace
}  // namespace zov::testing
