// The service levels and fuel grades as the "LEVELS" and "GRADES" setup
// collections of ZOVDATA. Plain C++ over the lists' record sets; the list
// objects call it from their XML members. Failures are thrown: database
// exceptions, DOM failures, values that do not convert (XMLValueError), a
// divisor that t_divisors lacks (CodedError 8202).
#pragma once

#include "ledgrin/xmldata/xml_document.h"

namespace zov::dao {
class Database;
class Recordset;
}  // namespace zov::dao

namespace zov {

class ZovXMLProcess;

// "LEVELS" under SITEDATA, a LEVEL per row of levels (walked from its first
// row and left past its last): ID, NAME, GRADESALES, TABDOWN, CREDITFEE,
// CREDITPERCENT.
void AppendLevels(IXMLDOMDocument* document, dao::Recordset& levels);
// Saves each LEVEL of the site's LEVELS (GRADESALES true and TABDOWN false
// when missing; ID 0 skipped) into levels, editing the level's row or
// adding one. Nothing is deleted.
void ImportLevels(ZovXMLProcess& walk, dao::Recordset& levels);

// "GRADES" under SITEDATA, a GRADE per row of grades (the grades joined to
// their divisors): the grade's columns, then a PRODUCT for the low tank and
// one for the high tank where each has a share.
void AppendGrades(IXMLDOMDocument* document, dao::Recordset& grades);
// Saves each GRADE of the site's GRADES that names a grade and both its
// tanks into t_grades; its VOLUMEDIVISOR (100 when missing or 0) must be a
// divisor of t_divisors. Nothing is deleted.
void ImportGrades(ZovXMLProcess& walk, dao::Database& db);

}  // namespace zov
