// The shift header as the ZOVDATA document: the sequence object writes the
// skeleton of one shift (declaration, "ZOVDATA", the station's "SITEDATA"
// with its header, one "SHIFTDATA" with the shift's header and the starts
// of the month, year and prior year) and reads the "SHIFTDATA" of its
// station back into t_sequence and t_current. Every other serialising
// object appends its collections to this skeleton.
#pragma once

#include "ledgrin/station/shift_sequence.h"
#include "ledgrin/xmldata/xml_document.h"

namespace zov {

// The document of the shift the sequences stand on; null when either
// record set has no current row. Database failures throw DaoException,
// DOM failures ComError.
ComPtr<IXMLDOMDocument> WriteSequenceDocument(ShiftSequences& books, SHORT station);

// Reads the "SHIFTDATA" elements of the station's "SITEDATA", in document
// order: each with a "SEQ" other than 0 (and equal to seqOption when that is
// not 0) and a valid "STARTDATETIME" other than the zero date is written as
// a sequence with the site's NAME, PHONE and REGNUM; the open shift moves to
// it when it starts later, and the month, year and prior-year columns move
// to the starts the shift gives. Every value is read and converted before
// the first row is written, so a document with a value that does not convert
// writes nothing (XMLValueError). A document without the station's site
// reads nothing.
void ReadSequenceDocument(ShiftSequences& books, IXMLDOMDocument* document, SHORT station, LONG seqOption);

}  // namespace zov
