#pragma once

// The COM base types that the hosts of outside controls use: identifiers, results,
// strings and the few record types their interfaces pass. Values are the documented ones.
#include "platform/os/WinTypes.h"

#include <cstdint>
#include <string>

namespace platform {

struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

bool operator==(const GUID& a, const GUID& b);
bool operator!=(const GUID& a, const GUID& b);
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper-case hexadecimal.
std::string GuidToString(const GUID& guid);

// Results.
constexpr HRESULT E_NOTIMPL = MakeHResult(0x80004001u);
constexpr HRESULT E_NOINTERFACE = MakeHResult(0x80004002u);
constexpr HRESULT E_POINTER = MakeHResult(0x80004003u);
constexpr HRESULT E_INVALIDARG = MakeHResult(0x80070057u);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = MakeHResult(0x80020003u);
constexpr HRESULT REGDB_E_CLASSNOTREG = MakeHResult(0x80040154u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = MakeHResult(0x80040111u);
constexpr HRESULT CLASS_E_NOAGGREGATION = MakeHResult(0x80040110u);

// Verbs, options and flags.
constexpr LONG OLEIVERB_INPLACEACTIVATE = -5;
constexpr DWORD OLECLOSE_NOSAVE = 1;
constexpr DWORD DVASPECT_CONTENT = 1;
constexpr DWORD CLSCTX_INPROC_SERVER = 1;

using VARIANT_BOOL = std::int16_t;
constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

using DISPID = LONG;
using LCID = DWORD;
using OLECHAR = char16_t;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
using ULONG_PTR = std::uintptr_t;

// A counted UTF-16 string: the address of the first character, preceded by its length
// in bytes (32 bits) and followed by a terminator.
using BSTR = OLECHAR*;

// Dispatch arguments; the hosts here pass them through without reading them.
struct VARIANT {
    WORD vt;
    std::uint64_t value;
};
struct DISPPARAMS {
    VARIANT* rgvarg;
    DISPID* rgdispidNamedArgs;
    UINT cArgs;
    UINT cNamedArgs;
};
struct EXCEPINFO;
struct SIZE {
    LONG cx;
    LONG cy;
};

// Records that the interfaces name but the hosts never look into.
struct MSG;
struct HRGN__;
using HRGN = HRGN__*;
struct DVTARGETDEVICE;
struct OLEINPLACEFRAMEINFO;
class ITypeInfo;
class IMoniker;
class IOleContainer;
class IOleInPlaceFrame;
class IOleInPlaceUIWindow;

} // namespace platform
