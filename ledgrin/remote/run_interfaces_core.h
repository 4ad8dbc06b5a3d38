// The work of both interface launchers on the t_interfaces record set: the
// column properties of the current row, the flags, and every launch. Failures
// are reported as error info with the launcher's ProgID and returned; a
// database exception goes to the caller's guard.
#pragma once

#include <memory>
#include <string>

#include "platform/com/ptr.h"
#include "platform/dao/dao.h"

namespace zov {

class RunInterfacesCore {
 public:
  explicit RunInterfacesCore(const char16_t* source) : source_(source) {}

  // The launcher's record set over the station database; Close forgets it.
  void Open(dao::Database& station);
  void Close();
  dao::Recordset* Rows() const { return rows_.get(); }

  // A column of the current row; "Station not setup." without a record set
  // or (for reads) without rows.
  HRESULT GetColumn(const char* column, VARIANT* value) const;
  HRESULT PutColumn(const char* column, const VARIANT& value);

  // The launches; `station` is the station's number.
  HRESULT StartProgram(const std::string& commandLine) const;
  HRESULT LaunchProgram(int station, const std::string& arguments) const;
  HRESULT LaunchProgramForRegister(int station, const std::string& arguments) const;
  HRESULT LaunchPoller(int station, bool sendItems, bool receiveSales) const;
  HRESULT LaunchImport(int station, bool modifiedOnly) const;
  HRESULT LaunchSynchAndSend() const;
  HRESULT LaunchSynchAndSendForRegister(LONG registerNumber);
  HRESULT LaunchMitchellCatalog(const std::string& execPath, const std::string& url,
                                const std::string& repairUrl) const;
  HRESULT RunCommandOverVirtualChannel(const std::string& commandLine, const std::string& messageText) const;

  bool autoFlag = false;         // " /AUTO" on local lines
  bool waitFlag = false;         // " /WAIT", and the start waits
  bool flipModifiedFlag = true;  // LaunchImport without " /DONT_FLIP_MODIFIED_FLAG"
  bool dontWaitForSend = false;  // " /DONT_WAIT_FOR_SEND"

 private:
  // The column as text ("" for Null).
  HRESULT GetText(const char* column, std::string* text) const;
  // Whether the current row runs over the channel.
  HRESULT OverChannel(bool* over) const;
  // The common end of local launches: " %d %s", the flags, the register.
  HRESULT LaunchWithSuffix(const std::string& program, int station, const std::string& arguments,
                           LONG registerNumber) const;

  const char16_t* source_;
  std::unique_ptr<dao::Recordset> rows_;
};

}  // namespace zov
