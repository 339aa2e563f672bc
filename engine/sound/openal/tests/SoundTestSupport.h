#pragma once

// Shared by the audio tests: a recording source pool, a table of sound types made from
// sound asset attributes as the sounds factory makes them, and a fixture with stepped
// game time and an installed manager.
#include "engine/core/tests/SteppedTime.h"
#include "engine/res/SoundAssetDesc.h"
#include "engine/res/XmlAssetLoader.h"
#include "engine/res/tests/ResTestSupport.h"
#include "engine/sound/openal/AudioManager.h"
#include "engine/sound/openal/SoundLookup.h"
#include "engine/sound/openal/SoundSource.h"
#include "engine/sound/openal/SoundType.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zj::sound::test {

using zj::res::test::Key;

// What a source was told; the test sets what it reports.
class CRecordingSource final : public ISoundSource {
public:
    void Play() override { ++plays, finished = false; }
    void Pause() override { ++pauses; }
    void Resume() override { ++resumes; }
    void Stop() override { ++stops; }
    void Update() override { ++updates; }
    void SetGain(float value) override { gain = value; }
    bool IsFinished() override { return finished; }
    void SetLooping(bool value) override { looping = value; }
    double GetPlayedTime() override { return playedTime; }
    void SetPosition(double seconds) override { position = seconds; }
    double GetLength() override { return length; }

    const uint8_t* bytes = nullptr;
    uint32_t size = 0;
    bool released = false;
    float gain = -1.0f;
    bool looping = false;
    bool finished = true;
    double playedTime = 0.0;
    double position = -1.0;
    double length = 0.0;
    int plays = 0;
    int pauses = 0;
    int resumes = 0;
    int stops = 0;
    int updates = 0;
};

// Hands out recording sources up to a limit of busy ones; installed for its lifetime.
class CRecordingPool final : public ISoundSourcePool {
public:
    CRecordingPool() : m_previous(GetSoundSourcePool()) { SetSoundSourcePool(this); }
    ~CRecordingPool() override { SetSoundSourcePool(m_previous); }
    CRecordingPool(const CRecordingPool&) = delete;
    CRecordingPool& operator=(const CRecordingPool&) = delete;

    ISoundSource* AcquireSource(const uint8_t* bytes, uint32_t size, double lengthSeconds) override
    {
        givenLengths.push_back(lengthSeconds);
        if (GetActiveSourceCount() >= freeSources)
            return nullptr;
        auto source = std::make_unique<CRecordingSource>();
        source->bytes = bytes;
        source->size = size;
        source->length = length;
        sources.push_back(std::move(source));
        return sources.back().get();
    }
    void ReleaseSource(ISoundSource* source) override
    {
        for (auto& held : sources) {
            if (held.get() == source) {
                held->Stop();
                held->released = true;
            }
        }
    }
    int32_t GetActiveSourceCount() override
    {
        return static_cast<int32_t>(
            std::count_if(sources.begin(), sources.end(), [](const auto& source) { return !source->released; }));
    }

    // The source acquired last.
    CRecordingSource& Last() { return *sources.back(); }

    int32_t freeSources = 64;
    double length = 2.0; // seconds, of every source acquired from now on
    std::vector<std::unique_ptr<CRecordingSource>> sources;
    std::vector<double> givenLengths; // what each acquisition was told of its data

private:
    ISoundSourcePool* m_previous;
};

// Sound types by id, in key order; installed for its lifetime.
class CFakeSoundTable final : public ISoundLookup {
public:
    CFakeSoundTable() : m_previous(GetSoundLookup()) { SetSoundLookup(this); }
    ~CFakeSoundTable() override { SetSoundLookup(m_previous); }
    CFakeSoundTable(const CFakeSoundTable&) = delete;
    CFakeSoundTable& operator=(const CFakeSoundTable&) = delete;

    // The stream data of every type; set before the first Add.
    void SetStream(const std::vector<uint8_t>& data) { m_stream.assign(data.begin(), data.end()); }
    // A type made from the attributes of a "Sound" asset's profile, with stream data.
    CSoundType& Add(const std::string& id, const std::string& attributes = "")
    {
        const zj::res::CAssetKey profile = Key("p");
        zj::res::CSoundAssetDesc desc(Key("Sound"), zj::res::EmptyKey(), &profile);
        const std::string document =
            zj::res::test::Xml("<Sound id='" + id + "'><profile id='p' " + attributes + "/></Sound>");
        EXPECT_EQ(zj::res::CXmlAssetLoader::Load(zj::res::test::BlockOf(document), &desc), zj::core::kResultOk);
        CSoundType& type = m_types[Key(id)];
        type.SetGroupCode(desc.GetGroupCode());
        type.SetVolume(desc.GetVolume(), 0, 0);
        type.SetRepeatCount(desc.GetRepeatCount());
        type.SetMaxPlays(desc.GetMaxPlays());
        type.SetPlayDelay(desc.GetPlayDelay());
        zj::res::CAssetData data;
        data.blockCount = 1;
        data.blocks[0] = zj::res::test::BlockOf(m_stream);
        type.SetData(data);
        return type;
    }
    CSoundType& Get(const std::string& id) { return m_types.at(Key(id)); }
    const uint8_t* StreamBytes() const { return reinterpret_cast<const uint8_t*>(m_stream.data()); }

    CSoundType* GetSound(const zj::core::CKeyString& id) override
    {
        ++lookups;
        const auto found = m_types.find(id);
        return found != m_types.end() ? &found->second : nullptr;
    }
    void VisitSounds(const Visitor& visit) override
    {
        for (auto& [id, type] : m_types) {
            if (!visit(id, type))
                return;
        }
    }

    int lookups = 0;

private:
    struct CKeyLess {
        using is_transparent = void;
        bool operator()(const zj::core::CKeyString& a, const zj::core::CKeyString& b) const
        {
            return a.Compare(zj::core::CKeyString::kNarrow, b) < 0;
        }
    };

    std::string m_stream = "OggS encoded stream";
    std::map<zj::res::CAssetKey, CSoundType, CKeyLess> m_types;
    ISoundLookup* m_previous;
};

// A manager installed as the process's one for its lifetime.
struct CInstalledManager {
    explicit CInstalledManager(CAudioManager::TickSource ticks) : manager(std::move(ticks))
    {
        SetAudioManager(&manager);
    }
    ~CInstalledManager() { SetAudioManager(nullptr); }

    CAudioManager manager;
};

// Stepped game time, a pool, an installed manager whose statistics ticks come from
// ticks, and a table of types made on the manager's clock.
class CAudioTest : public ::testing::Test {
protected:
    ~CAudioTest() override { manager.StopAllAndClear(); } // as the resource manager does before unloading

    // One frame: game time moves on by ms, then the manager updates.
    void Frame(uint32_t ms)
    {
        time.Step(ms);
        manager.Update();
    }
    // Frames of the given lengths.
    void Frames(std::initializer_list<uint32_t> lengths)
    {
        for (const uint32_t ms : lengths)
            Frame(ms);
    }
    int32_t Play(const std::string& id) { return manager.Play(Key(id), -2, -2, -2, -2, -2); }
    zj::test::CScopedTimeManager time;
    uint64_t ticks = 0;
    CRecordingPool pool;
    CInstalledManager installed{[this] { return ticks; }};
    CAudioManager& manager = installed.manager;
    CFakeSoundTable table;
};

} // namespace zj::sound::test
