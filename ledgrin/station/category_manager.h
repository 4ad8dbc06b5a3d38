// "Ledgrin.CategoryManager": the departments a user (a category manager) is
// responsible for. It opens the setup database by its path (holding a use
// of the database engine, as the sites object does), identifies the user by
// id or name, loads the departments the user manages at one site (over all
// the zones the site belongs to) or in one zone, and answers whether a
// department is managed and a criteria text that selects the managed ones.
// A user who manages nothing there is not restricted.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "ledgrin/station/dao_engine.h"
#include "platform/comserver/com_frame.h"
#include "station_idl.h"
#include "platform/dao/dao.h"

namespace zov {

// The criteria text over a field that selects the departments, in
// ascending order: "WHERE ( " (or andOr, used as given, + "( ") before the
// first term, " OR " between terms, " )" at the end; each term
// field + " = " + the number, in apostrophes when quotes is set. An empty
// set gives "". DeptAccessCriteria({12, 3}, true, false, "", "dept_no") is
// "WHERE ( dept_no = 3 OR dept_no = 12 )".
std::string DeptAccessCriteria(const std::set<SHORT>& departments, bool where, bool quotes, std::string_view andOr,
                               std::string_view fieldName);

class CCategoryManager final : public GenericDispatchObject<IZovCategoryManager> {
 public:
  explicit CCategoryManager(IUnknown* outer);
  ~CCategoryManager() override;

  HRESULT STDMETHODCALLTYPE put_Version(LONG newVal) override;
  HRESULT STDMETHODCALLTYPE Open(BSTR ZovSetup) override;
  HRESULT STDMETHODCALLTYPE Close() override;
  HRESULT STDMETHODCALLTYPE get_UserID(LONG* pVal) override;
  HRESULT STDMETHODCALLTYPE put_UserID(LONG newVal) override;
  HRESULT STDMETHODCALLTYPE get_UserName(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE put_UserName(BSTR newVal) override;
  HRESULT STDMETHODCALLTYPE LoadSite(SHORT SiteNumber) override;
  HRESULT STDMETHODCALLTYPE LoadZone(SHORT ZoneNumber) override;
  HRESULT STDMETHODCALLTYPE get_DepartmentsRestricted(VARIANT_BOOL* Value) override;
  HRESULT STDMETHODCALLTYPE get_DeptAccess(SHORT Dept, VARIANT_BOOL* Value) override;
  HRESULT STDMETHODCALLTYPE get_DeptAccessSQLCriteria(VARIANT_BOOL Where, VARIANT_BOOL Quotes, BSTR AndOr,
                                                      BSTR FieldName, BSTR* Value) override;

 private:
  // Forgets the user, the loaded site or zone and the setup version.
  void ResetState();
  // Forgets the current site and closes the four record sets and the setup
  // database; a database exception is the result.
  HRESULT CloseAll();
  // After a database exception in Open: closes and gives the engine use back.
  void AbandonOpen();
  // The setup-database version ("Version" of t_zovsetup_settings), cached.
  int SetupVersion();
  // Adds the departments the user manages in a zone.
  void AddUserDepartments(SHORT zone);
  // The answers need a loaded site or zone and a user.
  bool Answering() const { return loaded_ && userSet_; }

  std::unique_ptr<dao::Database> setupDb_;
  std::unique_ptr<dao::Recordset> sites_;       // the sites query (snapshot)
  std::unique_ptr<dao::Recordset> zones_;       // zones with their sites
  std::unique_ptr<dao::Recordset> users_;       // t_user
  std::unique_ptr<dao::Recordset> categories_;  // users' zones with their departments
  std::string setupPath_;
  SHORT site_ = 0;    // 0: none
  SHORT zone_ = -1;   // -1: none
  int setupVersion_ = 0;  // 0: not read
  bool loaded_ = false;   // a site or zone was loaded, and the load succeeded
  LONG version_;
  LONG userId_ = 0;
  std::string userName_;
  bool userSet_ = false;
  std::set<SHORT> departments_;  // managed departments, ascending
  DaoEngineUse engine_;  // the engine use held while open
};

HRESULT CreateCategoryManager(IUnknown* outer, CUnknown** object);

}  // namespace zov
