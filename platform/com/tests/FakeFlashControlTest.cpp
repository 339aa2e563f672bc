/*
 * Checks the fake Flash control and its provider, so that tests built on them can rely on what
 * they report. While a provider object lives, the module and class calls reach the fake;
 * CreateThroughModule follows the host's route from library to export to factory to control. The
 * tests then compare the provider's counters and call log, turn off one step at a time, and paint
 * into a buffer with a margin to see where pixels land.
 */
#include "platform/com/testing/FakeFlashControl.h"

#include "platform/com/Bstr.h"
#include "platform/com/ComIds.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform::comtest {
namespace {

// The fake through the module calls, as a host reaches it.
IOleObject* CreateThroughModule()
{
    const HMODULE module = LoadLibraryW(u"flash.ocx");
    if (module == nullptr)
        return nullptr;
    auto getClassObject = reinterpret_cast<DllGetClassObjectFunction>(GetProcAddress(module, "DllGetClassObject"));
    IClassFactory* factory = nullptr;
    IOleObject* object = nullptr;
    // A refusal at either step leaves object null, which is how the callers see that creation
    // failed.
    if (getClassObject != nullptr &&
        SUCCEEDED(getClassObject(CLSID_ShockwaveFlash, IID_IClassFactory, reinterpret_cast<void**>(&factory)))) {
        factory->CreateInstance(nullptr, IID_IOleObject, reinterpret_cast<void**>(&object));
        factory->Release();
    }
    // The control is still referenced when its module is freed, so callers can expect a module
    // count of 0 while they hold an object.
    FreeLibrary(module);
    return object;
}

TEST(FakeFlashProvider, OffersItsModuleAndPutsTheDefaultBack)
{
    {
        CFakeFlashProvider provider;
        IOleObject* object = CreateThroughModule();
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(provider.ModulesLoaded(), 0);
        // One reference is the caller's and the other the provider's, which is why the control
        // outlives object->Release() until ReleaseControls.
        EXPECT_EQ(provider.LastControl()->RefCount(), 2u);
        object->Release();
        EXPECT_EQ(provider.ControlsAlive(), 1);
        provider.ReleaseControls();
        EXPECT_EQ(provider.ControlsAlive(), 0);
        EXPECT_EQ(provider.TakeCalls(), (std::vector<std::string>{"LoadModule flash.ocx", "GetExport DllGetClassObject",
                                            "DllGetClassObject ShockwaveFlash IClassFactory",
                                            "CreateInstance null IOleObject", "QueryInterface IOleObject",
                                            "factory Release", "FreeModule", "control Release"}));
    }
    // The provider went out of scope at the brace above, so the default one answers again and
    // finds no module.
    EXPECT_EQ(LoadLibraryW(u"flash.ocx"), nullptr);
}

TEST(FakeFlashProvider, SwitchesRefuseEachStep)
{
    CFakeFlashProvider provider;
    // Each switch is put back before the next is set, so each null result has a single cause.
    provider.Switches().moduleName.clear();
    EXPECT_EQ(CreateThroughModule(), nullptr);
    provider.Switches().moduleName = u"flash.ocx";
    provider.Switches().exportsClassObject = false;
    EXPECT_EQ(CreateThroughModule(), nullptr);
    provider.Switches().exportsClassObject = true;
    provider.Switches().factoryFails = true;
    EXPECT_EQ(CreateThroughModule(), nullptr);
    provider.Switches().factoryFails = false;
    provider.Switches().missingInterfaces = {"IOleObject"};
    EXPECT_EQ(CreateThroughModule(), nullptr);
    // None of the refused attempts may leave a control behind, including the one refused for its
    // interface.
    EXPECT_EQ(provider.ControlsAlive(), 0);

    provider.Switches().missingInterfaces.clear();
    provider.Switches().registeredClass = false;
    void* object = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_ShockwaveFlash, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject, &object),
        REGDB_E_CLASSNOTREG);
    provider.Switches().registeredClass = true;
    ASSERT_EQ(CoCreateInstance(CLSID_ShockwaveFlash, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject, &object), S_OK);
    static_cast<IOleObject*>(object)->Release();
    EXPECT_EQ(provider.ModulesLoaded(), 0);
}

TEST(FakeFlashControl, PaintsItsPatternInsideTheRectangleAndTheContext)
{
    CFakeFlashProvider provider;
    IOleObject* object = CreateThroughModule();
    ASSERT_NE(object, nullptr);
    CFakeFlashControl& control = *provider.LastControl();
    BSTR movie = SysAllocString(u"a.swf");
    ASSERT_EQ(control.put_Movie(movie), S_OK);
    SysFreeString(movie);
    // The rectangle is wider than the context and the context is taller than the rectangle, so
    // painting must stop at their overlap of 4 x 2 pixels.
    const RECT rect{0, 0, 6, 2};
    control.SetObjectRects(&rect, &rect);

    // A context of 4 x 3 pixels inside a buffer with room around it.
    std::vector<std::uint32_t> buffer(5 * 4, 0x11111111u);
    // The pitch of 20 bytes is five pixels, so column 4 and row 3 lie outside the context, while
    // row 2 is inside it but below the rectangle.
    const HDC dc = CreatePixelsDC(reinterpret_cast<BYTE*>(buffer.data()), 4, 3, 20);
    ASSERT_EQ(control.Draw(DVASPECT_CONTENT, 1, nullptr, nullptr, nullptr, dc, nullptr, nullptr, nullptr, 0), S_OK);
    DeletePixelsDC(dc);
    for (LONG y = 0; y < 4; ++y) {
        for (LONG x = 0; x < 5; ++x) {
            const bool inside = x < 4 && y < 2;
            // For example x=3, y=1 is index 8 and painted, while x=4, y=1 is index 9 and keeps its
            // filler.
            EXPECT_EQ(buffer[static_cast<size_t>(y * 5 + x)],
                inside ? CFakeFlashControl::PatternAt(u"a.swf", 0, x, y) : 0x11111111u)
                << x << "," << y;
        }
    }
    // The pattern changes with the movie name and with the second argument, so pixels can tell a
    // test what was drawn.
    EXPECT_NE(CFakeFlashControl::PatternAt(u"a.swf", 0, 1, 1), CFakeFlashControl::PatternAt(u"b.swf", 0, 1, 1));
    EXPECT_NE(CFakeFlashControl::PatternAt(u"a.swf", 0, 1, 1), CFakeFlashControl::PatternAt(u"a.swf", 1, 1, 1));
    EXPECT_EQ(control.Draw(DVASPECT_CONTENT, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0),
        E_INVALIDARG);
    object->Release();
}

} // namespace
} // namespace platform::comtest
