// The export readers of the point of sale's and payroll's data, on the
// readers' frame (export_reader.h):
//   "Ledgrin.ProductData"   (CProductData): one "Product" record per tank and
//       shift of the period whose stock moved, or the tank's first;
//   "Ledgrin.ItemLists"     (CItemLists): a "List" with "delete" per inactive
//       item group (then removed), a "List" with its items' "Detail"s per
//       active group that a current promotion uses (its change flag cleared);
//   "Ledgrin.Promotions"    (CPromotions): a "Promotion" with "delete" per
//       inactive promotion (then removed), a "Promotion" with its groups'
//       "Detail"s per changed (or every current) active one (flag cleared);
//   "Ledgrin.PayrollReader" (CPayrollReader): "Collection" records of hours
//       by pay kind and of sales commissions, the end bound excluded.
// The item-list and promotions readers write what they change in one level
// of the station's transaction, committed only when the walk ends normally:
// a build that fails halfway leaves every group, promotion and flag as it
// was, so the next build sends again what the receiver may not have taken.
#pragma once

#include <map>
#include <string>

#include "ledgrin/interchange/export_reader.h"
#include "masterdata_idl.h"
#include "product_readers_idl.h"
#include "station_idl.h"

namespace zov {

class CProductData final : public PeriodExportReader<IZovProductData> {
 public:
  explicit CProductData(IUnknown* outer);
  HRESULT STDMETHODCALLTYPE Build(IUnknown* Builder) override;
  HRESULT STDMETHODCALLTYPE get_SiteReference(BSTR* pVal) override { return siteReference_.Get(pVal); }
  HRESULT STDMETHODCALLTYPE put_SiteReference(BSTR newVal) override { return siteReference_.Put(newVal); }

 private:
  void Walk(ExportWalk& walk);
  StoredText siteReference_;
};

// The change-flag members shared by the item-list and promotions readers:
// ImportModified (TRUE at start), DontFlipModifiedFlag (FALSE) and the
// counts of records sent since the reader was made, never reset.
template <class I>
class ModifiedFlagsReader : public ExportReader<I> {
 public:
  using ExportReader<I>::ExportReader;

  HRESULT STDMETHODCALLTYPE put_ImportModified(BOOL newVal) override { return importModified_.Put(newVal); }
  HRESULT STDMETHODCALLTYPE get_ImportModified(VARIANT_BOOL* pVal) override { return importModified_.Get(pVal); }
  HRESULT STDMETHODCALLTYPE get_NumImported(LONG* pVal) override { return numImported_.Get(pVal); }
  HRESULT STDMETHODCALLTYPE get_NumDeleted(LONG* pVal) override { return numDeleted_.Get(pVal); }
  HRESULT STDMETHODCALLTYPE put_DontFlipModifiedFlag(BOOL newVal) override { return dontFlip_.Put(newVal); }

 protected:
  StoredFlag importModified_{true};
  StoredFlag dontFlip_;
  StoredProperty<LONG> numImported_;
  StoredProperty<LONG> numDeleted_;
};

class CItemLists final : public ModifiedFlagsReader<IZovItemLists> {
 public:
  explicit CItemLists(IUnknown* outer);
  HRESULT STDMETHODCALLTYPE Build(IUnknown* Builder) override;
  HRESULT STDMETHODCALLTYPE put_ChangeModifiedFlag(BOOL newVal) override { return changeModified_.Put(newVal); }

 protected:
  // Makes the time-zone object on the station (its failure fails Open).
  HRESULT OnOpen(IZovStation* station) override;
  HRESULT Close() override;

 private:
  void Walk(ExportWalk& walk);
  // Whether a promotion still running at `now` uses the group (the first
  // inactive promotion row found says no).
  bool UsedByCurrentPromotion(dao::Database& db, const Variant& groupId, DATE now);
  // The "department" of a Detail, through the inventory object.
  long Department(const std::string& upc, const Variant& upcPackSize, const std::string& id,
                  const Variant& packSize);

  StoredFlag changeModified_{true};
  ComPtr<IZovTimeZoneSetup> timeZone_;
  ComPtr<IZovInventory> inventory_;
};

class CPromotions final : public ModifiedFlagsReader<IZovPromotions> {
 public:
  explicit CPromotions(IUnknown* outer);
  HRESULT STDMETHODCALLTYPE Build(IUnknown* Builder) override;

 private:
  void Walk(ExportWalk& walk);
  // Whether an unchanged promotion ending at `end` has expired at the
  // site's current time (false when the time-zone object cannot be had).
  bool Expired(DATE end);
};

class CPayrollReader final : public PeriodExportReader<IZovPayrollReader> {
 public:
  explicit CPayrollReader(IUnknown* outer);
  HRESULT STDMETHODCALLTYPE Build(IUnknown* Builder) override;
  HRESULT STDMETHODCALLTYPE get_SiteReference(BSTR* pVal) override { return siteReference_.Get(pVal); }
  HRESULT STDMETHODCALLTYPE put_SiteReference(BSTR newVal) override { return siteReference_.Put(newVal); }
  HRESULT STDMETHODCALLTYPE get_UseCommission(LONG* pVal) override { return useCommission_.Get(pVal); }
  HRESULT STDMETHODCALLTYPE put_UseCommission(LONG newVal) override { return useCommission_.Put(newVal); }
  HRESULT STDMETHODCALLTYPE get_UseHoursWorked(LONG* pVal) override { return useHoursWorked_.Get(pVal); }
  HRESULT STDMETHODCALLTYPE put_UseHoursWorked(LONG newVal) override { return useHoursWorked_.Put(newVal); }

 private:
  void Walk(ExportWalk& walk);
  StoredText siteReference_;
  // A new reader sends nothing until a client asks for hours or
  // commissions.
  StoredProperty<LONG> useCommission_;
  StoredProperty<LONG> useHoursWorked_;
};

// An updatable set of `sql` whose rows are fixed at open: a row the walk
// clears or deletes stays where it was, so the rows after it are still
// visited (the set's row list is read before the first edit).
std::unique_ptr<dao::Recordset> OpenUpdatable(dao::Database& db, const char* sql);

HRESULT CreateProductData(IUnknown* outer, CUnknown** object);
HRESULT CreateItemLists(IUnknown* outer, CUnknown** object);
HRESULT CreatePromotions(IUnknown* outer, CUnknown** object);
HRESULT CreatePayrollReader(IUnknown* outer, CUnknown** object);

}  // namespace zov
