// The sequence object's XML members through the registered libledgrin.so:
// the skeleton document of a shift, and a round trip of that document from
// one station's books into another's.
#include <gtest/gtest.h>

#include "ledgrin/xmldata/xml_station_test_support.h"

namespace zov::testing {
namespace {

DATE Date(int year, int month, int day, int hour = 0, int minute = 0) {
  return DateFromParts(year, month, day, hour, minute).date;
}

std::string TextOf(IZovSequence* sequence) {
  Bstr text;
  const HRESULT hr = sequence->get_XMLText(text.Put());
  EXPECT_EQ(hr, S_OK) << ErrorOf(hr);
  return Flat(text.Utf8());
}

class SequenceXmlTest : public XmlStationTest {
 protected:
  void SetUp() override {
    XmlStationTest::SetUp();
    Execute("s3/station.db", "UPDATE t_sequence SET name = 'North Road', ph1 = '555 0101', reg_no = 'R1' WHERE seq_no = 57");
  }
};

const char kShift57[] =
    "<?xml version=\"1.0\"?><ZOVDATA><SITEDATA><SITE>3</SITE><NAME>North Road</NAME><PHONE>555 0101</PHONE>"
    "<REGNUM>R1</REGNUM><SHIFTDATA><SEQ>57</SEQ><STARTDATETIME>3/3/2009 6:00:00 AM</STARTDATETIME><SHIFT>1</SHIFT>"
    "<NUMSHIFTS>2</NUMSHIFTS><BEGMONTHSEQ>55</BEGMONTHSEQ><BEGMONTHSTARTDATETIME>3/2/2009 6:00:00 AM"
    "</BEGMONTHSTARTDATETIME><BEGYEARSEQ>55</BEGYEARSEQ><BEGYEARSTARTDATETIME>3/2/2009 6:00:00 AM"
    "</BEGYEARSTARTDATETIME></SHIFTDATA></SITEDATA></ZOVDATA>";

TEST_F(SequenceXmlTest, TheOpenShiftIsWrittenAsTheSkeleton) {
  auto station = OpenStation(3);
  auto sequence = OpenSequence(station.Get());
  EXPECT_EQ(TextOf(sequence.Get()), kShift57);

  // XML get gives the same document; the shift the list stands on is written.
  ComPtr<IDispatch> document;
  ASSERT_EQ(sequence->get_XML(document.Put()), S_OK);
  Bstr text;
  EXPECT_EQ(DocumentXMLText(document.Get(), text.Put()), S_OK);
  EXPECT_EQ(Flat(text.Utf8()), kShift57);
  VARIANT_BOOL found = VARIANT_FALSE;
  ASSERT_EQ(sequence->MoveFirst(&found), S_OK);
  EXPECT_NE(TextOf(sequence.Get()).find("<SEQ>55</SEQ><STARTDATETIME>3/2/2009 6:00:00 AM</STARTDATETIME>"),
            std::string::npos);
  sequence->CloseStation();
}

TEST_F(SequenceXmlTest, TheOptionSeqChoosesTheShiftAndAMissingOneGivesNoDocument) {
  auto station = OpenStation(3);
  auto sequence = OpenSequence(station.Get());
  Bstr seq("Seq"), upper("SEQ");
  ASSERT_EQ(sequence->put_XMLOption(upper.Get(), *Variant::FromLong(56).Get()), S_OK);
  EXPECT_NE(TextOf(sequence.Get()).find("<SEQ>57</SEQ>"), std::string::npos) << "only \"Seq\" selects";
  ASSERT_EQ(sequence->put_XMLOption(seq.Get(), *Variant::FromString(std::string_view("56")).Get()), S_OK);
  EXPECT_NE(TextOf(sequence.Get()).find("<SEQ>56</SEQ><STARTDATETIME>3/2/2009 6:00:00 PM</STARTDATETIME>"),
            std::string::npos);
  Variant value;
  ASSERT_EQ(sequence->get_XMLOption(seq.Get(), value.Put()), S_OK);
  EXPECT_EQ(VariantToString(value), "56");

  // A shift that is not there: S_OK and no document, and an empty text.
  ASSERT_EQ(sequence->put_XMLOption(seq.Get(), *Variant::FromLong(99).Get()), S_OK);
  ComPtr<IDispatch> document;
  EXPECT_EQ(sequence->get_XML(document.Put()), S_OK);
  EXPECT_FALSE(document);
  EXPECT_EQ(TextOf(sequence.Get()), "");

  ASSERT_EQ(sequence->ClearXMLOptions(), S_OK);
  ASSERT_EQ(sequence->get_XMLOption(seq.Get(), value.Put()), S_OK);
  EXPECT_EQ(value.Type(), VT_EMPTY);
  sequence->CloseStation();
}

TEST_F(SequenceXmlTest, AShiftTravelsToOtherBooksOfTheStation) {
  auto here = OpenStation(3);
  auto source = OpenSequence(here.Get());
  Bstr text;
  ASSERT_EQ(source->get_XMLText(text.Put()), S_OK);

  auto there = OpenOtherStation();
  auto target = OpenSequence(there.Get());
  for (int round = 0; round < 2; ++round) {  // a second import edits, adds nothing
    const HRESULT hr = target->put_XMLText(text.Get());
    ASSERT_EQ(hr, S_OK) << ErrorOf(hr);
    EXPECT_EQ(Query("other/station.db", "SELECT COUNT(*) FROM t_sequence"), "3") << round;
  }
  VARIANT_BOOL found = VARIANT_FALSE;
  ASSERT_EQ(target->FindDateTime(Date(2009, 3, 3, 6), &found), S_OK);
  ASSERT_TRUE(found);
  Variant name, closed;
  target->GetFieldValue(Bstr("name").Get(), name.Put());
  target->GetFieldValue(Bstr("closed").Get(), closed.Put());
  EXPECT_EQ(VariantToString(name), "North Road");
  EXPECT_EQ(VariantToLong(closed), 0);

  // The open shift moved to the later imported one; the month's and year's
  // first shift is the imported month start, written as a one-shift sequence.
  LONG current = 0, month = 0, year = 0;
  target->get_CurrentSeq(&current);
  target->get_BeginMonthSeq(&month);
  target->get_BeginYearSeq(&year);
  EXPECT_EQ(Query("other/station.db", "SELECT seq_dttm FROM t_sequence WHERE seq_no = " + std::to_string(current)),
            "3/3/2009 6:00:00 AM");
  EXPECT_EQ(Query("other/station.db", "SELECT seq_dttm FROM t_sequence WHERE seq_no = " + std::to_string(month)),
            "3/2/2009 6:00:00 AM");
  EXPECT_EQ(year, month);
  EXPECT_EQ(Query("other/station.db", "SELECT num_shifts FROM t_sequence WHERE seq_no = " + std::to_string(month)),
            "1");

  // The document of the imported shift, written there, names the same shift.
  Bstr seqOption("Seq");
  target->put_XMLOption(seqOption.Get(), *Variant::FromLong(current).Get());
  const std::string back = TextOf(target.Get());
  EXPECT_NE(back.find("<NAME>North Road</NAME><PHONE>555 0101</PHONE><REGNUM>R1</REGNUM>"), std::string::npos);
  EXPECT_NE(back.find("<STARTDATETIME>3/3/2009 6:00:00 AM</STARTDATETIME><SHIFT>1</SHIFT><NUMSHIFTS>2</NUMSHIFTS>"),
            std::string::npos);
  target->CloseStation();
  source->CloseStation();
}

// What reading a SHIFTDATA does to the other books (shift 10 of 5 January
// 2009 open): the number of sequences and the open shift's start after it.
TEST_F(SequenceXmlTest, WhatIsReadAndWhatIsSkipped) {
  auto header = [](const std::string& site, const std::string& shifts) {
    return "<ZOVDATA><SITEDATA><SITE>" + site + "</SITE><NAME>N</NAME>" + shifts + "</SITEDATA></ZOVDATA>";
  };
  auto shift = [](const std::string& seq, const std::string& start) {
    return "<SHIFTDATA><SEQ>" + seq + "</SEQ>" + (start.empty() ? "" : "<STARTDATETIME>" + start + "</STARTDATETIME>") +
           "<SHIFT>2</SHIFT><NUMSHIFTS>3</NUMSHIFTS></SHIFTDATA>";
  };
  struct Case {
    const char* what;
    std::string document;
    LONG seqOption;
    HRESULT result;
    const char* sequences;
    const char* openStart;
  } cases[] = {
      {"a later shift", header("3", shift("7", "2/1/2009 6:00:00 AM")), 0, S_OK, "2", "2/1/2009 6:00:00 AM"},
      {"an earlier shift", header("3", shift("7", "1/1/2009 6:00:00 AM")), 0, S_OK, "2", "1/5/2009 6:00:00 AM"},
      {"the open shift's own start edits it", header("3", shift("7", "1/5/2009 6:00:00 AM")), 0, S_OK, "1",
       "1/5/2009 6:00:00 AM"},
      {"no start", header("3", shift("7", "")), 0, S_OK, "1", "1/5/2009 6:00:00 AM"},
      {"the zero date", header("3", shift("7", "12:00:00 AM")), 0, S_OK, "1", "1/5/2009 6:00:00 AM"},
      {"SEQ 0", header("3", shift("0", "2/1/2009 6:00:00 AM")), 0, S_OK, "1", "1/5/2009 6:00:00 AM"},
      {"another site", header("4", shift("7", "2/1/2009 6:00:00 AM")), 0, S_OK, "1", "1/5/2009 6:00:00 AM"},
      {"no SITEDATA", "<ZOVDATA/>", 0, S_OK, "1", "1/5/2009 6:00:00 AM"},
      {"another document", "<OTHER><SHIFTDATA/></OTHER>", 0, S_OK, "1", "1/5/2009 6:00:00 AM"},
      {"Seq chooses", header("3", shift("7", "2/1/2009 6:00:00 AM") + shift("8", "2/2/2009 6:00:00 AM")), 8, S_OK,
       "2", "2/2/2009 6:00:00 AM"},
      {"two shifts", header("3", shift("7", "2/1/2009 6:00:00 AM") + shift("8", "2/2/2009 6:00:00 AM")), 0, S_OK,
       "3", "2/2/2009 6:00:00 AM"},
      {"case-insensitive walk", header("3", shift("7", "2/1/2009 6:00:00 AM") + "<shiftdata><SEQ>8</SEQ>"
                                        "<STARTDATETIME>2/2/2009 6:00:00 AM</STARTDATETIME></shiftdata>"),
       0, S_OK, "3", "2/2/2009 6:00:00 AM"},
      {"a start that is no date writes nothing",
       header("3", shift("7", "2/1/2009 6:00:00 AM") + shift("8", "the second of February")), 0,
       ComErrorResult(kErrGeneral), "1", "1/5/2009 6:00:00 AM"},
      {"a SEQ that is no number writes nothing", header("3", shift("7", "2/1/2009 6:00:00 AM") + shift("x", "")), 0,
       ComErrorResult(kErrGeneral), "1", "1/5/2009 6:00:00 AM"},
      {"a SITE that is no number", header("three", shift("7", "2/1/2009 6:00:00 AM")), 0,
       ComErrorResult(kErrGeneral), "1", "1/5/2009 6:00:00 AM"},
  };
  auto there = OpenOtherStation();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Execute("other/station.db", "DELETE FROM t_sequence WHERE seq_no <> 10");
    Execute("other/station.db", "UPDATE t_current SET seq_no = 10, beg_month_seq_no = 10, beg_year_seq_no = 10");
    auto target = OpenSequence(there.Get());
    if (c.seqOption) target->put_XMLOption(Bstr("Seq").Get(), *Variant::FromLong(c.seqOption).Get());
    Bstr text(c.document);
    CallError e = ErrorOf(target->put_XMLText(text.Get()));
    EXPECT_EQ(e.hr, c.result) << e;
    if (FAILED(c.result)) {
      EXPECT_EQ(e.source, "Ledgrin.CurrentShift");
    }
    EXPECT_EQ(Query("other/station.db", "SELECT COUNT(*) FROM t_sequence"), c.sequences);
    EXPECT_EQ(Query("other/station.db",
                    "SELECT s.seq_dttm FROM t_sequence s INNER JOIN t_current c ON s.seq_no = c.seq_no"),
              c.openStart);
    target->CloseStation();
  }
}

TEST_F(SequenceXmlTest, TextThatDoesNotParseIsAnErrorAndWritesNothing) {
  auto there = OpenOtherStation();
  auto target = OpenSequence(there.Get());
  Bstr text("<ZOVDATA><SITEDATA><SITE>3</SITE>");
  CallError e = ErrorOf(target->put_XMLText(text.Get()));
  EXPECT_EQ(e.hr, ComErrorResult(kErrGeneral));
  EXPECT_EQ(e.source, "Ledgrin.CurrentShift");
  EXPECT_EQ(e.description.rfind("The XML text could not be parsed: ", 0), 0u) << e.description;
  EXPECT_EQ(Query("other/station.db", "SELECT COUNT(*) FROM t_sequence"), "1");
  EXPECT_EQ(target->putref_XML(nullptr), E_POINTER);
  // An object that is no document.
  auto station = OpenStation(3);
  e = ErrorOf(target->putref_XML(station.Get()));
  EXPECT_EQ(e.hr, E_NOINTERFACE);
  target->CloseStation();
}

TEST_F(SequenceXmlTest, TheXmlInterfaceServesTheSameMembers) {
  auto station = OpenStation(3);
  auto sequence = OpenSequence(station.Get());
  ComPtr<IZovXML> xml;
  ASSERT_EQ(sequence.As(IID_IZovXML, &xml), S_OK);
  Bstr text;
  ASSERT_EQ(xml->get_XMLText(text.Put()), S_OK);
  EXPECT_EQ(Flat(text.Utf8()), kShift57);
  ASSERT_EQ(xml->put_XMLOption(Bstr("Seq").Get(), *Variant::FromLong(55).Get()), S_OK);
  EXPECT_NE(TextOf(sequence.Get()).find("<SEQ>55</SEQ>"), std::string::npos);

  ComPtr<ISupportErrorInfo> support;
  ASSERT_EQ(sequence.As(IID_ISupportErrorInfo, &support), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IZovXML), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IZovSequence), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
  ComPtr<IUnknown> a, b;
  xml.As(IID_IUnknown, &a);
  sequence.As(IID_IUnknown, &b);
  EXPECT_EQ(a.Get(), b.Get());

  sequence->CloseStation();
  CallError e = ErrorOf(xml->get_XMLText(text.Put()));
  EXPECT_EQ(e.hr, E_POINTER);
  EXPECT_EQ(e.description, "Station not setup.");
  EXPECT_EQ(e.source, "Ledgrin.CurrentShift");
  e = ErrorOf(xml->putref_XML(nullptr));
  EXPECT_EQ(e.description, "Station not setup.");
}

}  // namespace
}  // namespace zov::testing
