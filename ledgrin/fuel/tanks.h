// The tanks: stick readings posted to a shift's row of a tank (a fuel depth
// with the volume its charts give), and the tanks with a shift's readings
// and product totals as the "PRODUCTS" collections of ZOVDATA. Plain C++
// over the station database and the products object's record sets;
// failures are thrown.
#pragma once

#include "ledgrin/xmldata/xml_document.h"

namespace zov::dao {
class Database;
class Recordset;
}  // namespace zov::dao

namespace zov {

class ZovXMLProcess;

// The volume at depth on chart chartNo: 0 for chart 0 or a chart without a
// t_charts row; else the chart's rows of its increment, read by
// calc::TankChartVolume.
double ChartVolume(dao::Database& db, LONG chartNo, double depth);

// Writes the fuel depth of stick 1 or 2 into the current row of readings
// (a tank's stick readings of a shift) and, when the current row of
// products (the same tank) names a chart for either stick, fuel_vol = the
// volumes of both sticks' depths on their charts. InputError for a
// depth that is not a number.
void PostFuelDepth(dao::Database& db, dao::Recordset& products, dao::Recordset& readings, int stick, double depth);

// "PRODUCTS" under SITEDATA: a PRODUCT per tank of products (walked from its
// first row, left past its last), with GROSSORNET and the variances.
void AppendTankSetup(IXMLDOMDocument* document, dao::Database& db, dao::Recordset& products);
// "PRODUCTS" under SHIFTDATA: a PRODUCT per tank that has both stick
// readings and product totals in shift seq.
void AppendTankShift(IXMLDOMDocument* document, dao::Database& db, LONG seq);
// Imports the site's tanks into products (a new tank's product_no is its
// tank_no, its water limits and depth 0), then each shift's PRODUCTS,
// replacing that shift's stick readings and product totals. False when no
// shift item was found although a shift with the collection started at a
// time unknown here (8217 for the caller).
bool ImportTanks(ZovXMLProcess& walk, dao::Database& db, dao::Recordset& products);

}  // namespace zov
