/*
 * Carries out the sleep, sound, animation and video script commands. The constructors decode the
 * command record and start the effect at once, so the work is under way before the first Update; a
 * record with an unexpected argument count ends as a finished command that did nothing. Commands
 * that wait keep their remaining time and use it up in Update, which calls Finish when nothing is
 * left.
 */
#include "qe/scripts/MediaCommands.h"

#include "engine/core/BaseAudioManager.h"
#include "engine/core/Clock.h"
#include "engine/res/KeyStringValue.h"
#include "engine/res/XmlNumbers.h"
#include "qe/ClipObject.h"
#include "qe/ImageObject.h"
#include "qe/Scene.h"
#include "qe/VideoObject.h"
#include "qe/scripts/ScriptDumpFormat.h"

#include <algorithm>
#include <limits>

namespace qe::scripts {

namespace {

// The sound type's defaults for every optional play value.
int32_t PlayWithDefaults(const zj::core::CKeyString& sound)
{
    // Without an audio manager the handle is 0 and the script goes on in silence.
    zj::sound::CBaseAudioManager* audio = zj::sound::GetAudioManager();
    return audio != nullptr ? audio->Play(sound, -2.0f, -2.0f, -2, -2, -2) : 0;
}

} // namespace

void CCountdownCommand::Update()
{
    if (IsFinished())
        return;
    m_remaining = CountDown(m_remaining);
    if (m_remaining == 0)
        Finish();
}

CSleepCommand::CSleepCommand(const uint8_t* at, CScene* scene, uint32_t user) : CCountdownCommand(scene, user, 0)
{
    const dump::CCommandRecordView record(at);
    const double duration = record.ArgumentCount() == 1 ? ReadScriptNumber(record.ArgumentText(0)) : 0.0;
    // Finishing here leaves m_remaining at 0; Update then returns at its IsFinished test.
    if (record.ArgumentCount() != 1 || duration < 0.1) {
        Finish();
        return;
    }
    m_remaining = static_cast<uint32_t>(zj::core::TruncateMilliseconds(duration));
}

CPlaySoundCommand::CPlaySoundCommand(const uint8_t* at, CScene* scene, uint32_t user) : CCommandBase(scene, user)
{
    const dump::CCommandRecordView record(at);
    switch (record.ArgumentCount()) {
    case 1:
        PlayWithDefaults(record.ArgumentValue(0));
        break;
    case 2:
        // A time of -1 equals kNoStop, so the sound plays on and the command finishes below. Other
        // times of 0 or less stop the sound at the first Update.
        m_remaining = zj::res::ReadXmlInteger(record.ArgumentText(0));
        m_handle = PlayWithDefaults(record.ArgumentValue(1));
        break;
    default:
        break;
    }
    // Also covers an unexpected argument count, because m_remaining then still holds its initial
    // kNoStop.
    if (m_remaining == kNoStop)
        Finish();
}

void CPlaySoundCommand::Update()
{
    if (IsFinished() || m_remaining == kNoStop)
        return;
    // Subtracted in 64 bits and clamped, so a very negative time cannot overflow. With 10 left and
    // a frame of 11 the result is -1, the value of kNoStop, but the same call goes on to stop the
    // sound and finish, so it is not taken for that mark.
    const int64_t left = static_cast<int64_t>(m_remaining) - FrameDelta();
    m_remaining = static_cast<int32_t>(std::max<int64_t>(left, std::numeric_limits<int32_t>::min()));
    if (m_remaining > 0)
        return;
    if (zj::sound::CBaseAudioManager* audio = zj::sound::GetAudioManager())
        audio->Stop(m_handle, kStopFadeMs);
    Finish();
}

CPlayAnimationCommand::CPlayAnimationCommand(const uint8_t* at, CScene* scene, uint32_t user)
    : CCountdownCommand(scene, user, static_cast<uint32_t>(-1))
{
    const dump::CCommandRecordView record(at);
    const uint32_t count = record.ArgumentCount();
    CSceneObject* object = count == 1 || count == 2 ? FindObject(record.ArgumentText(0)) : nullptr;
    if (object == nullptr) {
        Finish();
        return;
    }
    // A negative wait in the script acts like a missing one: -20 selects the object's own length,
    // while 0 is a real wait of nothing.
    const double wait = count == 2 ? ReadScriptNumber(record.ArgumentText(1)) : -1.0;
    // The given wait, else the object's own length.
    const auto remaining = [wait](int64_t length) {
        return static_cast<uint32_t>(wait < 0 ? length : zj::core::TruncateMilliseconds(wait));
    };
    switch (object->GetType()) {
    case CSceneObject::kTypeClip: {
        auto* clip = static_cast<CClipObject*>(object);
        m_remaining = remaining(clip->GetDuration());
        clip->PlayFromStart();
        break;
    }
    case CSceneObject::kTypeImage: {
        auto* image = static_cast<CImageObject*>(object);
        m_remaining = remaining(image->GetAnimationLength());
        image->RewindAnimation();
        break;
    }
    case CSceneObject::kTypeVideo: {
        auto* video = static_cast<CVideoObject*>(object);
        video->Start();
        // A looping video has no end to wait for, so the command finishes even when a wait was
        // given.
        if (video->IsLooping()) {
            Finish();
            return;
        }
        m_remaining = remaining(video->GetLength());
        break;
    }
    default:
        Finish();
        return;
    }
    // A length of -1 would be 4294967295 as unsigned, a wait of about 49 days; it becomes 0
    // instead.
    if (m_remaining == static_cast<uint32_t>(-1))
        m_remaining = 0;
}

CStopVideoCommand::CStopVideoCommand(const uint8_t* at, CScene* scene, uint32_t user) : CCommandBase(scene, user)
{
    const dump::CCommandRecordView record(at);
    if (record.ArgumentCount() == 1 && scene != nullptr) {
        CSceneObject* object = scene->FindObject(record.ArgumentValue(0));
        // The type test guards the static_cast: an object of another type with that id is left
        // alone.
        if (object != nullptr && object->GetType() == CSceneObject::kTypeVideo)
            static_cast<CVideoObject*>(object)->StopAndClear();
    }
    Finish();
}

} // namespace qe::scripts
