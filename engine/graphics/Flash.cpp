/*
 * Hosts a Flash control without a window of its own and paints its picture into a texture. The
 * constructor creates the control with its site and sink and loads the movie; LoadMovie starts
 * playback and makes the texture, and GetTexture repaints it on request. m_state moves between
 * stopped, playing and paused, and the companion sound follows it. All hosts stand in one list,
 * which PauseAll walks and whose last member frees the shared module. Without a control the calls
 * do nothing or return empty results.
 */
#include "engine/graphics/Flash.h"

#include "engine/core/BaseAudioManager.h"
#include "engine/core/DecimalPrefix.h"
#include "engine/fs/FileManager.h"
#include "engine/graphics/ControlSite.h"
#include "engine/graphics/D3D9Device.h"
#include "engine/graphics/FlashSink.h"
#include "engine/graphics/GraphicsFactory.h"
#include "engine/graphics/Surface.h"
#include "engine/graphics/Texture.h"
#include "platform/com/Bstr.h"
#include "platform/com/Com.h"
#include "platform/com/ComIds.h"
#include "platform/com/DeviceContext.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

namespace zj::graphics {

using namespace platform;

namespace {

// The hosts and the module they share; main thread only.
std::vector<CFlash*>& Hosts()
{
    static std::vector<CFlash*> hosts;
    return hosts;
}

// Loaded by the first host that needs it and freed by the last one destroyed; null while the
// control comes from CoCreateInstance.
HMODULE g_module = nullptr;

constexpr char16_t kModuleName[] = u"flash.ocx";
constexpr char16_t kPauseCount[] = u"pause_count";
// The scale mode that stretches the movie to the rectangle it is given.
constexpr int kScaleExactFit = 2;

// A counted string for one call.
class CBstr {
public:
    // The length is passed along, so embedded zeros survive. The callee only borrows the string,
    // and the destructor frees it.
    explicit CBstr(const std::u16string& text) : m_text(SysAllocStringLen(text.data(), static_cast<UINT>(text.size())))
    {
    }
    ~CBstr() { SysFreeString(m_text); }
    CBstr(const CBstr&) = delete;
    CBstr& operator=(const CBstr&) = delete;

    BSTR get() const { return m_text; }

private:
    BSTR m_text;
};

template <class T>
void ReleaseAndClear(T*& object)
{
    if (object != nullptr)
        object->Release();
    object = nullptr;
}

// The result carries its own reference, which the caller must release. T must be the interface
// that riid names, since the cast from void* checks nothing.
template <class T>
T* Query(IComUnknown* object, REFIID riid)
{
    void* found = nullptr;
    if (object == nullptr || FAILED(object->QueryInterface(riid, &found)))
        return nullptr;
    return static_cast<T*>(found);
}

bool IsSeparator(char16_t c)
{
    return c == u'/' || c == u'\\';
}

std::u16string DecimalText(int32_t value)
{
    // Digits and the minus sign are ASCII, so widening each char is enough.
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

} // namespace

// Only a relative path uses the folder: "C:\game\" and "movies\a.swf" give "C:/game/movies/a.swf".
// One trailing separator is dropped first, so that the joint has a single slash.
std::u16string MakeMoviePath(const zj::fs::CPath& folder, const zj::fs::CPath& path)
{
    std::u16string full;
    if (path.IsRelative()) {
        full = folder.GetText();
        if (!full.empty() && IsSeparator(full.back()))
            full.pop_back();
        full += u'/';
    }
    full += path.GetText();
    std::replace(full.begin(), full.end(), u'\\', u'/');
    return full;
}

CFlash::CFlash(const zj::fs::CPath& path, int32_t width, int32_t height, const zj::core::CKeyString& soundId)
{
    // Listed even if the control cannot be created; the destructor takes the host out again and
    // balances CoInitialize.
    Hosts().push_back(this);
    CoInitialize(nullptr);
    CreateControl();
    if (!path.IsEmpty())
        LoadMovie(path, width, height, soundId);
}

CFlash::~CFlash()
{
    // A looping companion sound would play on after its movie.
    zj::sound::CBaseAudioManager* audio = zj::sound::GetAudioManager();
    if (m_state != StateStopped && audio != nullptr)
        audio->Stop(m_soundHandle, 0);
    m_texture.reset();
    ReleaseAndClear(m_view);
    ReleaseAndClear(m_windowless);
    ReleaseAndClear(m_control);
    // The sink is cut off before Close, so that events raised while the object shuts down do not
    // reach a half-destroyed host.
    if (m_sink != nullptr) {
        m_sink->Disconnect();
        m_sink->Detach();
    }
    ReleaseAndClear(m_sink);
    if (m_oleObject != nullptr)
        m_oleObject->Close(OLECLOSE_NOSAVE);
    ReleaseAndClear(m_oleObject);
    // A control may keep its site past Close: the site must not reach back here then.
    if (m_site != nullptr)
        m_site->Detach();
    ReleaseAndClear(m_site);
    std::vector<CFlash*>& hosts = Hosts();
    hosts.erase(std::remove(hosts.begin(), hosts.end(), this), hosts.end());
    // The control's code lives in the module, so it may go only after the last host has released
    // its interfaces. CoUninitialize follows for the same reason.
    if (hosts.empty() && g_module != nullptr) {
        FreeLibrary(g_module);
        g_module = nullptr;
    }
    CoUninitialize();
}

IOleObject* CFlash::CreateOleObject()
{
    // Module names resolve only to the process's control provider; nothing is loaded
    // from disk.
    if (g_module == nullptr)
        g_module = LoadLibraryW(kModuleName);
    IOleObject* object = nullptr;
    // Without the module, COM looks the class up by its registration.
    if (g_module == nullptr) {
        if (FAILED(CoCreateInstance(CLSID_ShockwaveFlash, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                reinterpret_cast<void**>(&object))))
            object = nullptr;
        return object;
    }
    // With the module, its class factory is asked directly, so the class needs no registration. A
    // failure here returns null and does not fall back to CoCreateInstance. The caller owns the
    // returned reference.
    const auto getClassObject =
        reinterpret_cast<DllGetClassObjectFunction>(GetProcAddress(g_module, "DllGetClassObject"));
    IClassFactory* factory = nullptr;
    if (getClassObject == nullptr ||
        FAILED(getClassObject(CLSID_ShockwaveFlash, IID_IClassFactory, reinterpret_cast<void**>(&factory))) ||
        factory == nullptr)
        return nullptr;
    if (FAILED(factory->CreateInstance(nullptr, IID_IOleObject, reinterpret_cast<void**>(&object))))
        object = nullptr;
    factory->Release();
    return object;
}

void CFlash::CreateControl()
{
    m_oleObject = CreateOleObject();
    if (m_oleObject == nullptr)
        return;
    m_site = new CControlSite(this);
    // The site must be set before activation, when the control asks it for its surroundings.
    m_oleObject->SetClientSite(m_site->ClientSite());

    // Every interface that the control lacks stays absent and its uses are skipped.
    m_control = Query<IShockwaveFlash>(m_oleObject, IID_IShockwaveFlash);
    if (m_control != nullptr) {
        const CBstr mode(u"Transparent");
        m_control->put_WMode(mode.get());
        m_control->put_ScaleMode(kScaleExactFit);
    }
    m_oleObject->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, m_site->ClientSite(), 0, nullptr, nullptr);

    m_windowless = Query<IOleInPlaceObjectWindowless>(m_oleObject, IID_IOleInPlaceObjectWindowless);
    m_view = Query<IViewObject>(m_oleObject, IID_IViewObject);

    m_sink = new CFlashSink(this);
    m_sink->Connect(m_oleObject);
}

bool CFlash::LoadMovie(const zj::fs::CPath& path, int32_t width, int32_t height, const zj::core::CKeyString& soundId)
{
    if (m_control == nullptr || path.IsEmpty())
        return false;
    // The surface takes 16-bit sizes: anything else would be cut and painted past.
    if (width < 1 || height < 1 || width > kMaxSize || height > kMaxSize)
        return false;
    const zj::fs::CPath folder = path.IsRelative() ? zj::fs::GetFileManager().GetCurrentFolder() : zj::fs::CPath();
    const std::u16string full = MakeMoviePath(folder, path);
    // Failures above leave the running movie untouched; from here on one leaves it stopped.
    // Stopping is also needed because Play acts only in the stopped state, so the new movie and
    // its sound would not start otherwise.
    Stop();
    const CBstr movie(full);
    if (FAILED(m_control->put_Movie(movie.get())))
        return false;

    m_width = width;
    m_height = height;
    // The id may be this host's own.
    const std::string id(soundId.GetText(), soundId.GetLength());
    m_soundId.Assign(zj::core::CKeyString::kNarrow, id.c_str());
    Play();

    m_texture.reset();
    zj::res::CGraphicsFactory* factory = zj::res::GetGraphicsFactory();
    CSurface* surface = factory != nullptr ? factory->CreateSurface(static_cast<uint16_t>(width),
                                                 static_cast<uint16_t>(height), false, PixelFormatBGRA8)
                                           : nullptr;
    // Without a surface m_texture stays null, yet the movie plays on and the load counts as a
    // success.
    if (surface != nullptr)
        m_texture = std::make_shared<CTexture>(surface, nullptr, nullptr);

    if (m_windowless != nullptr) {
        // The same size as the surface, so the exact-fit scale mode fills the whole texture.
        const RECT rect{0, 0, width, height};
        m_windowless->SetObjectRects(&rect, &rect);
    }
    return true;
}

// Starts only from the stopped state; a paused movie goes on through Pause(false). Pauses counted
// while stopped are forgotten here.
void CFlash::Play()
{
    if (m_control == nullptr || m_state != StateStopped)
        return;
    m_pauseNesting = 0;
    m_control->Play();
    if (zj::sound::CBaseAudioManager* audio = zj::sound::GetAudioManager()) {
        const int keep = zj::sound::CBaseAudioManager::kKeepTypeValue;
        m_soundHandle = audio->Play(m_soundId, keep, keep, keep, keep, keep);
        // Read before muting, so m_volume holds the sound's own level even when it starts silent.
        m_volume = audio->GetVolume(m_soundHandle);
        audio->SetVolume(m_soundHandle, m_muted ? 0.0f : m_volume, 0, 0);
    }
    m_state = StatePlaying;
}

void CFlash::Stop()
{
    if (m_control == nullptr || m_state == StateStopped)
        return;
    // Rewinds, so that the next Play begins at the first frame.
    m_control->GotoFrame(0);
    m_control->StopPlay();
    if (zj::sound::CBaseAudioManager* audio = zj::sound::GetAudioManager())
        audio->Stop(m_soundHandle, 0);
    m_state = StateStopped;
}

void CFlash::Update()
{
    // A paused movie does not play either, so without the state check a pause would be taken for
    // the end.
    if (m_control == nullptr || m_state != StatePlaying)
        return;
    // Preset to true, so that a failed query does not stop the movie.
    VARIANT_BOOL playing = VARIANT_TRUE;
    if (SUCCEEDED(m_control->IsPlaying(&playing)) && playing == VARIANT_FALSE)
        Stop();
}

std::shared_ptr<CTexture> CFlash::GetTexture(bool redraw)
{
    if (redraw && m_texture != nullptr && m_view != nullptr)
        PaintInto(*m_texture);
    return m_texture;
}

void CFlash::PaintInto(CTexture& texture)
{
    // The device has no surface contexts: the control paints into the locked level 0,
    // and unlocking refreshes what the device samples.
    CSurface* surface = texture.GetSurface();
    IDirect3DTexture9* deviceTexture = surface != nullptr ? surface->GetTexture() : nullptr;
    if (deviceTexture == nullptr)
        return;
    // The control paints 32-bit BGRA rows straight into the texture memory, so any other format is
    // left alone.
    D3DSURFACE_DESC desc{};
    if (FAILED(deviceTexture->GetLevelDesc(0, &desc)) || desc.Format != D3DFMT_A8R8G8B8)
        return;
    D3DLOCKED_RECT locked{};
    // A true result means that the lock failed, so there is nothing to unlock.
    if (CheckD3DResult(deviceTexture->LockRect(0, &locked, nullptr, 0), "LockRect", 3))
        return;
    // The pitch is passed because rows may be padded: 100 pixels take 400 bytes, but the next row
    // can start later.
    const HDC dc = CreatePixelsDC(static_cast<BYTE*>(locked.pBits), static_cast<LONG>(desc.Width),
        static_cast<LONG>(desc.Height), static_cast<LONG>(locked.Pitch));
    // Without a context only the painting is skipped; the texture must still be unlocked below.
    if (dc != nullptr) {
        // No bounds are given: an active windowless object then draws in the rectangle set by
        // SetObjectRects.
        m_view->Draw(DVASPECT_CONTENT, 1, nullptr, nullptr, nullptr, dc, nullptr, nullptr, nullptr, 0);
        DeletePixelsDC(dc);
    }
    deviceTexture->UnlockRect(0);
}

std::u16string CFlash::GetVariable(const std::u16string& name)
{
    if (m_control == nullptr)
        return {};
    const CBstr key(name);
    BSTR value = nullptr;
    std::u16string text;
    // The control hands over ownership of the string, so it is freed below on every path;
    // SysFreeString accepts null.
    if (SUCCEEDED(m_control->GetVariable(key.get(), &value)) && value != nullptr)
        text.assign(value, SysStringLen(value));
    SysFreeString(value);
    return text;
}

void CFlash::SetVariable(const std::u16string& name, const std::u16string& value)
{
    if (m_control == nullptr)
        return;
    const CBstr key(name);
    const CBstr text(value);
    m_control->SetVariable(key.get(), text.get());
}

void CFlash::StepPauseCount(int32_t delta)
{
    // Added in 64 bits and then clamped, so a count of 2147483647 plus 1 stays there instead of
    // overflowing.
    const int64_t count = int64_t{zj::core::ParseDecimalPrefix<char16_t>(GetVariable(kPauseCount))} + delta;
    SetVariable(kPauseCount, DecimalText(static_cast<int32_t>(std::clamp<int64_t>(count,
        std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()))));
}

// Pauses nest: after two calls with true, the first false lowers the nesting to 1 and the movie
// stays paused, and the second reaches 0 and resumes it. Only the pause that finds the movie
// playing touches the control and the sound.
void CFlash::Pause(bool pause)
{
    zj::sound::CBaseAudioManager* audio = zj::sound::GetAudioManager();
    if (m_control != nullptr && pause) {
        ++m_pauseNesting;
        if (m_state == StatePlaying) {
            m_control->StopPlay();
            if (audio != nullptr)
                audio->Pause(m_soundHandle, true);
            m_state = StatePaused;
        }
    } else if (m_control != nullptr) {
        if (--m_pauseNesting <= 0) {
            // Surplus resumes are dropped, so the next single pause still needs just one resume.
            m_pauseNesting = 0;
            if (m_state == StatePaused) {
                m_control->Play();
                if (audio != nullptr)
                    audio->Pause(m_soundHandle, false);
                m_state = StatePlaying;
            }
        }
    }
    // The movie's own counter is stepped on every call, even when the state does not change.
    StepPauseCount(pause ? 1 : -1);
}

void CFlash::PauseAll(bool pause)
{
    // Walks the live list, so no host may be created or destroyed while this loop runs.
    for (CFlash* host : Hosts())
        host->Pause(pause);
}

const std::vector<CFlash*>& CFlash::GetHosts()
{
    return Hosts();
}

// Adds no reference: the handle is valid only while a host exists.
HMODULE CFlash::GetModule()
{
    return g_module;
}

} // namespace zj::graphics
