// The work of both interface launchers on the t_interfaces record set: the
// column properties of the current row, the flags, and every launch. Plain
// C++ under the members' boundary: a launch returns S_OK or the failing
// HRESULT of a component it calls (with that component's error info), and
// throws CodedError for its own failures (8213 setup texts, 8227 a start
// that failed or the add-in's error); database exceptions go through as
// they are. The members check for a current row ("Station not setup.")
// before calling anything that reads one.
#pragma once

#include <memory>
#include <string>

#include "platform/com/ptr.h"
#include "platform/dao/dao.h"

namespace zov {

class RunInterfacesCore {
 public:
  // The launcher's record set over the station database; Close forgets it.
  void Open(dao::Database& station);
  void Close();
  dao::Recordset* Rows() const { return rows_.get(); }

  // Whether there is a record set with rows: the current row that every
  // column read and every launch from a row needs.
  bool HasRows() const { return rows_ && !(rows_->IsBOF() && rows_->IsEOF()); }

  // A column of the current row; needs HasRows.
  Variant Column(const char* column) const;
  // Writes a column of the current row; needs Rows().
  void PutColumn(const char* column, const VARIANT& value);

  // The launches; `station` is the station's number. Those reading the row
  // need HasRows; StartProgram, RunCommandOverVirtualChannel and
  // LaunchMitchellCatalog read none.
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
  std::string Text(const char* column) const;
  // Whether the current row runs over the channel.
  bool OverChannel() const;
  // The common end of local launches: " %d %s", the flags, the register.
  HRESULT LaunchWithSuffix(const std::string& program, int station, const std::string& arguments,
                           LONG registerNumber) const;

  std::unique_ptr<dao::Recordset> rows_;
};

}  // namespace zov
