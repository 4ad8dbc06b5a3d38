// What the sale posting's sources share: the error source (the members run
// their work inside GuardMember with it) and small text helpers. The
// columns' widths come from the schema (SaleWriter, SetTextField).
#pragma once

#include <string>
#include <string_view>

#include "ledgrin/base/db_helpers.h"
#include "ledgrin/base/error_boundary.h"
#include "ledgrin/base/list_finds.h"
#include "ledgrin/posting/sales.h"
#include "platform/comserver/com_error.h"

namespace zov::sale {

inline constexpr char16_t kSource[] = u"Ledgrin.Sales";

// A client's text as UTF-8.
inline std::string Text(BSTR value) { return Utf8FromBstr(value); }

// The text without blanks at either end.
std::string Trimmed(std::string_view text);

// The lines of AddNonStockSale3 ("N", "NON STOCK") and AddNonStockLaborSale2
// ("L", "LABOR", pack size 1, no subdepartment).
SaleLineRow NonStockSaleLine(double qty, double list, double discount, double cost, SHORT dept, SHORT subdept,
                             std::string description, std::string employee);
SaleLineRow NonStockLaborSaleLine(double qty, double list, double discount, double cost, SHORT dept,
                                  std::string description, std::string employee);

// "Header not setup." with code 0 and E_POINTER, as the header members and
// SetCardNumber report a missing sale.
HRESULT HeaderNotSetup();

}  // namespace zov::sale
