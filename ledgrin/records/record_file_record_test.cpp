// Fields, records and the fixed and delimited record texts.
#include "ledgrin/records/record_file_builder.h"

#include <gtest/gtest.h>

#include <cstring>

#include <optional>
#include <string>
#include <vector>

namespace zov {
namespace {

// A fixed layout of 5 + 3 + 4 characters.
constexpr DataFieldFormat kFixedRows[] = {
    {"Amount", 5, 5, 0, false, kJustifyRight, ' ', 0, kSignLeading},
    {"Code", 3, 3, 0, false, kJustifyLeft, ' ', 0, kSignLeading},
    {"Name", 4, 4, 0, false, kJustifyLeft, ' ', 0, kSignLeading},
};

// A delimited layout with free widths.
constexpr DataFieldFormat kDelimitedRows[] = {
    {"A", -1, -1, 0, false, kJustifyLeft, ' ', 0, kSignLeading},
    {"B", -1, -1, 0, false, kJustifyLeft, ' ', 0, kSignLeading},
    {"C", -1, -1, 0, false, kJustifyLeft, ' ', 0, kSignLeading},
};

std::unique_ptr<DataRecord<char>> FixedRecord() {
  auto record = StandardDataRecordStructureBuilder<char>(kFixedRows).BuildRecord();
  record->Clear();
  return record;
}

std::unique_ptr<DataRecord<char>> DelimitedRecord() {
  return StandardDataRecordStructureBuilder<char>(kDelimitedRows).BuildRecord();
}

// The raw texts of all fields, "name=raw" each.
std::vector<std::string> Raws(const DataRecord<char>& record) {
  std::vector<std::string> raws;
  for (int i = 0; i < record.FieldCount(); ++i) {
    const DataField<char>* field = record.GetField(i);
    raws.push_back(field->GetName() + "=" + std::string(field->GetRaw()));
  }
  return raws;
}

std::optional<std::string> Built(const DataRecordBuilder<char>& builder, const DataRecord<char>& record) {
  std::string out = "stale";
  if (!builder.Build(record, out)) {
    EXPECT_EQ(out, "");
    return std::nullopt;
  }
  return out;
}

TEST(RecordFileRecord, StructureBuilderMakesOneFieldPerRowInOrder) {
  StandardDataRecordStructureBuilder<char> layout(kFixedRows);
  EXPECT_EQ(layout.FieldCount(), 3);
  auto record = layout.BuildRecord();
  ASSERT_EQ(record->FieldCount(), 3);
  EXPECT_EQ(Raws(*record), (std::vector<std::string>{"Amount=", "Code=", "Name="}));
  EXPECT_EQ(record->GetField(2), record->FindField("Name"));
  EXPECT_NE(record->GetField(0)->GetFormatter(), nullptr);
  EXPECT_EQ(record->GetField(3), nullptr);
  EXPECT_EQ(record->GetField(-1), nullptr);
  EXPECT_EQ(layout.NewFormatter(3), nullptr);
  EXPECT_EQ(layout.NewField(-1), nullptr);
  EXPECT_EQ(layout.NewField(1)->GetName(), "Code");

  StandardDataRecordStructureBuilder<char> empty(nullptr);
  EXPECT_EQ(empty.FieldCount(), 0);
  EXPECT_EQ(empty.BuildRecord()->FieldCount(), 0);
}

TEST(RecordFileRecord, ClearGivesEveryFieldItsFilledAndQuotedEmptyForm) {
  static constexpr DataFieldFormat kRows[] = {
      {"Fixed", 4, 4, 0, false, kJustifyRight, ' ', 0, kSignLeading},
      {"Quoted", -1, 10, 0, false, kJustifyLeft, ' ', '"', kSignLeading},
      {"Free", -1, -1, 0, false, kJustifyLeft, ' ', 0, kSignLeading},
  };
  auto record = StandardDataRecordStructureBuilder<char>(kRows).BuildRecord();
  record->SetText("Free", "x");
  record->Clear();
  EXPECT_EQ(Raws(*record), (std::vector<std::string>{"Fixed=    ", "Quoted=\"\"", "Free="}));
}

TEST(RecordFileRecord, FieldsAreReadAndWrittenByName) {
  auto record = FixedRecord();
  record->SetLong("Amount", 42);
  record->SetText("Code", std::string("ABCDE"));
  record->SetText("Name", "  12 ");
  EXPECT_EQ(Raws(*record), (std::vector<std::string>{"Amount=   42", "Code=ABC", "Name=  12"}));
  EXPECT_EQ(record->GetLong("Amount"), 42);
  EXPECT_DOUBLE_EQ(record->GetDouble("Amount"), 42.0);
  EXPECT_EQ(record->GetString("Name", false), "  12");
  EXPECT_EQ(record->GetString("Name", true), "12");
  std::string text;
  record->GetText("Code", text, 2);
  EXPECT_EQ(text, "AB");
  record->SetText("Code", static_cast<const char*>(nullptr));
  EXPECT_EQ(record->GetString("Code", false), "   ");
}

TEST(RecordFileRecord, ANameIsLookedUpByItsTextNotItsAddress) {
  // One buffer holding one name, then another: each finds its own field.
  auto record = FixedRecord();
  char name[16];
  std::strcpy(name, "Amount");
  record->SetLong(name, 7);
  std::strcpy(name, "Code");
  record->SetText(name, "XY");
  std::strcpy(name, "Nope");
  record->SetText(name, "ZZ");
  EXPECT_EQ(Raws(*record), (std::vector<std::string>{"Amount=    7", "Code=XY ", "Name=    "}));
  std::strcpy(name, "Amount");
  EXPECT_EQ(record->GetLong(name), 7);
}

TEST(RecordFileRecord, AFieldSetFromItsOwnTextKeepsIt) {
  // Short values live in the field itself, long ones in a string of its
  // own; setting a field from a view of its own text works either way.
  auto record = DelimitedRecord();
  DataField<char>* a = record->GetField(0);
  for (const std::string& text : {std::string("short"), std::string(100, 'l') + "ong"}) {
    a->SetText(text);
    a->SetText(a->GetRaw());
    EXPECT_EQ(a->GetRaw(), text);
    a->SetText(a->GetRaw().substr(1));
    EXPECT_EQ(a->GetRaw(), text.substr(1));
  }
}

TEST(RecordFileRecord, AMovedFieldKeepsItsText) {
  StandardDataField<char> field("F", std::make_unique<StandardDataFormatter<char>>(kFixedRows[0]));
  field.SetLong(12);
  StandardDataField<char> moved(std::move(field));
  EXPECT_EQ(moved.GetRaw(), "   12");
  StandardDataField<char> empty("E", std::make_unique<StandardDataFormatter<char>>(kFixedRows[1]));
  empty.SetEmpty();
  moved = std::move(empty);
  EXPECT_EQ(moved.GetRaw(), "   ");  // the empty form travels with the field
  EXPECT_EQ(moved.GetName(), "E");
}

TEST(RecordFileRecord, AMovedRecordKeepsItsFieldsTexts) {
  auto record = FixedRecord();
  record->SetLong("Amount", 42);
  record->SetText("Code", "XY");
  StandardDataRecord<char> moved(std::move(static_cast<StandardDataRecord<char>&>(*record)));
  record.reset();
  EXPECT_EQ(Raws(moved), (std::vector<std::string>{"Amount=   42", "Code=XY ", "Name=    "}));
  moved.SetText("Name", "Zed");
  moved.Clear();
  moved.SetText("Code", "Q");
  FixedFieldDataRecordBuilder<char> fixed;
  EXPECT_EQ(Built(fixed, moved), "     Q      ");
}

TEST(RecordFileRecord, UnknownNamesReadAsNothingAndWriteNothing) {
  auto record = FixedRecord();
  record->SetLong("Amount", 7);
  const std::vector<std::string> before = Raws(*record);
  record->SetLong("amount", 1);  // names compare exactly
  record->SetDouble("Nope", 1.5);
  record->SetText("Nope", "x");
  record->SetText("Nope", std::string("x"));
  EXPECT_EQ(Raws(*record), before);
  EXPECT_EQ(record->GetLong("Nope"), 0);
  EXPECT_EQ(record->GetDouble("Nope"), 0.0);
  EXPECT_EQ(record->GetString("Nope", true), "");
  std::string text = "stale";
  record->GetText("Nope", text, 10);
  EXPECT_EQ(text, "");
  EXPECT_EQ(record->FindField("Nope"), nullptr);
  EXPECT_EQ(record->FindField(""), nullptr);
}

TEST(RecordFileRecord, EveryFieldOfAWideRecordIsFoundByName) {
  StandardDataRecord<char> record;
  EXPECT_EQ(record.FindField("F0"), nullptr);
  for (int i = 0; i < 100; ++i) record.AddField(std::make_unique<StandardDataField<char>>("Field number " + std::to_string(i)));
  for (int i = 0; i < 100; ++i) EXPECT_EQ(record.FindField("Field number " + std::to_string(i)), record.GetField(i)) << i;
  EXPECT_EQ(record.FindField("Field number 100"), nullptr);
  EXPECT_EQ(record.FindField("Field number"), nullptr);
}

TEST(RecordFileRecord, OfTwoFieldsWithOneNameTheFirstIsFound) {
  StandardDataRecord<char> record;
  record.AddField(std::make_unique<StandardDataField<char>>("X"));
  record.AddField(std::make_unique<StandardDataField<char>>("X"));
  record.AddField(nullptr);
  ASSERT_EQ(record.FieldCount(), 2);
  record.SetText("X", "first");
  EXPECT_EQ(record.GetField(0)->GetRaw(), "first");
  EXPECT_EQ(record.GetField(1)->GetRaw(), "");
}

TEST(RecordFileRecord, FieldWithoutFormatterUsesPlainText) {
  StandardDataField<char> field("Plain");
  field.SetDouble(2.5);
  EXPECT_EQ(field.GetRaw(), "2");
  field.SetText(" a ");
  EXPECT_EQ(field.GetRaw(), " a ");
  field.SetText(field.GetRaw());  // its own text
  EXPECT_EQ(field.GetRaw(), " a ");
  field.SetRaw({});
  EXPECT_EQ(field.GetLength(), 0u);
}

TEST(RecordFileRecord, NumberTooWideIsRefusedUntilTheNextSet) {
  auto record = FixedRecord();
  DataField<char>* amount = record->FindField("Amount");
  record->SetLong("Amount", 123456);
  EXPECT_TRUE(amount->ValueRefused());
  EXPECT_EQ(amount->GetRaw(), "     ");  // its empty form, never "12345"
  EXPECT_EQ(record->GetLong("Amount"), 0);
  FixedFieldDataRecordBuilder<char> fixed;
  EXPECT_EQ(Built(fixed, *record), std::nullopt);
  EXPECT_EQ(Built(DelimitedDataRecordBuilder<char>(','), *record), std::nullopt);

  record->SetDouble("Amount", -1e9);
  EXPECT_TRUE(amount->ValueRefused());
  record->SetLong("Amount", -1234);
  EXPECT_FALSE(amount->ValueRefused());
  EXPECT_EQ(Built(fixed, *record), "-1234       ");
  record->SetLong("Amount", 999999);
  record->Clear();
  EXPECT_EQ(Built(fixed, *record), "            ");
}

TEST(RecordFileRecord, FixedRecordIsTheFieldsBackToBack) {
  auto record = FixedRecord();
  FixedFieldDataRecordBuilder<char> fixed;
  EXPECT_EQ(Built(fixed, *record), "            ");
  record->SetLong("Amount", 42);
  record->SetText("Code", "XY");
  record->SetText("Name", "Caf\u00E9s");
  EXPECT_EQ(Built(fixed, *record), "   42XY Caf\u00E9");
  // Without Clear a field without value contributes nothing.
  auto bare = StandardDataRecordStructureBuilder<char>(kFixedRows).BuildRecord();
  bare->SetText("Code", "Q");
  EXPECT_EQ(Built(fixed, *bare), "Q  ");
}

TEST(RecordFileRecord, FixedFieldCutsByCharactersNotBytes) {
  // A byte that continues a sequence counts as no character: text cut after
  // the field's width in characters keeps it, as it keeps whole letters.
  auto record = FixedRecord();
  record->SetText("Code", "abc\xA9z");
  record->SetText("Name", "Caf\u00E9s");
  EXPECT_EQ(Raws(*record), (std::vector<std::string>{"Amount=     ", "Code=abc\xA9", "Name=Caf\u00E9"}));
  record->SetText("Code", "ab");
  record->SetText("Name", "wxyz!");
  EXPECT_EQ(Raws(*record), (std::vector<std::string>{"Amount=     ", "Code=ab ", "Name=wxyz"}));
}

struct FixedParseCase {
  std::string text;
  std::vector<std::string> raws;
};

TEST(RecordFileRecord, FixedTextIsCutByTheFieldsWidths) {
  const FixedParseCase cases[] = {
      {"   42ABCname", {"Amount=   42", "Code=ABC", "Name=name"}},
      {"   42AB", {"Amount=   42", "Code=AB ", "Name=    "}},  // ends inside Code: filled
      {"   42", {"Amount=   42", "Code=   ", "Name=    "}},
      {"12", {"Amount=12   ", "Code=   ", "Name=    "}},
      {"", {"Amount=     ", "Code=   ", "Name=    "}},
      {"\r\n", {"Amount=\r\n   ", "Code=   ", "Name=    "}},
      {"   42ABCnameXYZ", {"Amount=   42", "Code=ABC", "Name=name", "__ExtraDataField__=XYZ"}},
      {"\u00E9\u00E9\u00E9\u00E9\u00E9\u20AC\u20AC\u20ACabcd", {"Amount=\u00E9\u00E9\u00E9\u00E9\u00E9",
                                                               "Code=\u20AC\u20AC\u20AC", "Name=abcd"}},
  };
  FixedFieldDataRecordBuilder<char> fixed;
  for (const FixedParseCase& c : cases) {
    auto record = FixedRecord();
    EXPECT_TRUE(fixed.Parse(c.text, *record));
    EXPECT_EQ(Raws(*record), c.raws) << c.text;
  }
}

TEST(RecordFileRecord, FixedExtraFieldIsReusedAndWrittenLast) {
  auto record = FixedRecord();
  FixedFieldDataRecordBuilder<char> fixed;
  fixed.Parse("   42ABCnameXYZ", *record);
  EXPECT_EQ(Built(fixed, *record), "   42ABCnameXYZ");
  fixed.Parse("    1DEFwxyzLONGER TAIL", *record);
  EXPECT_EQ(record->GetString(kExtraDataFieldName, false), "LONGER TAIL");
  fixed.Parse("    1", *record);
  EXPECT_EQ(record->GetString(kExtraDataFieldName, false), "");
  fixed.Parse("    1DEFwxyzAGAIN", *record);
  EXPECT_EQ(record->FieldCount(), 4);
  EXPECT_EQ(record->GetString(kExtraDataFieldName, false), "AGAIN");
}

TEST(RecordFileRecord, FixedFieldOfNoWidthEndsTheRecord) {
  static constexpr DataFieldFormat kRows[] = {
      {"A", 2, 2, 0, false, kJustifyLeft, ' ', 0, kSignLeading},
      {"Free", -1, -1, 0, false, kJustifyLeft, ' ', 0, kSignLeading},
      {"B", 2, 2, 0, false, kJustifyLeft, ' ', 0, kSignLeading},
  };
  auto record = StandardDataRecordStructureBuilder<char>(kRows).BuildRecord();
  record->Clear();
  FixedFieldDataRecordBuilder<char>().Parse("abcdef", *record);
  EXPECT_EQ(Raws(*record), (std::vector<std::string>{"A=ab", "Free=", "B=  ", "__ExtraDataField__=cdef"}));
}

struct DelimitedParseCase {
  std::string text;
  std::vector<std::string> raws;
};

TEST(RecordFileRecord, DelimitedTextIsSplitAtEachSeparator) {
  const DelimitedParseCase cases[] = {
      {"a,b,c", {"A=a", "B=b", "C=c"}},
      {"a,b", {"A=a", "B=b", "C="}},
      {"a,b,", {"A=a", "B=b", "C="}},
      {"a,b,c,", {"A=a", "B=b", "C=c"}},  // the trailing separator a writer may add
      {"a,b,c,d", {"A=a", "B=b", "C=c", "__ExtraDataField__=d"}},
      {"a,b,c,d,e", {"A=a", "B=b", "C=c", "__ExtraDataField__=d,e"}},
      {"", {"A=", "B=", "C="}},
      {",,", {"A=", "B=", "C="}},
      {"a,,c", {"A=a", "B=", "C=c"}},
      {"\"x,y\",z", {"A=\"x", "B=y\"", "C=z"}},  // quotes do not protect a separator
      {"\u00E9,\u20AC,\u00FF", {"A=\u00E9", "B=\u20AC", "C=\u00FF"}},
      {std::string("n\0l,2", 5), {std::string("A=n\0l", 5), "B=2", "C="}},
  };
  DelimitedDataRecordBuilder<char> comma(',');
  for (const DelimitedParseCase& c : cases) {
    auto record = DelimitedRecord();
    EXPECT_TRUE(comma.Parse(c.text, *record));
    EXPECT_EQ(Raws(*record), c.raws) << c.text;
  }
}

TEST(RecordFileRecord, DelimitedExtraFieldIsReusedNotMultiplied) {
  auto record = DelimitedRecord();
  DelimitedDataRecordBuilder<char> comma(',');
  comma.Parse("a,b,c,d", *record);
  comma.Parse("a,b", *record);
  EXPECT_EQ(Raws(*record), (std::vector<std::string>{"A=a", "B=b", "C=", "__ExtraDataField__="}));
  comma.Parse("1,2,3,4,5", *record);
  EXPECT_EQ(Raws(*record), (std::vector<std::string>{"A=1", "B=2", "C=3", "__ExtraDataField__=4,5"}));
}

struct DelimitedBuildCase {
  bool separator_after_last;
  std::string parsed;
  std::string built;
};

TEST(RecordFileRecord, DelimitedRecordJoinsFieldsWithTheSeparator) {
  const DelimitedBuildCase cases[] = {
      {false, "a,b,c", "a,b,c"},
      {true, "a,b,c", "a,b,c,"},
      {false, "a", "a,,"},
      {true, "", ",,,"},
      {false, "a,b,c,d", "a,b,c,d"},  // nothing after the extra field
      {true, "a,b,c,d", "a,b,c,d"},
  };
  for (const DelimitedBuildCase& c : cases) {
    DelimitedDataRecordBuilder<char> comma(',', c.separator_after_last);
    auto record = DelimitedRecord();
    comma.Parse(c.parsed, *record);
    EXPECT_EQ(Built(comma, *record), c.built) << c.parsed;
  }
  DelimitedDataRecordBuilder<char> tab('\t');
  auto record = DelimitedRecord();
  tab.Parse("x\ty,z", *record);
  EXPECT_EQ(Raws(*record), (std::vector<std::string>{"A=x", "B=y,z", "C="}));
  EXPECT_EQ(Built(tab, *record), "x\ty,z\t");
}

TEST(RecordFileRecord, QuotedDelimitedRecordBuildsAndReadsBack) {
  static constexpr DataFieldFormat kRows[] = {
      {"ControlNumber", -1, 10, 0, false, kJustifyRight, ' ', '"', kSignLeading},
      {"Make", -1, 20, 0, false, kJustifyLeft, ' ', '"', kSignLeading},
      {"Mileage", -1, 6, 0, false, kJustifyRight, ' ', '"', kSignLeading},
      {"TowCharges", -1, 10, 2, false, kJustifyLeft, ' ', '"', kSignLeading},
  };
  StandardDataRecordStructureBuilder<char> layout(kRows);
  DelimitedDataRecordBuilder<char> comma(',');
  auto record = layout.BuildRecord();
  record->Clear();
  record->SetText("ControlNumber", "DD12345678901");
  record->SetText("Make", "Honda");
  record->SetLong("Mileage", 123456);
  record->SetDouble("TowCharges", 75.5);
  EXPECT_EQ(Built(comma, *record), "\"DD12345678\",\"Honda\",\"123456\",\"75.50\"");

  auto read = layout.BuildRecord();
  comma.Parse("\"DD1\",\"Honda\",\"  42\",\"-7.25\"", *read);
  EXPECT_EQ(read->GetString("ControlNumber", false), "DD1");
  EXPECT_EQ(read->GetString("Make", false), "Honda");
  EXPECT_EQ(read->GetLong("Mileage"), 42);
  EXPECT_DOUBLE_EQ(read->GetDouble("TowCharges"), -7.25);

  record->SetLong("Mileage", 1234567);
  EXPECT_EQ(Built(comma, *record), std::nullopt);
}

}  // namespace
}  // namespace zov
