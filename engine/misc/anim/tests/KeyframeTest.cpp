// The keyframe evaluation through the clip object's Update, SetTime and SeekTime, over
// clip data from the reader, the stepped game time and the recording audio manager.
#include "engine/misc/anim/ClipObject.h"

#include "engine/core/tests/SteppedTime.h"
#include "engine/misc/anim/tests/ClipObjectTestSupport.h"
#include "engine/misc/anim/tests/ClipTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

// The cases of the table name only the fields they check; the others keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using namespace zj::misc::anim;
using namespace zj::misc::anim::test;
using Strings = std::vector<std::string>;

// Runs a table of clip animations through one test body. Each row is turned into a clip document,
// parsed, loaded into a recording object and started, and then its list of actions is played one
// after another. The clock moves only on a Step action, and the object reacts to it at the next
// Update, so a row decides exactly how much time one frame covers. The object, the audio manager
// and the marker listener log what reaches them, and a Clear action empties the logs. The checks
// at the end therefore see what happened after the last Clear, next to the position, which is
// compared in every row.
const ClipTransform kKeyframeIdentity = ClipTransform::Identity();
// Marks a path parameter that a row does not check. NaN is unequal to itself, so the check has to
// use std::isnan; a comparison with == would never match. A finite mark such as 0 could collide
// with a parameter that a row really expects.
constexpr float kUnchecked = std::numeric_limits<float>::quiet_NaN();
// Marks lastProcessed and endTime as unchecked. Negative times are legal here, one row expects
// -50, so the mark has to lie far below every time used in the table instead of being 0 or -1.
constexpr int32_t kAnyTime = -1000000;

// Step moves the clock without touching the object, and Update evaluates the object without moving
// the clock. Seek and Set hand the object a time directly, whatever the clock says.
enum class Do { Step, Update, Seek, Set, Clear, Mute, Pause, Resume, Rewind };

struct Action {
    Do what;
    // Milliseconds to add for Step, the target time for Seek and Set, and nonzero for muted with
    // Mute. The other actions ignore it, so the default lets a row write just {Do::Rewind}.
    int32_t value = 0;
};

// What the audio manager answers for one sound id. The length is in milliseconds while play
// positions are in seconds: a sound due at 500 and reached at 800 is 300 ms late, so with a length
// of 5000 it starts at position 0.3, and with a length of 200 it is already over and is not
// played.
struct Sound {
    std::string id;
    float length;
    // With -1 the expected calls come in another order: Play first, then GetLength on the handle
    // it returned, and then either a position or a Stop when the lateness has passed the length.
    int32_t repeatCount;
};

// Rows fill the fields by position, so reaching a late field means writing the ones before it as
// well. A new field belongs at the end with a default; anywhere else it would shift the values of
// existing rows.
struct KeyframeCase {
    const char* name;
    std::string object;       // one object element; a path "route" stands before it when asked
    std::vector<Action> actions;
    float x;                  // the position set last
    Strings audio;            // audio calls after the last Clear, IsPlaying left out
    Strings markers;          // markers after the last Clear
    int32_t lastProcessed = kAnyTime;
    const char* watch = "";   // object calls with this prefix after the last Clear...
    Strings watched;          // ...are these
    // The default sound lasts 5000 ms, longer than any lateness in the rows that rely on it, so it
    // still starts when reached late. A row that gives its own list replaces this one as a whole.
    std::vector<Sound> sounds = {{"moo", 5000.0f, 1}};
    const char* path = "";    // "open" or "closed": a path "route" for the object
    float pathParameter = kUnchecked;
    int32_t endTime = kAnyTime;
};

// Keypoints at 0, 500 and 1000, interpolated, positions (t, 0).
std::string Three(const std::string& attributes, const std::string& entries = "")
{
    // The x position equals the keypoint time, so an expected x reads as the time within the
    // cycle: a loop at 1250 shows 250, and a there and back run at 1250 shows 2000 - 1250 = 750.
    // The entries come after the keypoints and carry the sounds and markers.
    return "<image " + attributes + "><kp t=\"0\" p=\"0 0\" itpl=\"true\"/><kp t=\"500\" p=\"500 0\" itpl=\"true\"/>"
           "<kp t=\"1000\" p=\"1000 0\" itpl=\"true\"/>" + entries + "</image>";
}

// The same keypoints held: each shows until the next one's time.
std::string Held(const std::string& attributes, const std::string& entries = "")
{
    // Without itpl the x position moves in jumps: a time of 750 shows 500, where the interpolated
    // variant would show 750. This tells a held keypoint from an interpolated one by the position
    // alone.
    return "<image " + attributes + "><kp t=\"0\" p=\"0 0\"/><kp t=\"500\" p=\"500 0\"/><kp t=\"1000\" p=\"1000 0\"/>" +
        entries + "</image>";
}

// The Play call alone, for rows with a repeat count of -1, where the length is asked after the
// start and the list from Started does not fit.
const std::string kPlay = "Play(moo, -2, -2, -2, -2, -2)";

class Keyframes : public ::testing::TestWithParam<KeyframeCase> {};

// The order of the setup matters: sounds are registered first, then the path is loaded, then the
// object that refers to it, and the logs are emptied last, so that nothing from loading or
// starting counts as a result of the actions.
TEST_P(Keyframes, Evaluate)
{
    const KeyframeCase& c = GetParam();
    zj::test::CScopedTimeManager time;
    CRecordingAudioManager audio;
    // An id a row leaves out stays unregistered, which is how the row with "baa" gets its unknown
    // sound.
    for (const Sound& s : c.sounds)
        audio.types[s.id] = {s.length, s.repeatCount, 100.0f};
    std::string body = c.object;
    // An empty path string means no path element, and then the object is the first record of the
    // document.
    if (*c.path != 0) {
        // The points lie in a unit square that py stretches to 100 x 100, giving corners at (0,
        // 0), (100, 0) and (100, 100). p1 and p2 repeat each point, so the segments between them
        // are straight. The path element goes in front of the object because the loading below
        // takes the first record for the path.
        body = std::string("<path id=\"route\" py=\"0 0 100 0 100 100 0 100\" closed=\"")
            + (std::string(c.path) == "closed" ? "1" : "0")
            + "\"><p a=\"0 0\" p1=\"0 0\" p2=\"0 0\"/><p a=\"1 0\" p1=\"1 0\" p2=\"1 0\"/><p a=\"1 1\" p1=\"1 1\" p2=\"1 1\"/></path>"
            + body;
    }
    const ClipBlock block = ParseClip(ClipDocument(body));
    // Stops here on a document that did not parse, as the records below are taken from this block.
    ASSERT_TRUE(block);
    const ClipObjectRecord* record = FirstRecord(block);
    CTestPathResolver paths;
    // Declared before the object, as is the resolver, so both are destroyed after it. The resolver
    // is given a plain pointer to this path.
    CPathObject route(nullptr);
    if (*c.path != 0) {
        route.LoadFromRecord(record, &paths);
        // Registered under the name the object's path attribute uses, and before the object is
        // loaded, since the object gets the resolver in LoadFromRecord.
        paths.paths["route"] = &route;
        record = NextClipRecord(record);
    }
    CRecordingObject object;
    CRecordingMarkers markers;
    object.LoadFromRecord(record, &paths);
    object.SetMarkerListener(&markers);
    // As a clip starts its objects: evaluated at 0, then resumed.
    object.SetTime(0, true, kKeyframeIdentity);
    // Keypoints and sounds at time 0 are still reached by the first Update after this. With a
    // sound at 0, setting the time to 1000 starts it with handle 1 and position 1, so the start
    // itself has played nothing.
    object.Resume();
    object.Take();
    audio.Take();
    markers.markers.clear();

    for (const Action& a : c.actions) {
        switch (a.what) {
        case Do::Step:
            // Steps add up until the next Update, which then covers them in one go. A step of 1200
            // followed by one Update is a single frame across all three keypoints. Step(0) makes a
            // frame in which no time passes.
            time.Step(static_cast<uint32_t>(a.value));
            break;
        case Do::Update:
            // Several keypoints passed in one frame are applied in order before the interpolated
            // state: the row that jumps to 600 expects positions 0, 100 and 200, and then 600.
            object.Update(kKeyframeIdentity);
            break;
        case Do::Seek:
            // Sounds between the old and the new time are skipped: a seek to 750 leaves the one at
            // 500 silent, while a seek to 500 starts it, and the following updates must not start
            // it again.
            object.SeekTime(a.value, true, kKeyframeIdentity);
            break;
        case Do::Set:
            // Unlike a seek this walks through the entries in between. Going from 0 to 1000 starts
            // the sounds at 0, 500 and 1000 with positions 1 and 0.5 for the first two and none
            // for the last, which is not late. After a Rewind just the entries with k="-1" fire.
            object.SetTime(a.value, true, kKeyframeIdentity);
            break;
        case Do::Clear:
            // Take empties the log and its result is dropped here. Sound handles go on counting
            // across a Clear: in the looping row the start before it used handle 1, so the one
            // after the wrap expects handle 2.
            object.Take();
            audio.Take();
            markers.markers.clear();
            break;
        case Do::Mute:
            // Muting holds back sounds but not markers. The muted row expects no audio calls and
            // still the marker "half"; the second marker at the same keypoint is not reported.
            object.SetMuted(a.value != 0);
            break;
        case Do::Pause:
            // Time stepped while paused is not made up by an Update: paused at 250 and stepped by
            // another 250, the object keeps 250 as its last processed time. A seek still works in
            // this state.
            object.Pause();
            break;
        case Do::Resume:
            object.Resume();
            break;
        case Do::Rewind:
            object.Rewind();
            break;
        }
    }
    // Compared in every row, so a row whose keypoints give no position has to expect 0. The y
    // position is not looked at.
    EXPECT_NEAR(object.position.x, c.x, 1e-3f);
    // The whole list is compared in order, so an extra call fails as well as one that is absent.
    EXPECT_EQ(audio.Take(), c.audio);
    EXPECT_EQ(markers.markers, c.markers);
    if (c.lastProcessed != kAnyTime) {
        // This time is not folded into the cycle: a loop of 1000 ms stands at 1250 after 1250 ms.
        // A run that ends keeps the time of the frame that ended it, so 1200 stays 1200 through
        // later updates.
        EXPECT_EQ(object.GetLastProcessedTime(), c.lastProcessed);
    }
    // An empty prefix switches this check off. A row that wants to prove silence therefore gives a
    // prefix such as "Set" with an empty list.
    if (*c.watch != 0) {
        Strings watched;
        for (const std::string& call : object.Take()) {
            // rfind with position 0 can match at the very start of the string and nowhere else,
            // which makes this a prefix test: "Set" takes in "SetPositionRaw(500, 0)".
            if (call.rfind(c.watch, 0) == 0)
                watched.push_back(call);
        }
        EXPECT_EQ(watched, c.watched);
    }
    if (!std::isnan(c.pathParameter)) {
        // Halfway from 0.9 to 0.1 is 0.5 on the open path. The closed one goes over its seam from
        // 0.9 up to 1.1, so its halfway value is 1.0.
        EXPECT_NEAR(object.GetCurrentKeypoint().pathParameter, c.pathParameter, 1e-4f);
    }
    if (c.endTime != kAnyTime) {
        // There and back over keypoints from 0 to 1000 ends at 2000, as the way back counts too.
        EXPECT_EQ(object.GetEndTime(), c.endTime);
    }
}

const Action kUpdate{Do::Update};
const Action kClear{Do::Clear};
Action Step(int32_t ms) { return {Do::Step, ms}; }

// The calls of one sound start: its type's repeat count and length, then Play.
Strings Started(const std::string& id = "moo") { return {"GetRepeatCount(" + id + ")", "GetLength(" + id + ")", "Play(" + id + ", -2, -2, -2, -2, -2)"}; }
// Takes the first list by value and appends to that copy, so calls can be nested and the expected
// calls read in the order they happen.
Strings Plus(Strings a, const Strings& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The row name becomes the test name, so it has to be unique and made of letters, digits or
// underscores. Some expected values worked out: a loop from 100 to 600 has a cycle of 500, so 1200
// leaves 200 and shows x = 200; with two keypoints at 500, the time 750 lies halfway between x = 6
// of the second one and x = 10 at 1000, which gives 8.
INSTANTIATE_TEST_SUITE_P(Table, Keyframes,
    ::testing::Values(
        KeyframeCase{"OnceMidway", Three("at=\"0\""), {Step(250), kUpdate}, 250.0f, {}, {}, 250},
        KeyframeCase{"OnceEndsOnItsLastKeypoint", Three("at=\"0\""), {Step(1200), kUpdate}, 1000.0f, {}, {}, 1200},
        KeyframeCase{"OnceAppliesNothingAfterTheEnd", Three("at=\"0\""),
            {Step(1200), kUpdate, kClear, Step(100), kUpdate, Step(100), kUpdate}, 1000.0f, {}, {}, 1200, "Set", {}},
        KeyframeCase{"LoopWrapsAndFiresTheFirstSoundOnce", Three("at=\"1\"", "<sd k=\"0\" id=\"moo\"/>"),
            {Step(900), kUpdate, kClear, Step(350), kUpdate}, 250.0f,
            Plus(Started(), {"SetPlayPosition(2, 0.25)"}), {}, 1250},
        KeyframeCase{"ThereAndBackWalksDown", Three("at=\"2\""), {Step(1250), kUpdate}, 750.0f, {}, {}, 1250, "", {}, {{"moo", 1, 1}}, "", kUnchecked, 2000},
        KeyframeCase{"ThereAndBackInSmallSteps", Three("at=\"2\""),
            {Step(400), kUpdate, Step(400), kUpdate, Step(400), kUpdate, Step(400), kUpdate, Step(400), kUpdate,
                Step(400), kUpdate},
            400.0f, {}, {}, 2400},
        KeyframeCase{"BackwardsStartsAtTheEnd", Three("at=\"0\" ad=\"1\""), {Step(250), kUpdate}, 750.0f, {}, {}, 250},
        KeyframeCase{"BackwardsLoop", Three("at=\"1\" ad=\"1\""), {Step(900), kUpdate, Step(350), kUpdate}, 750.0f, {}, {}, 1250},
        KeyframeCase{"HeldKeypointJumps",
            "<image><kp t=\"0\" p=\"0 0\"/><kp t=\"500\" p=\"500 0\"/><kp t=\"1000\" p=\"1000 0\"/></image>",
            {Step(250), kUpdate, Step(200), kUpdate, kClear, Step(100), kUpdate}, 500.0f, {}, {}, 550,
            "SetPositionRaw", {"SetPositionRaw(500, 0)"}},
        KeyframeCase{"HeldKeypointHolds",
            "<image><kp t=\"0\" p=\"0 0\"/><kp t=\"500\" p=\"500 0\"/></image>",
            {Step(250), kUpdate, kClear, Step(200), kUpdate}, 0.0f, {}, {}, 450, "SetPositionRaw", {}},
        KeyframeCase{"ControlFlagsOnlyAtKeypoints",
            "<image><kp t=\"0\" cf=\"1\" itpl=\"true\"/><kp t=\"10000\" cf=\"2\"/></image>",
            {Step(5), kUpdate, Step(5000), kUpdate, Step(5000), kUpdate}, 0.0f, {}, {}, 10005, "SetControlFlags",
            {"SetControlFlags(1)", "SetControlFlags(1)", "SetControlFlags(0)", "SetControlFlags(2)"}},
        KeyframeCase{"LateSoundStartsInside", Three("", "<sd k=\"500\" id=\"moo\"/>"),
            {Step(400), kUpdate, kClear, Step(400), kUpdate}, 800.0f, Plus(Started(), {"SetPlayPosition(1, 0.3)"}), {}},
        KeyframeCase{"SoundOverBeforeItIsReachedIsNotStarted", Three("", "<sd k=\"500\" id=\"moo\"/>"),
            {Step(400), kUpdate, kClear, Step(400), kUpdate}, 800.0f, {"GetRepeatCount(moo)", "GetLength(moo)"}, {},
            kAnyTime, "", {}, {{"moo", 200.0f, 1}}},
        KeyframeCase{"LoopingTypeReachedLateStopsAtOnce", Three("", "<sd k=\"500\" id=\"moo\"/>"),
            {Step(400), kUpdate, kClear, Step(400), kUpdate}, 800.0f,
            {"GetRepeatCount(moo)", kPlay, "GetLength(1)", "Stop(1, 0)"}, {}, kAnyTime, "", {}, {{"moo", 200.0f, -1}}},
        KeyframeCase{"LoopingTypeInTimeGetsItsPosition", Three("", "<sd k=\"500\" id=\"moo\"/>"),
            {Step(400), kUpdate, kClear, Step(150), kUpdate}, 550.0f,
            {"GetRepeatCount(moo)", kPlay, "GetLength(1)", "SetPlayPosition(1, 0.05)"}, {}, kAnyTime, "", {},
            {{"moo", 200.0f, -1}}},
        // An unknown id has length 0, which every lateness reaches.
        KeyframeCase{"UnknownSoundIsNotStarted", Three("", "<sd k=\"500\" id=\"baa\"/>"),
            {Step(400), kUpdate, kClear, Step(150), kUpdate}, 550.0f, {"GetRepeatCount(baa)", "GetLength(baa)"}, {}},
        KeyframeCase{"MutedStartsNoSoundButFiresMarkers",
            Three("", "<sd k=\"500\" id=\"moo\"/><kpid k=\"500\" id=\"half\"/><kpid k=\"500\" id=\"second\"/>"),
            {{Do::Mute, 1}, Step(800), kUpdate}, 800.0f, {}, {"half"}},
        KeyframeCase{"ClosedPathTakesTheShortWay",
            "<image path=\"route\"><kp t=\"0\" k=\"0.9\" itpl=\"true\"/><kp t=\"1000\" k=\"0.1\"/></image>",
            {Step(500), kUpdate}, 0.0f, {}, {}, 500, "", {}, {{"moo", 1, 1}}, "closed", 1.0f},
        KeyframeCase{"OpenPathGoesStraight",
            "<image path=\"route\"><kp t=\"0\" k=\"0.9\" itpl=\"true\"/><kp t=\"1000\" k=\"0.1\"/></image>",
            {Step(500), kUpdate}, 0.0f, {}, {}, 500, "", {}, {{"moo", 1, 1}}, "open", 0.5f},
        // The route runs 100 along x, then 100 down: a quarter of its length is (50, 0).
        KeyframeCase{"SnappedKeypointsFollowThePath",
            "<image path=\"route\" snap=\"true\"><kp t=\"0\" k=\"0\" itpl=\"true\"/><kp t=\"1000\" k=\"1\"/></image>",
            {Step(250), kUpdate}, 50.0f, {}, {}, 250, "", {}, {{"moo", 1, 1}}, "open", 0.25f},
        KeyframeCase{"SeekFiresTheKeypointThereOnce", Three("", "<sd k=\"500\" id=\"moo\"/>"),
            {Step(100), kUpdate, kClear, {Do::Seek, 500}, kUpdate, Step(0), kUpdate}, 500.0f, Started(), {}, 500},
        KeyframeCase{"SetTimeFiresEveryKeypointBetween",
            Three("", "<sd k=\"0\" id=\"a\"/><sd k=\"500\" id=\"b\"/><sd k=\"1000\" id=\"c\"/>"),
            {{Do::Set, 1000}}, 1000.0f,
            Plus(Plus(Plus(Started("a"), {"SetPlayPosition(1, 1)"}), Plus(Started("b"), {"SetPlayPosition(2, 0.5)"})),
                Started("c")),
            {}, 1000, "", {}, {{"a", 5000, 1}, {"b", 5000, 1}, {"c", 5000, 1}}},
        KeyframeCase{"RewoundFiresOnlyTheEveryTimeEntries",
            Three("", "<sd k=\"500\" id=\"moo\"/><sd k=\"-1\" id=\"moo\"/><kpid k=\"750\" id=\"late\"/><kpid k=\"-1\" id=\"every\"/>"),
            {{Do::Rewind}, kClear, {Do::Set, 750}, {Do::Set, 1500}}, 1000.0f,
            Plus(Started(), Started()), {"every", "every"}, 1500},
        KeyframeCase{"InterpolationFiresTheEveryTimeEntries", Three("", "<kpid k=\"-1\" id=\"every\"/>"),
            {Step(100), kUpdate, Step(100), kUpdate}, 200.0f, {}, {"every", "every"}},
        KeyframeCase{"SingleKeypointAppliesOnceAndFiresAtZero",
            "<image><kp t=\"300\" p=\"7 8\"/><sd k=\"0\" id=\"moo\"/></image>",
            {Step(100), kUpdate, Step(100), kUpdate}, 7.0f, Started(), {}, 200, "SetPositionRaw", {"SetPositionRaw(7, 8)"}},
        KeyframeCase{"KeypointsPassedInOneFrameApplyInOrder",
            "<image><kp t=\"0\" p=\"0 0\"/><kp t=\"100\" p=\"100 0\"/><kp t=\"200\" p=\"200 0\" itpl=\"true\"/>"
            "<kp t=\"1000\" p=\"1000 0\"/></image>",
            {Step(600), kUpdate}, 600.0f, {}, {}, 600, "SetPositionRaw",
            {"SetPositionRaw(0, 0)", "SetPositionRaw(100, 0)", "SetPositionRaw(200, 0)", "SetPositionRaw(600, 0)"}},
        KeyframeCase{"UnchangedTimeCallsNoSetter", Three(""), {Step(250), kUpdate, kClear, kUpdate, kUpdate}, 250.0f, {},
            {}, 250, "Set", {}},
        KeyframeCase{"PausedObjectStandsStill", Three(""), {Step(250), kUpdate, {Do::Pause}, kClear, Step(250), kUpdate},
            250.0f, {}, {}, 250, "Set", {}},
        KeyframeCase{"ZeroCycleLoopPlaysOnce",
            "<image at=\"1\"><kp t=\"0\" p=\"1 0\"/><kp t=\"0\" p=\"2 0\"/></image>", {Step(500), kUpdate, Step(500), kUpdate},
            2.0f, {}, {}, 500},
        KeyframeCase{"ZeroCycleThereAndBackPlaysOnce",
            "<image at=\"2\"><kp t=\"0\" p=\"1 0\"/><kp t=\"0\" p=\"2 0\"/></image>", {Step(500), kUpdate}, 2.0f, {}, {}, 500},
        KeyframeCase{"EqualTimesTakeTheLaterKeypoint",
            "<image><kp t=\"0\" p=\"0 0\" itpl=\"true\"/><kp t=\"500\" p=\"5 0\" itpl=\"true\"/><kp t=\"500\" p=\"6 0\" itpl=\"true\"/>"
            "<kp t=\"1000\" p=\"10 0\"/></image>",
            {{Do::Rewind}, {Do::Set, 500}}, 5.0f, {}, {}, 500},
        KeyframeCase{"EqualTimesInTheWalk",
            "<image at=\"1\"><kp t=\"0\" p=\"0 0\" itpl=\"true\"/><kp t=\"500\" p=\"5 0\" itpl=\"true\"/><kp t=\"500\" p=\"6 0\" itpl=\"true\"/>"
            "<kp t=\"1000\" p=\"10 0\"/></image>",
            {Step(500), kUpdate, Step(250), kUpdate}, 8.0f, {}, {}, 750},
        KeyframeCase{"SubMillisecondSoundGetsNoPosition", Three("", "<sd k=\"500\" id=\"moo\"/>"),
            {{Do::Seek, 500}}, 500.0f, {"GetRepeatCount(moo)", kPlay, "GetLength(1)"}, {}, 500, "", {},
            {{"moo", 0.5f, -1}}},
        // A walk stands on its first keypoint at 0 and repeats every last - first ms, also
        // when the first keypoint is not at 0: small frames and one large step agree.
        KeyframeCase{"LoopFromALateFirstKeypointInFrames",
            "<image at=\"1\"><kp t=\"100\" p=\"0 0\" itpl=\"true\"/><kp t=\"600\" p=\"500 0\" itpl=\"true\"/></image>",
            {Step(300), kUpdate, Step(300), kUpdate, Step(300), kUpdate, Step(300), kUpdate}, 200.0f, {}, {}, 1200},
        KeyframeCase{"LoopFromALateFirstKeypointInOneStep",
            "<image at=\"1\"><kp t=\"100\" p=\"0 0\" itpl=\"true\"/><kp t=\"600\" p=\"500 0\" itpl=\"true\"/></image>",
            {Step(1200), kUpdate}, 200.0f, {}, {}, 1200},
        KeyframeCase{"LoopEndingAtZero",
            "<image at=\"1\"><kp t=\"-100\" p=\"0 0\" itpl=\"true\"/><kp t=\"0\" p=\"100 0\" itpl=\"true\"/></image>",
            {Step(1000), kUpdate, Step(50), kUpdate, {Do::Pause}, {Do::Resume}, Step(0), kUpdate}, 50.0f, {}, {}, 1050},
        // A jump shows the keypoint held at the new time, whether the walk passes it or a
        // seek skips it; a seek fires only what lies exactly at its time.
        KeyframeCase{"SetTimePastAHeldKeypointShowsIt", Held(""), {{Do::Set, 750}}, 500.0f, {}, {}, 750},
        KeyframeCase{"SeekPastAHeldKeypointShowsIt", Held("", "<sd k=\"500\" id=\"moo\"/>"), {{Do::Seek, 750}}, 500.0f,
            {}, {}, 750},
        KeyframeCase{"SeekBackToAnEarlierHeldKeypoint", Held(""), {{Do::Seek, 750}, {Do::Seek, 250}}, 0.0f, {}, {}, 250},
        KeyframeCase{"SeekPastTheEndShowsTheLastKeypointOnce", Held("", "<sd k=\"1000\" id=\"moo\"/>"),
            {Step(100), kUpdate, {Do::Seek, 1500}, kClear, Step(100), kUpdate}, 1000.0f, {}, {}, 1499,
            "SetPositionRaw", {}},
        KeyframeCase{"SeekIntoALaterLoopCycle", Held("at=\"1\""), {{Do::Seek, 1750}}, 500.0f, {}, {}, 1750},
        KeyframeCase{"SeekOnTheWayBack", Held("at=\"2\""), {{Do::Seek, 1750}}, 500.0f, {}, {}, 1750},
        KeyframeCase{"SeekWhilePaused", Held(""), {{Do::Pause}, {Do::Seek, 750}}, 500.0f, {}, {}, 750},
        KeyframeCase{"RewoundAtAHeldKeypointsTimeShowsIt", Held(""), {{Do::Rewind}, {Do::Set, 500}}, 500.0f, {}, {}, 500},
        KeyframeCase{"RewoundAtTheLastKeypointsTimeShowsIt", Held(""), {{Do::Rewind}, {Do::Seek, 1000}}, 1000.0f, {}, {},
            1000},
        KeyframeCase{"NegativeTimeBeforeTheFirstKeypoint",
            "<image><kp t=\"100\" p=\"1 0\" itpl=\"true\"/><kp t=\"200\" p=\"2 0\"/></image>", {{Do::Seek, -50}}, 0.0f,
            {}, {}, -50}),
    [](const ::testing::TestParamInfo<KeyframeCase>& info) { return std::string(info.param.name); });

} // namespace
