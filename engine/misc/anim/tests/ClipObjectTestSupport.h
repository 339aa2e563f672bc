#pragma once

// Fakes for the clip object tests: a recording audio manager installed as the process's
// one, a clip object kind that records every slot call, and a path resolver.
#include "engine/core/BaseAudioManager.h"
#include "engine/misc/anim/ClipObject.h"
#include "engine/misc/anim/PathObject.h"
#include "engine/res/KeyStringValue.h"

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace zj::misc::anim::test {

inline std::string Num(double value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", value);
    return text;
}

// Every call with its arguments goes into calls, as "Name(arg, ...)".
class CRecordingAudioManager final : public zj::sound::CBaseAudioManager {
public:
    CRecordingAudioManager() : m_previous(zj::sound::GetAudioManager()) { zj::sound::SetAudioManager(this); }
    ~CRecordingAudioManager() override { zj::sound::SetAudioManager(m_previous); }
    CRecordingAudioManager(const CRecordingAudioManager&) = delete;
    CRecordingAudioManager& operator=(const CRecordingAudioManager&) = delete;

    struct CSoundType {
        float length = -1.0f;
        int32_t repeatCount = 1;
        float typeVolume = 100.0f;
    };

    void PauseAll(bool pause) override { Log("PauseAll(" + Num(pause) + ")"); }
    void Update() override { Log("Update()"); }
    void StopAllAndClear() override { Log("StopAllAndClear()"); }
    void StopAllOfType(const zj::sound::CSoundType& type) override
    {
        stoppedTypes.push_back(&type);
        Log("StopAllOfType()");
    }

    int32_t Play(const zj::core::CKeyString& id, float pan, float volume, int32_t priority, int32_t repeat,
        int32_t unused) override
    {
        const std::string name(zj::res::KeyText(id));
        Log("Play(" + name + ", " + Num(pan) + ", " + Num(volume) + ", " + Num(priority) + ", " + Num(repeat) + ", "
            + Num(unused) + ")");
        if (types.count(name) == 0)
            return 0;
        const int32_t handle = nextHandle++;
        playing.insert(handle);
        soundOf[handle] = name;
        return handle;
    }
    bool IsPlaying(int32_t handle) override
    {
        Log("IsPlaying(" + Num(handle) + ")");
        return playing.count(handle) != 0;
    }
    bool Pause(int32_t handle, bool pause) override
    {
        Log("Pause(" + Num(handle) + ", " + Num(pause) + ")");
        return playing.count(handle) != 0;
    }
    bool Stop(int32_t handle, int32_t fade) override
    {
        Log("Stop(" + Num(handle) + ", " + Num(fade) + ")");
        return playing.count(handle) != 0;
    }
    bool SetVolume(int32_t handle, float volume, int32_t change, int32_t unused) override
    {
        Log("SetVolume(" + Num(handle) + ", " + Num(volume) + ", " + Num(change) + ", " + Num(unused) + ")");
        return playing.count(handle) != 0;
    }
    float GetVolume(int32_t handle) override
    {
        Log("GetVolume(" + Num(handle) + ")");
        return 0.0f;
    }
    float GetTypeVolume(int32_t handle) override
    {
        Log("GetTypeVolume(" + Num(handle) + ")");
        const auto found = soundOf.find(handle);
        return found != soundOf.end() ? types[found->second].typeVolume : 0.0f;
    }
    int32_t GetRepeatCount(const zj::core::CKeyString& id) override
    {
        const std::string name(zj::res::KeyText(id));
        Log("GetRepeatCount(" + name + ")");
        const auto found = types.find(name);
        return found != types.end() ? found->second.repeatCount : 0;
    }
    float GetLength(const zj::core::CKeyString& id) override
    {
        const std::string name(zj::res::KeyText(id));
        Log("GetLength(" + name + ")");
        const auto found = types.find(name);
        return found != types.end() ? found->second.length : 0.0f;
    }
    float GetLength(int32_t handle) override
    {
        Log("GetLength(" + Num(handle) + ")");
        const auto found = soundOf.find(handle);
        return found != soundOf.end() ? types[found->second].length : 0.0f;
    }
    bool SetPlayPosition(int32_t handle, float seconds) override
    {
        Log("SetPlayPosition(" + Num(handle) + ", " + Num(seconds) + ")");
        return playing.count(handle) != 0;
    }

    // Ends a playing sound, as finishing would.
    void End(int32_t handle) { playing.erase(handle); }
    // The calls since the last Take, without the IsPlaying questions when asked.
    std::vector<std::string> Take(bool withIsPlaying = false)
    {
        std::vector<std::string> taken;
        for (const std::string& call : calls) {
            if (withIsPlaying || call.rfind("IsPlaying", 0) != 0)
                taken.push_back(call);
        }
        calls.clear();
        return taken;
    }

    std::map<std::string, CSoundType> types;
    std::set<int32_t> playing;
    std::map<int32_t, std::string> soundOf;
    std::vector<std::string> calls;
    // The sound types StopAllOfType was given, in call order.
    std::vector<const zj::sound::CSoundType*> stoppedTypes;
    int32_t nextHandle = 1;

private:
    void Log(std::string call) { calls.push_back(std::move(call)); }
    zj::sound::CBaseAudioManager* m_previous;
};

// A kind that keeps its visual state and records every slot call, as "Name(args)".
class CRecordingObject : public CClipObject {
public:
    static const char* const kTypeName;

    explicit CRecordingObject(zj::core::CClock* clock = nullptr) : CClipObject(clock) {}
    CRecordingObject(const CRecordingObject&) = default;

    void Draw(zj::graphics::CRenderer&) override { Log("Draw()"); }
    void Tick() override { Log("Tick()"); }
    zj::misc::CVector2 GetPosition() override { return position; }
    void SetCorners(const ClipCorners& c) override
    {
        corners = c;
        Log("SetCorners(" + Num(c.points[0].x) + ", " + Num(c.points[0].y) + ", " + Num(c.points[1].x) + ", "
            + Num(c.points[1].y) + ", " + Num(c.points[2].x) + ", " + Num(c.points[2].y) + ", " + Num(c.points[3].x)
            + ", " + Num(c.points[3].y) + ")");
    }
    ClipCorners GetCorners() override { return corners; }
    void ResetCorners() override { Log("ResetCorners()"); }
    void SetAngle(float radians) override
    {
        angle = radians;
        Log("SetAngle(" + Num(radians) + ")");
    }
    float GetAngle() override { return angle; }
    void SetColor(const zj::graphics::CColor& c) override
    {
        color = c;
        Log("SetColor(" + Num(c.r) + ", " + Num(c.g) + ", " + Num(c.b) + ", " + Num(c.a) + ")");
    }
    zj::graphics::CColor GetColor() override { return color; }
    void SetAdditive(bool a) override
    {
        additive = a;
        Log("SetAdditive(" + Num(a) + ")");
    }
    bool GetAdditive() override { return additive; }
    int32_t GetFlip() override { return flip; }
    void SetFlip(int32_t bits) override
    {
        flip = bits;
        Log("SetFlip(" + Num(bits) + ")");
    }
    int32_t GetControlFlags() override { return controlFlags; }
    void SetControlFlags(int32_t bits) override
    {
        controlFlags = bits;
        Log("SetControlFlags(" + Num(bits) + ")");
    }
    const char* GetTypeName() override { return kTypeName; }
    std::unique_ptr<CClipObject> Clone() override { return std::make_unique<CRecordingObject>(*this); }
    void SetPositionRaw(const zj::misc::CVector2& p) override
    {
        position = p;
        Log("SetPositionRaw(" + Num(p.x) + ", " + Num(p.y) + ")");
    }

    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        taken.swap(calls);
        return taken;
    }

    zj::misc::CVector2 position{0.0f, 0.0f};
    ClipCorners corners{};
    float angle = 0.0f;
    zj::graphics::CColor color{0xFFFFFFFFu};
    bool additive = false;
    int32_t flip = 0;
    int32_t controlFlags = 0;
    std::vector<std::string> calls;

private:
    void Log(std::string call) { calls.push_back(std::move(call)); }
};

inline const char* const CRecordingObject::kTypeName = "recording";

// Resolves path ids to the path objects a test registered.
class CTestPathResolver final : public CClipObject::LoadPathHelper {
public:
    CPathObject* FindPath(const zj::core::CKeyString& id) override
    {
        const auto found = paths.find(std::string(zj::res::KeyText(id)));
        return found != paths.end() ? found->second : nullptr;
    }
    std::map<std::string, CPathObject*> paths;
};

// Records the marker ids it is told.
class CRecordingMarkers final : public IClipMarkerListener {
public:
    void OnMarker(const zj::core::CKeyString& id) override { markers.emplace_back(zj::res::KeyText(id)); }
    std::vector<std::string> markers;
};

} // namespace zj::misc::anim::test
