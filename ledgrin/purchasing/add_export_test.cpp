// The ADD A/P export file: records byte for byte from a table of rows (the
// vendor rules, the G/L number and its location suffix, the company number,
// negative dollars, long references), and "Ledgrin.AP"'s ExportADD on the
// station's books: a shift's records appended twice, nothing for a shift
// without rows, and the file's refusals (8227, 8228).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ledgrin/purchasing/add_export.h"
#include "ledgrin/purchasing/payables_test_support.h"

namespace zov::testing {
namespace {

// A record with its blanks shown as dots.
std::string Dotted(std::string text) {
  for (char& c : text)
    if (c == ' ') c = '.';
  return text;
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The record of vendor 00042 with G/L 2100, location 3, company 7, station
// 1: a charge of 1234.50 with id 17 for invoice INV-2004-0315 of 7 March 2004.
const std::string kSampleRecord =
    "00042040307INV-2004-0315..17..........2100.03..............123450........000........000.7ZOV001...." +
    std::string(67, '.') + "Y" + std::string(33, '.');

ADDAPRow SampleRow() {
  ADDAPRow row;
  row.vendorId = "00042";
  row.date = PurchaseDate(2004, 3, 7, 15, 45);
  row.id = 17;
  row.invoice = "INV-2004-0315";
  row.charges = 1234.50;
  row.gl = "2100";
  return row;
}

TEST(ADDRecord, TheSampleRecordByteForByte) {
  testing::TempDir dir;
  ADDRecordFile file;
  file.Open(dir.File("ADD.DAT"));
  ASSERT_TRUE(file.Build(SampleRow(), ADDSettingsFrom("7", "3", 1)));
  EXPECT_EQ(Dotted(file.RecordText()), kSampleRecord);
  EXPECT_EQ(file.RecordText().size(), kADDRecordBytes);
}

TEST(ADDRecord, FieldsAndSkipsFromATableOfRows) {
  struct Case {
    const char* what;
    const char* company;
    const char* location;
    SHORT station;
    void (*change)(ADDAPRow&);
    int position;          // where the field starts (1-based); 0: the row is skipped
    const char* expected;  // the field's bytes, blanks as dots
  };
  const Case cases[] = {
      {"negative dollars", "7", "3", 1, [](ADDAPRow& r) { r.charges = -5.5; }, 55, ".......-550"},
      {"whole dollars", "7", "3", 1, [](ADDAPRow& r) { r.charges = 12.34; }, 55, ".......1234"},
      {"a long reference is cut", "7", "3", 1, [](ADDAPRow& r) { r.invoice = "INV-2004-0315-EXTRA"; }, 12,
       "INV-2004-0315-E"},
      {"an empty G/L with a location", "7", "3", 1, [](ADDAPRow& r) { r.gl = ""; }, 39, ".03............."},
      {"an empty G/L without a location", "7", "", 1, [](ADDAPRow& r) { r.gl = ""; }, 0, ""},
      {"no location, no suffix", "7", "", 1, [](ADDAPRow&) {}, 39, "2100............"},
      {"location 12", "7", "12", 1, [](ADDAPRow&) {}, 39, "2100.12........."},
      {"a location without digits", "7", "main", 1, [](ADDAPRow&) {}, 39, "2100.00........."},
      {"the station as the company", "", "3", 123, [](ADDAPRow&) {}, 88, "12ZOV123...."},
      {"a short vendor number", "7", "3", 1, [](ADDAPRow& r) { r.vendorId = "42"; }, 1, "...42"},
      {"a vendor of six digits", "7", "3", 1, [](ADDAPRow& r) { r.vendorId = "123456"; }, 0, ""},
      {"a vendor with a letter", "7", "3", 1, [](ADDAPRow& r) { r.vendorId = "0042A"; }, 0, ""},
      {"a vendor not found", "7", "3", 1, [](ADDAPRow& r) { r.gl.reset(); }, 0, ""},
      {"a date of 1999", "7", "3", 1, [](ADDAPRow& r) { r.date = PurchaseDate(1999, 12, 31); }, 6, "991231"},
  };
  testing::TempDir dir;
  ADDRecordFile file;
  file.Open(dir.File("ADD.DAT"));
  for (const Case& c : cases) {
    ADDAPRow row = SampleRow();
    c.change(row);
    const bool built = file.Build(row, ADDSettingsFrom(c.company, c.location, c.station));
    EXPECT_EQ(built, c.position != 0) << c.what;
    if (!built || c.position == 0) continue;
    const std::string record = Dotted(file.RecordText());
    EXPECT_EQ(record.size(), kADDRecordBytes) << c.what;
    EXPECT_EQ(record.substr(c.position - 1, std::string(c.expected).size()), c.expected) << c.what;
  }
}

class ExportADDTest : public PayablesFixture {
 protected:
  void SetUp() override {
    PayablesFixture::SetUp();
    Run({"INSERT INTO t_settings (key_setting, data) VALUES ('ADDAPCompanyNumber', '7')",
         "INSERT INTO t_settings (key_setting, data) VALUES ('ADDAPLocationNumber', '3')"});
  }
  HRESULT ExportTo(IZovAP* ap, const std::string& file, LONG seq = 57) {
    Bstr name(file);
    return ap->ExportADD(name.Get(), seq);
  }
};

TEST_F(ExportADDTest, AShiftsRecordsAppendedAtEachExport) {
  const LONG first = APRow("00042", 1234.50, "INV-2004-0315");
  APRow("123456", 10);                            // six digits: not written
  APRow("00117", -5.5, "NOGL");                   // no G/L: the location alone
  APRow("00043", 20);                             // a customer, not a vendor
  APRow("00042", 30, "OTHER-SHIFT", 56);          // another shift
  APRow("00042", 40, "OTHER-SITE", 57, 4);        // another station
  ASSERT_EQ(first, 1);
  auto ap = OpenAP();
  const std::string file = Path("out/ADDAP.DAT");
  std::filesystem::create_directories(Path("out"));
  for (int round = 0; round < 2; ++round) {
    const HRESULT hr = ExportTo(ap.Get(), file);
    ASSERT_EQ(hr, S_OK) << Failure(hr);
  }
  const std::string bytes = FileBytes(file);
  ASSERT_EQ(bytes.size(), 4 * kADDRecordBytes) << Dotted(bytes);
  std::string sample = kSampleRecord;
  sample.replace(26, 2, "1.");     // the row's id
  sample.replace(89, 6, "ZOV003");  // station 3
  EXPECT_EQ(Dotted(bytes.substr(0, 200)), sample);
  EXPECT_EQ(Dotted(bytes.substr(200, 65)),
            "00117040307NOGL...........3............03....................-550");
  EXPECT_EQ(bytes.substr(400), bytes.substr(0, 400));
}

TEST_F(ExportADDTest, AShiftWithoutRowsLeavesTheFileAsItIs) {
  APRow("00042", 12.5);
  auto ap = OpenAP();
  EXPECT_EQ(ExportTo(ap.Get(), Path("empty.dat"), 56), S_OK);
  EXPECT_TRUE(std::filesystem::exists(Path("empty.dat")));
  EXPECT_EQ(std::filesystem::file_size(Path("empty.dat")), 0u);
}

TEST_F(ExportADDTest, TheFilesRefusals) {
  APRow("00042", 12.5);
  auto ap = OpenAP();
  const std::string missing = Path("no/such/folder/ADD.DAT");
  HRESULT hr = ExportTo(ap.Get(), missing);
  EXPECT_EQ(hr, static_cast<HRESULT>(0x80040000 | 8227));
  EXPECT_EQ(ErrorOf(hr).description, "Unable to open " + missing + " for appending.");
  // A full disk refuses what was written.
  hr = ExportTo(ap.Get(), "/dev/full");
  EXPECT_EQ(hr, static_cast<HRESULT>(0x80040000 | 8228));
  EXPECT_EQ(ErrorOf(hr).description, "Unable to write ADD A/P record.");
  // A charge the record cannot hold is refused, not cut.
  RunCorp({"UPDATE tx_ap SET charges = 123456789012.5"});
  hr = ExportTo(ap.Get(), Path("big.dat"));
  EXPECT_EQ(hr, static_cast<HRESULT>(0x80040000 | 8228));
  EXPECT_EQ(std::filesystem::file_size(Path("big.dat")), 0u);

  auto closed = Create<IZovAP>(u"Ledgrin.AP", IID_IZovAP);
  hr = ExportTo(closed.Get(), Path("closed.dat"));
  EXPECT_EQ(hr, E_POINTER);
  EXPECT_EQ(ErrorOf(hr).description, "Station not setup.");
  EXPECT_FALSE(std::filesystem::exists(Path("closed.dat")));
}

}  // namespace
}  // namespace zov::testing
