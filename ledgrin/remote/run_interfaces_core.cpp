// The interface launchers' work.
#include "ledgrin/remote/run_interfaces_core.h"

#include <vector>

#include "ledgrin/remote/channel_command.h"
#include "ledgrin/remote/launch_paths.h"
#include "ledgrin/remote/utility_library.h"
#include "ledgrin/base/db_helpers.h"
#include "ledgrin/base/variant_helpers.h"
#include "platform/comserver/com_error.h"

namespace zov {

namespace {

constexpr char kRowsSql[] = "SELECT * FROM t_interfaces ORDER BY import_order, register_number";
constexpr char kLaunchingInterface[] = "Launching interface...";
constexpr char kLaunchingSynchAndSend[] = "Launching synch and send...";

// The register part of a command line; "" for register 0.
std::string RegisterSwitch(LONG registerNumber) {
  return registerNumber ? " /REGISTER_NUMBER=" + std::to_string(registerNumber) : std::string();
}

}  // namespace

void RunInterfacesCore::Open(dao::Database& station) {
  rows_ = station.OpenRecordset(kRowsSql, dao::RecordsetType::Dynaset);
}

void RunInterfacesCore::Close() { CloseRecordset(&rows_); }

HRESULT RunInterfacesCore::GetColumn(const char* column, VARIANT* value) const {
  if (!value) return E_POINTER;
  VariantClear(value);
  if (!rows_ || (rows_->IsBOF() && rows_->IsEOF())) return ReportStationNotSetup(source_);
  *value = rows_->GetField(column).Detach();
  return S_OK;
}

HRESULT RunInterfacesCore::PutColumn(const char* column, const VARIANT& value) {
  if (!rows_) return ReportStationNotSetup(source_);
  return SetListFieldValue(column, value, rows_.get(), source_);
}

HRESULT RunInterfacesCore::GetText(const char* column, std::string* text) const {
  Variant value;
  const HRESULT hr = GetColumn(column, value.Put());
  if (FAILED(hr)) return hr;
  *text = VariantToString(value);
  return S_OK;
}

HRESULT RunInterfacesCore::OverChannel(bool* over) const {
  Variant value;
  const HRESULT hr = GetColumn("over_virtual_channel", value.Put());
  if (FAILED(hr)) return hr;
  *over = VariantToLong(value) != 0;
  return S_OK;
}

HRESULT RunInterfacesCore::StartProgram(const std::string& commandLine) const {
  const std::string folder = PathFolder(ProgramPart(commandLine));
  HelvikExecuteCommandLine execute = BindExecuteCommandLine();
  // The library may write into the line, as it could into the original's.
  std::vector<char> line(commandLine.begin(), commandLine.end());
  line.push_back('\0');
  if (!execute || !execute(line.data(), folder.c_str(), waitFlag ? 1 : 0))
    return SetComErrorInfoFormat(source_, kErrExecute, msg::kUnableToExecute, commandLine.c_str());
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
  std::string program;
  const HRESULT hr = GetText("poller_program", &program);
  if (FAILED(hr)) return hr;
  if (program.empty()) return SetComErrorInfoText(source_, msg::kSpecifyInterfaceProgram, kErrBuilder);
  return LaunchWithSuffix(program, station, arguments, 0);
}

HRESULT RunInterfacesCore::LaunchProgramForRegister(int station, const std::string& arguments) const {
  std::string program;
  HRESULT hr = GetText("poller_program", &program);
  if (FAILED(hr)) return hr;
  Variant registerValue;
  if (FAILED(GetColumn("register_number", registerValue.Put())))
    return SetComErrorInfoText(source_, msg::kUnableToDetermineRegister, kErrBuilder);
  const LONG registerNumber = VariantToLong(registerValue);
  if (registerNumber == 0) return S_OK;
  if (program.empty()) return SetComErrorInfoText(source_, msg::kSpecifyInterfaceProgram, kErrBuilder);
  return LaunchWithSuffix(program, station, arguments, registerNumber);
}

HRESULT RunInterfacesCore::LaunchPoller(int station, bool sendItems, bool receiveSales) const {
  bool over = false;
  HRESULT hr = OverChannel(&over);
  if (FAILED(hr)) return hr;
  if (over) {
    std::string line;
    hr = GetText("vc_command_line", &line);
    if (FAILED(hr)) return hr;
    if (line.empty()) return SetComErrorInfoText(source_, msg::kSpecifyLaunchCommandLine, kErrBuilder);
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
  Variant registerValue;
  // A register number that cannot be read counts as none.
  try {
    if (SUCCEEDED(GetColumn("register_number", registerValue.Put())))
      tail = RegisterSwitch(VariantToLong(registerValue));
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
  bool over = false;
  HRESULT hr = OverChannel(&over);
  if (FAILED(hr) || !over) return hr;
  std::string line;
  hr = GetText("vc_synch_send", &line);
  if (FAILED(hr)) return hr;
  if (line.empty()) return SetComErrorInfoText(source_, msg::kSpecifySynchCommandLine, kErrBuilder);
  return RunCommandOverVirtualChannel(line, kLaunchingSynchAndSend);
}

HRESULT RunInterfacesCore::LaunchSynchAndSendForRegister(LONG registerNumber) {
  bool over = false;
  HRESULT hr = OverChannel(&over);
  if (FAILED(hr) || !over) return hr;
  const dao::Bookmark current = rows_->GetBookmark();
  // Another register's line must never run for this one: without a row of
  // that number nothing is launched.
  const bool found = rows_->FindFirst("register_number = " + std::to_string(registerNumber));
  std::string line;
  if (found) hr = GetText("vc_synch_send", &line);
  rows_->SetBookmark(current);
  if (!found)
    return SetComErrorInfoFormat(source_, kErrBuilder, "No interface is set up for register number %d.",
                                 static_cast<int>(registerNumber));
  if (FAILED(hr)) return hr;
  if (line.empty()) return SetComErrorInfoText(source_, msg::kSpecifySynchCommandLine, kErrBuilder);
  return RunCommandOverVirtualChannel(line, kLaunchingSynchAndSend);
}

HRESULT RunInterfacesCore::LaunchMitchellCatalog(const std::string& execPath, const std::string& url,
                                                 const std::string& repairUrl) const {
  return RunCommandOverVirtualChannel(execPath + " \"" + url + "\" \"" + repairUrl + "\"", kLaunchingInterface);
}

HRESULT RunInterfacesCore::RunCommandOverVirtualChannel(const std::string& commandLine,
                                                        const std::string& messageText) const {
  return zov::RunCommandOverVirtualChannel(commandLine, messageText, source_);
}

}  // namespace zov
