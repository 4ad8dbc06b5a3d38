// Ledgrin's class table, module description and exports. Rows are added in
// table order as their classes are built; the classes built so far keep
// their relative order in the full table (Sales, FuelMeters, Deposits,
// Departments, Station, Inventory, Grades, Levels, Products, Services, Rates, Settings, Liabilities, Redemptions,
// InventoryLinks, CurrentAssets, Sequence, AR, AP, XMLMerge, SuppliesFee,
// Customers, Vendors, Expenses, Payments, EDI, InventoryHistory, ImportHistory, Collections,
// InventoryAdjust, InternetConnector, SiteDataTransferEMail,
// Sites, PayrollCheck, Paidouts, MarlixBuilder, ezLienBuilder,
// Taxes, RunInterfaces, RunInterfaces2, POSData,
// Subdepartments, CategoryManager, TimeZoneSetup, TaxGroups, TaxGroupTaxes,
// CreditCardVerificationTemp, MapReader, FuelDelivery, FuelInvoiceBuilder,
// Employees, Payroll, TaxGroupReader, ItemGroup, ItemGroupItems,
// InventorySorting, Promo, PromoItemGroups, PromotionData, RedemptionList).
#include "ledgrin/base/module.h"

#include "ledgrin/base/clock.h"
#include "ledgrin/builders/map_reader.h"
#include "ledgrin/fuel/fuel_lists.h"
#include "ledgrin/fuel/fuel_meters.h"
#include "ledgrin/fuel/products.h"
#include "ledgrin/interchange/lien_builder.h"
#include "ledgrin/interchange/marlix_builder_object.h"
#include "ledgrin/masterdata/account_lists.h"
#include "ledgrin/masterdata/customers.h"
#include "ledgrin/masterdata/departments.h"
#include "ledgrin/masterdata/import_history.h"
#include "ledgrin/masterdata/inventory.h"
#include "ledgrin/masterdata/inventory_adjust.h"
#include "ledgrin/masterdata/inventory_history.h"
#include "ledgrin/masterdata/inventory_links.h"
#include "ledgrin/masterdata/inventory_sorting.h"
#include "ledgrin/masterdata/item_groups.h"
#include "ledgrin/masterdata/redemptions.h"
#include "ledgrin/masterdata/small_lists.h"
#include "ledgrin/masterdata/tax_groups.h"
#include "ledgrin/masterdata/vendors.h"
#include "ledgrin/posting/ar.h"
#include "ledgrin/posting/card_verify.h"
#include "ledgrin/posting/collections.h"
#include "ledgrin/posting/deposits.h"
#include "ledgrin/posting/payroll.h"
#include "ledgrin/posting/pos_data.h"
#include "ledgrin/posting/promotion_data.h"
#include "ledgrin/posting/sales.h"
#include "ledgrin/purchasing/ap.h"
#include "ledgrin/purchasing/fuel_delivery.h"
#include "ledgrin/purchasing/fuel_invoice_builder.h"
#include "ledgrin/purchasing/paidouts.h"
#include "ledgrin/purchasing/payments.h"
#include "ledgrin/station/category_manager.h"
#include "ledgrin/remote/edi.h"
#include "ledgrin/remote/internet_connector.h"
#include "ledgrin/remote/run_interfaces.h"
#include "ledgrin/remote/site_transfer.h"
#include "ledgrin/station/settings.h"
#include "ledgrin/station/sites.h"
#include "ledgrin/station/station.h"
#include "ledgrin/station/time_zone_setup.h"
#include "ledgrin/xmldata/sequence.h"
#include "ledgrin/xmldata/xml_merge.h"
#include "ledgrin_idl.h"
#include "platform/com/ptr.h"

namespace zov {

namespace {
#define LEDGRIN_ROW(clsid, creator, friendly, progid) \
  {&clsid, creator, friendly, progid, progid ".1", &LIBID_LedgrinLib, nullptr, nullptr, "Apartment"}

const CoclassTableEntry kRows[] = {
    LEDGRIN_ROW(CLSID_LedgrinSales, CreateSales, "ZOV Sales Posting", "Ledgrin.Sales"),
    LEDGRIN_ROW(CLSID_LedgrinFuelMeters, CreateFuelMeters, "ZOV Fuel Meters Posting", "Ledgrin.FuelMeters"),
    LEDGRIN_ROW(CLSID_LedgrinDeposits, CreateDeposits, "ZOV Deposit Posting", "Ledgrin.Deposits"),
    LEDGRIN_ROW(CLSID_ZovDepartments, CreateDepartments, "ZOV Departments", "Ledgrin.Departments"),
    LEDGRIN_ROW(CLSID_ZovStation, CreateStation, "ZOV Station", "Ledgrin.Station"),
    LEDGRIN_ROW(CLSID_ZovInventory, CreateInventory, "ZOV Inventory", "Ledgrin.Inventory"),
    LEDGRIN_ROW(CLSID_ZovGrades, CreateGrades, "ZOV Grades", "Ledgrin.Grades"),
    LEDGRIN_ROW(CLSID_ZovLevels, CreateLevels, "ZOV Levels", "Ledgrin.Levels"),
    LEDGRIN_ROW(CLSID_ZovProducts, CreateProducts, "ZOV Products", "Ledgrin.Products"),
    LEDGRIN_ROW(CLSID_ZovServices, CreateServices, "ZOV Services", "Ledgrin.Services"),
    LEDGRIN_ROW(CLSID_ZovRates, CreateRates, "ZOV Rates", "Ledgrin.Rates"),
    LEDGRIN_ROW(CLSID_ZovSettings, CreateSettings, "ZOV Settings", "Ledgrin.Settings"),
    LEDGRIN_ROW(CLSID_ZovLiabilities, CreateLiabilities, "ZOV Liabilities", "Ledgrin.Liabilities"),
    LEDGRIN_ROW(CLSID_ZovRedemptions, CreateRedemptions, "ZOV Redemptions", "Ledgrin.Redemptions"),
    LEDGRIN_ROW(CLSID_ZovInventoryLinks, CreateInventoryLinks, "ZOV Inventory Links", "Ledgrin.InventoryLinks"),
    LEDGRIN_ROW(CLSID_ZovCurrentAssets, CreateCurrentAssets, "ZOV Current Assets", "Ledgrin.CurrentAssets"),
    LEDGRIN_ROW(CLSID_ZovSequence, CreateSequence, "ZOV Sequence", "Ledgrin.Sequence"),
    LEDGRIN_ROW(CLSID_ZovAR, CreateAR, "ZOV AR", "Ledgrin.AR"),
    LEDGRIN_ROW(CLSID_ZovAP, CreateAP, "ZOV AP", "Ledgrin.AP"),
    LEDGRIN_ROW(CLSID_ZovXMLMerge, CreateXMLMerge, "ZOV XML Merge", "Ledgrin.XMLMerge"),
    LEDGRIN_ROW(CLSID_ZovSuppliesFee, CreateSuppliesFee, "ZOV Supplies Fee", "Ledgrin.SuppliesFee"),
    LEDGRIN_ROW(CLSID_ZovCustomers, CreateCustomers, "ZOV Customers", "Ledgrin.Customers"),
    LEDGRIN_ROW(CLSID_ZovVendors, CreateVendors, "ZOV Vendors", "Ledgrin.Vendors"),
    LEDGRIN_ROW(CLSID_ZovExpenses, CreateExpenses, "ZOV Expenses", "Ledgrin.Expenses"),
    LEDGRIN_ROW(CLSID_ZovPayments, CreatePayments, "ZOV Payments", "Ledgrin.Payments"),
    LEDGRIN_ROW(CLSID_ZovEDI, CreateEDI, "ZOV EDI", "Ledgrin.EDI"),
    LEDGRIN_ROW(CLSID_ZovInventoryHistory, CreateInventoryHistory, "ZOV Inventory History",
                "Ledgrin.InventoryHistory"),
    LEDGRIN_ROW(CLSID_ZovImportHistory, CreateImportHistory, "ZOV Import History", "Ledgrin.ImportHistory"),
    LEDGRIN_ROW(CLSID_ZovCollections, CreateCollections, "ZOV Collections", "Ledgrin.Collections"),
    LEDGRIN_ROW(CLSID_ZovInventoryAdjust, CreateInventoryAdjust, "ZOV Inventory Adjust", "Ledgrin.InventoryAdjust"),
    LEDGRIN_ROW(CLSID_ZovInternetConnector, CreateInternetConnector, "ZOV Internet Connector",
                "Ledgrin.InternetConnector"),
    LEDGRIN_ROW(CLSID_ZovSiteDataTransferEMail, CreateSiteDataTransferEMail, "ZOV Site Data Transfer EMail",
                "Ledgrin.SiteDataTransferEMail"),
    LEDGRIN_ROW(CLSID_ZovSites, CreateSites, "ZOV Sites", "Ledgrin.Sites"),
    LEDGRIN_ROW(CLSID_ZovPayrollCheck, CreatePayrollCheck, "ZOV Payroll Check", "Ledgrin.PayrollCheck"),
    LEDGRIN_ROW(CLSID_ZovPaidouts, CreatePaidouts, "ZOV Paidouts", "Ledgrin.Paidouts"),
    LEDGRIN_ROW(CLSID_MarlixBuilder, CreateMarlixBuilder, "Marlix Builder", "Ledgrin.MarlixBuilder"),
    LEDGRIN_ROW(CLSID_ZovezLienBuilder, CreateEzLienBuilder, "ZOV ezLien Builder", "Ledgrin.ezLienBuilder"),
    LEDGRIN_ROW(CLSID_ZovTaxes, CreateTaxes, "ZOV Taxes", "Ledgrin.Taxes"),
    LEDGRIN_ROW(CLSID_ZovRunInterfaces, CreateRunInterfaces, "ZOV Run Interfaces", "Ledgrin.RunInterfaces"),
    LEDGRIN_ROW(CLSID_ZovRunInterfaces2, CreateRunInterfaces2, "ZOV Run Interfaces 2", "Ledgrin.RunInterfaces2"),
    LEDGRIN_ROW(CLSID_ZovPOSData, CreatePOSData, "ZOV POS Data", "Ledgrin.POSData"),
    LEDGRIN_ROW(CLSID_ZovSubdepartments, CreateSubdepartments, "ZOV Subdepartments", "Ledgrin.Subdepartments"),
    LEDGRIN_ROW(CLSID_ZovCategoryManager, CreateCategoryManager, "ZOV CategoryManager", "Ledgrin.CategoryManager"),
    LEDGRIN_ROW(CLSID_ZovTimeZoneSetup, CreateTimeZoneSetup, "ZOV Time Zone Setup", "Ledgrin.TimeZoneSetup"),
    LEDGRIN_ROW(CLSID_ZovTaxGroups, CreateTaxGroups, "ZOV Tax Groups", "Ledgrin.TaxGroups"),
    LEDGRIN_ROW(CLSID_ZovTaxGroupTaxes, CreateTaxGroupTaxes, "ZOV Tax Group Taxes", "Ledgrin.TaxGroupTaxes"),
    LEDGRIN_ROW(CLSID_ZovCreditCardVerificationTemp, CreateCreditCardVerificationTemp,
                "ZOV Credit Card Verification Temp", "Ledgrin.CreditCardVerificationTemp"),
    LEDGRIN_ROW(CLSID_ZovMapReader, CreateMapReader, "ZOV Map Reader", "Ledgrin.MapReader"),
    LEDGRIN_ROW(CLSID_ZovFuelDelivery, CreateFuelDelivery, "ZOV FuelDelivery", "Ledgrin.FuelDelivery"),
    LEDGRIN_ROW(CLSID_ZovFuelInvoiceBuilder, CreateFuelInvoiceBuilder, "ZOV Fuel Invoice Builder",
                "Ledgrin.FuelInvoiceBuilder"),
    LEDGRIN_ROW(CLSID_ZovEmployees, CreateEmployees, "ZOV Employees", "Ledgrin.Employees"),
    LEDGRIN_ROW(CLSID_LedgrinPayroll, CreatePayroll, "ZOV Payroll Posting", "Ledgrin.Payroll"),
    LEDGRIN_ROW(CLSID_ZovTaxGroupReader, CreateTaxGroupReader, "ZOV TaxGroupReader", "Ledgrin.TaxGroupReader"),
    LEDGRIN_ROW(CLSID_ZovItemGroup, CreateItemGroup, "ZOV ItemGroup", "Ledgrin.ItemGroup"),
    LEDGRIN_ROW(CLSID_ZovItemGroupItems, CreateItemGroupItems, "ZOV ItemGroupItems", "Ledgrin.ItemGroupItems"),
    LEDGRIN_ROW(CLSID_ZovInventorySorting, CreateInventorySorting, "ZOV InventorySorting",
                "Ledgrin.InventorySorting"),
    LEDGRIN_ROW(CLSID_ZovPromo, CreatePromo, "ZOV Promo", "Ledgrin.Promo"),
    LEDGRIN_ROW(CLSID_ZovPromoItemGroups, CreatePromoItemGroups, "ZOV PromoItemGroups", "Ledgrin.PromoItemGroups"),
    LEDGRIN_ROW(CLSID_ZovPromotionData, CreatePromotionData, "ZOV Promotion Data", "Ledgrin.PromotionData"),
    LEDGRIN_ROW(CLSID_ZovRedemptionList, CreateRedemptionList, "ZOV Item Lists", "Ledgrin.RedemptionList"),
};
const ULONG kRowCount = sizeof kRows / sizeof kRows[0];
}  // namespace

const ServerModule g_ledgrinModule = {kRows, &kRowCount, &LIBID_LedgrinLib, 1, 0, "libledgrin.so"};

HRESULT CreateLedgrinObject(REFCLSID clsid, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  ComPtr<IClassFactory> factory;
  const HRESULT hr = ServerGetClassObject(g_ledgrinModule, clsid, IID_IClassFactory, factory.PutVoid());
  if (FAILED(hr)) return hr;
  return factory->CreateInstance(nullptr, riid, ppv);
}

}  // namespace zov

ZOV_SERVER_EXPORTS(::zov::g_ledgrinModule)

ZOV_EXPORT const ZovTypeLibDesc* ZovGetTypeLibDesc() { return LedgrinLib_Desc(); }

// Tests fix the time that the server reads (clock.h); null restores the
// system clock.
ZOV_EXPORT void LedgrinSetClockForTesting(const ::zov::Clock* clock) { ::zov::SetClockForTesting(clock); }
