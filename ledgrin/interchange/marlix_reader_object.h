// "Ledgrin.MarlixReader" (CMarlixReader): the COM side of the Marlix
// day-data export (marlix_reader.h). CBaseReader answers IZovBaseReader's
// process types and Build over an owned BaseReader; the station-data part
// lends the station's databases to the reader while the object is open.
//
// A build needs an open object: after CloseStation, after a failed Open,
// with only a StationObject, or once the station itself has closed its
// databases, Build reports "Station not setup." and touches nothing.
#pragma once

#include <memory>

#include "interchange_idl.h"
#include "ledgrin/interchange/marlix_reader.h"
#include "ledgrin/station/station_data.h"

namespace zov {

// Whether the station still lends `db` as its station database: a station
// closed after an object borrowed its handle lends none (or another).
bool StationStillLends(IZovStation* station, dao::Database* db);

class CBaseReader {
 public:
  CBaseReader(const char16_t* ownerProgId, std::unique_ptr<BaseReader> reader)
      : reader_(std::move(reader)), ownerProgId_(ownerProgId) {}
  CBaseReader(const CBaseReader&) = delete;
  CBaseReader& operator=(const CBaseReader&) = delete;
  virtual ~CBaseReader() = default;

  virtual HRESULT ProcessType(BSTR Type, BSTR value);
  virtual HRESULT ClearProcessTypes();
  // E_POINTER without error info for a null builder; the wrapper's and the
  // reader's failures as error info (8213 unless they carry a code).
  virtual HRESULT Build(IUnknown* Builder);

  BaseReader* Reader() const { return reader_.get(); }

 private:
  std::unique_ptr<BaseReader> reader_;
  const char16_t* ownerProgId_;
};

class CMarlixReader final : public GenericZovSite<IMarlixReader> {
 public:
  explicit CMarlixReader(IUnknown* outer);
  ~CMarlixReader() override;
  // Makes the owned reader; E_OUTOFMEMORY when it cannot be made.
  HRESULT Init() override;

  HRESULT STDMETHODCALLTYPE put_ProcessType(BSTR Type, BSTR value) override;
  HRESULT STDMETHODCALLTYPE ClearProcessTypes() override;
  HRESULT STDMETHODCALLTYPE Build(IUnknown* Builder) override;
  // E_POINTER for null; "Unable to get IZovStation object." (8213) for an
  // object that is no station.
  HRESULT STDMETHODCALLTYPE putref_StationObject(IUnknown* Object) override;
  HRESULT STDMETHODCALLTYPE get_BeginDateTime(DATE* pVal) override;
  HRESULT STDMETHODCALLTYPE put_BeginDateTime(DATE newVal) override;
  HRESULT STDMETHODCALLTYPE get_EndDateTime(DATE* pVal) override;
  HRESULT STDMETHODCALLTYPE put_EndDateTime(DATE newVal) override;
  HRESULT STDMETHODCALLTYPE put_Version(LONG newVal) override;
  // The station-data Open, then StationObject with the same argument
  // whatever it returned; the reader borrows the handles Open took.
  HRESULT STDMETHODCALLTYPE Open(IUnknown* StationUnknown) override;
  // Also takes the borrowed handles back from the reader.
  HRESULT STDMETHODCALLTYPE CloseStation() override;

  HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID riid) override {
    return IsEqualIID(riid, IID_IMarlixReader) ? S_OK : S_FALSE;
  }

 protected:
  bool IsOwnInterface(REFIID riid) const override {
    return GenericZovSite::IsOwnInterface(riid) || IsEqualIID(riid, IID_IZovBaseReader);
  }
  HRESULT OnOpen(IZovStation*) override { return S_OK; }
  void OnReset() override { ClearStationNumber(); }
  HRESULT Close() override { return StationObjectClose(); }

 private:
  MarlixReader* Reader() const { return part_ ? static_cast<MarlixReader*>(part_->Reader()) : nullptr; }

  std::unique_ptr<CBaseReader> part_;
};

HRESULT CreateMarlixReader(IUnknown* outer, CUnknown** object);

}  // namespace zov
