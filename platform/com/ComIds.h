/*
 * Defines the identifiers as compile-time constants, so they can be used during static
 * initialisation in any order. Two helper functions cover the families whose members differ only
 * in the first field, and the remaining identifiers are written out in full. Lookups match on the
 * whole value, so a single wrong digit names a different interface or class.
 */
#pragma once

// The interface and class identifiers of the COM objects the engine talks to.
#include "platform/com/ComTypes.h"

namespace platform {

// The standard interfaces: {0000XXXX-0000-0000-C000-000000000046}.
constexpr GUID StandardIid(DWORD number)
{
    // Only Data1 varies: 0x00020400 gives {00020400-0000-0000-C000-000000000046}.
    return {number, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
}

inline constexpr IID IID_IUnknown = StandardIid(0x00000000);
inline constexpr IID IID_IClassFactory = StandardIid(0x00000001);
inline constexpr IID IID_IDispatch = StandardIid(0x00020400);
inline constexpr IID IID_IOleObject = StandardIid(0x00000112);
inline constexpr IID IID_IOleInPlaceObject = StandardIid(0x00000113);
inline constexpr IID IID_IOleWindow = StandardIid(0x00000114);
inline constexpr IID IID_IOleClientSite = StandardIid(0x00000118);
inline constexpr IID IID_IOleInPlaceSite = StandardIid(0x00000119);
inline constexpr IID IID_IViewObject = StandardIid(0x0000010D);

// These identifiers lie outside the standard family, so each field is spelled out; this one and
// the next differ only in Data1.
inline constexpr IID IID_IOleInPlaceSiteEx = {
    0x9C2CAD80, 0x3424, 0x11CF, {0xB6, 0x70, 0x00, 0xAA, 0x00, 0x4C, 0xD6, 0xD8}};
inline constexpr IID IID_IOleInPlaceSiteWindowless = {
    0x922EADA0, 0x3424, 0x11CF, {0xB6, 0x70, 0x00, 0xAA, 0x00, 0x4C, 0xD6, 0xD8}};
inline constexpr IID IID_IOleInPlaceObjectWindowless = {
    0x1C2056CC, 0x5EF4, 0x101B, {0x8B, 0xC8, 0x00, 0xAA, 0x00, 0x3E, 0x3B, 0x29}};
inline constexpr IID IID_IConnectionPointContainer = {
    0xB196B284, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IConnectionPoint = {
    0xB196B286, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};

// The Shockwave Flash control: {D27CDB6X-AE6D-11CF-96B8-444553540000}.
constexpr GUID FlashGuid(DWORD first)
{
    // 0xD27CDB6E, for example, gives {D27CDB6E-AE6D-11CF-96B8-444553540000}.
    return {first, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
}

inline constexpr CLSID CLSID_ShockwaveFlash = FlashGuid(0xD27CDB6E);
inline constexpr IID IID_IShockwaveFlash = FlashGuid(0xD27CDB6C);
inline constexpr IID DIID__IShockwaveFlashEvents = FlashGuid(0xD27CDB6D);

} // namespace platform
