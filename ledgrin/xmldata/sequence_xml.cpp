// The shift header written as, and read from, the ZOVDATA document.
#include "ledgrin/xmldata/sequence_xml.h"

#include <string>
#include <vector>

#include "ledgrin/xmldata/xml_column_maps.h"
#include "platform/dao/dao.h"

namespace zov {
namespace {

// The period columns of t_current with the elements of their sequence and
// of that sequence's start.
struct PeriodColumn {
  const char* column;
  Zd seqElement;
  Zd startElement;
};
constexpr PeriodColumn kPeriods[] = {
    {"beg_month_seq_no", Zd::kBEGMONTHSEQ, Zd::kBEGMONTHSTARTDATETIME},
    {"beg_year_seq_no", Zd::kBEGYEARSEQ, Zd::kBEGYEARSTARTDATETIME},
    {"beg_prior_year_seq_no", Zd::kBEGPRIORYEARSEQ, Zd::kBEGPRIORYEARSTARTDATETIME},
};

// One "SHIFTDATA" read and converted, ready to be written.
struct ShiftImport {
  OleDateTime start;
  SHORT shift = 0;
  SHORT shiftCount = 0;
  OleDateTime end;
  OleDateTime periodStarts[3];
};

bool HasCurrentRow(dao::Recordset& rs) { return !rs.IsEOF() && !rs.IsBOF(); }

}  // namespace

ComPtr<IXMLDOMDocument> WriteSequenceDocument(ShiftSequences& books, SHORT station) {
  dao::Recordset& sequences = books.Sequences();
  dao::Recordset& current = books.Current();
  if (!HasCurrentRow(sequences) || !HasCurrentRow(current)) return {};

  ComPtr<IXMLDOMDocument> document = NewXMLDocument();
  AddXMLDeclaration(document.Get(), true);
  ComPtr<IXMLDOMNode> root = AppendElement(document.Get(), document.Get(), ZovName(Zd::kZOVDATA));
  ComPtr<IXMLDOMNode> site = AppendElement(document.Get(), root.Get(), ZovName(Zd::kSITEDATA));
  AppendLongElement(document.Get(), site.Get(), ZovName(Zd::kSITE), station);
  AppendRecordsetFields(document.Get(), site.Get(), sequences, XMLMapSiteHeader);
  ComPtr<IXMLDOMNode> shift = AppendElement(document.Get(), site.Get(), ZovName(Zd::kSHIFTDATA));
  AppendRecordsetFields(document.Get(), shift.Get(), sequences, XMLMapShiftHeader);
  for (const PeriodColumn& period : kPeriods) {
    Variant seq = current.GetField(period.column);
    AppendVariantElement(document.Get(), shift.Get(), ZovName(period.seqElement), *seq.Get(), kDatabaseTextHint,
                         false);
    const OleDateTime start = books.SequenceDateTime(VariantToLong(seq));
    if (start.valid())
      AppendVariantElement(document.Get(), shift.Get(), ZovName(period.startElement),
                           *Variant::FromDate(start.date).Get(), kDatabaseTextHint, false);
  }
  return document;
}

void ReadSequenceDocument(ShiftSequences& books, IXMLDOMDocument* document, SHORT station, LONG seqOption) {
  ComPtr<IXMLDOMNode> site = DocumentSiteDataBySite(document, station);
  if (!site) return;
  const std::string name = GetChildText(site.Get(), ZovName(Zd::kNAME));
  const std::string phone = GetChildText(site.Get(), ZovName(Zd::kPHONE));
  const std::string registerNo = GetChildText(site.Get(), ZovName(Zd::kREGNUM));
  const OleDateTime zeroDate{};

  std::vector<ShiftImport> imports;
  for (ComPtr<IXMLDOMNode> shift = FindShiftData(site.Get()); shift;
       shift = NextSiblingNamed(shift.Get(), ZovName(Zd::kSHIFTDATA))) {
    const LONG seq = GetChildLong(shift.Get(), ZovName(Zd::kSEQ));
    if (seq == 0 || (seqOption != 0 && seqOption != seq)) continue;
    ShiftImport in;
    in.start = GetChildDate(shift.Get(), ZovName(Zd::kSTARTDATETIME), zeroDate);
    if (!in.start.valid() || in.start.date == 0) continue;
    in.shift = static_cast<SHORT>(GetChildLong(shift.Get(), ZovName(Zd::kSHIFT)));
    in.shiftCount = static_cast<SHORT>(GetChildLong(shift.Get(), ZovName(Zd::kNUMSHIFTS)));
    in.end = GetChildDate(shift.Get(), ZovName(Zd::kENDTIME), zeroDate);
    for (size_t i = 0; i < std::size(kPeriods); ++i)
      in.periodStarts[i] = GetChildDate(shift.Get(), ZovName(kPeriods[i].startElement), zeroDate);
    imports.push_back(in);
  }

  dao::Recordset& current = books.Current();
  for (const ShiftImport& in : imports) {
    const LONG seq = books.WriteSequence(in.start, station, in.shift, in.shiftCount, in.end, 0, 0, name, phone,
                                         registerNo);
    if (seq != 0) {
      // The open shift moves forward to a later imported shift, never back.
      const OleDateTime open = books.SequenceDateTime(books.CurrentColumn("seq_no"));
      if (open.valid() && open.date < in.start.date) {
        current.Edit();
        current.SetField("seq_no", Variant::FromLong(seq));
        current.Update();
      }
    }
    // A missing start reads as the zero date, which moves nothing.
    for (size_t i = 0; i < std::size(kPeriods); ++i)
      books.AdvanceCurrentColumn(kPeriods[i].column, in.periodStarts[i], station);
  }
}

}  // namespace zov
