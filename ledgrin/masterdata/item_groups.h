// Item groups and promotions as the point of sale is given them, four list
// objects: "Ledgrin.ItemGroup" (the groups: found, created, deleted,
// flagged), "Ledgrin.ItemGroupItems" (the members of the groups joined to
// their inventory items: found by group or by item, added, cleared, and the
// list restricted to some groups), "Ledgrin.Promo" (the promotions) and
// "Ledgrin.PromoItemGroups" (the groups of each promotion). Every id a
// client gives is matched or stored as a value, whatever characters it
// holds.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ledgrin/station/station_data.h"
#include "masterdata_idl.h"

namespace zov {

// A list object over one record set, whose own members need the list and
// the station.
template <class I>
class CGroupList : public GenericZovList<I> {
 public:
  CGroupList(IUnknown* outer, const char16_t* progId, const IID& iid) : GenericZovList<I>(outer, progId, iid) {}
  ~CGroupList() override { CZovStationData::CloseStation(); }

 protected:
  void OnReset() override { this->ClearStationNumber(); }
  HRESULT Close() override;
  dao::Recordset* MainRecordset() override { return list_.get(); }

  // The list is open on a station.
  bool Ready() const { return list_ && this->Station(); }
  // FindFirst (first) or FindNext of criteria with one bound id.
  HRESULT FindId(bool first, const char* criteria, BSTR id, VARIANT_BOOL* success);
  // A column of the current row as text ("" for Null).
  HRESULT TextColumn(const char* column, BSTR* result);
  // Writes change_flag of the current row.
  HRESULT PutChangeFlag(BSTR flag);

  std::unique_ptr<dao::Recordset> list_;
};

class CItemGroup final : public CGroupList<IZovItemGroup> {
 public:
  explicit CItemGroup(IUnknown* outer);

  HRESULT STDMETHODCALLTYPE Find(BSTR ID, VARIANT_BOOL* Success) override;
  HRESULT STDMETHODCALLTYPE get_ItemGroupID(BSTR* Result) override;
  HRESULT STDMETHODCALLTYPE get_Description(BSTR* Result) override;
  HRESULT STDMETHODCALLTYPE get_ChangeFlag(BSTR* Data) override;
  HRESULT STDMETHODCALLTYPE put_ChangeFlag(BSTR Data) override;
  // Deletes the current group (its members stay) and moves to the first
  // group left.
  HRESULT STDMETHODCALLTYPE Delete() override;
  // Adds a group (id cut to 16, description to 35, empty texts Null); the
  // list does not move.
  HRESULT STDMETHODCALLTYPE Create(BSTR ItemGroupID, BSTR Description) override;

 protected:
  HRESULT OnOpen(IZovStation* station) override;
};

class CItemGroupItems final : public CGroupList<IZovItemGroupItems> {
 public:
  explicit CItemGroupItems(IUnknown* outer);

  HRESULT STDMETHODCALLTYPE FindFirst(BSTR ID, VARIANT_BOOL* Success) override;
  HRESULT STDMETHODCALLTYPE FindNext(BSTR ID, VARIANT_BOOL* Success) override;
  // Inserts a member and reads the list again (standing on its first row).
  HRESULT STDMETHODCALLTYPE AddItem(BSTR ItemGroupID, BSTR ID, SHORT PackSize) override;
  // Removes every member of the group and reads the list again.
  HRESULT STDMETHODCALLTYPE Clear(BSTR InvSortingID) override;
  // The group of the first (next) member row of that item and pack size;
  // Result is left as it was when there is none.
  HRESULT STDMETHODCALLTYPE FindItemGroup(BSTR PLU, SHORT PackSize, BSTR* Result) override;
  HRESULT STDMETHODCALLTYPE FindNextItemGroup(BSTR PLU, SHORT PackSize, BSTR* Result) override;
  // Restricts the list to the groups of a ParseQuotedIdList text until the
  // object is closed. Any other text is an error after which the object
  // has no list ("Station not setup.") until a valid list or a new Open.
  HRESULT STDMETHODCALLTYPE put_MappedItemGroups(BSTR newVal) override;

 protected:
  HRESULT OnOpen(IZovStation* station) override;
  HRESULT Close() override;

 private:
  HRESULT FindGroupOfItem(bool first, BSTR plu, SHORT packSize, BSTR* result);
  // The list, restricted to mapped_ when that is set.
  void OpenList();

  std::vector<std::string> mapped_;
  bool restricted_ = false;
};

class CPromo final : public CGroupList<IZovPromo> {
 public:
  explicit CPromo(IUnknown* outer);

  HRESULT STDMETHODCALLTYPE Find(BSTR ID, VARIANT_BOOL* Success) override;
  HRESULT STDMETHODCALLTYPE get_PromoID(BSTR* Result) override;
  HRESULT STDMETHODCALLTYPE get_Description(BSTR* Result) override;
  HRESULT STDMETHODCALLTYPE get_ChangeFlag(BSTR* Data) override;
  HRESULT STDMETHODCALLTYPE put_ChangeFlag(BSTR Data) override;

 protected:
  HRESULT OnOpen(IZovStation* station) override;
};

class CPromoItemGroups final : public CGroupList<IZovPromoItemGroups> {
 public:
  explicit CPromoItemGroups(IUnknown* outer);

  HRESULT STDMETHODCALLTYPE FindFirst(BSTR ID, VARIANT_BOOL* Success) override;
  HRESULT STDMETHODCALLTYPE FindNext(BSTR ID, VARIANT_BOOL* Success) override;

 protected:
  HRESULT OnOpen(IZovStation* station) override;
};

HRESULT CreateItemGroup(IUnknown* outer, CUnknown** object);
HRESULT CreateItemGroupItems(IUnknown* outer, CUnknown** object);
HRESULT CreatePromo(IUnknown* outer, CUnknown** object);
HRESULT CreatePromoItemGroups(IUnknown* outer, CUnknown** object);

}  // namespace zov
