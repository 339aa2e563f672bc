/*
 * Exercises clip objects from parsed record to played frame, and the geometry and transform
 * arithmetic they rest on. The object tests parse XML text into a block, load a record of it into
 * a recording object, step an artificial clock and call Update, then compare the logged setter and
 * audio calls with expected strings. Records and undetached keypoints lie inside the block, so the
 * block must outlive their use. Sounds started by objects are tracked in a registry shared between
 * objects, which the tests query by object address. The log is emptied with Take before a checked
 * step, so that the step's own calls stand alone.
 */
#include "engine/misc/anim/ClipObject.h"

#include "engine/core/Clock.h"
#include "engine/core/tests/SteppedTime.h"
#include "engine/misc/anim/ClipSoundRegistry.h"
#include "engine/misc/anim/tests/ClipObjectTestSupport.h"
#include "engine/misc/anim/tests/ClipTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace zj::misc::anim;
using namespace zj::misc::anim::test;
using zj::misc::CVector2;
using Strings = std::vector<std::string>;

// Stands for a parent clip that changes nothing, so the positions an object receives are the
// interpolated keypoint values themselves.
const ClipTransform kIdentity = ClipTransform::Identity();

// Two keypoints and a sound at the first; the sound type is known and long.
const char* const kSounding = "<image id=\"cow\"><kp t=\"0\" p=\"0 0\" itpl=\"true\"/><kp t=\"1000\" p=\"100 0\"/>"
                              "<sd k=\"0\" id=\"moo\"/><sd k=\"0\" id=\"moo\"/><sd k=\"1000\" id=\"\"/></image>";

// Test objects are locals of the test bodies and die before these members, so a destructor that
// stops sounds still finds the audio recorder and the time manager alive.
class ClipObjects : public ::testing::Test {
protected:
    // 80 is the type's volume, the value that unmuting has to bring back.
    ClipObjects() { audio.types["moo"] = {5000.0f, 1, 80.0f}; }

    // Replaces the block, so a record from an earlier call must not be used afterwards. Gives null
    // when the text does not parse.
    const ClipObjectRecord* Load(const std::string& body)
    {
        block = ParseClip(ClipDocument(body));
        return block ? FirstRecord(block) : nullptr;
    }

    // Loaded, evaluated at 0 and resumed, as a clip starts its objects; the logs are cleared.
    void Start(CClipObject& object, const ClipObjectRecord* record)
    {
        object.LoadFromRecord(record, &paths);
        // The time is set before resuming because Resume puts the last processed time one before
        // the current time. From 0 that gives -1, so the next Update still passes the keypoint at
        // 0 and plays its sound.
        object.SetTime(0, true, kIdentity);
        object.Resume();
        audio.Take();
    }

    // Declared first, so it is built before the other members and destroyed after them.
    zj::test::CScopedTimeManager time;
    CRecordingAudioManager audio;
    CTestPathResolver paths;
    ClipBlock block;
};

// An object built without a clock has no timer and reads the engine time, so a step of 40 shows at
// once. One built on a clock owns a timer, which starts at 0 although the engine time is already
// 40.
TEST_F(ClipObjects, ANewObjectIsVisibleRewoundAndWhite)
{
    CRecordingObject object;
    EXPECT_TRUE(object.IsVisible());
    EXPECT_EQ(object.GetState(), CClipObject::kRewound);
    EXPECT_EQ(object.GetLastProcessedTime(), -1);
    EXPECT_EQ(object.GetKeypointCount(), 0);
    EXPECT_EQ(object.GetTimer(), nullptr);
    EXPECT_EQ(object.GetCurrentKeypoint().color.a, 255);
    EXPECT_EQ(object.GetCurrentKeypoint().color.r, 255);
    time.Step(40);
    EXPECT_EQ(object.GetCurrentTime(), 40);

    zj::core::CClock* clock = time.Get().CreateClock(zj::core::CKeyStringStorage<24>("objects"), nullptr);
    CRecordingObject timed(clock);
    ASSERT_NE(timed.GetTimer(), nullptr);
    EXPECT_EQ(timed.GetTimer()->GetClock(), clock);
    EXPECT_EQ(timed.GetCurrentTime(), 0);
}

// The log fixes the order of the setters as well as their values. The position goes in through the
// raw setter, and the colour -65536 is 0xFFFF0000, which reads as alpha 255, red 255 and no green
// or blue.
TEST_F(ClipObjects, LoadFromRecordAppliesTheRecordInOrder)
{
    CPathObject route(nullptr);
    paths.paths["route"] = &route;
    const ClipObjectRecord* record = Load("<image p=\"10 20\" py=\"-1 -2 1 -2 1 2 -1 2\" a=\"0.5\" c=\"-65536\" "
                                          "add_b=\"true\" flip=\"2\" uflags=\"9\" vis=\"true\" at=\"2\" ad=\"1\" "
                                          "path=\"route\"/>");
    ASSERT_NE(record, nullptr);
    CRecordingObject object;
    object.LoadFromRecord(record, &paths);
    EXPECT_EQ(object.Take(), (Strings{"SetPositionRaw(10, 20)", "SetCorners(-1, -2, 1, -2, 1, 2, -1, 2)",
                                 "SetAngle(0.5)", "SetColor(255, 0, 0, 255)", "SetAdditive(1)", "SetFlip(2)"}));
    EXPECT_EQ(object.GetUserFlags(), 9);
    EXPECT_TRUE(object.IsVisible());
    EXPECT_EQ(object.GetPlayMode(), CClipObject::kThereAndBack);
    EXPECT_EQ(object.GetDirection(), CClipObject::kBackwards);
    EXPECT_EQ(object.GetPathObject(), &route);
    EXPECT_EQ(object.GetRecord(), record);
    // The object points at the keypoints in the clip data; loading makes no copy.
    EXPECT_EQ(object.GetKeypoints(), GetClipRecordKeypoints(record));
    EXPECT_EQ(zj::res::KeyText(object.GetRecordId()), "");
}

// Both modes are set before loading so that an ignored value can be told from a reset one. The
// path behaves differently: a name that resolves to nothing clears the path set earlier.
TEST_F(ClipObjects, OutOfRangeModesAndUnknownPathsAreIgnored)
{
    const ClipObjectRecord* record = Load("<image at=\"3\" ad=\"-1\" path=\"nowhere\"/>");
    ASSERT_NE(record, nullptr);
    CRecordingObject object;
    object.SetPlayMode(CClipObject::kLoop);
    object.SetDirection(CClipObject::kBackwards);
    CPathObject other(nullptr);
    object.SetPath(&other);
    object.LoadFromRecord(record, &paths);
    EXPECT_EQ(object.GetPlayMode(), CClipObject::kLoop);
    EXPECT_EQ(object.GetDirection(), CClipObject::kBackwards);
    EXPECT_EQ(object.GetPathObject(), nullptr);
    EXPECT_FALSE(object.IsVisible()); // "vis" is not "true"
}

// One row of the state table: an object is started and run for 100, brought into a state by
// before, and judged by what act alone does to it.
struct StateCase {
    const char* name;
    // Chooses between the sounding record and an image without keypoints, which has nothing to
    // play.
    bool keypoints;
    std::function<void(CClipObject&)> before; // after the start, which fired sound 1
    std::function<void(CClipObject&)> act;
    CClipObject::State state;
    // When false, the two timer values below are not checked.
    bool timer;       // the object has a timer afterwards
    bool timerPaused; // and it is paused
    int32_t timerTime;
    // 99 after a resume at 100, and -1 after a rewind.
    int32_t lastProcessed;
    Strings audio; // calls of act, IsPlaying left out
};

class ClipObjectStates : public ClipObjects, public ::testing::WithParamInterface<StateCase> {};

TEST_P(ClipObjectStates, ChangeStateTimerAndSounds)
{
    const StateCase& c = GetParam();
    const ClipObjectRecord* record = Load(c.keypoints ? kSounding : "<image/>");
    ASSERT_NE(record, nullptr);
    // A start away from 0 shows that time without a timer counts from the moment of SetTime: after
    // the next step the engine stands at 400, but the object at 100.
    time.Step(300); // engine time 300 when the object starts
    CRecordingObject object;
    object.LoadFromRecord(record, &paths);
    object.SetTime(0, true, kIdentity);
    object.Resume();
    time.Step(100);
    object.Update(kIdentity);
    // The record names the same sound twice at the first keypoint, yet a single sound is
    // registered for the object.
    EXPECT_EQ(ClipSoundRegistry::CountObjectSounds(&object), c.keypoints ? 1u : 0u);
    c.before(object);
    // Drops the calls made by the start and by before, so the comparison sees those of act alone.
    audio.Take();
    c.act(object);
    EXPECT_EQ(audio.Take(), c.audio);
    EXPECT_EQ(object.GetState(), c.state);
    // Must stop the test on a mismatch, since the checks below go through the timer pointer.
    ASSERT_EQ(object.GetTimer() != nullptr, c.timer);
    if (c.timer) {
        EXPECT_EQ(object.GetTimer()->GetClock(), &time.Get().GetRootClock());
        EXPECT_EQ(object.GetTimer()->IsPaused(), c.timerPaused);
        // Pauses are counted, so a second pause on an already paused timer would show here as 2
        // and a single resume would no longer set it running.
        EXPECT_EQ(object.GetTimer()->GetPauseCount(), c.timerPaused ? 1 : 0);
        EXPECT_EQ(object.GetTimer()->total, c.timerTime);
    }
    EXPECT_EQ(object.GetLastProcessedTime(), c.lastProcessed);
}

// Fills the before step of rows that act directly on the playing object.
void Nothing(CClipObject&) {}

// The object stands at 100 when act runs. Pausing creates a timer holding 100, and resuming keeps
// that timer but sets the last processed time to 99, so a keypoint exactly at 100 would be passed
// again. Rewinding leaves a paused timer at 0. Resuming an object that already plays creates no
// timer, and one without keypoints stays rewound whatever is called. In the audio calls the first
// number is the sound, and the second number of Pause is 1 to pause and 0 to continue.
INSTANTIATE_TEST_SUITE_P(Table, ClipObjectStates,
    ::testing::Values(
        StateCase{"PausePausesSoundsAndMakesAPausedTimerAtNow", true, Nothing, [](CClipObject& o) { o.Pause(); },
            CClipObject::kPaused, true, true, 100, 100, {"Pause(1, 1)"}},
        StateCase{"ResumeOfAPausedObjectResumesOnce", true, [](CClipObject& o) { o.Pause(); },
            [](CClipObject& o) { o.Resume(); }, CClipObject::kPlaying, true, false, 100, 99, {"Pause(1, 0)"}},
        StateCase{"ResumeOfAPlayingObjectOnlyMovesTheLastTime", true, Nothing, [](CClipObject& o) { o.Resume(); },
            CClipObject::kPlaying, false, false, 0, 99, {}},
        StateCase{"RewindStopsSounds", true, Nothing, [](CClipObject& o) { o.Rewind(); }, CClipObject::kRewound, true,
            true, 0, -1, {"Stop(1, 0)"}},
        StateCase{"RewindOfAPausedObjectKeepsOnePause", true, [](CClipObject& o) { o.Pause(); },
            [](CClipObject& o) { o.Rewind(); }, CClipObject::kRewound, true, true, 0, -1, {"Stop(1, 0)"}},
        StateCase{"PauseWithoutKeypoints", false, Nothing, [](CClipObject& o) { o.Pause(); }, CClipObject::kRewound,
            false, false, 0, -1, {}},
        StateCase{"ResumeWithoutKeypoints", false, Nothing, [](CClipObject& o) { o.Resume(); },
            CClipObject::kRewound, false, false, 0, -1, {}},
        StateCase{"RewindWithoutKeypoints", false, Nothing, [](CClipObject& o) { o.Rewind(); },
            CClipObject::kRewound, false, false, 0, -1, {}}),
    [](const ::testing::TestParamInfo<StateCase>& info) { return std::string(info.param.name); });

TEST_F(ClipObjects, PausedSoundsThatEndedArePrunedFirst)
{
    CRecordingObject object;
    Start(object, Load(kSounding));
    time.Step(10);
    object.Update(kIdentity); // passes the keypoint at 0 and starts its sound
    ASSERT_EQ(ClipSoundRegistry::CountObjectSounds(&object), 1u);
    // The sound ends behind the object's back: the registry still lists it until the object next
    // looks.
    audio.End(1);
    audio.Take();
    object.Pause();
    // Take(true) includes the IsPlaying queries that plain Take leaves out. The ended sound is
    // asked about and dropped, and no Pause call goes to it.
    EXPECT_EQ(audio.Take(true), (Strings{"IsPlaying(1)"}));
    EXPECT_EQ(ClipSoundRegistry::CountObjectSounds(&object), 0u);
}

TEST_F(ClipObjects, MutingTwiceCallsOnceAndUnmutingRestoresTheTypeVolume)
{
    CRecordingObject object;
    Start(object, Load(kSounding));
    // Rewinding and resuming before the first Update still leaves the keypoint at 0 ahead, so one
    // sound starts below.
    object.Rewind();
    object.Resume();
    time.Step(10);
    object.Update(kIdentity);
    ASSERT_EQ(ClipSoundRegistry::CountObjectSounds(&object), 1u);
    audio.Take();
    object.SetMuted(true);
    EXPECT_EQ(audio.Take(), (Strings{"SetVolume(1, 0, 0, 0)"}));
    object.SetMuted(true);
    // The second mute does not even query the audio manager, as the full log shows.
    EXPECT_EQ(audio.Take(true), Strings{});
    audio.SetVolume(1, 30.0f, 0, 0); // a volume set in between
    audio.Take();
    // Muting keeps no earlier volume. Unmuting asks for the volume of the sound's type and sets
    // 80, so the 30 set in between is lost.
    object.SetMuted(false);
    EXPECT_EQ(audio.Take(), (Strings{"GetTypeVolume(1)", "SetVolume(1, 80, 0, 0)"}));
    EXPECT_FALSE(object.IsMuted());
}

// Two objects whose sounds interleave in the shared list.
TEST_F(ClipObjects, DestroyingAnObjectStopsItsSoundsOnly)
{
    const ClipObjectRecord* record = Load("<image><kp t=\"0\"/><kp t=\"100\"/><kp t=\"200\"/><kp t=\"300\"/>"
                                          "<sd k=\"0\" id=\"moo\"/><sd k=\"200\" id=\"moo\"/></image>");
    ASSERT_NE(record, nullptr);
    auto first = std::make_unique<CRecordingObject>();
    auto second = std::make_unique<CRecordingObject>();
    for (CRecordingObject* o : {first.get(), second.get()}) {
        o->LoadFromRecord(record, &paths);
        o->SetTime(0, true, kIdentity);
        o->Resume();
    }
    // The first round runs at time 0 and starts sounds 1 and 2, the second at 200 and starts 3 and
    // 4. The first object therefore holds 1 and 3, the second 2 and 4, mixed in the shared list.
    for (int frame = 0; frame < 2; ++frame) {
        first->Update(kIdentity);
        second->Update(kIdentity);
        time.Step(200);
    }
    ASSERT_EQ(ClipSoundRegistry::CountObjectSounds(first.get()), 2u);
    ASSERT_EQ(ClipSoundRegistry::CountObjectSounds(second.get()), 2u);
    audio.Take();
    first.reset();
    Strings stopped = audio.Take();
    // Sorted because the test does not prescribe the order in which an object stops its sounds.
    std::sort(stopped.begin(), stopped.end());
    EXPECT_EQ(stopped, (Strings{"Stop(1, 0)", "Stop(3, 0)"}));
    EXPECT_EQ(ClipSoundRegistry::CountObjectSounds(second.get()), 2u);
    second.reset();
    stopped = audio.Take();
    std::sort(stopped.begin(), stopped.end());
    EXPECT_EQ(stopped, (Strings{"Stop(2, 0)", "Stop(4, 0)"}));
}

// Objects that outlive the audio manager neither call it nor leave pairs behind.
TEST_F(ClipObjects, WithoutAnAudioManagerNothingIsCalled)
{
    auto object = std::make_unique<CRecordingObject>();
    // Kept to ask the registry about the object after it has been destroyed.
    const CRecordingObject* address = object.get();
    Start(*object, Load(kSounding));
    object->Rewind();
    object->Resume();
    time.Step(10);
    object->Update(kIdentity);
    ASSERT_EQ(ClipSoundRegistry::CountObjectSounds(address), 1u);
    audio.Take();
    // From here the object goes through muting, pausing, rewinding, playing and destruction with
    // no manager to call, while the registry still holds its sound.
    zj::sound::SetAudioManager(nullptr);
    object->SetMuted(true);
    object->Pause();
    object->Rewind();
    object->Resume();
    time.Step(10);
    object->Update(kIdentity); // the sound at 0 is passed again: nothing plays
    object.reset();
    zj::sound::SetAudioManager(&audio);
    EXPECT_EQ(audio.Take(true), Strings{});
    // The entry has to go even though no Stop could be sent: the registry is asked by address, and
    // a later object at the same address would otherwise appear to own the sound.
    EXPECT_EQ(ClipSoundRegistry::CountObjectSounds(address), 0u);
}

TEST_F(ClipObjects, ACopyOfOwnedKeypointsIsIndependent)
{
    zj::core::CClock* clock = time.Get().CreateClock(zj::core::CKeyStringStorage<24>("copies"), nullptr);
    const ClipObjectRecord* record = Load(kSounding);
    ASSERT_NE(record, nullptr);
    CRecordingObject object(clock);
    object.LoadFromRecord(record, &paths);
    // A value other than 0 shows that a clone takes over the timer's time and does not start
    // afresh.
    object.GetTimer()->total = 250;
    object.SetUserFlags(5);
    CRecordingMarkers markers;
    object.SetMarkerListener(&markers);

    // Before detaching, the clone shares the record's keypoints, but it gets a timer of its own on
    // the same clock.
    const auto viewing = object.Clone();
    EXPECT_EQ(viewing->GetKeypoints(), GetClipRecordKeypoints(record));
    EXPECT_FALSE(viewing->OwnsKeypoints());
    ASSERT_NE(viewing->GetTimer(), nullptr);
    EXPECT_NE(viewing->GetTimer(), object.GetTimer());
    EXPECT_EQ(viewing->GetTimer()->GetClock(), clock);
    EXPECT_EQ(viewing->GetTimer()->total, 250);
    EXPECT_EQ(viewing->GetUserFlags(), 5);
    EXPECT_EQ(viewing->GetMarkerListener(), &markers);
    EXPECT_STREQ(viewing->GetTypeName(), CRecordingObject::kTypeName);

    // Once the object owns its keypoints, a clone must own another copy. Sharing them would let
    // the write of 55 below reach the original and would leave two owners for one array.
    object.DetachKeypoints();
    ASSERT_TRUE(object.OwnsKeypoints());
    const auto owning = object.Clone();
    ASSERT_TRUE(owning->OwnsKeypoints());
    EXPECT_NE(owning->GetOwnKeypoints(), object.GetOwnKeypoints());
    owning->GetOwnKeypoints()[1].x = 55.0f;
    EXPECT_EQ(object.GetKeypoints()[1].x, 100.0f);
    EXPECT_EQ(GetClipRecordKeypoints(record)[1].x, 100.0f);
}

TEST_F(ClipObjects, DetachingLeavesTheClipDataAlone)
{
    const ClipObjectRecord* record = Load(kSounding);
    ASSERT_NE(record, nullptr);
    // The block begins with its own size in bytes, which makes it possible to copy the whole of it
    // and compare it after the writes.
    const std::vector<unsigned char> before(block.get(), block.get() + ReadAt<uint32_t>(block.get(), 0));
    CRecordingObject object;
    object.LoadFromRecord(record, &paths);
    object.DetachKeypoints();
    ASSERT_NE(object.GetKeypoints(), GetClipRecordKeypoints(record));
    object.GetOwnKeypoints()[0].time = 77;
    object.GetOwnKeypoints()[1].angle = 3.0f;
    EXPECT_EQ(std::memcmp(before.data(), block.get(), before.size()), 0);
    EXPECT_EQ(object.GetKeypoints()[0].time, 77);
}

// Keypoints changed through the object's own copy are walked from their new times.
TEST_F(ClipObjects, ChangedOwnKeypointsAreWalkedAfresh)
{
    CRecordingObject object;
    // Interpolates from 0 to 100 over the first 1000, so the position is 50 at time 500.
    Start(object, Load("<image><kp t=\"0\" p=\"0 0\" itpl=\"true\"/><kp t=\"1000\" p=\"100 0\"/>"
                       "<kp t=\"2000\" p=\"200 0\"/></image>"));
    object.DetachKeypoints();
    time.Step(500);
    object.Update(kIdentity);
    EXPECT_FLOAT_EQ(object.position.x, 50.0f);
    // At time 600 a walk that still used the old time of 1000 would give 60; the new time gives
    // 100.
    object.GetOwnKeypoints()[1].time = 600;
    time.Step(100);
    object.Update(kIdentity);
    EXPECT_FLOAT_EQ(object.position.x, 100.0f); // the keypoint now at 600 is reached
}

// A replaced list is the object's own copy; its count, end and walk follow it.
TEST_F(ClipObjects, ReplacedKeypointsAreCountedAndWalked)
{
    CRecordingObject object;
    const ClipObjectRecord* record = Load("<image><kp t=\"0\" p=\"0 0\" itpl=\"true\"/><kp t=\"1000\" p=\"100 0\"/>"
                                          "<kp t=\"2000\" p=\"200 0\"/></image>");
    Start(object, record);
    // Takes the record's second and third keypoints as raw material and rewrites them into a list
    // that runs from 10 at time 0 to 50 at time 400.
    std::vector<ClipKeypoint> list(object.GetKeypoints() + 1, object.GetKeypoints() + 3);
    list[0].time = 0;
    list[0].x = 10.0f;
    list[1].time = 400;
    list[1].x = 50.0f;
    // Only the record's first keypoint was marked for interpolation, and it is not in this list,
    // so the flag is set by hand.
    list[0].interpolate = 1;
    object.SetKeypoints(list.data(), 2);
    list[1].x = -1.0f; // the object holds a copy
    EXPECT_EQ(object.GetKeypointCount(), 2);
    EXPECT_EQ(object.GetEndTime(), 400);
    EXPECT_TRUE(object.OwnsKeypoints());
    EXPECT_EQ(GetClipRecordKeypoints(record)[1].x, 100.0f);
    time.Step(200);
    object.Update(kIdentity);
    // Halfway through the new list: 10 + (50 - 10) x 200 / 400 = 30.
    EXPECT_FLOAT_EQ(object.position.x, 30.0f);
    const auto copy = object.Clone();
    EXPECT_EQ(copy->GetKeypointCount(), 2);
    EXPECT_EQ(copy->GetKeypoints()[1].x, 50.0f);
    // A null list empties the object whatever count comes with it, so the 3 is not used to read
    // anything.
    object.SetKeypoints(nullptr, 3);
    EXPECT_EQ(object.GetKeypointCount(), 0);
    EXPECT_EQ(object.GetEndTime(), 0);
    // Loading again replaces the emptied list with the three keypoints of the record.
    object.LoadFromRecord(record, &paths);
    EXPECT_EQ(object.GetKeypointCount(), 3);
}

// The end is the time of the last keypoint, doubled when the object plays there and back: 1000
// becomes 2000. The mode is taken into account at the time of asking, so changing it needs no
// reload.
TEST_F(ClipObjects, EndTimeDoublesThereAndBack)
{
    const ClipObjectRecord* record = Load(kSounding);
    CRecordingObject object;
    EXPECT_EQ(object.GetEndTime(), 0);
    object.LoadFromRecord(record, &paths);
    EXPECT_EQ(object.GetEndTime(), 1000);
    object.SetPlayMode(CClipObject::kThereAndBack);
    EXPECT_EQ(object.GetEndTime(), 2000);
    object.SetPlayMode(CClipObject::kLoop);
    EXPECT_EQ(object.GetEndTime(), 1000);
}

// The record lists three sounds. The one without a name is left out, and the repeated name is kept
// twice, so a caller that needs distinct ids has to remove duplicates itself.
TEST_F(ClipObjects, DependenciesAreTheNamedSounds)
{
    CRecordingObject object;
    object.LoadFromRecord(Load(kSounding), &paths);
    zj::res::CAssetIdList list;
    // The ids arrive through the list; the returned number is 0 although two were added.
    EXPECT_EQ(object.GetDependencies(&list, zj::res::EmptyKey()), 0u);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(zj::res::KeyText(list[0]), "moo");
    EXPECT_EQ(zj::res::KeyText(list[1]), "moo");
}

// A straight horizontal path from (0, 0) to (100, 0) in a frame of 100 x 100.
const char* const kRoute = "<path id=\"route\" p=\"0 0\" py=\"0 0 100 0 100 100 0 100\" closed=\"0\">"
                           "<p p1=\"0 0\" p2=\"0 0\" a=\"0 0\"/><p p1=\"1 0\" p2=\"1 0\" a=\"1 0\"/></path>";

TEST_F(ClipObjects, SnappingPutsPositionsOnTheFollowedPath)
{
    block = ParseClip(ClipDocument(std::string(kRoute) + "<image snap=\"true\" path=\"route\" p=\"30 20\"/>"
                                   "<image path=\"route\" p=\"30 20\"/>"));
    ASSERT_TRUE(block);
    // The path has to be loaded and entered in the resolver before the images load, because they
    // look up its name while loading.
    const ClipObjectRecord* pathRecord = FirstRecord(block);
    CPathObject route(nullptr);
    route.LoadFromRecord(pathRecord, &paths);
    paths.paths["route"] = &route;
    // Two path points make one segment, as the path is not closed.
    ASSERT_EQ(route.GetPath().GetSegmentCount(), 1);

    // The record's position is set before its path is known, so it stays as authored.
    CRecordingObject snapped;
    snapped.LoadFromRecord(NextClipRecord(pathRecord), &paths);
    EXPECT_EQ(snapped.position.y, 20.0f);
    ASSERT_EQ(snapped.GetPathObject(), &route);
    // The nearest point of the horizontal path to (70, -40) is (70, 0), so y is pulled to the path
    // and x stays.
    snapped.SetPosition({70.0f, -40.0f});
    EXPECT_NEAR(snapped.position.x, 70.0f, 0.5f);
    EXPECT_NEAR(snapped.position.y, 0.0f, 0.01f);

    // Names the same path but does not ask for snapping, so its position is taken as given.
    CRecordingObject free;
    free.LoadFromRecord(NextClipRecord(NextClipRecord(pathRecord)), &paths);
    free.SetPosition({70.0f, -40.0f});
    EXPECT_EQ(free.position.y, -40.0f);
}

// A quad given by its position, its corners relative to that position and an angle, with a point
// in world coordinates to look for in it.
struct ContainsCase {
    const char* name;
    ClipGeometry geometry;
    CVector2 point;
    bool inside;
};

class ClipGeometryContains : public ::testing::TestWithParam<ContainsCase> {};

// Points on an edge or a corner count as outside, so two quads that share an edge never both
// contain a point on it.
TEST_P(ClipGeometryContains, OnlyStrictlyInsidePoints)
{
    const ContainsCase& c = GetParam();
    EXPECT_EQ(c.geometry.Contains(c.point), c.inside);
}

// Spans 5 to 15 on both axes, so (14.9, 5.1) lies just inside one corner.
const ClipGeometry kSquare{{10, 10}, {{{-5, -5}, {5, -5}, {5, 5}, {-5, 5}}}, 0.0f};
const ClipGeometry kDiamond{{0, 0}, {{{-5, -5}, {5, -5}, {5, 5}, {-5, 5}}}, 0.78539816f};
// All corners coincide, so there is no interior and even the point itself is not contained.
const ClipGeometry kZero{{0, 0}, {{{0, 0}, {0, 0}, {0, 0}, {0, 0}}}, 0.0f};

INSTANTIATE_TEST_SUITE_P(Table, ClipGeometryContains,
    ::testing::Values(ContainsCase{"Centre", kSquare, {10, 10}, true},
        ContainsCase{"NearACorner", kSquare, {14.9f, 5.1f}, true},
        ContainsCase{"OnTheTopEdge", kSquare, {10, 5}, false},
        ContainsCase{"OnTheLeftEdge", kSquare, {5, 12}, false},
        ContainsCase{"OnTheBottomEdge", kSquare, {8, 15}, false},
        ContainsCase{"OnACorner", kSquare, {15, 15}, false},
        ContainsCase{"Outside", kSquare, {16, 10}, false},
        ContainsCase{"TurnedQuadTip", kDiamond, {0, 7}, true},
        ContainsCase{"TurnedQuadCornerOfTheUnturned", kDiamond, {4.8f, 4.8f}, false},
        ContainsCase{"ZeroQuadAtItsPoint", kZero, {0, 0}, false},
        ContainsCase{"ZeroQuadElsewhere", kZero, {1, 1}, false}),
    [](const ::testing::TestParamInfo<ContainsCase>& info) { return std::string(info.param.name); });

// A quarter turn takes (x, y) to (-y, x). Corner 2 at (20, 10) becomes (-10, 20) and, moved by
// (50, 40), lands on (40, 60). Quad coordinates undo the placement: they run from (0, 0) at corner
// 0, so the centre is (0.5, 0.5) whatever the size and angle.
TEST(ClipGeometryQuad, WorldQuadAndQuadCoordinatesAreInverse)
{
    const ClipGeometry frame{{50, 40}, {{{-20, -10}, {20, -10}, {20, 10}, {-20, 10}}}, 1.5707963f};
    CVector2 quad[4];
    frame.ToWorldQuad(quad);
    EXPECT_NEAR(quad[0].x, 60.0f, 1e-4f); // (-20, -10) turned a quarter: (10, -20)
    EXPECT_NEAR(quad[0].y, 20.0f, 1e-4f);
    EXPECT_NEAR(quad[2].x, 40.0f, 1e-4f);
    EXPECT_NEAR(quad[2].y, 60.0f, 1e-4f);
    const CVector2 first = frame.ToQuadCoordinates(quad[0]);
    EXPECT_NEAR(first.x, 0.0f, 1e-3f);
    EXPECT_NEAR(first.y, 0.0f, 1e-3f);
    const CVector2 centre = frame.ToQuadCoordinates({50, 40});
    EXPECT_NEAR(centre.x, 0.5f, 1e-3f);
    EXPECT_NEAR(centre.y, 0.5f, 1e-3f);
}

TEST(ClipTransformMath, PointAngleAndCornersByHand)
{
    const float quarter = 1.5707963f;
    // Takes the scale, the translation, an offset added to points before scaling, and the angle.
    const ClipTransform transform(2.0f, 3.0f, 10.0f, 20.0f, 1.0f, 1.0f, quarter);
    // (2 (1 + 1), 3 (1 + 2)) = (4, 9), turned a quarter (-9, 4), moved by (10, 20).
    const CVector2 point = transform.TransformPoint({1.0f, 2.0f});
    EXPECT_NEAR(point.x, 1.0f, 1e-4f);
    EXPECT_NEAR(point.y, 24.0f, 1e-4f);
    EXPECT_NEAR(transform.TransformAngle(0.25f), 0.25f + quarter, 1e-6f);

    // Non-uniform scale on an object turned by 45 degrees skews its square.
    const ClipTransform stretch(2.0f, 1.0f, 0, 0, 0, 0, 0.0f);
    const ClipCorners square{{{1, 0}, {0, 1}, {-1, 0}, {0, -1}}};
    // Corners are turned by the object's angle, scaled and turned back, so that they stay relative
    // to the object. (1, 0) turns to (0.707, 0.707), stretches to (1.414, 0.707) and turns back to
    // (1.5, -0.5).
    const ClipCorners skewed = stretch.TransformCorners(square, 0.78539816f);
    EXPECT_NEAR(skewed.points[0].x, 1.5f, 1e-4f);
    EXPECT_NEAR(skewed.points[0].y, -0.5f, 1e-4f);
    EXPECT_NEAR(skewed.points[1].x, -0.5f, 1e-4f);
    EXPECT_NEAR(skewed.points[1].y, 1.5f, 1e-4f);
    // An object turned a quarter takes the clip's x scale along its own y.
    const ClipCorners turned = stretch.TransformCorners(square, quarter);
    EXPECT_NEAR(turned.points[0].x, 1.0f, 1e-4f);
    EXPECT_NEAR(turned.points[0].y, 0.0f, 1e-4f);
    // (0, 1) turns to (-1, 0), is doubled to (-2, 0) and turns back to (0, 2), while (1, 0) turns
    // onto the unscaled axis and comes back unchanged.
    EXPECT_NEAR(turned.points[1].x, 0.0f, 1e-4f);
    EXPECT_NEAR(turned.points[1].y, 2.0f, 1e-4f);
    // Negative scales mirror.
    const ClipTransform mirror(-1.0f, -2.0f, 0, 0, 0, 0, 0.0f);
    // The corners keep their places in the list when mirrored: (1, 2) becomes (-1, -4) and is
    // still the first.
    const ClipCorners mirrored = mirror.TransformCorners(ClipCorners{{{1, 2}, {3, 4}, {5, 6}, {7, 8}}}, 0.0f);
    EXPECT_NEAR(mirrored.points[0].x, -1.0f, 1e-5f);
    EXPECT_NEAR(mirrored.points[0].y, -4.0f, 1e-5f);
    const CVector2 flipped = mirror.TransformPoint({3.0f, 1.0f});
    EXPECT_NEAR(flipped.x, -3.0f, 1e-5f);
    EXPECT_NEAR(flipped.y, -2.0f, 1e-5f);
}

TEST(ClipTransformMath, IdentityChangesNothing)
{
    const ClipTransform identity = ClipTransform::Identity();
    EXPECT_TRUE(identity.identity);
    const CVector2 point = identity.TransformPoint({3.5f, -2.0f});
    EXPECT_EQ(point.x, 3.5f);
    EXPECT_EQ(point.y, -2.0f);
    EXPECT_EQ(identity.TransformAngle(1.25f), 1.25f);
    const ClipCorners corners{{{1, 2}, {3, 4}, {5, 6}, {7, 8}}};
    // Compared byte for byte despite the angle of 0.7: turning the corners and turning them back
    // could leave rounding errors, so an identity transform must hand them back untouched.
    const ClipCorners same = identity.TransformCorners(corners, 0.7f);
    EXPECT_EQ(std::memcmp(&corners, &same, sizeof(corners)), 0);
}

} // namespace
