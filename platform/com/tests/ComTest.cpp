/*
 * Holds the COM layer to values and behaviour that hosts depend on: interface ids, result codes,
 * counted strings, per-thread initialisation, the default provider's refusals and pixel device
 * contexts. The id checks run as one parameterised test over a table, the others as plain tests.
 * Strings and contexts are taken through create, read and free in that order, with the refused
 * inputs beside them. The default provider tests expect failure, so they need a process in which
 * no other provider is installed at that moment.
 */
#include "platform/com/Bstr.h"
#include "platform/com/Com.h"
#include "platform/com/ComIds.h"
#include "platform/com/ControlProvider.h"
#include "platform/com/DeviceContext.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace platform {
namespace {

struct CIdCase {
    IID id;
    const char* text;
};

class IdText : public testing::TestWithParam<CIdCase> {};

TEST_P(IdText, HasItsDocumentedValue)
{
    // Comparing text rather than fields makes a failure print both ids, and it checks the byte
    // order that GuidToString uses as well as the constant.
    EXPECT_EQ(GuidToString(GetParam().id), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Ids, IdText,
    testing::Values(CIdCase{CLSID_ShockwaveFlash, "{D27CDB6E-AE6D-11CF-96B8-444553540000}"},
        CIdCase{IID_IShockwaveFlash, "{D27CDB6C-AE6D-11CF-96B8-444553540000}"},
        CIdCase{DIID__IShockwaveFlashEvents, "{D27CDB6D-AE6D-11CF-96B8-444553540000}"},
        CIdCase{IID_IUnknown, "{00000000-0000-0000-C000-000000000046}"},
        CIdCase{IID_IClassFactory, "{00000001-0000-0000-C000-000000000046}"},
        CIdCase{IID_IDispatch, "{00020400-0000-0000-C000-000000000046}"},
        CIdCase{IID_IOleObject, "{00000112-0000-0000-C000-000000000046}"},
        CIdCase{IID_IOleInPlaceObject, "{00000113-0000-0000-C000-000000000046}"},
        CIdCase{IID_IOleWindow, "{00000114-0000-0000-C000-000000000046}"},
        CIdCase{IID_IOleClientSite, "{00000118-0000-0000-C000-000000000046}"},
        CIdCase{IID_IOleInPlaceSite, "{00000119-0000-0000-C000-000000000046}"},
        CIdCase{IID_IViewObject, "{0000010D-0000-0000-C000-000000000046}"},
        CIdCase{IID_IOleInPlaceSiteEx, "{9C2CAD80-3424-11CF-B670-00AA004CD6D8}"},
        CIdCase{IID_IOleInPlaceSiteWindowless, "{922EADA0-3424-11CF-B670-00AA004CD6D8}"},
        CIdCase{IID_IOleInPlaceObjectWindowless, "{1C2056CC-5EF4-101B-8BC8-00AA003E3B29}"},
        CIdCase{IID_IConnectionPointContainer, "{B196B284-BAB4-101A-B69C-00AA00341D07}"},
        CIdCase{IID_IConnectionPoint, "{B196B286-BAB4-101A-B69C-00AA00341D07}"}));

TEST(Guid, EqualityComparesEveryField)
{
    EXPECT_TRUE(IID_IOleInPlaceSiteEx == IID_IOleInPlaceSiteEx);
    // These two ids differ in Data1 alone (9C2CAD80 against 922EADA0), so this covers the first
    // field; the flips below cover Data3 and the last byte.
    EXPECT_FALSE(IID_IOleInPlaceSiteEx == IID_IOleInPlaceSiteWindowless);
    GUID changed = IID_IConnectionPoint;
    // Flipping the lowest bit turns the final byte 07 into 06, which a comparison that stopped
    // before the end of Data4 would miss.
    changed.Data4[7] ^= 1;
    EXPECT_NE(changed, IID_IConnectionPoint);
    changed = IID_IConnectionPoint;
    changed.Data3 ^= 1;
    EXPECT_NE(changed, IID_IConnectionPoint);
}

TEST(Results, HaveTheirDocumentedValues)
{
    // Failure codes have the top bit set and are negative as a signed HRESULT, so the cast lets
    // them be compared with the unsigned hex form.
    EXPECT_EQ(static_cast<std::uint32_t>(E_NOTIMPL), 0x80004001u);
    EXPECT_EQ(static_cast<std::uint32_t>(E_NOINTERFACE), 0x80004002u);
    EXPECT_EQ(static_cast<std::uint32_t>(E_POINTER), 0x80004003u);
    EXPECT_EQ(static_cast<std::uint32_t>(E_INVALIDARG), 0x80070057u);
    EXPECT_EQ(static_cast<std::uint32_t>(DISP_E_MEMBERNOTFOUND), 0x80020003u);
    EXPECT_EQ(static_cast<std::uint32_t>(REGDB_E_CLASSNOTREG), 0x80040154u);
    EXPECT_EQ(static_cast<std::uint32_t>(CLASS_E_CLASSNOTAVAILABLE), 0x80040111u);
    EXPECT_EQ(OLEIVERB_INPLACEACTIVATE, -5);
    // True is all bits set, not 1, so code that tests a VARIANT_BOOL against 1 would take true for
    // false.
    EXPECT_EQ(VARIANT_TRUE, -1);
}

TEST(Bstr, KeepsItsLengthAndTerminator)
{
    BSTR text = SysAllocString(u"Transparent");
    ASSERT_NE(text, nullptr);
    // The length is in characters, not bytes, and leaves out the terminator.
    EXPECT_EQ(SysStringLen(text), 11u);
    EXPECT_EQ(std::u16string(text), u"Transparent");
    SysFreeString(text);

    // Inner zeros count; the text is terminated after the length.
    const char16_t withZero[] = {u'a', 0, u'b'};
    BSTR counted = SysAllocStringLen(withZero, 3);
    ASSERT_NE(counted, nullptr);
    EXPECT_EQ(SysStringLen(counted), 3u);
    EXPECT_EQ(counted[2], u'b');
    EXPECT_EQ(counted[3], 0);
    SysFreeString(counted);

    // A null source with length 0 gives a real, empty string that must be freed, whereas
    // SysAllocString(nullptr) below gives null.
    BSTR empty = SysAllocStringLen(nullptr, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(SysStringLen(empty), 0u);
    EXPECT_EQ(empty[0], 0);
    SysFreeString(empty);

    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);
    // At two bytes a character this size would wrap in 32 bits, so the call has to fail instead of
    // returning a block that is too small.
    EXPECT_EQ(SysAllocStringLen(u"x", 0xFFFFFFFFu), nullptr);
}

// Each thread keeps its own count, so a thread of its own leaves the test's thread as it was.
TEST(CoInitialize, CountsPerThread)
{
    std::vector<HRESULT> results;
    // The outer thread's count goes 1, 2, then back to 0, so its third call gives S_OK again. The
    // inner thread starts from its own 0 and also gets S_OK. The surplus CoUninitialize must leave
    // the count at 0, or the last call would not give S_OK.
    std::thread([&] {
        results.push_back(CoInitialize(nullptr));
        results.push_back(CoInitialize(nullptr));
        CoUninitialize();
        CoUninitialize();
        results.push_back(CoInitialize(nullptr));
        // Joining at once keeps the two threads from touching results at the same time.
        std::thread([&] { results.push_back(CoInitialize(nullptr)); CoUninitialize(); }).join();
        CoUninitialize();
        CoUninitialize(); // one too many does nothing
        results.push_back(CoInitialize(nullptr));
        CoUninitialize();
    }).join();
    EXPECT_EQ(results, (std::vector<HRESULT>{S_OK, S_FALSE, S_OK, S_OK, S_OK}));
}

TEST(DefaultProvider, HasNoControlAndLoadsNothing)
{
    // Starts as a non-null value so that the check below proves the failed call cleared it.
    IComUnknown* object = reinterpret_cast<IComUnknown*>(std::uintptr_t{1});
    EXPECT_EQ(CoCreateInstance(CLSID_ShockwaveFlash, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                  reinterpret_cast<void**>(&object)),
        REGDB_E_CLASSNOTREG);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(CoCreateInstance(CLSID_ShockwaveFlash, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject, nullptr),
        E_POINTER);

    // Cleared first, so the code read below must come from LoadLibraryW.
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(u"flash.ocx"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    EXPECT_EQ(LoadLibraryW(nullptr), nullptr);
    EXPECT_EQ(GetProcAddress(nullptr, "DllGetClassObject"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    EXPECT_EQ(FreeLibrary(nullptr), FALSE);
    SetLastError(0);
}

TEST(PixelsDC, DescribesTheGivenPixelsUntilDeleted)
{
    // Eight pixels of four bytes fill 32 of the 40 bytes in a row, so a pitch worked out from the
    // width would be noticed.
    std::vector<BYTE> bits(3 * 40);
    const HDC dc = CreatePixelsDC(bits.data(), 8, 3, 40);
    ASSERT_NE(dc, nullptr);
    CDcPixels pixels{};
    ASSERT_TRUE(GetDCPixels(dc, &pixels));
    EXPECT_EQ(pixels.bits, bits.data());
    EXPECT_EQ(pixels.width, 8);
    EXPECT_EQ(pixels.height, 3);
    EXPECT_EQ(pixels.pitch, 40);
    EXPECT_EQ(DeletePixelsDC(dc), TRUE);
    // A deleted handle is no longer recognised, and deleting it again reports FALSE.
    EXPECT_FALSE(GetDCPixels(dc, &pixels));
    EXPECT_EQ(DeletePixelsDC(dc), FALSE);
}

TEST(PixelsDC, RefusesBadPixelsAndForeignHandles)
{
    std::vector<BYTE> bits(64);
    EXPECT_EQ(CreatePixelsDC(nullptr, 4, 4, 16), nullptr);
    EXPECT_EQ(CreatePixelsDC(bits.data(), 0, 4, 16), nullptr);
    EXPECT_EQ(CreatePixelsDC(bits.data(), 4, 0, 16), nullptr);
    // Five pixels need 20 bytes, more than the pitch of 16; a width of 4 would just fit.
    EXPECT_EQ(CreatePixelsDC(bits.data(), 5, 1, 16), nullptr);
    // The window layer's screen context is a fixed value of its own.
    const HDC screen = reinterpret_cast<HDC>(std::uintptr_t{0xDC});
    // The output pointer is null, so the handle has to be refused before anything is written
    // through it.
    EXPECT_FALSE(GetDCPixels(screen, nullptr));
    EXPECT_FALSE(GetDCPixels(nullptr, nullptr));
    EXPECT_EQ(DeletePixelsDC(screen), FALSE);
}

} // namespace
} // namespace platform
