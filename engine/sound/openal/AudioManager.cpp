/*
 * Keeps the table of playing sounds, keyed by handle, and carries out play, pause, stop and value
 * changes on them. Calls with a handle act on one playing instance, calls with a sound id on the
 * type found through the sound lookup. Stopping only marks a sound; Update, run once per frame,
 * drops stopped entries and advances the rest. Beside the table, m_levels counts the playing
 * sounds of each priority, so that higher levels can duck lower ones; entries that were counted
 * therefore have to leave through Erase, which keeps the two in step.
 */
#include "engine/sound/openal/AudioManager.h"

#include "engine/core/AppSettings.h"
#include "engine/core/Format.h"
#include "engine/core/TextConversion.h"
#include "engine/core/TimeManager.h"
#include "engine/diag/MessageBox.h"
#include "engine/res/SoundGroups.h"
#include "engine/sound/openal/OpenAl.h"
#include "engine/sound/openal/SoundLookup.h"
#include "engine/sound/openal/SoundSource.h"
#include "engine/sound/openal/SoundType.h"
#include "platform/os/Clock.h"

#include <cmath>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

namespace zj::sound {

namespace {

using zj::core::CKeyString;

const zj::core::CKeyStringStorage<24> kClockName("BaseAudioManager");

std::unique_ptr<CAudioManager>& Singleton()
{
    // A function-local static is built on first use, so it does not depend on the order in which
    // other globals are initialized.
    static std::unique_ptr<CAudioManager> manager;
    return manager;
}

} // namespace

// An empty tick source falls back to the monotonic clock; passing one in lets the caller drive the
// statistics timer. CreateAudioManager sets m_available again once OpenAL has been initialized.
CAudioManager::CAudioManager(TickSource ticks)
    : m_available(GetSoundSourcePool() != nullptr)
    , m_clock(zj::core::GetTimeManager().CreateClock(kClockName, nullptr))
    , m_ticks(ticks ? std::move(ticks) : TickSource(platform::os::MonotonicMilliseconds))
{
}

CAudioManager::~CAudioManager()
{
    // The sounds go while OpenAL is still up, since they can still refer to sources that play
    // through it.
    StopAllAndClear();
    ShutdownOpenAl(true);
}

CSoundType* CAudioManager::FindType(const CKeyString& soundId)
{
    ISoundLookup* lookup = GetSoundLookup();
    if (soundId.GetLength() == 0 || lookup == nullptr)
        return nullptr;
    return lookup->GetSound(soundId);
}

// The pointer leads into m_playing and is good only until that entry is erased, so look the handle
// up again instead of keeping it across an Update.
CSoundImpl* CAudioManager::FindSound(int32_t handle)
{
    const auto found = m_playing.find(handle);
    return found != m_playing.end() ? &found->second : nullptr;
}

// ---- Playing

int32_t CAudioManager::Play(const CKeyString& soundId, float pan, float volume, int32_t priority,
                            int32_t repeatCount, int32_t unused)
{
    return StartSound(soundId, nullptr, pan, volume, priority, repeatCount, static_cast<float>(unused));
}

int32_t CAudioManager::PlayInGroup(const CKeyString& soundId, const CKeyString& group, float pan, float volume,
                                   int32_t priority, int32_t repeatCount, float unused)
{
    return StartSound(soundId, &group, pan, volume, priority, repeatCount, unused);
}

// Returns the new handle, or 0 when the type is unknown, cannot play, or the start fails; 0
// therefore has to stay unused as a handle. The entry is made first because SetPlayParams finds
// the sound by its handle.
int32_t CAudioManager::StartSound(const CKeyString& soundId, const CKeyString* group, float pan, float volume,
                                  int32_t priority, int32_t repeatCount, float unused)
{
    CSoundType* type = FindType(soundId);
    if (type == nullptr || !type->CanPlay())
        return 0;
    const int32_t handle = NewHandle();
    const auto [entry, inserted] = m_playing.try_emplace(handle, *type);
    if (!inserted)
        return 0;
    // Set before the start, so that Start already sees the sound in its group.
    if (group != nullptr)
        entry->second.SetGroupCode(zj::res::GroupCodeOf(*group));
    if (!SetPlayParams(handle, pan, volume, priority, repeatCount, unused)) {
        // Erased directly and not through Erase: the sound has not entered its level yet, and
        // LeaveLevel would take away the count of another sound of the same priority.
        m_playing.erase(entry);
        return 0;
    }
    // A sound started while the audio clock is paused starts paused as deep.
    for (int32_t pauses = TotalPauseDepth(); pauses > 0; --pauses)
        Pause(handle, true);
    // The priority is read back from the sound instead of taken from the argument, so that Erase
    // later leaves the very level that was entered here.
    EnterLevel(entry->second.GetPriority());
    return handle;
}

// Sums the pause counts of the audio clock and of its ancestors. With the clock paused once and
// its parent twice the answer is 3, and StartSound pauses a new sound three times, so that it
// takes as many resumes as the sounds that were already playing.
int32_t CAudioManager::TotalPauseDepth() const
{
    int32_t depth = 0;
    for (const zj::core::CClock* clock = m_clock; clock != nullptr; clock = clock->GetParent())
        depth += clock->GetPauseCount();
    return depth;
}

bool CAudioManager::SetPlayParams(int32_t handle, float pan, float volume, int32_t priority, int32_t repeatCount,
                                  float unused)
{
    CSoundImpl* sound = FindSound(handle);
    return sound != nullptr && sound->Start(pan, volume, priority, repeatCount, unused);
}

// ---- Pausing

bool CAudioManager::Pause(int32_t handle, bool pause)
{
    CSoundImpl* sound = FindSound(handle);
    if (sound == nullptr)
        return false;
    // Pauses are counted by the sound, so each call here adds or takes back one; StartSound relies
    // on that to reach the depth of the clock.
    if (pause)
        sound->Pause();
    else
        sound->Resume();
    return true;
}

// Unlike PauseAll, this does not nest: a matching sound that is already paused gets no second
// pause, and one that is not paused gets no resume. Pausing the same group twice therefore needs
// only one resume.
void CAudioManager::PauseMatching(const CKeyString& group, bool pause)
{
    for (auto& [handle, sound] : m_playing) {
        if (!IsInGroup(sound, group))
            continue;
        const bool paused = sound.GetPauseCount() != 0;
        if (pause && !paused)
            sound.Pause();
        else if (!pause && paused)
            sound.Resume();
    }
}

void CAudioManager::PauseAll(bool pause)
{
    for (auto& [handle, sound] : m_playing)
        Pause(handle, pause);
}

bool CAudioManager::IsPaused(int32_t handle)
{
    const CSoundImpl* sound = FindSound(handle);
    return sound != nullptr && sound->GetPauseCount() != 0;
}

bool CAudioManager::IsInGroup(const CSoundImpl& sound, const CKeyString& group) const
{
    // The sound keeps only a group code, so the code is turned back into its name for the
    // comparison.
    return zj::res::GroupNameOf(sound.GetGroupCode()).Equals(CKeyString::kNarrow, group);
}

// ---- Stopping

bool CAudioManager::Stop(int32_t handle, int32_t fadeMs)
{
    CSoundImpl* sound = FindSound(handle);
    if (sound == nullptr || sound->IsStopped())
        return false;
    // The ramp to volume 0 and the delayed stop get the same duration, so a fade of 500 ms reaches
    // silence just as the sound stops. The entry stays in the table until Update finds it stopped,
    // which is why callers may loop over m_playing while calling this.
    SetVolume(handle, 0.0f, fadeMs, 0);
    sound->StopAfter(static_cast<float>(fadeMs));
    return true;
}

// The result tells whether the id is known, not whether an instance was playing. Instances are
// matched by the address of their type.
bool CAudioManager::StopSound(const CKeyString& soundId, float fadeMs)
{
    const CSoundType* type = FindType(soundId);
    if (type == nullptr)
        return false;
    for (auto& [handle, sound] : m_playing) {
        if (&sound.GetType() == type)
            Stop(handle, zj::core::TruncateMilliseconds(fadeMs));
    }
    return true;
}

void CAudioManager::StopAll(float fadeMs)
{
    for (auto& [handle, sound] : m_playing)
        Stop(handle, zj::core::TruncateMilliseconds(fadeMs));
}

void CAudioManager::StopMatching(const CKeyString& group, float fadeMs)
{
    for (auto& [handle, sound] : m_playing) {
        // Goes straight to StopAfter: no volume ramp is set here, and fadeMs is passed on without
        // being cut to whole milliseconds.
        if (IsInGroup(sound, group))
            sound.StopAfter(fadeMs);
    }
}

void CAudioManager::StopAllAndClear()
{
    StopAll(0.0f);
    // Erases at once instead of leaving it to the next Update, so the table is empty on return, as
    // the destructor needs before it shuts OpenAL down.
    for (auto entry = m_playing.begin(); entry != m_playing.end();)
        entry = Erase(entry);
}

// Playing sounds refer to their type, so this has to run while the type still exists; afterwards
// no entry in the table points to it.
void CAudioManager::StopAllOfType(const CSoundType& type)
{
    for (auto entry = m_playing.begin(); entry != m_playing.end();) {
        if (&entry->second.GetType() != &type) {
            ++entry;
            continue;
        }
        Stop(entry->first, 0);
        entry = Erase(entry);
    }
}

// The priority is read first because the sound is gone after the erase. The level is left only
// afterwards, so a refresh set off by LeaveLevel no longer visits the removed sound. That refresh
// does not change the table, so the returned iterator stays valid for the caller's loop.
CAudioManager::PlayingTable::iterator CAudioManager::Erase(PlayingTable::iterator entry)
{
    const int32_t priority = entry->second.GetPriority();
    const auto next = m_playing.erase(entry);
    LeaveLevel(priority);
    return next;
}

// ---- Values of one sound (handle) or of a type's later plays (id)

bool CAudioManager::ChangeVolume(int32_t handle, float delta, float durationMs, float delayMs)
{
    CSoundImpl* sound = FindSound(handle);
    if (sound != nullptr)
        sound->ChangeVolume(delta, durationMs, delayMs);
    return sound != nullptr;
}

bool CAudioManager::ChangeVolume(const CKeyString& soundId, float delta, float durationMs, float delayMs)
{
    CSoundType* type = FindType(soundId);
    if (type != nullptr)
        type->ChangeVolume(delta, durationMs, delayMs);
    return type != nullptr;
}

bool CAudioManager::SetVolume(int32_t handle, float volume, int32_t durationMs, int32_t delayMs)
{
    CSoundImpl* sound = FindSound(handle);
    if (sound != nullptr)
        sound->SetVolume(volume, static_cast<float>(durationMs), static_cast<float>(delayMs));
    return sound != nullptr;
}

bool CAudioManager::SetVolume(const CKeyString& soundId, float volume, int32_t durationMs, int32_t delayMs)
{
    CSoundType* type = FindType(soundId);
    if (type != nullptr)
        type->SetVolume(volume, static_cast<float>(durationMs), static_cast<float>(delayMs));
    return type != nullptr;
}

float CAudioManager::GetVolume(int32_t handle)
{
    const CSoundImpl* sound = FindSound(handle);
    // An unknown handle gives 0, the same answer as a silent sound; the other getters fall back to
    // 0 in the same way.
    return sound != nullptr ? sound->GetVolume() : 0.0f;
}

float CAudioManager::GetVolume(const CKeyString& soundId)
{
    const CSoundType* type = FindType(soundId);
    return type != nullptr ? type->GetVolume() : 0.0f;
}

float CAudioManager::GetTypeVolume(int32_t handle)
{
    const CSoundImpl* sound = FindSound(handle);
    return sound != nullptr ? sound->GetType().GetVolume() : 0.0f;
}

bool CAudioManager::SetPriority(int32_t handle, int32_t priority)
{
    CSoundImpl* sound = FindSound(handle);
    if (sound == nullptr)
        return false;
    // The old level is left while the sound still carries the old priority; after SetPriority that
    // number would be lost and its count would stay one too high.
    LeaveLevel(sound->GetPriority());
    sound->SetPriority(priority);
    EnterLevel(sound->GetPriority());
    return true;
}

bool CAudioManager::SetPriority(const CKeyString& soundId, int32_t priority)
{
    CSoundType* type = FindType(soundId);
    // Levels count playing sounds only, so changing a type moves no count.
    if (type != nullptr)
        type->SetPriority(priority);
    return type != nullptr;
}

int32_t CAudioManager::GetPriority(int32_t handle)
{
    const CSoundImpl* sound = FindSound(handle);
    return sound != nullptr ? sound->GetPriority() : 0;
}

int32_t CAudioManager::GetPriority(const CKeyString& soundId)
{
    const CSoundType* type = FindType(soundId);
    return type != nullptr ? type->GetPriority() : 0;
}

bool CAudioManager::SetRepeatCount(int32_t handle, int32_t count)
{
    CSoundImpl* sound = FindSound(handle);
    if (sound != nullptr)
        sound->SetRepeatCount(count);
    return sound != nullptr;
}

bool CAudioManager::SetRepeatCount(const CKeyString& soundId, int32_t count)
{
    CSoundType* type = FindType(soundId);
    if (type != nullptr)
        type->SetRepeatCount(count);
    return type != nullptr;
}

int32_t CAudioManager::GetRepeatCount(int32_t handle)
{
    const CSoundImpl* sound = FindSound(handle);
    return sound != nullptr ? sound->GetRepeatCount() : 0;
}

int32_t CAudioManager::GetRepeatCount(const CKeyString& soundId)
{
    const CSoundType* type = FindType(soundId);
    return type != nullptr ? type->GetRepeatCount() : 0;
}

bool CAudioManager::SetPan(int32_t handle, float pan, float durationMs, float delayMs)
{
    CSoundImpl* sound = FindSound(handle);
    if (sound != nullptr)
        sound->SetPan(pan, durationMs, delayMs);
    return sound != nullptr;
}

bool CAudioManager::SetPan(const CKeyString& soundId, float pan, float durationMs, float delayMs)
{
    CSoundType* type = FindType(soundId);
    if (type != nullptr)
        type->SetPan(pan, durationMs, delayMs);
    return type != nullptr;
}

float CAudioManager::GetPan(int32_t handle)
{
    const CSoundImpl* sound = FindSound(handle);
    return sound != nullptr ? sound->GetPan() : 0.0f;
}

float CAudioManager::GetPan(const CKeyString& soundId)
{
    const CSoundType* type = FindType(soundId);
    return type != nullptr ? type->GetPan() : 0.0f;
}

bool CAudioManager::Refresh(int32_t handle)
{
    CSoundImpl* sound = FindSound(handle);
    if (sound != nullptr)
        sound->Refresh();
    return sound != nullptr;
}

bool CAudioManager::Refresh(const CKeyString& soundId)
{
    return FindType(soundId) != nullptr; // a type sends nothing anywhere
}

float CAudioManager::GetRate(int32_t handle)
{
    // The rate is fixed: 1 for something that exists, 0 for an unknown handle.
    return FindSound(handle) != nullptr ? 1.0f : 0.0f;
}

float CAudioManager::GetRate(const CKeyString& soundId)
{
    return FindType(soundId) != nullptr ? 1.0f : 0.0f;
}

bool CAudioManager::SetPlayDelay(const CKeyString& soundId, float delayMs)
{
    CSoundType* type = FindType(soundId);
    if (type != nullptr)
        type->SetPlayDelay(delayMs);
    return type != nullptr;
}

// Lengths are in milliseconds, while GetPlayedTime and SetPlayPosition work in seconds.
float CAudioManager::GetLength(int32_t handle)
{
    const CSoundImpl* sound = FindSound(handle);
    return sound != nullptr ? static_cast<float>(sound->GetType().GetLength()) : 0.0f;
}

float CAudioManager::GetLength(const CKeyString& soundId)
{
    const CSoundType* type = FindType(soundId);
    return type != nullptr ? static_cast<float>(type->GetLength()) : 0.0f;
}

double CAudioManager::GetPlayedTime(int32_t handle)
{
    const CSoundImpl* sound = FindSound(handle);
    if (sound == nullptr || sound->GetSource() == nullptr)
        return 0.0;
    const double played = sound->GetSource()->GetPlayedTime();
    // A looping source counts every pass; the answer is the time into the current one.
    const double length = sound->GetType().GetLength() / 1000.0;
    // With a length of 4 s and 9.5 s played, two whole passes are taken off and 1.5 s is left. A
    // time exactly equal to the length is returned as it is, and a length of 0 skips the division.
    if (length > 0.0 && played > length)
        return played - std::trunc(played / length) * length;
    return played;
}

bool CAudioManager::SetPlayPosition(int32_t handle, float seconds)
{
    CSoundImpl* sound = FindSound(handle);
    if (sound == nullptr)
        return false;
    // A sound without a source still answers true: the result says only that the handle is known.
    // With a CAlSource behind it the call also starts playback at the new position.
    if (sound->GetSource() != nullptr)
        sound->GetSource()->SetPosition(seconds);
    return true;
}

// ---- Master and group volumes

void CAudioManager::SetMasterVolume(float volume)
{
    m_masterVolume = ClampSoundValue(volume, 0.0f, 100.0f);
    RefreshAll();
}

void CAudioManager::AddGroup(const CKeyString& group)
{
    // A group that is already known keeps its volume. New ones start at 100, the value
    // GetGroupVolume also gives for unknown names, so adding a group changes nothing that can be
    // heard.
    if (m_groups.find(group) != m_groups.end())
        return;
    // The table stores its own copy of the name, so the caller's string need not outlive the call.
    zj::res::CAssetKey key;
    zj::res::CopyKey(key, group);
    m_groups.emplace(key, 100.0f);
}

void CAudioManager::SetGroupVolume(const CKeyString& group, float volume)
{
    auto found = m_groups.find(group);
    if (found == m_groups.end()) {
        AddGroup(group);
        found = m_groups.find(group);
    }
    // A name cut to the key's capacity is stored under the cut name.
    if (found == m_groups.end())
        return;
    found->second = ClampSoundValue(volume, 0.0f, 100.0f);
    RefreshAll();
}

float CAudioManager::GetGroupVolume(const CKeyString& group)
{
    const auto found = m_groups.find(group);
    return found != m_groups.end() ? found->second : 100.0f;
}

void CAudioManager::RefreshAll()
{
    for (auto& [handle, sound] : m_playing)
        sound.Refresh();
}

// ---- Priority levels

float CAudioManager::GetDuckingAbove(int32_t level)
{
    // Adds up the volumes of the levels strictly above the given one that have a sound playing.
    // Take level 3 with volume 10 and one sound, level 5 with 20 and none, level 7 with 15 and
    // two: level 2 gets 25 and level 3 gets 15. The number of sounds on a level does not multiply
    // its volume.
    float ducking = 0.0f;
    for (auto entry = m_levels.upper_bound(level); entry != m_levels.end(); ++entry) {
        if (entry->second.count != 0)
            ducking += entry->second.volume;
    }
    return ducking;
}

void CAudioManager::SetLevelVolume(int32_t level, float volume)
{
    const auto found = m_levels.find(level);
    if (found == m_levels.end()) {
        if (volume == 0.0f)
            return;
        // EnterLevel makes an entry for the level of each started sound and LeaveLevel keeps it,
        // so a missing entry means nothing plays there and the count starts at 0.
        m_levels.emplace(level, CLevel{0, volume});
    } else {
        if (found->second.volume == volume)
            return;
        found->second.volume = volume;
    }
    // Sounds on the level itself or above do not have it in their GetDuckingAbove sum, so only the
    // lower ones need a refresh.
    RefreshBelow(level);
}

void CAudioManager::EnterLevel(int32_t level)
{
    // A level seen for the first time has volume 0 and ducks nothing, so no refresh is needed.
    const auto [entry, added] = m_levels.try_emplace(level, CLevel{1, 0.0f});
    if (added)
        return;
    // Only the step from 0 to 1 changes the ducking; a second sound on the same level adds nothing
    // to the sum.
    if (++entry->second.count == 1 && entry->second.volume != 0.0f)
        RefreshBelow(level);
}

void CAudioManager::LeaveLevel(int32_t level)
{
    const auto found = m_levels.find(level);
    // The check keeps the count from going below zero, which would make an empty level look
    // occupied to GetDuckingAbove. The entry itself stays, because it holds the volume for later
    // sounds of this priority.
    if (found == m_levels.end() || found->second.count == 0)
        return;
    if (--found->second.count == 0 && found->second.volume != 0.0f)
        RefreshBelow(level);
}

void CAudioManager::RefreshBelow(int32_t level)
{
    for (auto& [handle, sound] : m_playing) {
        if (sound.GetPriority() < level)
            sound.Refresh();
    }
}

// ---- Frames

void CAudioManager::Update()
{
    // A device change found no device; told here, where no sound lock is held.
    if (TakeAudioDeviceWarning())
        zj::core::ShowMessageBox(2, "Warning", "Cannot initialize audio subsystem.");
    // A sound that comes to its end inside its own Update is still in the table after this pass
    // and is dropped in the next frame.
    for (auto entry = m_playing.begin(); entry != m_playing.end();) {
        if (entry->second.IsStopped()) {
            entry = Erase(entry);
        } else {
            entry->second.Update();
            ++entry;
        }
    }
    UpdateStatistics();
}

void CAudioManager::UpdateStatistics()
{
    const zj::core::CAppSettings* settings = zj::core::GetAppSettings();
    if (settings == nullptr || settings->GetDebug() < kStatisticsDebugLevel)
        return;
    const uint64_t now = m_ticks();
    // The first call only starts the period, so the first file appears a full period after the
    // debug level was reached.
    if (!m_statisticsStarted) {
        m_statisticsStarted = true;
        m_lastStatisticsTime = now;
        return;
    }
    if (now - m_lastStatisticsTime < kStatisticsPeriodMs)
        return;
    // Counted from now and not from the missed due time, so a long pause gives one file and not a
    // series of them.
    m_lastStatisticsTime = now;
    WriteStatistics();
}

// "sound_stat_<counter>" in the current folder: per sound type with playing instances,
// its id right-aligned in 20 characters and their number.
void CAudioManager::WriteStatistics()
{
    const std::string name = "sound_stat_" + std::to_string(m_statisticsCounter);
    ++m_statisticsCounter; // every attempt, wrapping after 255
    std::FILE* file = std::fopen(name.c_str(), "w");
    // When the file cannot be opened nothing is written, and the next attempt uses the next
    // number.
    if (file == nullptr)
        return;
    if (ISoundLookup* lookup = GetSoundLookup()) {
        lookup->VisitSounds([&](const CKeyString& id, CSoundType& type) {
            int count = 0;
            // Types are matched by address and the whole table is walked for each of them, so the
            // cost is types times playing sounds; that is acceptable only because it runs once per
            // period and at the debug level.
            for (const auto& [handle, sound] : m_playing)
                count += &sound.GetType() == &type ? 1 : 0;
            if (count > 0) {
                const std::u16string wideId = zj::core::Utf8ToWide(zj::res::KeyText(id));
                char16_t line[160];
                const size_t length = zj::core::FormatWide(line, std::size(line), u"%20s %i\n", wideId.c_str(), count);
                std::fputs(zj::core::WideToUtf8(std::u16string_view(line, length)).c_str(), file);
            }
            return true;
        });
    }
    std::fclose(file);
}

// The reverse of FindType: walks the sounds until the address matches and returns null if none
// does. The result points to the lookup's own key, so it is valid only as long as the lookup keeps
// that entry.
const CKeyString* CAudioManager::FindSoundType(const CSoundType& type)
{
    ISoundLookup* lookup = GetSoundLookup();
    if (lookup == nullptr)
        return nullptr;
    const CKeyString* found = nullptr;
    lookup->VisitSounds([&](const CKeyString& id, CSoundType& candidate) {
        if (&candidate == &type)
            found = &id;
        // Returning false ends the walk at the first match.
        return found == nullptr;
    });
    return found;
}

void CreateAudioManager()
{
    // A second call keeps the existing manager and only registers it again. If InitOpenAl fails
    // the manager is registered all the same, with m_available false.
    if (!Singleton()) {
        Singleton() = std::make_unique<CAudioManager>();
        Singleton()->m_available = InitOpenAl(true);
    }
    SetAudioManager(Singleton().get());
}

void DestroyAudioManager()
{
    // Unregistered first, so that nobody can fetch the manager while its destructor stops the
    // sounds and shuts OpenAL down.
    SetAudioManager(nullptr);
    Singleton().reset();
}

} // namespace zj::sound
