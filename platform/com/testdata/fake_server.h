// The fake in-process server used by the activation and zovreg tests: one
// class whose objects answer a fixed number through IZovFakeValue. Shared by
// the server library and the tests.
#pragma once

#include "platform/com/com.h"

// {6B1E2F40-9C3D-4E8A-A1B7-3D5C9E0F7A21}
inline constexpr CLSID CLSID_ZovFakeServer = {
    0x6B1E2F40, 0x9C3D, 0x4E8A, {0xA1, 0xB7, 0x3D, 0x5C, 0x9E, 0x0F, 0x7A, 0x21}};
// {0D4A7C52-18E6-4B3F-9F20-6C8B1A5E3D94}
inline constexpr IID IID_IZovFakeValue = {
    0x0D4A7C52, 0x18E6, 0x4B3F, {0x9F, 0x20, 0x6C, 0x8B, 0x1A, 0x5E, 0x3D, 0x94}};

// What DllRegisterServer writes: the versioned ProgID, and a version-
// independent one with both CLSID and CurVer.
inline constexpr const char* kFakeProgId = "Zov.FakeServer.1";
inline constexpr const char* kFakeIndependentProgId = "Zov.FakeServer";
// The number every fake object answers.
inline constexpr LONG kFakeValue = 4711;

struct IZovFakeValue : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetValue(LONG* value) = 0;
};
