#pragma once

// A host of a Shockwave Flash movie: the Flash control runs windowless and transparent,
// paints each frame into a texture of the movie's size on request, and an optional
// companion sound plays along through the audio manager. Every live host is in one
// process-wide list so that the application can pause and resume all movies at once.
// The control comes from the process's control provider (platform/com); without one
// (always, on this system) a host has no control and shows nothing. Main thread only.
#include "engine/core/KeyString.h"
#include "engine/fs/Path.h"
#include "platform/com/ComInterfaces.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zj::graphics {

class CControlSite;
class CFlashSink;
class CTexture;

// The full path of a movie: a relative path goes below folder (one trailing separator of
// the folder dropped, one "/" between), an absolute one is taken as it is; every "\"
// becomes "/".
std::u16string MakeMoviePath(const zj::fs::CPath& folder, const zj::fs::CPath& path);

class CFlash {
public:
    enum EState : int32_t { StatePaused = 0, StatePlaying = 1, StateStopped = 2 };
    // Movie sizes the texture can take.
    static constexpr int32_t kMaxSize = 0xFFFF;

    // Creates the control and, for a non-empty path, loads the movie.
    CFlash(const zj::fs::CPath& path, int32_t width, int32_t height, const zj::core::CKeyString& soundId);
    // Stops the companion sound, then releases the texture, the control's interfaces,
    // the sink and the site, leaves the host list and, as the last host, frees the
    // control's module.
    virtual ~CFlash();
    CFlash(const CFlash&) = delete;
    CFlash& operator=(const CFlash&) = delete;

    // Stops the current movie and starts the one at path (relative to the current
    // folder) in a new texture of width x height; false without a control, for an empty
    // path, a size outside 1..kMaxSize or a movie the control refuses.
    bool LoadMovie(const zj::fs::CPath& path, int32_t width, int32_t height, const zj::core::CKeyString& soundId);
    // Only when stopped: plays from the current frame with the companion sound.
    void Play();
    // When not stopped: back to frame 0, the sound stopped.
    void Stop();
    // Once per frame: a playing movie that has ended is stopped.
    void Update();
    // The movie picture, painted first when redraw is true; none before a movie loaded.
    std::shared_ptr<CTexture> GetTexture(bool redraw);
    void GetSize(int32_t& width, int32_t& height) const
    {
        width = m_width;
        height = m_height;
    }
    // A movie variable; empty without a control.
    std::u16string GetVariable(const std::u16string& name);

    // Pauses (true) or resumes every host. Pauses nest per host; every host's movie
    // variable "pause_count" follows the nesting so that movies can watch it.
    static void PauseAll(bool pause);
    // The live hosts in creation order, and the control module they share.
    static const std::vector<CFlash*>& GetHosts();
    static platform::HMODULE GetModule();

    bool HasControl() const { return m_control != nullptr; }
    EState GetState() const { return m_state; }
    int32_t GetPauseNesting() const { return m_pauseNesting; }
    int32_t GetSoundHandle() const { return m_soundHandle; }
    float GetVolume() const { return m_volume; }
    // The control's windowless object, kept for the owner; may be null.
    platform::IOleInPlaceObjectWindowless* GetWindowlessObject() const { return m_windowless; }

    // Site and sink objects alive that point back to this host.
    int32_t GetBackReferenceCount() const { return m_backReferences; }
    void AddBackReference() { ++m_backReferences; }
    void RemoveBackReference() { --m_backReferences; }

private:
    // Steps of creation.
    void CreateControl();
    platform::IOleObject* CreateOleObject();
    void PaintInto(CTexture& texture);
    // "pause_count" read, moved by delta and written back.
    void StepPauseCount(int32_t delta);
    void SetVariable(const std::u16string& name, const std::u16string& value);
    void Pause(bool pause);

    CControlSite* m_site = nullptr;
    CFlashSink* m_sink = nullptr;
    platform::IShockwaveFlash* m_control = nullptr;
    platform::IOleObject* m_oleObject = nullptr;
    platform::IOleInPlaceObjectWindowless* m_windowless = nullptr;
    platform::IViewObject* m_view = nullptr;
    int32_t m_backReferences = 0;
    EState m_state = StateStopped;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_pauseNesting = 0;
    std::shared_ptr<CTexture> m_texture;
    zj::core::CKeyStringStorage<88> m_soundId;
    int32_t m_soundHandle = -1;
    float m_volume = 100;
    bool m_muted = false;
};

} // namespace zj::graphics
