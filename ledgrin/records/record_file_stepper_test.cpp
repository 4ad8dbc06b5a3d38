// Record files on disk: fixed records back to back, CR LF lines, lines of
// any length, Windows-1252 in the file, and writes that must not happen.
#include "ledgrin/records/record_file_stepper.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/com/ptr.h"
#include "platform/com/test_support.h"

namespace zov {
namespace {

using zov::testing::TempDir;

// A fixed layout of 5 + 3 + 4 characters, numbers right-justified.
constexpr DataFieldFormat kStepperRows[] = {
    {"Dollars", 5, 5, 2, true, kJustifyRight, ' ', 0, kSignLeading},
    {"Code", 3, 3, 0, false, kJustifyLeft, ' ', 0, kSignLeading},
    {"Name", 4, 4, 0, false, kJustifyLeft, ' ', 0, kSignLeading},
};

// A line layout: quoted text, a whole number, a decimal number.
constexpr DataFieldFormat kLineRows[] = {
    {"Make", -1, 20, 0, false, kJustifyLeft, ' ', '"', kSignLeading},
    {"Mileage", -1, 6, 0, false, kJustifyRight, ' ', '"', kSignLeading},
    {"Net", -1, -1, 2, false, kJustifyLeft, ' ', 0, kSignLeading},
};

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

FileFixedRecordStepper<char> FixedStepper() {
  auto record = StandardDataRecordStructureBuilder<char>(kStepperRows).BuildRecord();
  record->Clear();
  return FileFixedRecordStepper<char>(std::move(record), std::make_unique<FixedFieldDataRecordBuilder<char>>());
}

std::unique_ptr<FileLineStepper<char>> LineStepper(bool separator_after_last = false) {
  return std::make_unique<FileLineStepper<char>>(StandardDataRecordStructureBuilder<char>(kLineRows).BuildRecord(),
                                                 std::make_unique<DelimitedDataRecordBuilder<char>>(',', separator_after_last));
}

// Every record of a line file, each as its fields' trimmed texts joined by "|".
std::vector<std::string> ReadLines(const std::string& path) {
  auto in = LineStepper();
  EXPECT_TRUE(in->Open(path, "rb"));
  std::vector<std::string> rows;
  while (in->ReadNext()) {
    std::string row;
    for (int i = 0; i < in->GetRecord()->FieldCount(); ++i) {
      if (i) row += "|";
      row += in->GetRecord()->GetString(in->GetRecord()->GetField(i)->GetName(), true);
    }
    rows.push_back(row);
  }
  return rows;
}

TEST(RecordFileStepper, FixedRecordsAreWrittenBackToBackAndReadBack) {
  TempDir dir;
  const std::string path = dir.File("ap.dat");
  {
    FileFixedRecordStepper<char> out(FixedStepper());
    ASSERT_TRUE(out.Open(path, "a"));
    struct Row {
      double dollars;
      const char* code;
      const char* name;
    };
    for (Row row : {Row{12.5, "AB", "Ann"}, Row{-5.5, "LONG", "Bob"}, Row{0.0, "", ""}}) {
      out.GetRecord()->Clear();
      out.GetRecord()->SetDouble("Dollars", row.dollars);
      out.GetRecord()->SetText("Code", row.code);
      out.GetRecord()->SetText("Name", row.name);
      ASSERT_TRUE(out.WriteRecord());
    }
  }
  EXPECT_EQ(ReadBytes(path), " 1250AB Ann  -550LONBob   000       ");

  FileFixedRecordStepper<char> in(FixedStepper());
  ASSERT_TRUE(in.Open(path, "rb"));
  std::vector<std::string> rows;
  while (in.ReadNext()) {
    DataRecord<char>& r = *in.GetRecord();
    rows.push_back(std::to_string(r.GetDouble("Dollars")) + "|" + r.GetString("Code", true) + "|" +
                   r.GetString("Name", true));
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"12.500000|AB|Ann", "-5.500000|LON|Bob", "0.000000||"}));
}

TEST(RecordFileStepper, FixedRecordsWithAccentsAmongPlainOnesWriteAndReadInTurn) {
  // Plain records go through the record's own buffer, records with accents
  // the general way; either may follow the other.
  TempDir dir;
  const std::string path = dir.File("mixed.dat");
  struct Row {
    double dollars;
    const char* code;
    const char* name;
  };
  const Row rows[] = {{12.5, "AB", "Ann"}, {1.0, "\u00E9\u20AC", "Ren\u00E9e"}, {-0.5, "XY", "Zoe"},
                      {2.25, "\u00C7a", "\u00D8le"}, {3.0, "Q", "Quinn"}};
  {
    FileFixedRecordStepper<char> out(FixedStepper());
    ASSERT_TRUE(out.Open(path, "wb"));
    for (const Row& row : rows) {
      DataRecord<char>& r = *out.GetRecord();
      r.Clear();
      r.SetDouble("Dollars", row.dollars);
      r.SetText("Code", row.code);
      r.SetText("Name", row.name);
      ASSERT_TRUE(out.WriteRecord());
    }
    // Fields set from other fields' texts, and a character whose bytes two
    // raw texts share: the record's text is converted as a whole.
    DataRecord<char>& r = *out.GetRecord();
    r.Clear();
    r.SetText("Code", "KL");
    r.SetText("Name", r.GetField(1)->GetRaw());
    r.SetText("Code", r.GetField(1)->GetRaw().substr(1));
    ASSERT_TRUE(out.WriteRecord());
    r.GetField(1)->SetRaw("ab\xC3", 3);
    r.GetField(2)->SetRaw("\xA9xyz", 4);
    ASSERT_TRUE(out.WriteRecord());
  }
  EXPECT_EQ(ReadBytes(path),
            " 1250AB Ann "
            "  100\xE9\x80 Ren\xE9"
            " -050XY Zoe "
            "  225\xC7" "a \xD8le "
            "  300Q  Quin"
            "     L  KL  "
            "     ab\xE9xyz");

  FileFixedRecordStepper<char> in(FixedStepper());
  ASSERT_TRUE(in.Open(path, "rb"));
  std::vector<std::string> read;
  while (in.ReadNext()) {
    DataRecord<char>& r = *in.GetRecord();
    read.push_back(std::to_string(r.GetDouble("Dollars")) + "|" + r.GetString("Code", true) + "|" +
                   r.GetString("Name", true));
  }
  EXPECT_EQ(read, (std::vector<std::string>{"12.500000|AB|Ann", "1.000000|\u00E9\u20AC|Ren\u00E9",
                                            "-0.500000|XY|Zoe", "2.250000|\u00C7a|\u00D8le", "3.000000|Q|Quin",
                                            "0.000000|L|KL", "0.000000|ab\u00E9|xyz"}));
}

TEST(RecordFileStepper, FixedFileThatEndsShortOrHasLineEndsGivesThePartsRead) {
  TempDir dir;
  const std::string path = dir.File("short.dat");
  // A whole record, then a record cut inside its last field, then a line end.
  WriteBytes(path, " 1250AB Ann  -550XYZB\nabc");
  FileFixedRecordStepper<char> in(FixedStepper());
  ASSERT_TRUE(in.Open(path, "rb"));
  std::vector<std::string> raws;
  while (in.ReadNext()) {
    std::string raw;
    for (int i = 0; i < in.GetRecord()->FieldCount(); ++i) raw += "[" + std::string(in.GetRecord()->GetField(i)->GetRaw()) + "]";
    raws.push_back(raw);
  }
  EXPECT_EQ(raws, (std::vector<std::string>{"[ 1250][AB ][Ann ]", "[ -550][XYZ][B\n  ]", "[abc  ][   ][    ]"}));
}

TEST(RecordFileStepper, FixedReadTakesTheWidthsTheFieldsHoldNow) {
  // The widths a read goes by are the fields' at that moment: a field given
  // a narrower raw text between reads makes the next record shorter.
  TempDir dir;
  const std::string path = dir.File("widths.dat");
  WriteBytes(path, "00100ABCname00200DEFxy00300GHIwxyz");
  FileFixedRecordStepper<char> in(FixedStepper());
  ASSERT_TRUE(in.Open(path, "rb"));
  DataRecord<char>& r = *in.GetRecord();
  ASSERT_TRUE(in.ReadNext());
  EXPECT_EQ(r.GetString("Name", false), "name");
  r.GetField(2)->SetRaw("..", 2);  // Name is two characters wide now
  ASSERT_TRUE(in.ReadNext());
  EXPECT_EQ(r.GetString("Code", false), "DEF");
  EXPECT_EQ(r.GetString("Name", false), "xy");
  r.Clear();  // back to the layout's widths
  ASSERT_TRUE(in.ReadNext());
  EXPECT_EQ(r.GetString("Name", false), "wxyz");
  EXPECT_DOUBLE_EQ(r.GetDouble("Dollars"), 3.0);
}

TEST(RecordFileStepper, FixedRecordWithoutWidthsReadsNothing) {
  TempDir dir;
  const std::string path = dir.File("any.dat");
  WriteBytes(path, "123456789012");
  FileFixedRecordStepper<char> in(StandardDataRecordStructureBuilder<char>(kStepperRows).BuildRecord(),
                                  std::make_unique<FixedFieldDataRecordBuilder<char>>());
  ASSERT_TRUE(in.Open(path, "rb"));
  EXPECT_FALSE(in.ReadNext());  // no Clear: the fields have no width yet
  in.GetRecord()->Clear();
  EXPECT_TRUE(in.ReadNext());
  EXPECT_EQ(in.GetRecord()->GetString("Name", false), "9012");
}

TEST(RecordFileStepper, LinesEndWithCrLfAndAppendToTheFile) {
  TempDir dir;
  const std::string path = dir.File("lien.txt");
  for (int run = 0; run < 2; ++run) {
    auto out = LineStepper();
    ASSERT_TRUE(out->Open(path, "ab"));
    out->GetRecord()->Clear();
    out->GetRecord()->SetText("Make", "Honda");
    out->GetRecord()->SetLong("Mileage", 1200 + run);
    out->GetRecord()->SetDouble("Net", -7.5);
    ASSERT_TRUE(out->WriteRecord());
  }
  EXPECT_EQ(ReadBytes(path), "\"Honda\",\"1200\",-7.50\r\n\"Honda\",\"1201\",-7.50\r\n");
  EXPECT_EQ(ReadLines(path), (std::vector<std::string>{"Honda|1200|-7.50", "Honda|1201|-7.50"}));
}

TEST(RecordFileStepper, TrailingSeparatorIsWrittenWhenAskedFor) {
  TempDir dir;
  const std::string path = dir.File("checks.txt");
  auto out = LineStepper(true);
  ASSERT_TRUE(out->Open(path, "wb"));
  out->GetRecord()->Clear();
  out->GetRecord()->SetText("Make", "A");
  ASSERT_TRUE(out->WriteRecord());
  out.reset();
  EXPECT_EQ(ReadBytes(path), "\"A\",\"\",,\r\n");
}

struct LineCase {
  std::string file;
  std::vector<std::string> rows;
};

TEST(RecordFileStepper, LineEndsShortAndLongLines) {
  const std::string long_text(600, 'x');
  const std::string very_long(100000, 'y');
  const LineCase cases[] = {
      {"a,1,2\r\nb,3,4\r\n", {"a|1|2", "b|3|4"}},
      {"a,1,2\nb,3,4", {"a|1|2", "b|3|4"}},       // LF only; no line end at the end
      {"a,1,2\r\r\n", {"a|1|2"}},                  // two line-end characters go ("\r" is trimmed)
      {"a,1,2\n\n\r\n", {"a|1|2", "||", "||"}},    // empty lines are empty records
      {"a\r\n", {"a||"}},                          // short line: missing fields empty
      {"a,1,2,extra,more\r\n", {"a|1|2|extra,more"}},  // long line: the rest is an extra field
      {"\"" + long_text + "\",7,1\r\n" + "z,8,2\r\n", {long_text + "|7|1", "z|8|2"}},
      {very_long + ",9," + very_long + "\r\n", {very_long + "|9|" + very_long}},
      {"", {}},
  };
  TempDir dir;
  int n = 0;
  for (const LineCase& c : cases) {
    const std::string path = dir.File("lines" + std::to_string(n++) + ".txt");
    WriteBytes(path, c.file);
    EXPECT_EQ(ReadLines(path), c.rows) << c.file.substr(0, 40);
  }
}

TEST(RecordFileStepper, LineOver512CharactersIsOneRecord) {
  static constexpr DataFieldFormat kWide[] = {
      {"Text", -1, -1, 0, false, kJustifyLeft, ' ', 0, kSignLeading},
      {"Number", -1, -1, 0, false, kJustifyLeft, ' ', 0, kSignLeading},
  };
  TempDir dir;
  const std::string path = dir.File("wide.txt");
  const std::string make(700, 'M');
  {
    FileLineStepper<char> out(StandardDataRecordStructureBuilder<char>(kWide).BuildRecord(),
                              std::make_unique<DelimitedDataRecordBuilder<char>>(','));
    ASSERT_TRUE(out.Open(path, "wb"));
    out.GetRecord()->SetText("Text", make);
    out.GetRecord()->SetLong("Number", 5);
    ASSERT_TRUE(out.WriteRecord());
    ASSERT_TRUE(out.WriteRecord());
  }
  EXPECT_EQ(ReadBytes(path).size(), 2 * (700 + 2 + 2));

  FileLineStepper<char> in(StandardDataRecordStructureBuilder<char>(kWide).BuildRecord(),
                           std::make_unique<DelimitedDataRecordBuilder<char>>(','));
  ASSERT_TRUE(in.Open(path, "rb"));
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(in.ReadNext());
    EXPECT_EQ(in.GetRecord()->GetString("Text", false), make);
    EXPECT_EQ(in.GetRecord()->GetLong("Number"), 5);
    EXPECT_EQ(in.GetRecord()->FieldCount(), 2);
  }
  EXPECT_FALSE(in.ReadNext());
}

TEST(RecordFileStepper, NonNumericTextInNumericFieldsReadsAsZero) {
  TempDir dir;
  const std::string path = dir.File("bad.txt");
  WriteBytes(path, "Ford,\"abc\",xyz\r\n,,\r\n\"\",\"\",-\r\n\"Kia\",\"12km\",3.5kg\r\n");
  auto in = LineStepper();
  ASSERT_TRUE(in->Open(path, "rb"));
  std::vector<std::string> rows;
  while (in->ReadNext()) {
    DataRecord<char>& r = *in->GetRecord();
    rows.push_back(r.GetString("Make", false) + "|" + std::to_string(r.GetLong("Mileage")) + "|" +
                   std::to_string(r.GetDouble("Net")));
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"Ford|0|0.000000", "|0|0.000000", "|0|0.000000", "Kia|12|3.500000"}));
}

TEST(RecordFileStepper, FileHoldsWindows1252AndTheProgramUtf8) {
  TempDir dir;
  const std::string lines = dir.File("accents.txt");
  {
    auto out = LineStepper();
    ASSERT_TRUE(out->Open(lines, "wb"));
    out->GetRecord()->Clear();
    out->GetRecord()->SetText("Make", "Citro\u00EBn \u00E9l\u00E9gante \u20AC");
    out->GetRecord()->SetDouble("Net", 9.99);
    ASSERT_TRUE(out->WriteRecord());
  }
  EXPECT_EQ(ReadBytes(lines), "\"Citro\xEBn \xE9l\xE9gante \x80\",\"\",9.99\r\n");
  EXPECT_EQ(ReadLines(lines), (std::vector<std::string>{"Citro\u00EBn \u00E9l\u00E9gante \u20AC||9.99"}));

  // A fixed width counts characters: one byte each in the file.
  const std::string fixed = dir.File("accents.dat");
  {
    FileFixedRecordStepper<char> out(FixedStepper());
    ASSERT_TRUE(out.Open(fixed, "wb"));
    out.GetRecord()->SetText("Code", "\u00E9\u20AC");
    out.GetRecord()->SetText("Name", "Ren\u00E9e");
    ASSERT_TRUE(out.WriteRecord());
  }
  EXPECT_EQ(ReadBytes(fixed), "     \xE9\x80 Ren\xE9");
  FileFixedRecordStepper<char> in(FixedStepper());
  ASSERT_TRUE(in.Open(fixed, "rb"));
  ASSERT_TRUE(in.ReadNext());
  EXPECT_EQ(in.GetRecord()->GetString("Code", true), "\u00E9\u20AC");
  EXPECT_EQ(in.GetRecord()->GetString("Name", true), "Ren\u00E9");
}

TEST(RecordFileStepper, EveryByteOfALineIsWrittenBackAsRead) {
  TempDir dir;
  std::string line;
  for (int b = 1; b < 256; ++b)
    if (b != '\r' && b != '\n' && b != ',') line.push_back(static_cast<char>(b));
  const std::string in_path = dir.File("bytes.txt"), out_path = dir.File("copy.txt");
  WriteBytes(in_path, line + "," + line + "\r\n");
  auto in = LineStepper();
  ASSERT_TRUE(in->Open(in_path, "rb"));
  ASSERT_TRUE(in->ReadNext());
  {
    FileLineStepper<char> out(StandardDataRecordStructureBuilder<char>(kLineRows).BuildRecord(),
                              std::make_unique<DelimitedDataRecordBuilder<char>>(','));
    ASSERT_TRUE(out.Open(out_path, "wb"));
    for (int i = 0; i < 3; ++i) out.GetRecord()->GetField(i)->SetRaw(in->GetRecord()->GetField(i)->GetRaw());
    ASSERT_TRUE(out.WriteRecord());
  }
  EXPECT_EQ(ReadBytes(out_path), line + "," + line + ",\r\n");
}

struct RefusedCase {
  const char* what;
  void (*fill)(DataRecord<char>&);
};

TEST(RecordFileStepper, RecordThatCannotBeWrittenLeavesTheFileAsItWas) {
  const RefusedCase cases[] = {
      {"character with no Windows-1252 form", [](DataRecord<char>& r) { r.SetText("Make", "\u4E2D\u6587"); }},
      {"invalid UTF-8", [](DataRecord<char>& r) { r.SetText("Make", "\xC3("); }},
      // Text from a BSTR: a lone surrogate became U+FFFD, and a leading
      // U+FEFF is a character; neither has a Windows-1252 form, so the
      // record is refused rather than written without them.
      {"a lone surrogate's U+FFFD", [](DataRecord<char>& r) { r.SetText("Make", Utf8FromBstr(Bstr(u"A\xD800" u"B").Get())); }},
      {"a leading U+FEFF", [](DataRecord<char>& r) { r.SetText("Make", Utf8FromBstr(Bstr(u"\xFEFF" u"ok").Get())); }},
      {"an encoded surrogate", [](DataRecord<char>& r) { r.SetText("Make", "\xED\xA0\x80"); }},
      {"whole number too wide", [](DataRecord<char>& r) { r.SetLong("Mileage", 1234567); }},
  };
  TempDir dir;
  const std::string lines = dir.File("lines.txt");
  for (const RefusedCase& c : cases) {
    auto out = LineStepper();
    ASSERT_TRUE(out->Open(lines, "ab"));
    out->GetRecord()->Clear();
    out->GetRecord()->SetText("Make", "ok");
    ASSERT_TRUE(out->WriteRecord());
    c.fill(*out->GetRecord());
    EXPECT_FALSE(out->WriteRecord()) << c.what;
  }
  std::string expected;
  for (size_t i = 0; i < std::size(cases); ++i) expected += "\"ok\",\"\",\r\n";
  EXPECT_EQ(ReadBytes(lines), expected);

  const std::string fixed = dir.File("fixed.dat");
  FileFixedRecordStepper<char> out(FixedStepper());
  ASSERT_TRUE(out.Open(fixed, "ab"));
  out.GetRecord()->SetDouble("Dollars", 999.99);  // 99999 fits
  ASSERT_TRUE(out.WriteRecord());
  out.GetRecord()->SetDouble("Dollars", 1000.0);  // 100000 does not
  EXPECT_FALSE(out.WriteRecord());
  out.GetRecord()->SetDouble("Dollars", -99.99);
  out.GetRecord()->SetText("Name", "\u0100");
  EXPECT_FALSE(out.WriteRecord());
  out.GetRecord()->SetText("Name", "");
  ASSERT_TRUE(out.WriteRecord());
  out.Open(dir.File("other.dat"), "wb");  // closes the first file
  EXPECT_EQ(ReadBytes(fixed), "99999       -9999       ");
}

TEST(RecordFileStepper, WithoutFileRecordOrBuilderNothingHappens) {
  TempDir dir;
  const std::string path = dir.File("x.txt");
  WriteBytes(path, "a,1,2\r\n");

  FileLineStepper<char> bare;
  EXPECT_FALSE(bare.ReadNext());
  EXPECT_FALSE(bare.WriteRecord());
  ASSERT_TRUE(bare.Open(path, "rb"));
  EXPECT_FALSE(bare.ReadNext());
  bare.SetRecord(StandardDataRecordStructureBuilder<char>(kLineRows).BuildRecord());
  EXPECT_FALSE(bare.ReadNext());
  bare.SetBuilder(std::make_unique<DelimitedDataRecordBuilder<char>>(','));
  EXPECT_TRUE(bare.ReadNext());  // the line was not used up by the refused reads
  EXPECT_EQ(bare.GetRecord()->GetString("Make", false), "a");

  auto unopened = LineStepper();
  EXPECT_FALSE(unopened->Open(dir.File("missing/dir/file.txt"), "ab"));
  EXPECT_EQ(unopened->GetFile(), nullptr);
  EXPECT_FALSE(unopened->WriteRecord());
  EXPECT_FALSE(unopened->ReadNext());

  FileFixedRecordStepper<char> fixed;
  EXPECT_FALSE(fixed.ReadNext());
  EXPECT_FALSE(fixed.WriteRecord());
}

TEST(RecordFileStepper, WriteThatDoesNotCompleteIsFalse) {
  TempDir dir;
  const std::string path = dir.File("readonly.txt");
  WriteBytes(path, "");
  auto out = LineStepper();
  ASSERT_TRUE(out->Open(path, "rb"));
  out->GetRecord()->Clear();
  EXPECT_FALSE(out->WriteRecord());
}

TEST(RecordFileStepper, FieldsReadFromTheFileFollowEachRecord) {
  // The steppers' fields show each record read, the ones after a short or
  // long record and after a change through the record included.
  testing::TempDir dir;
  const std::string path = dir.File("mixed.txt");
  WriteBytes(path, "\"Citro\xEBn\",\"12\",3.5\r\n\"Fiat\"\r\n\"A\",\"1\",2,extra,more\r\n\"B\",\"2\",4\r\n");
  auto in = LineStepper();
  ASSERT_TRUE(in->Open(path, "rb"));
  DataRecord<char>& r = *in->GetRecord();
  ASSERT_TRUE(in->ReadNext());
  EXPECT_EQ(r.GetString("Make", false), "Citro\u00EBn");
  EXPECT_DOUBLE_EQ(r.GetDouble("Net"), 3.5);
  r.SetText("Make", "Changed");
  EXPECT_EQ(r.GetString("Make", false), "Changed");
  ASSERT_TRUE(in->ReadNext());
  EXPECT_EQ(r.GetString("Make", false), "Fiat");
  EXPECT_EQ(r.GetLong("Mileage"), 0);
  ASSERT_TRUE(in->ReadNext());
  EXPECT_EQ(r.GetString(kExtraDataFieldName, false), "extra,more");
  ASSERT_TRUE(in->ReadNext());
  EXPECT_EQ(r.GetString("Make", false), "B");
  EXPECT_DOUBLE_EQ(r.GetDouble("Net"), 4.0);
  EXPECT_FALSE(in->ReadNext());
  EXPECT_EQ(r.GetString("Make", false), "B");  // the last record stays readable
}

TEST(RecordFileStepper, FileHandedInStaysTheCallersToClose) {
  TempDir dir;
  const std::string path = dir.File("handed.txt");
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  {
    FileLineStepper<char> out(StandardDataRecordStructureBuilder<char>(kLineRows).BuildRecord(),
                              std::make_unique<DelimitedDataRecordBuilder<char>>(','), file);
    out.GetRecord()->SetText("Make", "x");
    ASSERT_TRUE(out.WriteRecord());
  }
  EXPECT_GE(std::fputs("after\n", file), 0);
  std::fclose(file);
  EXPECT_EQ(ReadBytes(path), "\"x\",,\r\nafter\n");
}

}  // namespace
}  // namespace zov
