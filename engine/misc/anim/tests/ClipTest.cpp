// Clips loaded from content through the real factories: loading, the order in which
// operations reach the objects, copies, the absolute-mode setters and nesting.
#include "engine/misc/anim/Clip.h"

#include "engine/diag/tests/ProcessLog.h"
#include "engine/misc/anim/ClipViewObject.h"
#include "engine/misc/anim/ImageObject.h"
#include "engine/misc/anim/tests/ClipContentTestSupport.h"
#include "engine/misc/anim/tests/ClipObjectTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace zj::misc::anim;
using namespace zj::misc::anim::test;
using zj::misc::CVector2;
using zj::res::MakeKey;

using zj::test::Logged;

// Puts the one image that the clips below draw, 8 x 8 and red, among the content before each test.
// A test then adds its clips and calls Publish before it loads any of them.
class ClipTest : public CClipContentTest {
protected:
    void SetUp() override { AddImage("red", 8, 8, kRed); }
};

// The second argument of Load decides what happens to the placement. With true, position, angle
// and additive go back to their defaults and the size comes from the box; with false, whatever the
// setters stored survives the load.
TEST_F(ClipTest, LoadWithResetTakesTheBoxAndWithoutKeepsThePlacement)
{
    AddClip("box", ClipXml(ImageAt("a", "red", 5, 6, 8, 8), 2, 3, 40, 30));
    Publish();
    CClip clip;
    EXPECT_EQ(clip.GetSize().x, 0);
    ASSERT_TRUE(clip.Load(MakeKey("box"), true));
    EXPECT_EQ(std::string(clip.GetId().GetText()), "box");
    EXPECT_FALSE(clip.IsAbsolute());
    EXPECT_EQ(clip.GetSize().x, 40);
    EXPECT_EQ(clip.GetSize().y, 30);
    const float* box = clip.GetBox();
    // GetBox hands out a pointer to four floats, x, y, width and height, so they are copied into a
    // vector to be compared in one go.
    EXPECT_EQ(std::vector<float>(box, box + 4), (std::vector<float>{2, 3, 40, 30}));

    // The values differ from both the defaults and the box, so the two kinds of load cannot be
    // confused: the height reads 20 if kept and 30 if taken from the box again.
    clip.SetPosition({7, 8});
    clip.SetScale({10, 20});
    clip.SetAngle(1);
    clip.SetAdditive(true);
    ASSERT_TRUE(clip.Load(MakeKey("box"), false));
    EXPECT_EQ(clip.GetPosition().x, 7);
    EXPECT_EQ(clip.GetSize().y, 20);
    EXPECT_EQ(clip.GetAngle(), 1);
    EXPECT_TRUE(clip.IsAdditive());
    ASSERT_TRUE(clip.Load(MakeKey("box"), true));
    EXPECT_EQ(clip.GetPosition().x, 0);
    EXPECT_EQ(clip.GetSize().y, 30);
    EXPECT_EQ(clip.GetAngle(), 0);
    EXPECT_FALSE(clip.IsAdditive());
}

// A good load comes first on purpose. The failed one must then clear the objects, paths and data
// already there, and not merely leave a new clip as empty as it was.
TEST_F(ClipTest, AnUnknownIdGivesFalseAndAnEmptyClip)
{
    AddClip("box", ClipXml(ImageAt("a", "red", 5, 6, 8, 8), 0, 0, 40, 30));
    Publish();
    CClip clip;
    ASSERT_TRUE(clip.Load(MakeKey("box"), true));
    EXPECT_FALSE(clip.Load(MakeKey("absent"), true));
    EXPECT_TRUE(clip.GetObjects().empty());
    EXPECT_TRUE(clip.GetPaths().empty());
    EXPECT_EQ(clip.GetData(), nullptr);
    EXPECT_EQ(clip.GetDuration(), -1);
    EXPECT_FALSE(clip.Load(MakeKey(""), true));
}

// An object with vis="false" is dropped while loading and not just skipped when drawing, so it is
// missing from the object list, from FindObject, from the frame and from hit testing alike.
TEST_F(ClipTest, HiddenObjectsDoNotExist)
{
    AddClip("hidden", ClipXml(ImageAt("shown", "red", 16, 16, 8, 8) +
            "<image id=\"gone\" i_id=\"red\" vis=\"false\" p=\"48 48\" py=\"" + Corners(8, 8) + "\">" +
            Kp(0, 48, 48, 8, 8) + "</image>",
        0, 0, 64, 64));
    Publish();
    CClip clip;
    ASSERT_TRUE(clip.Load(MakeKey("hidden"), true));
    // Half of the 64 x 64 box, which makes clip coordinates and frame coordinates agree: the image
    // at (16, 16) in the content is looked for at pixel (16, 16).
    clip.SetPosition({32, 32});
    ASSERT_EQ(clip.GetObjects().size(), 1u);
    EXPECT_NE(clip.FindObject(MakeKey("shown")), nullptr);
    EXPECT_EQ(clip.FindObject(MakeKey("gone")), nullptr);
    const CImage frame = Draw([&] { clip.Draw(m_renderer); });
    EXPECT_EQ(frame.At(16, 16), kRed);
    EXPECT_EQ(frame.At(48, 48), kBlack);
    EXPECT_TRUE(clip.HitTest({16, 16}));
    EXPECT_FALSE(clip.HitTest({48, 48}));
}

TEST_F(ClipTest, EveryObjectPlaysFromZeroAfterLoad)
{
    // The first keypoint asks for interpolation towards the second, so x runs from 0 to 100 over
    // 100 ms and stands at 40 after 40 ms.
    const std::string mover = "<image id=\"m\" i_id=\"red\" vis=\"true\">" +
        Kp(0, 0, 0, 8, 8, 0, 0xFFFFFFFFu, "itpl=\"true\"") + Kp(100, 100, 0, 8, 8) +
        "</image>";
    AddClip("moving", ClipXml(mover + mover, 0, 0, 64, 64));
    Publish();
    // Moves the clock away from zero before the load. Objects that measured their time from the
    // clock's zero instead of from the load would report 1234 here and not 0.
    m_time.Step(1234);
    CClip clip;
    ASSERT_TRUE(clip.Load(MakeKey("moving"), true));
    for (const auto& object : clip.GetObjects()) {
        EXPECT_EQ(object->GetState(), CClipObject::kPlaying);
        EXPECT_EQ(object->GetCurrentTime(), 0);
        EXPECT_EQ(object->GetPosition().x, 0);
    }
    m_time.Step(40);
    clip.Update();
    for (const auto& object : clip.GetObjects())
        EXPECT_NEAR(object->GetPosition().x, 40, 0.01);
}

struct CDurationCase {
    const char* name;
    // In the play mode digit, 0 means played once, and 1 and 2 are the repeating modes, which have
    // no end to count.
    std::vector<std::string> objects; // "at" play mode and the keypoint times, or "" for none
    int32_t duration;
};

class ClipDurationTest : public ClipTest, public ::testing::WithParamInterface<CDurationCase> {};

// Only objects played once count, each with its last keypoint time. In the first case the ends are
// 300 and 500 followed by 700, so the result is 700, and the repeating object's 900 is ignored.
// With no object played once the duration is -1; one played once but without keypoints gives 0.
TEST_P(ClipDurationTest, IsTheLatestEndOfTheObjectsPlayedOnce)
{
    std::string body;
    for (const std::string& object : GetParam().objects) {
        body += "<image i_id=\"red\" vis=\"true\" at=\"" + object.substr(0, 1) + "\">";
        // Starts behind the mode digit and its space. For "0 0 300" it reads "0" at index 2, moves
        // to index 4, finds no further space and takes the rest, "300". For "0" the index is
        // already past the end, so no keypoint is written.
        for (size_t at = 2; at < object.size();) {
            const size_t end = object.find(' ', at);
            body += Kp(std::stoi(object.substr(at, end - at)), 0, 0, 8, 8);
            at = end == std::string::npos ? object.size() : end + 1;
        }
        body += "</image>";
    }
    AddClip("timed", ClipXml(body, 0, 0, 64, 64));
    Publish();
    CClip clip;
    ASSERT_TRUE(clip.Load(MakeKey("timed"), true));
    EXPECT_EQ(clip.GetDuration(), GetParam().duration);
}

INSTANTIATE_TEST_SUITE_P(Cases, ClipDurationTest,
    ::testing::Values(CDurationCase{"LargestOnceEnd", {"0 0 300", "0 0 500 700", "1 0 900"}, 700},
        CDurationCase{"AllLoopOrThereAndBack", {"1 0 300", "2 0 500"}, -1},
        CDurationCase{"WithoutKeypointsCountsZero", {"0", "1 0 300"}, 0}, CDurationCase{"NoObjects", {}, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// One jump to a time in ms and whether the hint must be visible afterwards. The cases cover both
// ways of holding the clip and both calls that can move it.
struct CJumpCase {
    const char* name;
    bool rewound;  // held as a widget without autoplay holds it, else playing
    bool seek;     // SeekTime, else SetTime
    int32_t ms;
    bool shown;
};

class ClipJumpTest : public ClipTest, public ::testing::WithParamInterface<CJumpCase> {};

// A hint that appears at once at 4,500 ms, as a comics' last line does: hidden and held
// from 0, shown and held from 4,500 to the end at 5,000. Every jump to that time or
// later draws it, whichever way the clip is driven.
TEST_P(ClipJumpTest, AJumpAtOrPastAHeldKeypointShowsIt)
{
    // The first keypoint has alpha 0 and none of them interpolates, so the colour is held between
    // keypoints. At 4,499 ms alpha must still be 0, where blending would already have brought it
    // to nearly 255.
    const std::string hint = "<image id=\"hint\" i_id=\"red\" vis=\"true\" p=\"16 16\" py=\"" + Corners(8, 8) + "\">" +
        Kp(0, 16, 16, 8, 8, 0, 0x00FFFFFFu) + Kp(4500, 16, 16, 8, 8) + Kp(5000, 16, 16, 8, 8) + "</image>";
    AddClip("hinted", ClipXml(hint, 0, 0, 64, 64));
    Publish();
    CClip clip;
    ASSERT_TRUE(clip.Load(MakeKey("hinted"), true));
    clip.SetPosition({32, 32});
    // Rewind leaves the objects held, and the seek to 0 evaluates them there without setting them
    // playing.
    if (GetParam().rewound) {
        clip.Rewind();
        clip.SeekTime(0);
    }
    // Lets a frame pass before the jump, so the jump leaves a clip that has already been updated
    // and not one fresh from Load.
    m_time.Step(100);
    clip.Update();
    if (GetParam().seek)
        clip.SeekTime(GetParam().ms);
    else
        clip.SetTime(GetParam().ms);
    // Checked twice, as the object's evaluated alpha and as the drawn pixel, so a failure shows
    // whether evaluation or drawing missed the jump.
    EXPECT_EQ(clip.FindObject(MakeKey("hint"))->GetColor().a, GetParam().shown ? 255 : 0);
    const CImage frame = Draw([&] { clip.Draw(m_renderer); });
    EXPECT_EQ(frame.At(16, 16), GetParam().shown ? kRed : kBlack);
}

// 4,499 is the last millisecond before the hint appears and 4,500 the first with it. 6,000 lies
// past the last keypoint at 5,000, whose state must be held.
INSTANTIATE_TEST_SUITE_P(Cases, ClipJumpTest,
    ::testing::Values(CJumpCase{"PlayingSetBefore", false, false, 4499, false},
        CJumpCase{"PlayingSetAt", false, false, 4500, true}, CJumpCase{"PlayingSetPast", false, false, 4800, true},
        CJumpCase{"PlayingSeekBefore", false, true, 4499, false}, CJumpCase{"PlayingSeekAt", false, true, 4500, true},
        CJumpCase{"PlayingSeekPast", false, true, 4800, true},
        CJumpCase{"PlayingSeekPastTheEnd", false, true, 6000, true},
        CJumpCase{"RewoundSetBefore", true, false, 4499, false}, CJumpCase{"RewoundSetAt", true, false, 4500, true},
        CJumpCase{"RewoundSetPast", true, false, 4800, true}, CJumpCase{"RewoundSeekAt", true, true, 4500, true},
        CJumpCase{"RewoundSeekPastTheEnd", true, true, 6000, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Records each slot call of the fan-out into a journal shared by the objects, as
// "name:Operation".
class CJournalObject final : public CRecordingObject {
public:
    // The journal is kept by reference, so it must outlive the object. Sharing one journal is what
    // makes the order between objects visible; separate call lists could not show it.
    CJournalObject(std::string name, std::vector<std::string>& journal) : m_name(std::move(name)), m_journal(journal)
    {
    }

    void Draw(zj::graphics::CRenderer&) override { Note("Draw"); }
    void Tick() override { Note("Tick"); }
    // Each override notes itself before it forwards, so an operation stands in the journal ahead
    // of those it triggers. Forwarding to CClipObject keeps the real playback state and sounds
    // working, which the audio checks rely on.
    void Pause() override { Note("Pause"), CClipObject::Pause(); }
    void Resume() override { Note("Resume"), CClipObject::Resume(); }
    void Rewind() override { Note("Rewind"), CClipObject::Rewind(); }
    void StopAllSounds() override { Note("StopAllSounds"), CClipObject::StopAllSounds(); }
    void SetMuted(bool muted) override { Note("SetMuted"), CClipObject::SetMuted(muted); }
    void SetTime(int32_t ms, bool evaluate, ClipTransform transform) override
    {
        Note("SetTime");
        CClipObject::SetTime(ms, evaluate, transform);
    }
    void SeekTime(int32_t ms, bool evaluate, ClipTransform transform) override
    {
        Note("SeekTime");
        CClipObject::SeekTime(ms, evaluate, transform);
    }

private:
    void Note(const char* operation) { m_journal.push_back(m_name + ":" + operation); }

    std::string m_name;
    std::vector<std::string>& m_journal;
};

class CJournalClip : public CClip {
public:
    // Puts a journal object in place of every object, over the same record.
    void UseJournalObjects(std::vector<std::string>& journal)
    {
        // Iterates by reference so that each assignment replaces the object in its own slot and
        // the order stays as loaded. The assignment destroys the old object, so its id and record
        // are read first, and pointers taken from the clip earlier no longer hold.
        for (std::unique_ptr<CClipObject>& object : MutableObjects()) {
            auto recorder = std::make_unique<CJournalObject>(zj::res::KeyText(object->GetRecordId()).data(), journal);
            recorder->LoadFromRecord(object->GetRecord(), nullptr);
            object = std::move(recorder);
        }
    }
};

// Takes the recorded audio calls, keeps the four kinds that matter here and cuts each at its first
// comma, so "Play(s_a, ...)" becomes "Play(s_a". The other arguments are thus not compared. A call
// without a comma stays whole.
std::vector<std::string> SoundCalls(CRecordingAudioManager& audio)
{
    std::vector<std::string> calls;
    for (const std::string& call : audio.Take()) {
        if (call.rfind("Play(", 0) == 0 || call.rfind("Pause(", 0) == 0 || call.rfind("Stop(", 0) == 0 ||
            call.rfind("SetVolume(", 0) == 0)
            calls.push_back(call.substr(0, call.find(',')));
    }
    return calls;
}

// Runs one operation at a time and compares the order in which a, b and c were reached. Resume,
// SetTime, Pause, Rewind and SeekTime go last to first; Tick, Draw, SetMuted and StopAllSounds go
// first to last. The audio calls show that the sounds follow the same order.
TEST_F(ClipTest, PlaybackReachesObjectsLastToFirstAndFrameWorkFirstToLast)
{
    std::string body;
    for (const char* name : {"a", "b", "c"}) {
        body += std::string("<image id=\"") + name + "\" i_id=\"red\" vis=\"true\">" + Kp(0, 0, 0, 8, 8) +
            Kp(100, 10, 0, 8, 8) + "<sd k=\"100\" id=\"s_" + name + "\"/></image>";
    }
    AddClip("fan", ClipXml(body, 0, 0, 64, 64));
    Publish();
    CRecordingAudioManager audio;
    for (const char* sound : {"s_a", "s_b", "s_c"})
        audio.types[sound].length = 10;
    std::vector<std::string> journal;
    CJournalClip clip;
    ASSERT_TRUE(clip.Load(MakeKey("fan"), true));
    clip.UseJournalObjects(journal);
    // Drops whatever replacing the objects may have noted, so the first check sees only the Resume
    // below.
    journal.clear();
    const std::vector<std::string> lastToFirst = {"c", "b", "a"};
    const std::vector<std::string> firstToLast = {"a", "b", "c"};
    // Compares only the entries of the named operation, then clears the whole journal, nested
    // calls included. It has to follow each operation before the next one runs, or leftovers would
    // mix into the later check.
    const auto expect = [&](const std::string& operation, const std::vector<std::string>& order) {
        std::vector<std::string> expected;
        for (const std::string& name : order)
            expected.push_back(name + ":" + operation);
        // Operations may call others of the fan-out themselves (Rewind stops the sounds).
        std::vector<std::string> calls;
        for (const std::string& call : journal) {
            if (call.substr(call.find(':') + 1) == operation)
                calls.push_back(call);
        }
        EXPECT_EQ(calls, expected) << operation;
        journal.clear();
    };

    // The new objects start rewound, as objects do before their clip resumes them.
    clip.Resume();
    expect("Resume", lastToFirst);
    clip.SetTime(0);
    expect("SetTime", lastToFirst);
    // Reaches the sound key at 100 ms. The update starts the sounds in the order a, b, c, so they
    // get the numbers 1, 2 and 3 that the checks below use.
    m_time.Step(100);
    clip.Update();
    expect("Tick", firstToLast);
    EXPECT_EQ(SoundCalls(audio), (std::vector<std::string>{"Play(s_a", "Play(s_b", "Play(s_c"}));
    clip.Pause();
    expect("Pause", lastToFirst);
    EXPECT_EQ(SoundCalls(audio), (std::vector<std::string>{"Pause(3", "Pause(2", "Pause(1"}));
    clip.Resume();
    expect("Resume", lastToFirst);
    // Resuming goes through the same audio call as pausing, so after the cut at the comma the
    // texts are the same. The order is what counts here.
    EXPECT_EQ(SoundCalls(audio), (std::vector<std::string>{"Pause(3", "Pause(2", "Pause(1"}));
    clip.SetMuted(true);
    expect("SetMuted", firstToLast);
    EXPECT_TRUE(clip.IsMuted());
    EXPECT_EQ(SoundCalls(audio), (std::vector<std::string>{"SetVolume(1", "SetVolume(2", "SetVolume(3"}));
    clip.SetMuted(false);
    // Unmuting leaves entries in both records. They are not under test and would otherwise turn up
    // in the StopAllSounds checks.
    journal.clear();
    audio.Take();
    clip.StopSounds();
    expect("StopAllSounds", firstToLast);
    EXPECT_EQ(SoundCalls(audio), (std::vector<std::string>{"Stop(1", "Stop(2", "Stop(3"}));
    clip.Rewind();
    expect("Rewind", lastToFirst);
    clip.Resume();
    journal.clear();
    // Seeking onto the sound key starts the sounds from within the seek itself, so they begin in
    // seek order, c first, unlike the update above. The audio record was last taken before Rewind
    // and Resume, so the check also proves that neither made a sound call of its own.
    clip.SeekTime(100);
    expect("SeekTime", lastToFirst);
    EXPECT_EQ(SoundCalls(audio), (std::vector<std::string>{"Play(s_c", "Play(s_b", "Play(s_a"}));
    Draw([&] { clip.Draw(m_renderer); });
    expect("Draw", firstToLast);
}

// A copy shares the immutable-looking record data by pointer but has its own objects and paths.
// Its follower must be bound to the copy's path; one still pointing at the original's would depend
// on another clip's lifetime.
TEST_F(ClipTest, ACopyPlaysOnItsOwnAndFollowsItsOwnPaths)
{
    const std::string path = "<path id=\"route\" closed=\"1\" vis=\"true\" p=\"0 0\" py=\"0 0 64 0 64 64 0 64\">"
                             "<p a=\"0.25 0.25\" p1=\"0.25 0.25\" p2=\"0.25 0.25\"/>"
                             "<p a=\"0.75 0.25\" p1=\"0.75 0.25\" p2=\"0.75 0.25\"/>"
                             "<p a=\"0.75 0.75\" p1=\"0.75 0.75\" p2=\"0.75 0.75\"/></path>";
    const std::string follower = "<image id=\"f\" i_id=\"red\" vis=\"true\" path=\"route\" snap=\"true\">" +
        Kp(0, 10, 10, 8, 8, 0, 0xFFFFFFFFu, "k=\"0\" itpl=\"true\"") + Kp(100, 50, 10, 8, 8, 0, 0xFFFFFFFFu, "k=\"0.5\"") + "</image>";
    AddClip("follow", ClipXml(path + follower, 0, 0, 64, 64));
    Publish();
    CClip original;
    ASSERT_TRUE(original.Load(MakeKey("follow"), true));
    ASSERT_EQ(original.GetPaths().size(), 1u);
    CClipObject* followed = original.FindObject(MakeKey("f"));
    ASSERT_NE(followed, nullptr);
    EXPECT_EQ(followed->GetPathObject(), original.FindPath(MakeKey("route")));

    CClip copy(original);
    ASSERT_EQ(copy.GetObjects().size(), 1u);
    EXPECT_EQ(copy.GetData(), original.GetData()) << "the copy shares the clip data";
    CClipObject* follower2 = copy.FindObject(MakeKey("f"));
    ASSERT_NE(follower2, nullptr);
    EXPECT_NE(follower2, followed);
    EXPECT_EQ(follower2->GetPathObject(), copy.FindPath(MakeKey("route")));
    EXPECT_NE(follower2->GetPathObject(), original.FindPath(MakeKey("route")));

    // Moves only the copy, so the two clips run 50 ms apart from here on. The shared step of 20 ms
    // then brings the original to 20 and the copy to 70.
    copy.SetTime(50);
    EXPECT_EQ(follower2->GetCurrentTime(), 50);
    EXPECT_EQ(followed->GetCurrentTime(), 0);
    const CVector2 before = followed->GetPosition();
    m_time.Step(20);
    original.Update();
    copy.Update();
    EXPECT_EQ(followed->GetCurrentTime(), 20);
    EXPECT_EQ(follower2->GetCurrentTime(), 70);
    EXPECT_NE(followed->GetPosition().x, before.x);
    EXPECT_NE(follower2->GetPosition().x, followed->GetPosition().x);
    original.Pause();
    // No Update follows this step, yet the copy reads 90: the current time of a playing object
    // comes from the clock and is not stored by Update. The paused original stays at 20.
    m_time.Step(20);
    EXPECT_EQ(followed->GetCurrentTime(), 20);
    EXPECT_EQ(follower2->GetCurrentTime(), 90);
}

// An absolute clip of a 16 x 16 box holding one 8 x 8 image at (4, 4) in clip space:
// at the reset placement it stands 4 left and up of the box centre, (-4, -4) in the world.
class ClipAbsoluteTest : public ClipTest {
protected:
    void SetUp() override
    {
        // The base SetUp has to run first, because the clip refers to the image it adds and
        // Publish comes straight after.
        ClipTest::SetUp();
        AddClip("abs", ClipXml(ImageAt("o", "red", 4, 4, 8, 8), 0, 0, 16, 16, "absolute_transform=\"true\""));
        Publish();
        ASSERT_TRUE(m_clip.Load(MakeKey("abs"), true));
        ASSERT_TRUE(m_clip.IsAbsolute());
        m_object = m_clip.GetObjects().front().get();
    }

    // Width and height are taken between the opposite corners 0 and 2. Corners are kept in the
    // object's own unturned frame, so the result does not depend on the angle, which is checked by
    // itself.
    void ExpectObject(CVector2 position, float angle, float w, float h)
    {
        EXPECT_NEAR(m_object->GetPosition().x, position.x, 1e-4);
        EXPECT_NEAR(m_object->GetPosition().y, position.y, 1e-4);
        EXPECT_NEAR(m_object->GetAngle(), angle, 1e-5);
        const ClipCorners corners = m_object->GetCorners();
        EXPECT_NEAR(corners.points[2].x - corners.points[0].x, w, 1e-4);
        EXPECT_NEAR(corners.points[2].y - corners.points[0].y, h, 1e-4);
    }

    CClip m_clip;
    // Points into the object list of m_clip, which owns it, so it is valid only until that clip is
    // loaded again.
    CClipObject* m_object = nullptr;
};

TEST_F(ClipAbsoluteTest, SettersMoveTurnAndRescaleEveryObject)
{
    ExpectObject({-4, -4}, 0, 8, 8);
    m_clip.SetPosition({32, 32});
    ExpectObject({28, 28}, 0, 8, 8);
    // The object's offset from the clip position, (-4, -4), turns into (4, -4), which puts it at
    // (32 + 4, 32 - 4) = (36, 28).
    m_clip.SetAngle(kQuarterTurn);
    // Turned about the clip position.
    ExpectObject({36, 28}, kQuarterTurn, 8, 8);
    // The ratios to the old size are 32 / 16 = 2 and 8 / 16 = 0.5. The offset (-8, -2) they give
    // in the clip frame turns into (2, -8), hence (34, 24) in the world.
    m_clip.SetScale({32, 8});
    // Twice as wide and half as high along the clip's turned axes: the object's own
    // axes are turned with the clip, so its box is 16 x 4 in its frame; its offset (-4, -4)
    // in the clip frame becomes (-8, -2).
    ExpectObject({34, 24}, kQuarterTurn, 16, 4);
    EXPECT_EQ(m_clip.GetSize().x, 32);

    // An evaluation now places the keypoint where the setters put the object.
    m_clip.SetTime(0);
    ExpectObject({34, 24}, kQuarterTurn, 16, 4);
}

// Rescaling multiplies by new size over old size, which has no value once the old size is 0. That
// axis is then left as it is and only the new size is stored.
TEST_F(ClipAbsoluteTest, ScalingFromASizeOfZeroOnlyStoresTheSize)
{
    // The x ratio is 0 / 16, so the object's x offset and its width both collapse to 0, while y
    // keeps its ratio of 1.
    m_clip.SetScale({0, 16});
    ExpectObject({0, -4}, 0, 0, 8);
    // The y ratio is 32 / 16 = 2, taking the offset from -4 to -8 and the height from 8 to 16.
    // Dividing by the old width of 0 would put infinities or NaN into the corners, which the loop
    // below rules out.
    m_clip.SetScale({32, 32});
    // x has no size to scale from; y doubles.
    ExpectObject({0, -8}, 0, 0, 16);
    EXPECT_EQ(m_clip.GetSize().x, 32);
    for (const CVector2& corner : m_object->GetCorners().points) {
        EXPECT_TRUE(std::isfinite(corner.x));
        EXPECT_TRUE(std::isfinite(corner.y));
    }
}

// Mirroring belongs to the placement: a flipped clip rescales by the plain ratios.
TEST_F(ClipAbsoluteTest, AFlippedClipRescalesByPlainRatios)
{
    // Sets both mirror bits. The result must equal that of an unflipped clip, offset (-8, -2) and
    // size 16 x 4; if the mirror signs entered the ratios, the offset would come out as (8, 2).
    m_clip.SetFlip(3);
    m_clip.SetScale({32, 8});
    ExpectObject({-8, -2}, 0, 16, 4);
}

// With a box width of 0, the scale for x would be 0 / 0. It is taken as 1 instead, so objects keep
// finite positions along that axis.
TEST_F(ClipTest, AnAbsoluteClipWithoutABoxSideMapsThatAxisByOne)
{
    AddClip("flat", ClipXml(ImageAt("o", "red", 4, 4, 8, 8), 0, 0, 0, 16, "absolute_transform=\"true\""));
    Publish();
    CClip clip;
    ASSERT_TRUE(clip.Load(MakeKey("flat"), true));
    const ClipTransform transform = ClipTransform::FromClip(clip, 0, 0, 0, 16);
    EXPECT_EQ(transform.scaleX, 1);
    EXPECT_EQ(transform.scaleY, 1);
    const CClipObject& object = *clip.GetObjects().front();
    // Each position is the content coordinate less the box centre: 4 - 0 = 4 for x and 4 - 8 = -4
    // for y.
    EXPECT_EQ(const_cast<CClipObject&>(object).GetPosition().x, 4);
    EXPECT_EQ(const_cast<CClipObject&>(object).GetPosition().y, -4);
}

// Scale is clip size over box side, negated on a mirrored axis: 80 / 40 = 2 becomes -2 under flip
// 1, and 30 / 60 = 0.5. The origin is the negated box centre, -(10 + 20) and -(20 + 30), and the
// translation is the clip position. No object is needed, as the transform comes from placement and
// box alone.
TEST_F(ClipTest, TheTransformOfAnAbsoluteClipAnchorsTheBoxCentre)
{
    AddClip("abs", ClipXml("", 10, 20, 40, 60, "absolute_transform=\"true\""));
    Publish();
    CClip clip;
    ASSERT_TRUE(clip.Load(MakeKey("abs"), true));
    clip.SetPosition({100, 200});
    clip.SetScale({80, 30});
    clip.SetAngle(0.25f);
    clip.SetFlip(1);
    const ClipTransform transform = ClipTransform::FromClip(clip, 10, 20, 40, 60);
    EXPECT_EQ(transform.scaleX, -2);
    EXPECT_EQ(transform.scaleY, 0.5f);
    EXPECT_EQ(transform.originX, -30);
    EXPECT_EQ(transform.originY, -50);
    EXPECT_EQ(transform.translationX, 100);
    EXPECT_EQ(transform.translationY, 200);
    EXPECT_EQ(transform.angle, 0.25f);
    EXPECT_EQ(transform.identity, 0);
    // The box centre lands on the clip position.
    const CVector2 centre = transform.TransformPoint({30, 50});
    // Adding the origin to the centre gives exactly (0, 0), so scale, mirror and angle have
    // nothing to act on and the exact comparison holds despite the turn.
    EXPECT_EQ(centre.x, 100);
    EXPECT_EQ(centre.y, 200);
}

// The counterpart of the absolute clip: the objects stay in clip space whatever the placement.
// Corner 2 remains at 4, half the image's width, where rescaling from 16 to 64 would have made it
// 16.
TEST_F(ClipTest, ARelativeClipsSettersOnlyStore)
{
    AddClip("rel", ClipXml(ImageAt("o", "red", 4, 4, 8, 8), 0, 0, 16, 16));
    Publish();
    CClip clip;
    ASSERT_TRUE(clip.Load(MakeKey("rel"), true));
    CClipObject* object = clip.GetObjects().front().get();
    clip.SetPosition({32, 32});
    clip.SetAngle(1);
    clip.SetScale({64, 64});
    EXPECT_EQ(object->GetPosition().x, 4);
    EXPECT_EQ(object->GetAngle(), 0);
    EXPECT_EQ(object->GetCorners().points[2].x, 4);
}

struct CNestingCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> clips; // id, the clip it nests ("" for none)
    size_t loadedDepth;                                     // clips loaded from the first one down
};

class ClipNestingTest : public ClipTest, public ::testing::WithParamInterface<CNestingCase> {};

// Loads the first clip of each case, which must end although the content nests in a loop or too
// deep, then walks down the views to count how many clips really got content.
TEST_P(ClipNestingTest, ClipViewsThatWouldNestWithoutEndGetEmptyClips)
{
    for (const auto& [id, nested] : GetParam().clips) {
        // Every clip gets an image besides its view, so an empty object list found on the way down
        // can only mean a clip that was left empty, not one with nothing in it.
        const std::string body = ImageAt("i", "red", 0, 0, 8, 8) + (nested.empty() ? "" : ClipViewAt("v", nested, 0, 0, 8, 8));
        AddClip(id, ClipXml(body, 0, 0, 8, 8));
    }
    Publish();
    // Taken before the load because the count may already include lines from earlier tests; only
    // the difference is checked.
    const size_t before = Logged("nests in itself or deeper than 16 clips; left empty");
    CClip clip;
    ASSERT_TRUE(clip.Load(MakeKey(GetParam().clips.front().first), true));
    size_t depth = 1;
    // Counts the outer clip as 1 and adds one for each nested clip with objects. For "a" and "b"
    // nesting each other, a is 1 and b is 2, and the a inside b is empty, so the walk stops at 2.
    for (CClip* at = &clip;;) {
        CClipObject* view = at->FindObject(MakeKey("v"));
        if (view == nullptr)
            break;
        // The cast relies on the content built above, where the id "v" is given to clip views
        // alone.
        at = &static_cast<CClipViewObject*>(view)->GetClip();
        if (at->GetObjects().empty())
            break;
        ++depth;
    }
    EXPECT_EQ(depth, GetParam().loadedDepth);
    EXPECT_EQ(Logged("nests in itself or deeper than 16 clips; left empty"), before + 1);
    // The factory's dependencies end as well.
    zj::res::CAssetIdList ids;
    EXPECT_EQ(m_clips->GetDependencies(&ids, MakeKey(GetParam().clips.front().first)), zj::core::kResultOk);
    EXPECT_FALSE(ids.empty());
}

// Makes clips that each nest the next: Chain(3) gives c0 with c1, c1 with c2, and c2 with none.
// The first entry is always the outermost.
std::vector<std::pair<std::string, std::string>> Chain(int length)
{
    std::vector<std::pair<std::string, std::string>> clips;
    for (int i = 0; i < length; ++i)
        clips.emplace_back("c" + std::to_string(i), i + 1 < length ? "c" + std::to_string(i + 1) : "");
    return clips;
}

// In Chain(17), c0 to c15 fill the 16 permitted levels, and c16 is the one left empty.
INSTANTIATE_TEST_SUITE_P(Cases, ClipNestingTest,
    ::testing::Values(CNestingCase{"Itself", {{"self", "self"}}, 1},
        CNestingCase{"ThroughAnother", {{"a", "b"}, {"b", "a"}}, 2}, CNestingCase{"TooDeep", Chain(17), 16}),
    [](const auto& info) { return std::string(info.param.name); });

// The other side of the limit: the chain ends at c15, the sixteenth clip, which nests nothing, so
// the load must not add a line to the log.
TEST_F(ClipTest, SixteenNestedClipsStillLoad)
{
    for (const auto& [id, nested] : Chain(16))
        AddClip(id, ClipXml(ImageAt("i", "red", 0, 0, 8, 8) + (nested.empty() ? "" : ClipViewAt("v", nested, 0, 0, 8, 8)),
            0, 0, 8, 8));
    Publish();
    const size_t before = Logged("nests in itself or deeper than 16 clips; left empty");
    CClip clip;
    ASSERT_TRUE(clip.Load(MakeKey("c0"), true));
    EXPECT_EQ(Logged("nests in itself or deeper than 16 clips; left empty"), before);
}

} // namespace
