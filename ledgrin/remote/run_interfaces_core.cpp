// The interface launchers' work.
#include "ledgrin/remote/run_interfaces_core.h"

#include <cassert>
#include <vector>

#include "ledgrin/remote/channel_command.h"
#include "ledgrin/remote/launch_paths.h"
#include "ledgrin/remote/printf_text.h"
#include "ledgrin/remote/utility_library.h"
#include "ledgrin/base/db_helpers.h"
#include "ledgrin/base/error_boundary.h"
#include "ledgrin/base/variant_helpers.h"
#include "platform/comserver/com_error.h"

namespace zov {

namespace {

constexpr char kRowsSql[] = "SELECT * FROM t_interfaces ORDER BY import_order, register_number";
constexpr char kLaunchingInterface[] = "Launching interface...";
constexpr char kLaunchingSynchAndSend[] = "Launching synch and send...";
constexpr char kNoInterfaceForRegister[] = "No interface is set up for register number %d.";

// The register part of a command line; "" for register 0.
std::string RegisterSwitch(LONG registerNumber) {
  return registerNumber ? " /REGISTER_NUMBER=" + std::to_string(registerNumber) : std::string();
}

}  // namespace

void RunInterfacesCore::Open(dao::Database& station) {
  rows_ = station.OpenRecordset(kRowsSql, dao::RecordsetType::Dynaset);
}

void RunInterfacesCore::Close() { CloseRecordset(&rows_); }

Variant RunInterfacesCore::Column(const char* column) const {
  assert(HasRows() && "the members answer \"Station not setup.\" first");
  return rows_->GetField(column);
}

void RunInterfacesCore::PutColumn(const char* column, const VARIANT& value) {
  assert(rows_ && "the members answer \"Station not setup.\" first");
  rows_->Edit();
  rows_->SetField(column, value);
  rows_->Update();
}

std::string RunInterfacesCore::Text(const char* column) const { return VariantToString(Column(column)); }

bool RunInterfacesCore::OverChannel() const { return VariantToLong(Column("over_virtual_channel")) != 0; }

HRESULT RunInterfacesCore::StartProgram(const std::string& commandLine) const {
  const std::string folder = PathFolder(ProgramPart(commandLine));
  HelvikExecuteCommandLine execute = BindExecuteCommandLine();
  // The library may write into the line, as it could into the original's.
  std::vector<char> line(commandLine.begin(), commandLine.end());
  line.push_back('\0');
  if (!execute || !execute(line.data(), folder.c_str(), waitFlag ? 1 : 0))
    throw CodedError(kErrExecute, Printf(msg::kUnableToExecute, commandLine.c_str()));
  return S_OK;
}

HRESULT RunInterfacesCore::LaunchWithSuffix(const std::string& program, int station, const std::string& arguments,
                                            LONG registerNumber) const {
  std::string suffix = " " + std::to_string(station) + " " + arguments;
  if (autoFlag) suffix += " /AUTO";
  if (waitFlag) suffix += " /WAIT";
  suffix += RegisterSwitch(registerNumber);
  while (!suffix.empty() && suffix.back() == ' ') suffix.pop_back();
  return StartProgram(program + suffix);
}

HRESULT RunInterfacesCore::LaunchProgram(int station, const std::string& arguments) const {
  const std::string program = Text("poller_program");
  if (program.empty()) throw CodedError(kErrBuilder, msg::kSpecifyInterfaceProgram);
  return LaunchWithSuffix(program, station, arguments, 0);
}

HRESULT RunInterfacesCore::LaunchProgramForRegister(int station, const std::string& arguments) const {
  const std::string program = Text("poller_program");
  const LONG registerNumber = VariantToLong(Column("register_number"));
  if (registerNumber == 0) return S_OK;
  if (program.empty()) throw CodedError(kErrBuilder, msg::kSpecifyInterfaceProgram);
  return LaunchWithSuffix(program, station, arguments, registerNumber);
}

HRESULT RunInterfacesCore::LaunchPoller(int station, bool sendItems, bool receiveSales) const {
  if (OverChannel()) {
    const std::string line = Text("vc_command_line");
    if (line.empty()) throw CodedError(kErrBuilder, msg::kSpecifyLaunchCommandLine);
    return RunCommandOverVirtualChannel(line, kLaunchingInterface);
  }
  std::string arguments;
  if (sendItems) arguments += " /SENDITEMS";
  if (receiveSales) arguments += " /GETSALES";
  if (arguments.empty()) arguments = " /LAUNCHPOLLER";
  return LaunchProgram(station, arguments);
}

HRESULT RunInterfacesCore::LaunchImport(int station, bool modifiedOnly) const {
  std::string tail;
  // A register number that cannot be read counts as none.
  try {
    tail = RegisterSwitch(VariantToLong(Column("register_number")));
  } catch (const VariantConversionError&) {
  }
  if (dontWaitForSend) tail += " /DONT_WAIT_FOR_SEND";
  std::string arguments;
  if (modifiedOnly)
    arguments = flipModifiedFlag ? "/IMPORTMOD" : "/IMPORTMOD /DONT_FLIP_MODIFIED_FLAG";
  else
    arguments = "/IMPORTALL";
  return LaunchProgram(station, arguments + tail);
}

HRESULT RunInterfacesCore::LaunchSynchAndSend() const {
  if (!OverChannel()) return S_OK;
  const std::string line = Text("vc_synch_send");
  if (line.empty()) throw CodedError(kErrBuilder, msg::kSpecifySynchCommandLine);
  return RunCommandOverVirtualChannel(line, kLaunchingSynchAndSend);
}

HRESULT RunInterfacesCore::LaunchSynchAndSendForRegister(LONG registerNumber) {
  if (!OverChannel()) return S_OK;
  const dao::Bookmark current = rows_->GetBookmark();
  // Another register's line must never run for this one: without a row of
  // that number nothing is launched. The current row stays whatever happens.
  const bool found = rows_->FindFirst("register_number = " + std::to_string(registerNumber));
  std::string line;
  try {
    if (found) line = Text("vc_synch_send");
  } catch (...) {
    rows_->SetBookmark(current);
    throw;
  }
  rows_->SetBookmark(current);
  if (!found)
    throw CodedError(kErrBuilder, Printf(kNoInterfaceForRegister, static_cast<int>(registerNumber)));
  if (line.empty()) throw CodedError(kErrBuilder, msg::kSpecifySynchCommandLine);
  return RunCommandOverVirtualChannel(line, kLaunchingSynchAndSend);
}

HRESULT RunInterfacesCore::LaunchMitchellCatalog(const std::string& execPath, const std::string& url,
                                                 const std::string& repairUrl) const {
  return RunCommandOverVirtualChannel(execPath + " \"" + url + "\" \"" + repairUrl + "\"", kLaunchingInterface);
}

HRESULT RunInterfacesCore::RunCommandOverVirtualChannel(const std::string& commandLine,
                                                        const std::string& messageText) const {
  return zov::RunCommandOverVirtualChannel(commandLine, messageText);
}

}  // namespace zov
