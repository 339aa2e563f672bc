/*
 * Lets a test see which audio calls the code under test makes, without any sound. A test first
 * enters sounds in types; playing a known one gives a handle that counts as playing until the test
 * ends it. Stop, pause and volume calls are logged but do not change that state, so the test stays
 * in control of what plays. Take hands over the log between the steps of a test.
 */
#pragma once

// An audio manager that records every call with its arguments, installed as the process's
// one for its lifetime. Handles play and pause as the test sets them.
#include "engine/core/BaseAudioManager.h"
#include "engine/res/KeyStringValue.h"

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace zj::misc::anim::test {

// Bools and small whole numbers come out without a decimal point, so true is "1" and 0.5f is
// "0.5". Six significant digits are kept, so 1234567 would read 1.23457e+06.
inline std::string Num(double value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", value);
    return text;
}

// Every call with its arguments goes into calls, as "Name(arg, ...)".
class CRecordingAudioManager final : public zj::sound::CBaseAudioManager {
public:
    // The manager in place before is kept and put back by the destructor, so nested recorders have
    // to end in reverse order.
    CRecordingAudioManager() : m_previous(zj::sound::GetAudioManager()) { zj::sound::SetAudioManager(this); }
    ~CRecordingAudioManager() override { zj::sound::SetAudioManager(m_previous); }
    // A copy would not install itself, yet its destructor would still put the previous manager
    // back while the original is in use.
    CRecordingAudioManager(const CRecordingAudioManager&) = delete;
    CRecordingAudioManager& operator=(const CRecordingAudioManager&) = delete;

    // Inside this class the plain name means this struct, which is why the engine's sound type is
    // written with its namespace. An entry left at its defaults answers length -1, while an
    // unknown sound answers 0.
    struct CSoundType {
        float length = -1.0f;
        int32_t repeatCount = 1;
        float typeVolume = 100.0f;
    };

    void PauseAll(bool pause) override { Log("PauseAll(" + Num(pause) + ")"); }
    void PauseMatching(const zj::core::CKeyString& group, bool pause) override
    {
        Log("PauseMatching(" + std::string(zj::res::KeyText(group)) + ", " + Num(pause) + ")");
    }
    void Update() override { Log("Update()"); }
    void StopAllAndClear() override { Log("StopAllAndClear()"); }
    void StopAllOfType(const zj::sound::CSoundType& type) override
    {
        // The log line has no argument, so the pointer is what tells a test which type was meant.
        // It is valid only as long as the caller's object.
        stoppedTypes.push_back(&type);
        Log("StopAllOfType()");
    }

    int32_t Play(const zj::core::CKeyString& id, float pan, float volume, int32_t priority, int32_t repeat,
        int32_t unused) override
    {
        const std::string name(zj::res::KeyText(id));
        Log("Play(" + name + ", " + Num(pan) + ", " + Num(volume) + ", " + Num(priority) + ", " + Num(repeat) + ", "
            + Num(unused) + ")");
        return NewHandle(name);
    }
    int32_t PlayInGroup(const zj::core::CKeyString& id, const zj::core::CKeyString& group, float pan, float volume,
        int32_t priority, int32_t repeat, float unused) override
    {
        const std::string name(zj::res::KeyText(id));
        Log("PlayInGroup(" + name + ", " + std::string(zj::res::KeyText(group)) + ", " + Num(pan) + ", " + Num(volume)
            + ", " + Num(priority) + ", " + Num(repeat) + ", " + Num(unused) + ")");
        return NewHandle(name);
    }
    // StopSound and SetVolume by name report false even while that sound plays; Stop and SetVolume
    // by handle look in playing.
    bool StopSound(const zj::core::CKeyString& id, float fade) override
    {
        Log("StopSound(" + std::string(zj::res::KeyText(id)) + ", " + Num(fade) + ")");
        return false;
    }
    bool SetVolume(const zj::core::CKeyString& id, float volume, int32_t change, int32_t unused) override
    {
        Log("SetVolume(" + std::string(zj::res::KeyText(id)) + ", " + Num(volume) + ", " + Num(change) + ", "
            + Num(unused) + ")");
        return false;
    }
    bool IsPlaying(int32_t handle) override
    {
        Log("IsPlaying(" + Num(handle) + ")");
        return playing.count(handle) != 0;
    }
    // Paused as the test sets it in paused.
    bool IsPaused(int32_t handle) override { return paused.count(handle) != 0; }
    // The paused set is left alone, so IsPaused changes only when the test edits that set.
    bool Pause(int32_t handle, bool pause) override
    {
        Log("Pause(" + Num(handle) + ", " + Num(pause) + ")");
        return playing.count(handle) != 0;
    }
    // The handle stays in playing, so IsPlaying still answers true after a stop until the test
    // calls End.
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
        // soundOf keeps the handles of ended sounds, so this still answers after End; a handle
        // that was never given out gets 0.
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
            // rfind from position 0 can only match at the very start, so this is a prefix test.
            // Calls filtered out here are cleared below as well and cannot be taken later.
            if (withIsPlaying || call.rfind("IsPlaying", 0) != 0)
                taken.push_back(call);
        }
        calls.clear();
        return taken;
    }

    std::map<std::string, CSoundType> types;
    std::set<int32_t> playing;
    std::set<int32_t> paused;
    std::map<int32_t, std::string> soundOf;
    std::vector<std::string> calls;
    // The sound types StopAllOfType was given, in call order.
    std::vector<const zj::sound::CSoundType*> stoppedTypes;
    // Counting starts at 1 because 0 means that nothing was played.
    int32_t nextHandle = 1;

private:
    void Log(std::string call) { calls.push_back(std::move(call)); }
    // A playing handle for a sound of the known types, else 0.
    int32_t NewHandle(const std::string& name)
    {
        // An unknown name uses up no number, so known sounds get 1, 2, 3 in playing order.
        if (types.count(name) == 0)
            return 0;
        const int32_t handle = nextHandle++;
        playing.insert(handle);
        soundOf[handle] = name;
        return handle;
    }
    zj::sound::CBaseAudioManager* m_previous;
};

} // namespace zj::misc::anim::test
