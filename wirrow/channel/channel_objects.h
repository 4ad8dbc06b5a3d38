// "Wirrow.GlobalQueue", "Wirrow.SoftwareMessage" and
// "Wirrow.TerminalServerChannel": thin automation objects over the shared
// queue, the software message and the server end of the virtual channel.
#pragma once

#include <string>

#include "platform/comserver/com_frame.h"
#include "platform/vchannel/virtual_channel.h"
#include "wirrow/channel/global_queue.h"
#include "wirrow/channel/software_message.h"
#include "wirrow_idl.h"

namespace zov {

class CGlobalQueue final : public GenericDispatchObject<IZovGlobalQueue> {
 public:
  explicit CGlobalQueue(IUnknown* outer);

  HRESULT STDMETHODCALLTYPE get_Name(BSTR* Value) override;
  HRESULT STDMETHODCALLTYPE put_Name(BSTR Value) override;
  HRESULT STDMETHODCALLTYPE get_Empty(VARIANT_BOOL* Result) override;
  HRESULT STDMETHODCALLTYPE Add(BSTR Value) override;
  HRESULT STDMETHODCALLTYPE Remove(BSTR* Value, VARIANT_BOOL* Result) override;
  HRESULT STDMETHODCALLTYPE get_Visibility(BSTR* Value) override;
  HRESULT STDMETHODCALLTYPE put_Visibility(BSTR Value) override;

 private:
  HRESULT Fail(const std::string& text);
  bool OpenQueue(HRESULT* hr);

  std::string name_;
  std::string visibility_;
  SharedQueue queue_;
};

class CSoftwareMessage final : public GenericDispatchObject<IZovSoftwareMessage> {
 public:
  explicit CSoftwareMessage(IUnknown* outer);

  HRESULT STDMETHODCALLTYPE put_Type(BSTR newVal) override;
  HRESULT STDMETHODCALLTYPE get_Type(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE put_Message(BSTR newVal) override;
  HRESULT STDMETHODCALLTYPE get_Message(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE put_Parameter(BSTR Param, BSTR value) override;
  HRESULT STDMETHODCALLTYPE get_Parameter(BSTR Param, BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE put_BinaryParameter(BSTR Param, BSTR value) override;
  HRESULT STDMETHODCALLTYPE get_BinaryParameter(BSTR Param, BSTR* pVal) override;

 private:
  template <class F>
  HRESULT Guarded(F&& work);

  SoftwareMessage message_;
};

class CTerminalServerChannel final : public GenericDispatchObject<IZovTerminalServerChannel> {
 public:
  explicit CTerminalServerChannel(IUnknown* outer);

  HRESULT STDMETHODCALLTYPE put_Channel(BSTR newVal) override;
  HRESULT STDMETHODCALLTYPE get_Channel(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE Open() override;
  HRESULT STDMETHODCALLTYPE WriteData(BSTR Data, LONG Length) override;
  HRESULT STDMETHODCALLTYPE ReceiveData(LONG* Length, BSTR* Data) override;
  HRESULT STDMETHODCALLTYPE Close() override;
  HRESULT STDMETHODCALLTYPE get_First(VARIANT_BOOL* pVal) override;
  HRESULT STDMETHODCALLTYPE get_Last(VARIANT_BOOL* pVal) override;
  HRESULT STDMETHODCALLTYPE WriteString(BSTR Data) override;

 private:
  HRESULT Fail(const std::string& text);

  std::u16string channel_;
  vchannel::ChannelEnd end_;
  bool first_ = false;
  bool last_ = false;
};

HRESULT CreateGlobalQueue(IUnknown* outer, CUnknown** object);
HRESULT CreateSoftwareMessage(IUnknown* outer, CUnknown** object);
HRESULT CreateTerminalServerChannel(IUnknown* outer, CUnknown** object);

}  // namespace zov
