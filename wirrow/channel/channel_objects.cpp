// The global queue, software message and terminal-server channel objects.
#include "wirrow/channel/channel_objects.h"

#include <exception>

#include "platform/comserver/com_error.h"
#include "wirrow/module.h"
#include "wirrow/util/text_helpers.h"

namespace zov {

namespace {

HRESULT OutText(const std::string& text, BSTR* out) {
  if (!out) return E_POINTER;
  *out = BstrFromUtf8(text);
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT OutBytes(const std::string& bytes, BSTR* out) {
  if (!out) return E_POINTER;
  *out = SysAllocStringByteLen(bytes.data(), static_cast<UINT>(bytes.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

}  // namespace

// ---- Global queue ------------------------------------------------------------

CGlobalQueue::CGlobalQueue(IUnknown* outer)
    : GenericDispatchObject(outer, g_wirrowModule, u"Wirrow.GlobalQueue", IID_IZovGlobalQueue) {}

HRESULT CGlobalQueue::Fail(const std::string& text) { return SetComErrorInfoText(ProgId(), text, kErrSetup); }

bool CGlobalQueue::OpenQueue(HRESULT* hr) {
  std::string error;
  if (queue_.Open(visibility_, name_, &error)) return true;
  *hr = Fail(error);
  return false;
}

HRESULT CGlobalQueue::get_Name(BSTR* Value) { return OutText(name_, Value); }

HRESULT CGlobalQueue::put_Name(BSTR Value) {
  name_ = Utf8FromBstr(Value);
  return S_OK;
}

HRESULT CGlobalQueue::get_Visibility(BSTR* Value) { return OutText(visibility_, Value); }

HRESULT CGlobalQueue::put_Visibility(BSTR Value) {
  visibility_ = Utf8FromBstr(Value);
  return S_OK;
}

HRESULT CGlobalQueue::get_Empty(VARIANT_BOOL* Result) {
  if (!Result) return E_POINTER;
  HRESULT hr = S_OK;
  if (!OpenQueue(&hr)) return hr;
  bool empty = true;
  std::string error;
  if (!queue_.Empty(&empty, &error)) return Fail(error);
  *Result = empty ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT CGlobalQueue::Add(BSTR Value) {
  HRESULT hr = S_OK;
  if (!OpenQueue(&hr)) return hr;
  std::string error;
  return queue_.Add(BstrView(Value), &error) ? S_OK : Fail(error);
}

HRESULT CGlobalQueue::Remove(BSTR* Value, VARIANT_BOOL* Result) {
  if (!Value || !Result) return E_POINTER;
  *Result = VARIANT_FALSE;
  HRESULT hr = S_OK;
  if (!OpenQueue(&hr)) return hr;
  std::u16string text;
  bool taken = false;
  std::string error;
  if (!queue_.Remove(&text, &taken, &error)) return Fail(error);
  *Value = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  if (!*Value) return E_OUTOFMEMORY;
  *Result = taken ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

// ---- Software message ----------------------------------------------------------

CSoftwareMessage::CSoftwareMessage(IUnknown* outer)
    : GenericDispatchObject(outer, g_wirrowModule, u"Wirrow.SoftwareMessage", IID_IZovSoftwareMessage) {}

// Failures of the document (a name that is not an XML name, a broken base64
// text) become code 0 with the document's own description.
template <class F>
HRESULT CSoftwareMessage::Guarded(F&& work) {
  try {
    return work();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (const std::exception& e) {
    return SetComErrorInfoText(ProgId(), e.what(), kErrGeneral);
  }
}

HRESULT CSoftwareMessage::put_Type(BSTR newVal) {
  return Guarded([&] {
    message_.SetText(SoftwareMessage::kType, Utf8FromBstr(newVal));
    return S_OK;
  });
}

HRESULT CSoftwareMessage::get_Type(BSTR* pVal) {
  if (!pVal) return E_POINTER;
  return Guarded([&] { return OutText(message_.GetText(SoftwareMessage::kType), pVal); });
}

HRESULT CSoftwareMessage::put_Message(BSTR newVal) {
  // Text that does not parse gives E_POINTER without error info.
  return Guarded([&] { return message_.LoadXml(Utf8FromBstr(newVal)) ? S_OK : E_POINTER; });
}

HRESULT CSoftwareMessage::get_Message(BSTR* pVal) {
  if (!pVal) return E_POINTER;
  return Guarded([&] { return OutText(message_.Xml(), pVal); });
}

HRESULT CSoftwareMessage::put_Parameter(BSTR Param, BSTR value) {
  return Guarded([&] {
    message_.SetText(Utf8FromBstr(Param), Utf8FromBstr(value));
    return S_OK;
  });
}

HRESULT CSoftwareMessage::get_Parameter(BSTR Param, BSTR* pVal) {
  if (!pVal) return E_POINTER;
  return Guarded([&] { return OutText(message_.GetText(Utf8FromBstr(Param)), pVal); });
}

HRESULT CSoftwareMessage::put_BinaryParameter(BSTR Param, BSTR value) {
  // The value's bytes as they are, odd counts included.
  const std::string bytes(reinterpret_cast<const char*>(value), value ? SysStringByteLen(value) : 0);
  return Guarded([&] {
    message_.SetBinary(Utf8FromBstr(Param), bytes);
    return S_OK;
  });
}

HRESULT CSoftwareMessage::get_BinaryParameter(BSTR Param, BSTR* pVal) {
  if (!pVal) return E_POINTER;
  return Guarded([&] { return OutBytes(message_.GetBinary(Utf8FromBstr(Param)), pVal); });
}

// ---- Terminal-server channel -----------------------------------------------------

CTerminalServerChannel::CTerminalServerChannel(IUnknown* outer)
    : GenericDispatchObject(outer, g_wirrowModule, u"Wirrow.TerminalServerChannel",
                            IID_IZovTerminalServerChannel) {}

HRESULT CTerminalServerChannel::Fail(const std::string& text) {
  return SetComErrorInfoText(ProgId(), text, kErrSetup);
}

HRESULT CTerminalServerChannel::put_Channel(BSTR newVal) {
  channel_ = BstrView(newVal);
  return S_OK;
}

HRESULT CTerminalServerChannel::get_Channel(BSTR* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = SysAllocStringLen(channel_.data(), static_cast<UINT>(channel_.size()));
  return *pVal ? S_OK : E_OUTOFMEMORY;
}

HRESULT CTerminalServerChannel::Open() {
  if (channel_.empty()) return Fail("You must specify a channel before you can open it.");
  end_.Close();
  const std::u16string_view name = std::u16string_view(channel_).substr(0, vchannel::kMaxNameLength);
  if (!end_.Connect(Utf16ToUtf8(name))) return Fail("Unable to open virtual channel.");
  return S_OK;
}

HRESULT CTerminalServerChannel::WriteData(BSTR Data, LONG Length) {
  if (!end_.IsOpen()) return Fail("Channel not open.");
  const UINT available = Data ? SysStringByteLen(Data) : 0;
  const size_t length = Length <= 0 ? 0 : std::min<size_t>(static_cast<size_t>(Length), available);
  if (length == 0) return S_OK;
  int error = 0;
  if (!end_.WriteMessage(Data, length, &error)) {
    return SetComErrorInfoFormat(ProgId(), kErrSetup, "Unable to write data to virtual channel. Error %d. %s", error,
                                 SystemMessageText(error).c_str());
  }
  return S_OK;
}

HRESULT CTerminalServerChannel::ReceiveData(LONG* Length, BSTR* Data) {
  if (!Length || !Data) return E_POINTER;
  *Data = nullptr;
  *Length = 0;
  HRESULT hr = S_OK;
  if (!end_.IsOpen()) {
    hr = Fail("Channel not open.");
  } else {
    vchannel::Chunk chunk;
    const int r = end_.ReadChunk(&chunk, 0);
    if (r < 0) {
      hr = Fail("Unable to read data from virtual channel.");
    } else if (r > 0 && !chunk.body.empty()) {
      *Length = static_cast<LONG>(chunk.body.size());
      first_ = (chunk.flags & vchannel::kFlagFirst) != 0;
      last_ = (chunk.flags & vchannel::kFlagLast) != 0;
      *Data = SysAllocStringByteLen(chunk.body.data(), static_cast<UINT>(chunk.body.size()));
    }
  }
  if (!*Data) *Data = SysAllocString(u"");
  return hr;
}

HRESULT CTerminalServerChannel::Close() {
  end_.Close();
  return S_OK;
}

HRESULT CTerminalServerChannel::get_First(VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = first_ ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT CTerminalServerChannel::get_Last(VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = last_ ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT CTerminalServerChannel::WriteString(BSTR Data) {
  return WriteData(Data, Data ? static_cast<LONG>(SysStringByteLen(Data)) : 0);
}

HRESULT CreateGlobalQueue(IUnknown* outer, CUnknown** object) { return CreateObject<CGlobalQueue>(outer, object); }
HRESULT CreateSoftwareMessage(IUnknown* outer, CUnknown** object) {
  return CreateObject<CSoftwareMessage>(outer, object);
}
HRESULT CreateTerminalServerChannel(IUnknown* outer, CUnknown** object) {
  return CreateObject<CTerminalServerChannel>(outer, object);
}

}  // namespace zov
