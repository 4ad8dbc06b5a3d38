// The register-total vocabulary as one table, and its look-ups.
#include "ledgrin/posting/pos_data_types.h"

#include <cctype>

namespace zov {
namespace {

// {number, name, readable description where the spelling-out rule does not
// give it}.
constexpr PosDataType kPosDataTypes[] = {
    {1, "NRGT", "Non-Resettable Grand Total"},
    {2, "AutoPayCreditCount", nullptr},
    {3, "AutoPayCreditValue", nullptr},
    {4, "AutoPayDebitCount", nullptr},
    {5, "AutoPayDebitValue", nullptr},
    {6, "ClearPumpCount", nullptr},
    {7, "CouponCount", nullptr},
    {8, "CouponValue", nullptr},
    {9, "CarWashCodes", "Car Wash Sales"},
    {10, "DepositCount", nullptr},
    {11, "DepositValue", nullptr},
    {12, "DebitFees", nullptr},
    {13, "DiscountsCount", nullptr},
    {14, "DiscountsValue", nullptr},
    {15, "FuelDiscountsCount", nullptr},
    {16, "FuelDiscountsValue", nullptr},
    {17, "FuelAdjustsCount", nullptr},
    {18, "FuelAdjustsValue", nullptr},
    {19, "ForceDraftCount", nullptr},
    {20, "ForceDraftValue", nullptr},
    {21, "ImprintedTakeChargeCount", nullptr},
    {22, "ImprintedTakeChargeValue", nullptr},
    {23, "KeyingForCreditCount", nullptr},
    {24, "KeyingForCreditValue", nullptr},
    {25, "LoyaltyTotalsCount", nullptr},
    {26, "LoyaltyTotalsValue", nullptr},
    {27, "ManualFuelCount", nullptr},
    {28, "ManualFuelValue", nullptr},
    {29, "NetCarWashSales", nullptr},
    {30, "NetNRGT", "Net Non-Resettable Grand Total"},
    {31, "NetPrepaidsValue", nullptr},
    {32, "Unused", nullptr},
    {33, "NoSalesCount", nullptr},
    {34, "POSCashAdjustCount", nullptr},
    {35, "POSCashAdjustValue", nullptr},
    {36, "POSTRINDCount", nullptr},
    {37, "POSTRINDSales", nullptr},
    {38, "PrePaidCardCount", "Pre-Paid Card Count"},
    {39, "PrePaidCardValue", "Pre-Paid Card Value"},
    {40, "PrepaidsCompleted", nullptr},
    {41, "PrepaidsStarted", nullptr},
    {42, "RecyclingFeeCount", nullptr},
    {43, "RecyclingFeeValue", nullptr},
    {44, "RedemptionCount", nullptr},
    {45, "RedemptionValue", nullptr},
    {46, "RemotePOSSalesCount", nullptr},
    {47, "RemotePOSSalesValue", nullptr},
    {48, "StoreForwardSalesRejectsCount", nullptr},
    {49, "StoreForwardSalesRejectsValue", nullptr},
    {50, "SVCActivate", nullptr},
    {51, "SVCAmounts", nullptr},
    {52, "SVCBalTransfer", "SVC Balance Transfer"},
    {53, "TaxesCollected", nullptr},
    {54, "TaxableSales", nullptr},
    {55, "UnPaidCRINDRejectsCount", "Unpaid CRIND Rejects Count"},
    {56, "UnPaidCRINDRejectsValue", "Unpaid CRIND Rejects Value"},
    {57, "UnattendRefundsCount", "Unattended Refunds Count"},
    {58, "UnattendRefundsValue", "Unattended Refunds Value"},
    {59, "VoidsCount", nullptr},
    {60, "VoidsValue", nullptr},
    {61, "BeginningDateTime", nullptr},
    {62, "EndingDateTime", nullptr},
    {63, "StoreNumber", nullptr},
    {64, "OperaterID", nullptr},
    {65, "ItemCount", nullptr},
    {66, "CorrectionsCount", nullptr},
    {67, "CorrectionsValue", nullptr},
    {68, "SuspendCount", nullptr},
    {69, "SuspendValue", nullptr},
    {70, "SuspendVoidCount", nullptr},
    {71, "SuspendVoidValue", nullptr},
    {72, "ReserveStopCount", nullptr},
    {73, "ReserveStopValue", nullptr},
    {74, "ReserveStopApproveCount", nullptr},
    {75, "ReserveStopApproveValue", nullptr},
    {76, "InsideFuelSalesValue", nullptr},
    {77, "RefrigeratedDiscountsValue", nullptr},
    {78, "MerchandiseSalesValue", nullptr},
    {79, "OutsideFuelSalesValue", nullptr},
    {80, "IncludedTaxesValue", nullptr},
    {81, "InsideNRGT", nullptr},
    {82, "InsideNetNRGT", nullptr},
    {83, "OutsideNRGT", nullptr},
    {84, "NegativeTaxValue", nullptr},
    {85, "NegativeDiscountsValue", nullptr},
    {86, "FuelSalesValue", nullptr},
    {87, "RefundsCount", nullptr},
    {88, "RefundsValue", nullptr},
    {89, "PromotionsCount", nullptr},
    {90, "PromotionsValue", nullptr},
    {91, "TaxExemptSalesValue", nullptr},
    {92, "PayinsValue", nullptr},
    {93, "PayoutsValue", nullptr},
    {94, "SafeDropValue", nullptr},
    {95, "BottleReturnValue", nullptr},
    {96, "BottleReturnsWithoutSalesCount", nullptr},
    {97, "BottleReturnsWithoutSalesValue", nullptr},
    {98, "MoneyOrderCount", nullptr},
    {99, "MoneyOrderValue", nullptr},
    {100, "MoneyOrderFeesValue", nullptr},
    {101, "CustomerCount", nullptr},
    {102, "RefrigeratorDiscountsValue", nullptr},
    {103, "MOPSalesCount", nullptr},
    {104, "MOPSalesValue", nullptr},
    {105, "CashSalesCount", nullptr},
    {106, "CashSalesValue", nullptr},
    {107, "CreditSalesCount", nullptr},
    {108, "CreditSalesValue", nullptr},
    {109, "DebitSalesCount", nullptr},
    {110, "DebitSalesValue", nullptr},
    {111, "NetSalesValue", nullptr},
    {112, "DriveOffValue", nullptr},
    {113, "InsideCustCount", "Inside Customer Count"},
    {114, "OutsideCustCount", "Outside Customer Count"},
    {115, "BeginCash", "Beginning Cash"},
    {116, "EndCash", "Ending Cash"},
    {117, "CashDrawCount", "Cash Drawer Open Too Long Count"},
    {118, "CashDrawValue", "Cash Drawer Open Too Long Duration"},
    {119, "LoanValue", "Sum of all Loans to Cash Drawers"},
    {120, "ResumeCount", nullptr},
    {121, "ResumeValue", nullptr},
    {122, "FuelSalesValue", nullptr},
    {123, "MerchSalesValue", "Merchandise Sales Value"},
    {124, "ServChgValue", "Service Charge Value"},
    {125, "ServChgCount", "Service Charge Count"},
    {126, "TaxSalesCount", "Taxable Sales Count"},
    {127, "NonTaxSalesValue", "Non-Taxable Sales Value"},
    {128, "NonTaxSalesCount", "Non-Taxable Sales Count"},
    {129, "TaxExemptSalesCount", nullptr},
    {130, "SafeLoanValue", nullptr},
    {131, "TotalGLPayouts", nullptr},
    {132, "PriceOverridesCount", nullptr},
    {133, "DriveOffCount", nullptr},
    {134, "TaxExemptedValue", nullptr},
    {135, "SalesValue", nullptr},
    {136, "InsideSalesValue", nullptr},
    {137, "OutsideSalesValue", nullptr},
    {138, "MerchOnlySalesValue", "Merchandise Only Sales Value"},
    {139, "FuelOnlySalesValue", nullptr},
    {140, "CashAcceptDepositValue", "Cash Acceptor Deposit Value"},
    {141, "CashAcceptLeftValue", "Cash Acceptor Amount Left Value"},
    {142, "CashAcceptRemoveValue", "Cash Acceptor Removed Value"},
    {143, "CashAcceptStartValue", "Cash Acceptor Starting Value"},
    {144, "BankDepositValue", nullptr},
    {145, "OnlineCreditValue", nullptr},
    {146, "OnlineCreditCount", nullptr},
    {147, "ImprinterSalesCount", nullptr},
    {148, "ImprinterSalesValue", nullptr},
    {149, "OutsideCreditValue", nullptr},
    {150, "OutsideCreditCount", nullptr},
    {151, "TransUncollectedValue", "Transactions Uncollected Value"},
    {152, "FoodCostValue", nullptr},
    {153, "GasCostValue", nullptr},
    {154, "LaborCostValue", nullptr},
    {155, "CardsValue", "Credit and Debit Cards Tender Value"},
    {156, "ChecksValue", "Check Tender Value"},
    {157, "CommAccountValue", "Commerical Account Tender Value"},
    {158, "StampsValue", "Foodstamp Tender Value"},
    {159, "InsideCustCount", "Inside Customer Count"},
    {160, "FuelAndInsideSalesValue", "Fuel and Inside Sales Value"},
    {161, "FuelAndInsideSalesCount", "Fuel and Inside Sales Count"},
    {162, "FuelOnlySalesCount", nullptr},
    {163, "ManufactCouponCount", "Manufacturer Coupon Count"},
    {164, "ManufactCouponValue", "Manufacturer Coupon Value"},
    {165, "StateTaxValue", nullptr},
    {166, "LocalTaxValue", nullptr},
    {167, "OtherTaxValue", nullptr},
    {168, "CityTaxValue", nullptr},
    {169, "NonScanSalesCount", "Non-scanned Sales Count"},
    {170, "ScanSalesValue", "Scanned Sales Value"},
    {171, "ScanSalesCount", "Scanned Sales Count"},
    {172, "InsideCustValue", "Inside Customer Value"},
    {173, "OutsideCustValue", "Outside Customer Value"},
    {174, "InOutCustValue", "Inside and Outside Customer Value"},
    {175, "InOutCustCount", "Inside and Outside Customer Count"},
    {176, "OverShortValue", "Over-Short Value"},
    {177, "NRGTAdjust", "POS NRGT Adjustment"},
    {178, "MerchSalesCount", "Merchandise Sales Count"},
    {179, "FuelSalesCount", nullptr},
    {180, "PeriodBeginDateTime", "Period Begin Datetime"},
    {181, "PeriodEndDateTime", "Period End Datetime"},
    {182, "TaxForgivenSalesAmount", "Sales On A Tax Forgiven Basis"},
};
static_assert(sizeof kPosDataTypes / sizeof kPosDataTypes[0] == 182);

const PosDataType* RowOf(int number) {
  for (const PosDataType& row : kPosDataTypes)
    if (row.number == number) return &row;
  return nullptr;
}

bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
char Folded(char c) { return IsLower(c) ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::span<const PosDataType> PosDataTypes() { return kPosDataTypes; }

int PosTypeNumber(std::string_view name) {
  for (const PosDataType& row : kPosDataTypes) {
    const std::string_view candidate = row.name;
    if (candidate.size() != name.size()) continue;
    bool same = true;
    for (size_t i = 0; same && i < name.size(); ++i) same = Folded(candidate[i]) == Folded(name[i]);
    if (same) return row.number;
  }
  return 0;
}

std::string PosTypeName(int number) {
  const PosDataType* row = RowOf(number);
  return row ? row->name : "";
}

std::string PosTypeReadable(int number) {
  const PosDataType* row = RowOf(number);
  if (!row) return {};
  return row->readable ? row->readable : SpelledOutPosName(row->name);
}

std::string SpelledOutPosName(std::string_view name) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (i > 0 && IsUpper(c)) {
      const char before = name[i - 1];
      const bool lowerNext = i + 1 < name.size() && IsLower(name[i + 1]);
      if (IsLower(before) || (IsUpper(before) && lowerNext)) out += ' ';
    }
    out += c;
  }
  return out;
}

}  // namespace zov
