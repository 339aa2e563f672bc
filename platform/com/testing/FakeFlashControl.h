#pragma once

// A recording stand-in for the Flash control and the provider that offers it, for tests
// of control hosts. Every call is written to one journal with its arguments; reference
// counts are real, and switches make each step of creation fail on demand. The control
// holds movie variables and paints a pattern that depends on the movie and the frame.
#include "platform/com/ControlProvider.h"
#include "platform/com/DeviceContext.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace platform::comtest {

// Readable text of an interface id ("IOleObject", ...), its "{...}" form when not known.
std::string IdName(REFIID riid);
// The text a pointer has in the journal: "null" or hexadecimal.
std::string PtrText(const void* pointer);

struct CFakeFlashSwitches {
    // Module name the provider offers; empty offers none.
    std::u16string moduleName = u"flash.ocx";
    // Whether CoCreateInstance finds the control.
    bool registeredClass = true;
    bool exportsClassObject = true;
    bool factoryFails = false;
    // Interface names (IdName) the control's QueryInterface refuses.
    std::set<std::string> missingInterfaces;
    bool putMovieFails = false;
    bool isPlaying = true;
    // The control holds on to its client site after Close (until it is freed itself).
    bool keepSiteAfterClose = false;
    // The control's AddRef and Release calls are journalled too, with the new count.
    bool recordReferences = false;
};

// What the provider and every control it made share.
struct CFakeFlashRecord {
    CFakeFlashSwitches switches;
    std::vector<std::string> calls;
    int modulesLoaded = 0;
    int controlsAlive = 0;
    // Called with each journal line as it is written.
    std::function<void(const std::string&)> onCall;

    void Add(const std::string& line)
    {
        calls.push_back(line);
        if (onCall)
            onCall(line);
    }
};

class CFakeFlashControl;

class CFakeFlashProvider final : public IFlashControlProvider {
public:
    // Installs itself as the process's provider; the destructor puts the default back
    // and gives up the controls it kept.
    CFakeFlashProvider();
    ~CFakeFlashProvider() override;
    CFakeFlashProvider(const CFakeFlashProvider&) = delete;
    CFakeFlashProvider& operator=(const CFakeFlashProvider&) = delete;

    HMODULE LoadModule(const std::u16string& name) override;
    FARPROC GetExport(HMODULE module, const char* name) override;
    BOOL FreeModule(HMODULE module) override;
    HRESULT CreateRegisteredInstance(REFCLSID clsid, IComUnknown* outer, REFIID riid, void** object) override;

    CFakeFlashSwitches& Switches() { return m_record->switches; }
    CFakeFlashRecord& Record() { return *m_record; }
    std::vector<std::string>& Calls() { return m_record->calls; }
    // Calls recorded since the last Take.
    std::vector<std::string> TakeCalls();
    int ModulesLoaded() const { return m_record->modulesLoaded; }
    int ControlsAlive() const { return m_record->controlsAlive; }
    // Every control made, in order; the provider holds one reference to each.
    const std::vector<CFakeFlashControl*>& Controls() const { return m_controls; }
    CFakeFlashControl* LastControl() const { return m_controls.empty() ? nullptr : m_controls.back(); }
    // Gives up the provider's references.
    void ReleaseControls();

    // The module handle this provider gives.
    HMODULE Module() const;

    // A new control (or class factory) asked for riid.
    HRESULT MakeControl(REFIID riid, void** object);
    HRESULT MakeFactory(REFIID riid, void** object);

private:
    std::shared_ptr<CFakeFlashRecord> m_record;
    std::vector<CFakeFlashControl*> m_controls;
};

class CFakeConnectionPoint;

class CFakeFlashControl final : public IOleObject,
                                public IOleInPlaceObjectWindowless,
                                public IViewObject,
                                public IConnectionPointContainer,
                                public IShockwaveFlash {
public:
    explicit CFakeFlashControl(std::shared_ptr<CFakeFlashRecord> record);
    CFakeFlashControl(const CFakeFlashControl&) = delete;
    CFakeFlashControl& operator=(const CFakeFlashControl&) = delete;

    // 0xAARRGGBB of pixel (x, y) of movie at frame.
    static std::uint32_t PatternAt(const std::u16string& movie, LONG frame, LONG x, LONG y);

    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT QueryInterface(REFIID riid, void** object) override;

    // IOleObject
    HRESULT SetClientSite(IOleClientSite* site) override;
    HRESULT Close(DWORD saveOption) override;
    HRESULT DoVerb(LONG verb, MSG* message, IOleClientSite* site, LONG index, HWND parent,
        const RECT* position) override;
    // IOleWindow, IOleInPlaceObject
    HRESULT GetWindow(HWND* window) override;
    HRESULT ContextSensitiveHelp(BOOL enterMode) override;
    HRESULT SetObjectRects(const RECT* position, const RECT* clip) override;
    // IViewObject
    HRESULT Draw(DWORD aspect, LONG index, void* aspectData, DVTARGETDEVICE* targetDevice, HDC targetDc, HDC drawDc,
        const RECT* bounds, const RECT* windowBounds, ContinueCallback keepGoing, ULONG_PTR keepGoingArgument) override;
    // IConnectionPointContainer
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) override;
    // IDispatch
    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override;
    HRESULT Invoke(DISPID member, REFIID riid, LCID locale, WORD flags, DISPPARAMS* parameters, VARIANT* result,
        EXCEPINFO* exception, UINT* argumentError) override;
    // IShockwaveFlash
    HRESULT put_WMode(BSTR mode) override;
    HRESULT put_ScaleMode(int mode) override;
    HRESULT put_Movie(BSTR path) override;
    HRESULT Play() override;
    HRESULT StopPlay() override;
    HRESULT GotoFrame(LONG frame) override;
    HRESULT IsPlaying(VARIANT_BOOL* playing) override;
    HRESULT GetVariable(BSTR name, BSTR* value) override;
    HRESULT SetVariable(BSTR name, BSTR value) override;

    ULONG RefCount() const { return m_refs; }
    IOleClientSite* ClientSite() const { return m_site; }
    // The sink advised on the events' connection point, while it is advised.
    IComUnknown* AdvisedSink() const;
    DWORD Cookie() const;
    const std::u16string& Movie() const { return m_movie; }
    LONG Frame() const { return m_frame; }
    bool Playing() const { return m_playing; }
    RECT ObjectRect() const { return m_rect; }
    std::map<std::u16string, std::u16string>& Variables() { return m_variables; }

private:
    ~CFakeFlashControl();
    void Record(const std::string& line) { m_record->Add(line); }
    bool Offers(const char* name) const;

    std::shared_ptr<CFakeFlashRecord> m_record;
    ULONG m_refs = 0;
    IOleClientSite* m_site = nullptr;
    CFakeConnectionPoint* m_point = nullptr;
    std::u16string m_movie;
    LONG m_frame = 0;
    bool m_playing = false;
    RECT m_rect{0, 0, 0, 0};
    std::map<std::u16string, std::u16string> m_variables;
};

} // namespace platform::comtest
