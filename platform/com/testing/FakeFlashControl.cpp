/*
 * Imitates the creation and use of a Flash control, writing a journal line for most calls so that
 * a test can compare their order and arguments. A host gets a control either through LoadModule,
 * GetExport and the class factory or through CreateRegisteredInstance; both ways end in
 * MakeControl. The provider, factories, controls and connection points share one record, which
 * holds the journal, the switches and the live counts, and which lasts as long as its last user.
 * Objects start with a count of zero, so whoever creates one must take a reference before querying
 * it.
 */
#include "platform/com/testing/FakeFlashControl.h"

#include "platform/com/Bstr.h"
#include "platform/com/ComIds.h"

#include <cstdio>

namespace platform::comtest {

namespace {

// The provider whose module the export functions belong to.
CFakeFlashProvider* g_active = nullptr;

// Keeps journal lines in ASCII: each UTF-16 unit from 0x80 up becomes one '?', so a character
// stored as a surrogate pair shows as two.
std::string Narrow(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// Takes the length from SysStringLen and not from a terminator, so embedded nulls are kept. A null
// BSTR reads as empty text.
std::u16string TextOf(BSTR text)
{
    return text != nullptr ? std::u16string(text, SysStringLen(text)) : std::u16string();
}

std::string RectText(const RECT* rect)
{
    if (rect == nullptr)
        return "null";
    return "(" + std::to_string(rect->left) + "," + std::to_string(rect->top) + "," + std::to_string(rect->right) +
           "," + std::to_string(rect->bottom) + ")";
}

class CFakeClassFactory final : public IClassFactory {
public:
    CFakeClassFactory(CFakeFlashProvider& provider, std::shared_ptr<CFakeFlashRecord> record)
        : m_provider(provider), m_record(std::move(record))
    {
    }

    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        const ULONG left = --m_refs;
        if (left == 0) {
            // Journalled before the deletion, while m_record still exists; the count is returned
            // from a local for the same reason.
            m_record->Add("factory Release");
            delete this;
        }
        return left;
    }
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (object == nullptr)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *object = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT CreateInstance(IComUnknown* outer, REFIID riid, void** object) override
    {
        // Written before the checks, so refused calls show up too. The outer object is journalled
        // but otherwise ignored.
        m_record->Add("CreateInstance " + PtrText(outer) + " " + IdName(riid));
        if (object == nullptr)
            return E_POINTER;
        *object = nullptr;
        if (m_record->switches.factoryFails)
            return E_FAIL;
        return m_provider.MakeControl(riid, object);
    }

private:
    ~CFakeClassFactory() = default;

    // A plain reference: CreateInstance needs the provider to be alive still, whereas the record
    // is kept alive by the shared pointer beside it.
    CFakeFlashProvider& m_provider;
    std::shared_ptr<CFakeFlashRecord> m_record;
    ULONG m_refs = 0;
};

// The export is a plain function with no object to work on, so it finds its provider through
// g_active. A call with a null object or without an active provider leaves no journal line, as
// both are turned away before recording.
HRESULT FakeDllGetClassObject(REFCLSID clsid, REFIID riid, void** object)
{
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    if (g_active == nullptr)
        return CLASS_E_CLASSNOTAVAILABLE;
    g_active->Record().Add("DllGetClassObject " + IdName(clsid) + " " + IdName(riid));
    if (clsid != CLSID_ShockwaveFlash)
        return CLASS_E_CLASSNOTAVAILABLE;
    return g_active->MakeFactory(riid, object);
}

} // namespace

std::string IdName(REFIID riid)
{
    // These names appear in the journal and are also the keys matched against missingInterfaces,
    // so renaming one changes which queries a test's switch refuses.
    static const std::pair<IID, const char*> kNames[] = {
        {IID_IUnknown, "IUnknown"},
        {IID_IClassFactory, "IClassFactory"},
        {IID_IDispatch, "IDispatch"},
        {IID_IOleObject, "IOleObject"},
        {IID_IOleInPlaceObject, "IOleInPlaceObject"},
        {IID_IOleWindow, "IOleWindow"},
        {IID_IOleClientSite, "IOleClientSite"},
        {IID_IOleInPlaceSite, "IOleInPlaceSite"},
        {IID_IViewObject, "IViewObject"},
        {IID_IOleInPlaceSiteEx, "IOleInPlaceSiteEx"},
        {IID_IOleInPlaceSiteWindowless, "IOleInPlaceSiteWindowless"},
        {IID_IOleInPlaceObjectWindowless, "IOleInPlaceObjectWindowless"},
        {IID_IConnectionPointContainer, "IConnectionPointContainer"},
        {IID_IConnectionPoint, "IConnectionPoint"},
        {CLSID_ShockwaveFlash, "ShockwaveFlash"},
        {IID_IShockwaveFlash, "IShockwaveFlash"},
        {DIID__IShockwaveFlashEvents, "_IShockwaveFlashEvents"},
    };
    for (const auto& [id, name] : kNames) {
        if (id == riid)
            return name;
    }
    return GuidToString(riid);
}

std::string PtrText(const void* pointer)
{
    if (pointer == nullptr)
        return "null";
    char text[24];
    std::snprintf(text, sizeof(text), "%p", pointer);
    return text;
}

// The events' connection point: one advised sink at a time.
class CFakeConnectionPoint final : public IConnectionPoint {
public:
    explicit CFakeConnectionPoint(std::shared_ptr<CFakeFlashRecord> record) : m_record(std::move(record)) {}

    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        const ULONG left = --m_refs;
        if (left == 0) {
            m_record->Add("point Release");
            delete this;
        }
        return left;
    }
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (object == nullptr)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IConnectionPoint) {
            *object = static_cast<IConnectionPoint*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT Advise(IComUnknown* sink, DWORD* cookie) override
    {
        m_record->Add("Advise " + PtrText(sink));
        if (sink == nullptr || cookie == nullptr)
            return E_POINTER;
        // A second sink is refused until Unadvise, and the one already advised stays in place.
        if (m_sink != nullptr)
            return E_FAIL;
        sink->AddRef();
        m_sink = sink;
        // The Advise line has just been added, so the size is at least one. If it was the twelfth
        // line, the cookie is 0x5EED000C. Later cookies differ as long as the journal is not
        // emptied in between.
        m_cookie = 0x5EED0000u + static_cast<DWORD>(m_record->calls.size());
        *cookie = m_cookie;
        return S_OK;
    }
    HRESULT Unadvise(DWORD cookie) override
    {
        m_record->Add("Unadvise " + std::to_string(cookie));
        if (m_sink == nullptr || cookie != m_cookie)
            return E_INVALIDARG;
        // The fields are cleared before the release, so if that frees the sink and its cleanup
        // calls back here, the point already counts as unadvised.
        IComUnknown* sink = m_sink;
        m_sink = nullptr;
        m_cookie = 0;
        sink->Release();
        return S_OK;
    }

    IComUnknown* Sink() const { return m_sink; }
    DWORD Cookie() const { return m_cookie; }

private:
    // Gives back the sink's reference when the point is freed without an Unadvise.
    ~CFakeConnectionPoint()
    {
        if (m_sink != nullptr)
            m_sink->Release();
    }

    std::shared_ptr<CFakeFlashRecord> m_record;
    ULONG m_refs = 0;
    IComUnknown* m_sink = nullptr;
    DWORD m_cookie = 0;
};

// Provider.

CFakeFlashProvider::CFakeFlashProvider() : m_record(std::make_shared<CFakeFlashRecord>())
{
    g_active = this;
    SetFlashControlProvider(this);
}

CFakeFlashProvider::~CFakeFlashProvider()
{
    // Drops the provider's references only. A control the host still holds lives on, and can go on
    // journalling because it shares the record.
    ReleaseControls();
    SetFlashControlProvider(nullptr);
    // A provider built later may have taken the slot over, in which case its entry must stay.
    if (g_active == this)
        g_active = nullptr;
}

std::vector<std::string> CFakeFlashProvider::TakeCalls()
{
    std::vector<std::string> calls;
    calls.swap(m_record->calls);
    return calls;
}

void CFakeFlashProvider::ReleaseControls()
{
    std::vector<CFakeFlashControl*> controls;
    // Emptied before the releases, because each may write a journal line and so run onCall, which
    // then sees no pointers to freed controls in Controls().
    controls.swap(m_controls);
    for (CFakeFlashControl* control : controls)
        static_cast<IOleObject*>(control)->Release();
}

HMODULE CFakeFlashProvider::Module() const
{
    // The provider's own address serves as the handle: it is not null, it differs between living
    // providers, and it must not be passed to real module functions.
    return reinterpret_cast<HMODULE>(const_cast<CFakeFlashProvider*>(this));
}

HMODULE CFakeFlashProvider::LoadModule(const std::u16string& name)
{
    m_record->Add("LoadModule " + Narrow(name));
    if (m_record->switches.moduleName.empty() || name != m_record->switches.moduleName)
        return nullptr;
    ++m_record->modulesLoaded;
    return Module();
}

FARPROC CFakeFlashProvider::GetExport(HMODULE module, const char* name)
{
    m_record->Add(std::string("GetExport ") + name);
    // The name is compared as text through std::string, since comparing the pointers would not
    // compare their characters. A null name is not allowed, as it is already appended to the
    // journal line above.
    if (module != Module() || !m_record->switches.exportsClassObject || std::string(name) != "DllGetClassObject")
        return nullptr;
    return reinterpret_cast<FARPROC>(&FakeDllGetClassObject);
}

BOOL CFakeFlashProvider::FreeModule(HMODULE module)
{
    m_record->Add("FreeModule");
    // A free without a matching load fails, so the count cannot drop below zero.
    if (module != Module() || m_record->modulesLoaded == 0)
        return FALSE;
    --m_record->modulesLoaded;
    return TRUE;
}

// The path without a class factory. The object pointer must not be null here, as it is written
// without a test.
HRESULT CFakeFlashProvider::CreateRegisteredInstance(REFCLSID clsid, IComUnknown* outer, REFIID riid, void** object)
{
    m_record->Add("CoCreateInstance " + IdName(clsid) + " " + PtrText(outer) + " " + IdName(riid));
    *object = nullptr;
    if (!m_record->switches.registeredClass || clsid != CLSID_ShockwaveFlash)
        return REGDB_E_CLASSNOTREG;
    return MakeControl(riid, object);
}

HRESULT CFakeFlashProvider::MakeFactory(REFIID riid, void** object)
{
    auto* factory = new CFakeClassFactory(*this, m_record);
    // The count goes from zero to one here and to two on a successful query; the Release below
    // leaves the caller's one. A refused riid brings it to zero, which deletes the factory and
    // journals "factory Release".
    factory->AddRef();
    const HRESULT result = factory->QueryInterface(riid, object);
    factory->Release();
    return result;
}

HRESULT CFakeFlashProvider::MakeControl(REFIID riid, void** object)
{
    auto* control = new CFakeFlashControl(m_record);
    IOleObject* counted = control;
    counted->AddRef();
    const HRESULT result = counted->QueryInterface(riid, object);
    // On success the first reference stays with the provider, so a new control has a count of two:
    // one for m_controls and one for the caller. On refusal it is released, which frees the
    // control, and Controls() does not list it.
    if (SUCCEEDED(result))
        m_controls.push_back(control);
    else
        counted->Release();
    return result;
}

// Control.

CFakeFlashControl::CFakeFlashControl(std::shared_ptr<CFakeFlashRecord> record) : m_record(std::move(record))
{
    ++m_record->controlsAlive;
}

// Runs after "control Release" is journalled, so a "point Release" caused here comes later. The
// point outlives the control if the host still holds a reference to it.
CFakeFlashControl::~CFakeFlashControl()
{
    if (m_point != nullptr)
        m_point->Release();
    if (m_site != nullptr)
        m_site->Release();
    --m_record->controlsAlive;
}

// The movie decides red through a hash of its name, while position and frame decide green and
// blue, so a test can tell from one pixel what was painted. At x 2, y 1, frame 4, green is 16 + 12
// = 0x1C and blue is 32 + 20 = 0x34. Alpha is full. The values wrap at 256, so the pattern repeats
// every 16 pixels in both directions.
std::uint32_t CFakeFlashControl::PatternAt(const std::u16string& movie, LONG frame, LONG x, LONG y)
{
    std::uint32_t hash = 2166136261u;
    for (char16_t c : movie)
        hash = (hash ^ c) * 16777619u;
    const std::uint32_t red = (hash ^ (hash >> 8) ^ (hash >> 16)) & 0xFF;
    const std::uint32_t green = static_cast<std::uint32_t>(y * 16 + frame * 3) & 0xFF;
    const std::uint32_t blue = static_cast<std::uint32_t>(x * 16 + frame * 5) & 0xFF;
    return 0xFF000000u | red << 16 | green << 8 | blue;
}

ULONG CFakeFlashControl::AddRef()
{
    ++m_refs;
    if (m_record->switches.recordReferences)
        Record("AddRef " + std::to_string(m_refs));
    return m_refs;
}

ULONG CFakeFlashControl::Release()
{
    const ULONG left = --m_refs;
    if (m_record->switches.recordReferences)
        Record("Release " + std::to_string(left));
    // With recordReferences on, the last release writes "Release 0" and then "control Release".
    // Both need m_record, so they come before the deletion.
    if (left == 0) {
        Record("control Release");
        delete this;
    }
    return left;
}

bool CFakeFlashControl::Offers(const char* name) const
{
    return m_record->switches.missingInterfaces.count(name) == 0;
}

HRESULT CFakeFlashControl::QueryInterface(REFIID riid, void** object)
{
    Record("QueryInterface " + IdName(riid));
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    const std::string name = IdName(riid);
    // Tested before the ids are matched, so a switch can refuse even IUnknown. An id outside the
    // table of names is looked up by its "{...}" text.
    if (!Offers(name.c_str()))
        return E_NOINTERFACE;
    // IUnknown goes through one fixed base. The class has several, and COM requires the same
    // IUnknown pointer from each query, since clients compare it to tell objects apart.
    if (riid == IID_IUnknown || riid == IID_IOleObject)
        *object = static_cast<IOleObject*>(this);
    else if (riid == IID_IOleWindow || riid == IID_IOleInPlaceObject || riid == IID_IOleInPlaceObjectWindowless)
        *object = static_cast<IOleInPlaceObjectWindowless*>(this);
    else if (riid == IID_IViewObject)
        *object = static_cast<IViewObject*>(this);
    else if (riid == IID_IConnectionPointContainer)
        *object = static_cast<IConnectionPointContainer*>(this);
    else if (riid == IID_IDispatch || riid == IID_IShockwaveFlash)
        *object = static_cast<IShockwaveFlash*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

HRESULT CFakeFlashControl::SetClientSite(IOleClientSite* site)
{
    Record("SetClientSite " + PtrText(site));
    // The new site is referenced before the old one is released, so setting the same site again
    // cannot free it in between.
    if (site != nullptr)
        site->AddRef();
    if (m_site != nullptr)
        m_site->Release();
    m_site = site;
    return S_OK;
}

HRESULT CFakeFlashControl::Close(DWORD saveOption)
{
    Record("Close " + std::to_string(saveOption));
    // With keepSiteAfterClose the reference remains until another SetClientSite or the control's
    // destruction, which lets a test see how a host copes with a late release.
    if (!m_record->switches.keepSiteAfterClose && m_site != nullptr) {
        IOleClientSite* site = m_site;
        m_site = nullptr;
        site->Release();
    }
    return S_OK;
}

HRESULT CFakeFlashControl::DoVerb(LONG verb, MSG* message, IOleClientSite* site, LONG index, HWND parent,
    const RECT* position)
{
    // Journals the verb and reports success; no state changes and the site is not called back.
    Record("DoVerb " + std::to_string(verb) + " " + PtrText(message) + " " + PtrText(site) + " " +
           std::to_string(index) + " " + PtrText(parent) + " " + RectText(position));
    return S_OK;
}

HRESULT CFakeFlashControl::GetWindow(HWND* window)
{
    Record("GetWindow");
    if (window != nullptr)
        *window = nullptr;
    // Fails with a null window, as a control without a window of its own would.
    return E_FAIL;
}

HRESULT CFakeFlashControl::ContextSensitiveHelp(BOOL)
{
    Record("ContextSensitiveHelp");
    return E_NOTIMPL;
}

HRESULT CFakeFlashControl::SetObjectRects(const RECT* position, const RECT* clip)
{
    Record("SetObjectRects " + RectText(position) + " " + RectText(clip));
    if (position == nullptr)
        return E_INVALIDARG;
    // Kept as the area for a Draw that gets no bounds; the clip rectangle is journalled but not
    // applied.
    m_rect = *position;
    return S_OK;
}

HRESULT CFakeFlashControl::Draw(DWORD aspect, LONG index, void* aspectData, DVTARGETDEVICE* targetDevice,
    HDC targetDc, HDC drawDc, const RECT* bounds, const RECT* windowBounds, ContinueCallback keepGoing, ULONG_PTR)
{
    // The drawing context is written as "dc" and not as an address, so the line does not depend on
    // where it was allocated. The callback's address is journalled, but the callback is not
    // called.
    Record("Draw " + std::to_string(aspect) + " " + std::to_string(index) + " " + PtrText(aspectData) + " " +
           PtrText(targetDevice) + " " + PtrText(targetDc) + " " + (drawDc != nullptr ? "dc" : "null") + " " +
           RectText(bounds) + " " + RectText(windowBounds) + " " +
           PtrText(reinterpret_cast<const void*>(keepGoing)));
    CDcPixels pixels{};
    if (!GetDCPixels(drawDc, &pixels))
        return E_INVALIDARG;
    // Right and bottom are exclusive. With a context 100 pixels wide, an area from -5 to 120
    // paints columns 0 to 99; an area wholly outside paints nothing and still succeeds.
    const RECT area = bounds != nullptr ? *bounds : m_rect;
    // Only inside the rectangle and the context's own pixels.
    const LONG right = area.right < pixels.width ? area.right : pixels.width;
    const LONG bottom = area.bottom < pixels.height ? area.bottom : pixels.height;
    for (LONG y = area.top < 0 ? 0 : area.top; y < bottom; ++y) {
        BYTE* row = pixels.bits + static_cast<std::size_t>(y) * static_cast<std::size_t>(pixels.pitch);
        for (LONG x = area.left < 0 ? 0 : area.left; x < right; ++x) {
            // Uses the context's coordinates, not offsets within the area, so moving the area
            // shows another part of the pattern and does not shift it.
            const std::uint32_t colour = PatternAt(m_movie, m_frame, x, y);
            BYTE* pixel = row + 4 * static_cast<std::size_t>(x);
            // Four bytes a pixel, lowest byte first: blue, green, red, alpha.
            pixel[0] = static_cast<BYTE>(colour);
            pixel[1] = static_cast<BYTE>(colour >> 8);
            pixel[2] = static_cast<BYTE>(colour >> 16);
            pixel[3] = static_cast<BYTE>(colour >> 24);
        }
    }
    // Advances after painting, so the first Draw following put_Movie and Play shows frame 0, and
    // three Draws leave the frame at 3. A Draw that fails on its context returns earlier and does
    // not advance.
    if (m_playing)
        ++m_frame;
    return S_OK;
}

HRESULT CFakeFlashControl::FindConnectionPoint(REFIID riid, IConnectionPoint** point)
{
    Record("FindConnectionPoint " + IdName(riid));
    if (point == nullptr)
        return E_POINTER;
    *point = nullptr;
    if (riid != DIID__IShockwaveFlashEvents)
        return E_NOINTERFACE;
    if (m_point == nullptr) {
        // Made on first request and then kept, so later requests return the same point. The
        // control's own reference is taken here and the caller's below, giving a count of two the
        // first time.
        m_point = new CFakeConnectionPoint(m_record);
        m_point->AddRef();
    }
    m_point->AddRef();
    *point = m_point;
    return S_OK;
}

IComUnknown* CFakeFlashControl::AdvisedSink() const
{
    return m_point != nullptr ? m_point->Sink() : nullptr;
}

DWORD CFakeFlashControl::Cookie() const
{
    return m_point != nullptr ? m_point->Cookie() : 0;
}

// This and the next three IDispatch methods refuse without a journal line, so late-bound calls do
// not show in a test's record.
HRESULT CFakeFlashControl::GetTypeInfoCount(UINT* count)
{
    if (count != nullptr)
        *count = 0;
    return E_NOTIMPL;
}

HRESULT CFakeFlashControl::GetTypeInfo(UINT, LCID, ITypeInfo**)
{
    return E_NOTIMPL;
}

HRESULT CFakeFlashControl::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*)
{
    return E_NOTIMPL;
}

HRESULT CFakeFlashControl::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*)
{
    return DISP_E_MEMBERNOTFOUND;
}

HRESULT CFakeFlashControl::put_WMode(BSTR mode)
{
    Record("put_WMode " + Narrow(TextOf(mode)));
    return S_OK;
}

HRESULT CFakeFlashControl::put_ScaleMode(int mode)
{
    Record("put_ScaleMode " + std::to_string(mode));
    return S_OK;
}

HRESULT CFakeFlashControl::put_Movie(BSTR path)
{
    Record("put_Movie " + Narrow(TextOf(path)));
    // A failing call is still journalled, and the previous movie and frame stay as they were.
    if (m_record->switches.putMovieFails)
        return E_FAIL;
    m_movie = TextOf(path);
    // A new movie starts at frame 0, but m_playing is untouched: a control that was playing goes
    // on advancing.
    m_frame = 0;
    return S_OK;
}

HRESULT CFakeFlashControl::Play()
{
    Record("Play");
    m_playing = true;
    return S_OK;
}

HRESULT CFakeFlashControl::StopPlay()
{
    Record("StopPlay");
    // The frame stays where it is, so later Draws repeat the same picture.
    m_playing = false;
    return S_OK;
}

HRESULT CFakeFlashControl::GotoFrame(LONG frame)
{
    Record("GotoFrame " + std::to_string(frame));
    // Taken without a range check, as the control knows no frame count.
    m_frame = frame;
    return S_OK;
}

// Answers from the isPlaying switch and not from m_playing, so Play and StopPlay do not affect it;
// a test sets the switch to imitate a movie that has ended.
HRESULT CFakeFlashControl::IsPlaying(VARIANT_BOOL* playing)
{
    Record("IsPlaying");
    if (playing == nullptr)
        return E_POINTER;
    *playing = m_record->switches.isPlaying ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT CFakeFlashControl::GetVariable(BSTR name, BSTR* value)
{
    Record("GetVariable " + Narrow(TextOf(name)));
    if (value == nullptr)
        return E_POINTER;
    // An unknown name gives an empty string and S_OK, so the caller cannot tell it from a variable
    // set to empty. Using find avoids creating an entry. The caller owns the returned BSTR.
    const auto found = m_variables.find(TextOf(name));
    const std::u16string text = found != m_variables.end() ? found->second : std::u16string();
    *value = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *value != nullptr ? S_OK : E_FAIL;
}

HRESULT CFakeFlashControl::SetVariable(BSTR name, BSTR value)
{
    Record("SetVariable " + Narrow(TextOf(name)) + " " + Narrow(TextOf(value)));
    // Adds the variable or replaces its value; a null value is stored as empty text.
    m_variables[TextOf(name)] = TextOf(value);
    return S_OK;
}

} // namespace platform::comtest
