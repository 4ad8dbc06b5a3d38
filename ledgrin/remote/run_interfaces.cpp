// "Ledgrin.RunInterfaces" and "Ledgrin.RunInterfaces2": thin shells over
// RunInterfacesCore.
#include "ledgrin/remote/run_interfaces.h"

#include "ledgrin/base/error_boundary.h"
#include "ledgrin/remote/run_interfaces_core.h"
#include "ledgrin/station/station_data.h"
#include "ledgrin/base/variant_helpers.h"
#include "remote_idl.h"

namespace zov {

namespace {

constexpr char16_t kSource[] = u"Ledgrin.RunInterfaces";
constexpr char16_t kSource2[] = u"Ledgrin.RunInterfaces2";

HRESULT FlagOut(bool flag, BOOL* out) {
  if (!out) return E_POINTER;
  *out = flag ? -1 : 0;
  return S_OK;
}

// The members both launchers share, on the station-data base Base (a
// GenericZovSite or GenericZovList of the launcher's interface).
template <class Base>
class CRunInterfacesTemplate : public Base {
 public:
  CRunInterfacesTemplate(IUnknown* outer, const char16_t* progId, const IID& iid)
      : Base(outer, progId, iid) {}
  ~CRunInterfacesTemplate() override { CZovStationData::CloseStation(); }

  HRESULT STDMETHODCALLTYPE get_Auto(BOOL* pVal) override { return FlagOut(core_.autoFlag, pVal); }
  HRESULT STDMETHODCALLTYPE put_Auto(BOOL newVal) override { return PutFlag(&core_.autoFlag, newVal); }
  HRESULT STDMETHODCALLTYPE get_Wait(BOOL* pVal) override { return FlagOut(core_.waitFlag, pVal); }
  HRESULT STDMETHODCALLTYPE put_Wait(BOOL newVal) override { return PutFlag(&core_.waitFlag, newVal); }
  HRESULT STDMETHODCALLTYPE get_PollerProgram(VARIANT* pVal) override { return Get("poller_program", pVal); }
  HRESULT STDMETHODCALLTYPE put_PollerProgram(VARIANT newVal) override { return Put("poller_program", newVal); }
  HRESULT STDMETHODCALLTYPE get_RunOverVirtualChannel(VARIANT* pVal) override {
    return Get("over_virtual_channel", pVal);
  }
  HRESULT STDMETHODCALLTYPE put_RunOverVirtualChannel(VARIANT newVal) override {
    return Put("over_virtual_channel", newVal);
  }
  HRESULT STDMETHODCALLTYPE get_VirtualChannelPollerCommandLine(VARIANT* pVal) override {
    return Get("vc_command_line", pVal);
  }
  HRESULT STDMETHODCALLTYPE put_VirtualChannelPollerCommandLine(VARIANT newVal) override {
    return Put("vc_command_line", newVal);
  }
  HRESULT STDMETHODCALLTYPE get_VirtualChannelSynchAndSendCommandLine(VARIANT* pVal) override {
    return Get("vc_synch_send", pVal);
  }
  HRESULT STDMETHODCALLTYPE put_VirtualChannelSynchAndSendCommandLine(VARIANT newVal) override {
    return Put("vc_synch_send", newVal);
  }
  HRESULT STDMETHODCALLTYPE RunCommand(BSTR CommandLine) override {
    return Run([&] { return core_.StartProgram(Utf8FromBstr(CommandLine)); });
  }
  HRESULT STDMETHODCALLTYPE RunRemoteCommand(BSTR CommandLine, BSTR Caption) override {
    return Run([&] { return core_.RunCommandOverVirtualChannel(Utf8FromBstr(CommandLine), Utf8FromBstr(Caption)); });
  }
  HRESULT STDMETHODCALLTYPE LaunchPoller(BOOL SendItems, BOOL ReceiveSales) override {
    return FromRow([&] { return core_.LaunchPoller(this->StationNumber(), SendItems != 0, ReceiveSales != 0); });
  }
  HRESULT STDMETHODCALLTYPE LaunchImport(BOOL ModifiedOnly) override {
    return FromRow([&] { return core_.LaunchImport(this->StationNumber(), ModifiedOnly != 0); });
  }
  HRESULT STDMETHODCALLTYPE LaunchSynchAndSend() override {
    return FromRow([&] { return core_.LaunchSynchAndSend(); });
  }

 protected:
  HRESULT OnOpen(IZovStation*) override {
    core_.Open(*this->StationDatabase());
    return S_OK;
  }
  void OnReset() override { this->ClearStationNumber(); }
  HRESULT Close() override {
    const HRESULT hr = Run([&] {
      core_.Close();
      return S_OK;
    });
    // The handles are forgotten even when closing the record set failed.
    CZovStationData::Close();
    return hr;
  }

  template <class F>
  HRESULT Run(F&& body) {
    return GuardMember(this->OwnerProgId(), std::forward<F>(body));
  }
  // A member that works on the current row: "Station not setup." without
  // rows to work on.
  template <class F>
  HRESULT FromRow(F&& body) {
    if (!core_.HasRows()) return this->ReportStationNotSetup();
    return Run(std::forward<F>(body));
  }
  HRESULT Get(const char* column, VARIANT* value) {
    if (!value) return E_POINTER;
    VariantClear(value);
    return FromRow([&] { *value = core_.Column(column).Detach(); });
  }
  HRESULT Put(const char* column, const VARIANT& value) {
    if (!core_.Rows()) return this->ReportStationNotSetup();
    return Run([&] { core_.PutColumn(column, value); });
  }
  static HRESULT PutFlag(bool* flag, BOOL value) {
    *flag = value != 0;
    return S_OK;
  }

  RunInterfacesCore core_;
};

class CRunInterfaces final : public CRunInterfacesTemplate<GenericZovSite<IZovRunInterfaces>> {
 public:
  explicit CRunInterfaces(IUnknown* outer) : CRunInterfacesTemplate(outer, kSource, IID_IZovRunInterfaces) {}

  HRESULT STDMETHODCALLTYPE LaunchPost() override {
    return FromRow([&] { return core_.LaunchProgram(StationNumber(), "/POST"); });
  }
};

class CRunInterfaces2 final : public CRunInterfacesTemplate<GenericZovList<IZovRunInterfaces2>> {
 public:
  explicit CRunInterfaces2(IUnknown* outer) : CRunInterfacesTemplate(outer, kSource2, IID_IZovRunInterfaces2) {}

  HRESULT STDMETHODCALLTYPE get_OrderNumber(VARIANT* pVal) override { return Get("import_order", pVal); }
  HRESULT STDMETHODCALLTYPE put_OrderNumber(VARIANT newVal) override { return Put("import_order", newVal); }
  HRESULT STDMETHODCALLTYPE get_FlipModifiedFlag(BOOL* pVal) override {
    return FlagOut(core_.flipModifiedFlag, pVal);
  }
  HRESULT STDMETHODCALLTYPE put_FlipModifiedFlag(BOOL newVal) override {
    return PutFlag(&core_.flipModifiedFlag, newVal);
  }
  HRESULT STDMETHODCALLTYPE get_DontWaitForSend(BOOL* pVal) override { return FlagOut(core_.dontWaitForSend, pVal); }
  HRESULT STDMETHODCALLTYPE put_DontWaitForSend(BOOL newVal) override {
    return PutFlag(&core_.dontWaitForSend, newVal);
  }
  HRESULT STDMETHODCALLTYPE get_RegisterNumber(VARIANT* pVal) override { return Get("register_number", pVal); }
  HRESULT STDMETHODCALLTYPE LaunchPost() override {
    return FromRow([&] { return core_.LaunchProgramForRegister(StationNumber(), "/POST"); });
  }
  HRESULT STDMETHODCALLTYPE LaunchSynchAndSendForRegister(LONG RegisterNumber) override {
    return FromRow([&] { return core_.LaunchSynchAndSendForRegister(RegisterNumber); });
  }
  HRESULT STDMETHODCALLTYPE LaunchMitchellCatalog(BSTR ExecPath, BSTR URL, BSTR RepairURL) override {
    return Run([&] {
      return core_.LaunchMitchellCatalog(Utf8FromBstr(ExecPath), Utf8FromBstr(URL), Utf8FromBstr(RepairURL));
    });
  }

 protected:
  dao::Recordset* MainRecordset() override { return core_.Rows(); }
};

}  // namespace

HRESULT CreateRunInterfaces(IUnknown* outer, CUnknown** object) {
  return zov::CreateObject<CRunInterfaces>(outer, object);
}

HRESULT CreateRunInterfaces2(IUnknown* outer, CUnknown** object) {
  return zov::CreateObject<CRunInterfaces2>(outer, object);
}

}  // namespace zov
