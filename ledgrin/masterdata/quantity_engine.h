// The quantity engine of the inventory: an item's quantity on hand is not
// stored but derived from the station database. It is the item row's
// open_qty plus the units bought minus the units sold on invoices and sales
// closed in shifts dated before a given date. Manual corrections are the
// lines of one special sale, the adjustment carrier sale "010180X" on the
// carrier shift dated 1/1/1980, so that they count in every such sum.
//
//   double held = HistoricalQuantity(db, "COLA12", 1, asOf);
//   auto adjustor = InventoryAdjustor::Make(db, station);  // null: no carrier sale
//   adjustor->Adjust("COLA12", 1, 12, +3.0);               // held grows by 3
//
// Quantities are counted in units (qty x pack_size) and exist for pack size
// 1 only: every operation gives 0 or does nothing for another pack size.
// Item ids are always bound values, never spliced into SQL. Database
// failures are thrown as the layer's DaoException.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "ledgrin/base/variant_helpers.h"
#include "ledgrin/masterdata/sale_writer.h"
#include "platform/dao/dao.h"

namespace zov {

// The date of the carrier shift, 1 January 1980.
inline constexpr DATE kCarrierShiftDate = 29221.0;
// The carrier sale's reference number.
inline constexpr char kCarrierSaleRefNo[] = "010180X";
// Adjustments and sums this close to 0 count as 0.
inline constexpr double kQuantityTolerance = 0.00001;

// The as-of date of the quantities: the start of the station's open shift
// (t_current joined to t_sequence), else the local time now.
OleDateTime ReadAsOfDate(dao::Database& db);

// Units of the item bought minus units sold in shifts dated before the date:
// purchase lines of type "I" or "X" on invoices whose pay_closed_seq_no
// shift is dated before it, minus sale lines of type "I" of sales whose
// sale_closed_seq_no shift is; types compare without regard to case. 0 for
// a pack size other than 1. An invalid date makes the engine fail.
double HistoricalQuantity(dao::Database& db, std::string_view id, short packSize, const OleDateTime& before);

// The carrier shift's seq_no, adding the shift (dated 1/1/1980, of the
// station) when there is none; 0 when its number is Null.
LONG FindOrCreateCarrierShift(dao::Database& db, SHORT station);
// The carrier sale's id, adding the sale when there is none; 0 when the
// carrier shift's number is 0.
LONG FindOrCreateCarrierSale(dao::Database& db, SHORT station);

// Writes quantity corrections as lines of the carrier sale. Each write reads
// the item's line and the last line number from the stored lines, so that
// several adjustors (a kept "Ledgrin.InventoryAdjust" and an inventory's
// own) never give one line id twice nor a second line to an item.
class InventoryAdjustor {
 public:
  // Finds or creates the carrier sale; null when there is none (a carrier
  // shift numbered 0).
  static std::unique_ptr<InventoryAdjustor> Make(dao::Database& db, SHORT station);

  // Raises the item's quantity on hand by amount: its carrier line's qty
  // falls by amount (the line is deleted when that brings it within
  // kQuantityTolerance of 0), or a new line of qty -amount is added. Nothing
  // for a pack size other than 1 or |amount| <= kQuantityTolerance. A
  // carrier sale that is gone (a client rolled back the transaction that
  // made it) is found or made again; false, with nothing written, when
  // there can be none.
  bool Adjust(std::string_view id, short packSize, short department, double amount);

  LONG SaleId() const { return saleId_; }

 private:
  InventoryAdjustor(dao::Database& db, SHORT station, LONG saleId)
      : db_(db), station_(station), saleId_(saleId), lines_(db, 0) {}
  LONG NextLineId();

  dao::Database& db_;
  SHORT station_;
  LONG saleId_;
  SaleWriter lines_;  // the carrier lines are sale lines
};

// Walks every item id that has sale lines, purchase lines (counted as in
// HistoricalQuantity) or an item row of pack size 1, in id order (ids
// compared without regard to case), with its sums.
class InventoryQuantityReader {
 public:
  InventoryQuantityReader(dao::Database& db, const OleDateTime& before) : db_(db), before_(before) {}
  // Runs the statement and reads the first item; false when there is none.
  bool Start();
  // The next item; false at the end.
  bool Next();

  const std::string& ItemID() const { return id_; }
  bool HasItemRow() const { return itemRow_; }
  double SaleQuantity() const { return saleQty_; }
  double PurchaseQuantity() const { return purchaseQty_; }
  double OpenQuantity() const { return openQty_; }
  // The largest department the item's rows name, at least 1.
  short Department() const { return department_; }

 private:
  dao::Database& db_;
  OleDateTime before_;
  std::unique_ptr<dao::Recordset> rows_;
  std::string id_;
  bool itemRow_ = false;
  double saleQty_ = 0, purchaseQty_ = 0, openQty_ = 0;
  short department_ = 1;
};

// Folds every open quantity into the history: an item with an item row gets
// an adjustment of its open_qty, an id with lines but no item row of pack
// size 1 one that brings it to 0; then every open_qty becomes 0. One nested
// transaction level: a failure leaves nothing of it. False (nothing
// written) when there is no carrier sale.
bool ZeroOpenQuantities(dao::Database& db, SHORT station, const OleDateTime& before);

}  // namespace zov
