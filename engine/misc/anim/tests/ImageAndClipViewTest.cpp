// Image objects and clip-view objects over the real graphics and clips factories, drawn
// on the software device.
#include "engine/graphics/Surface.h"
#include "engine/graphics/Texture.h"
#include "engine/misc/anim/Clip.h"
#include "engine/misc/anim/ClipViewObject.h"
#include "engine/misc/anim/ImageObject.h"
#include "engine/misc/anim/tests/ClipContentTestSupport.h"
#include "engine/misc/anim/tests/ClipObjectTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace zj::misc::anim;
using namespace zj::misc::anim::test;
using zj::misc::CVector2;
using zj::res::MakeKey;

// Given to SetTime and SeekTime in cases that are about the time alone.
const ClipTransform kViewIdentity = ClipTransform::Identity();

// Gives the image tests their assets: still images of known size and colour, an animated one, and
// the clip "walker" that shows it. The sizes matter, because the tests expect an image object's
// corners to start out as its image's size.
class ImageObjectTest : public CClipContentTest {
protected:
    void SetUp() override
    {
        AddImage("red", 8, 8, kRed);
        AddImage("bar", 16, 4, kWhite);
        // Red on the left half, green on the right.
        AddImage("sides", 16, 16, [](int x, int) { return x < 8 ? kRed : kGreen; });
        AddAnimatedImage();
        // Both keypoints have the same placement, so the walker stands still from 0 to 10000 and a
        // change of colour at its centre comes from the animation. The sound at 0 gives the object
        // a second dependency.
        AddClip("walker", ClipXml("<image id=\"w\" i_id=\"walk\" vis=\"true\" p=\"32 32\" py=\"" + Corners(8, 4) + "\">" +
                Kp(0, 32, 32, 8, 4) + Kp(10000, 32, 32, 8, 4) + "<sd k=\"0\" id=\"step\"/></image>",
            0, 0, 64, 64));
        Publish();
    }

    // An image object at (32, 32), drawn once so that its quad is built.
    std::unique_ptr<CImageObject> Placed(const std::string& image)
    {
        // The corners are left as the constructor set them, the image's own size: 8 x 8 for "red".
        // Drawing clears the dirty state, so a test that changes the object afterwards sees the
        // effect of its own change alone.
        auto object = std::make_unique<CImageObject>(MakeKey(image));
        object->SetPositionRaw({32, 32});
        Draw([&] { object->Draw(m_renderer); });
        EXPECT_FALSE(object->IsDirty());
        return object;
    }
};

// One change to a freshly drawn object. taken tells whether it is large enough to count; the
// geometry, the dirty state and the redrawn quad all have to agree with it.
struct CChangeCase {
    const char* name;
    std::function<void(CImageObject&)> change;
    bool taken;
};

class ImageObjectChangeTest : public ImageObjectTest, public ::testing::WithParamInterface<CChangeCase> {};

TEST_P(ImageObjectChangeTest, SmallChangesAreIgnoredAndTheQuadKept)
{
    auto object = Placed("red");
    const ClipGeometry before = object->GetGeometry();
    CVector2 quad[4];
    // Copied out, because GetWorldCorners points at the object's own corners, which the second
    // draw may rebuild.
    std::copy(object->GetWorldCorners(), object->GetWorldCorners() + 4, quad);
    GetParam().change(*object);
    const ClipGeometry after = object->GetGeometry();
    // Corners 1 and 2 are looked at because they are the ones Box can shift by dx and dy. An
    // ignored change must leave the stored geometry as it was, not just the quad.
    const bool changed = after.position.x != before.position.x || after.position.y != before.position.y ||
        after.angle != before.angle || after.corners.points[1].x != before.corners.points[1].x ||
        after.corners.points[2].y != before.corners.points[2].y;
    EXPECT_EQ(changed, GetParam().taken);
    EXPECT_EQ(object->IsDirty(), GetParam().taken);
    // A dirty object rebuilds its quad here; compared before this draw, the taken cases would
    // still show the old one.
    Draw([&] { object->Draw(m_renderer); });
    EXPECT_EQ(object->GetWorldCorners()[2].x != quad[2].x || object->GetWorldCorners()[2].y != quad[2].y ||
            object->GetWorldCorners()[1].x != quad[1].x,
        GetParam().taken);
}

// Corners run clockwise from the top left, with y growing downwards, around the object's own
// centre. dx moves the top right corner sideways and dy the bottom right one down: Box(8, 8, 0,
// 0.125) gives (-4, -4), (4, -4), (4, 4.125), (-4, 4).
ClipCorners Box(float w, float h, float dx = 0, float dy = 0)
{
    return ClipCorners{{{-w / 2, -h / 2}, {w / 2 + dx, -h / 2}, {w / 2, h / 2 + dy}, {-w / 2, h / 2}}};
}

INSTANTIATE_TEST_SUITE_P(Cases, ImageObjectChangeTest,
    ::testing::Values(CChangeCase{"MoveBelowATenth", [](CImageObject& o) { o.SetPositionRaw({32.09f, 31.91f}); }, false},
        CChangeCase{"MoveOfAnEighth", [](CImageObject& o) { o.SetPositionRaw({32.125f, 32}); }, true},
        CChangeCase{"SnappedMoveBelowATenth", [](CImageObject& o) { o.SetPosition({32, 32.05f}); }, false},
        CChangeCase{"CornerBelowATenth", [](CImageObject& o) { o.SetCorners(Box(8, 8, 0.09f, -0.09f)); }, false},
        CChangeCase{"CornerOfAnEighth", [](CImageObject& o) { o.SetCorners(Box(8, 8, 0, 0.125f)); }, true},
        CChangeCase{"AngleOfAThousandth", [](CImageObject& o) { o.SetAngle(0.001f); }, false},
        CChangeCase{"AngleAboveAThousandth", [](CImageObject& o) { o.SetAngle(0.0011f); }, true},
        CChangeCase{"SameFlip", [](CImageObject& o) { o.SetFlip(0); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImageObjectTest, FlipBitsMirrorTheQuadAndBothTurnItHalfway)
{
    // Pixels at the left and right quarter of the 16 x 16 image at 24..39; the top left
    // corner of the quad goes where the flips put it.
    struct CFlip {
        int bits;
        uint32_t left;
        uint32_t right;
        int firstCorner; // of the unflipped quad
    };
    // Value 1 swaps left and right, value 2 top and bottom. The image has the same colours from
    // top to bottom, so flip 2 looks like flip 0 and the corner tells them apart: 3, the bottom
    // left, against 0.
    for (const CFlip& flip : {CFlip{0, kRed, kGreen, 0}, CFlip{1, kGreen, kRed, 1}, CFlip{2, kRed, kGreen, 3},
             CFlip{3, kGreen, kRed, 2}}) {
        auto object = Placed("sides");
        CVector2 plain[4];
        // Taken before SetFlip, as the reference for the flipped corners.
        object->GetGeometry().ToWorldQuad(plain);
        object->SetFlip(flip.bits);
        const CImage frame = Draw([&] { object->Draw(m_renderer); });
        // The image begins at 24, so x = 27 is its column 3, in the half below 8, and x = 36 is
        // column 12, in the other half.
        EXPECT_EQ(frame.At(27, 32), flip.left) << flip.bits;
        EXPECT_EQ(frame.At(36, 32), flip.right) << flip.bits;
        EXPECT_EQ(object->GetWorldCorners()[0].x, plain[flip.firstCorner].x) << flip.bits;
        EXPECT_EQ(object->GetWorldCorners()[0].y, plain[flip.firstCorner].y) << flip.bits;
        if (flip.bits == 3) {
            // Turned by 180 degrees: every corner is the opposite one.
            for (int i = 0; i < 4; ++i) {
                // Corner 0 lands on 2 and 1 on 3; the remainder wraps 2 to 0 and 3 to 1.
                EXPECT_EQ(object->GetWorldCorners()[i].x, plain[(i + 2) % 4].x) << i;
                EXPECT_EQ(object->GetWorldCorners()[i].y, plain[(i + 2) % 4].y) << i;
            }
        }
    }
}

TEST_F(ImageObjectTest, WithoutATextureNothingIsDrawnAndTheAssetIdIsEmpty)
{
    CImageObject object(MakeKey("absent"));
    object.SetPositionRaw({32, 32});
    // Set by hand, as there is no image to take a size from. Its bottom right corner at 8 is what
    // the later checks look for.
    object.SetCorners(Box(16, 16));
    EXPECT_EQ(object.GetTexture(), nullptr);
    // Compared by address: the object hands out the shared empty key itself, not an equal one.
    EXPECT_EQ(&object.GetAssetId(), &zj::res::EmptyKey());
    EXPECT_EQ(CountNot(Draw([&] { object.Draw(m_renderer); }), kBlack), 0u);
    // A missing texture is no error here: the call succeeds and adds no id.
    zj::res::CAssetIdList ids;
    EXPECT_EQ(object.GetDependencies(&ids, zj::res::EmptyKey()), zj::core::kResultOk);
    EXPECT_TRUE(ids.empty());
    object.ResetCorners();
    EXPECT_EQ(object.GetCorners().points[2].x, 8) << "nothing to fit without a texture";

    object.SetImage(MakeKey("red"));
    EXPECT_EQ(std::string(object.GetAssetId().GetText()), "red");
    EXPECT_EQ(object.GetCorners().points[2].x, 8) << "a new image keeps the corners";
    // The kept corners spread the 8 x 8 image over 24 to 39, so (25, 25) is red. Fitted to the
    // image, the quad would begin at 28 and this pixel would stay black.
    EXPECT_EQ(Draw([&] { object.Draw(m_renderer); }).At(25, 25), kRed);
}

TEST_F(ImageObjectTest, ResetCornersTakesTheLogicalSize)
{
    for (const auto& [image, w, h] : std::vector<std::tuple<std::string, float, float>>{{"bar", 16, 4}, {"walk", 8, 4}}) {
        CImageObject object(MakeKey(image));
        // A box that matches neither image, so that a ResetCorners without effect fails the
        // checks.
        object.SetCorners(Box(50, 50));
        object.ResetCorners();
        const ClipCorners corners = object.GetCorners();
        EXPECT_EQ(corners.points[0].x, -w / 2) << image;
        EXPECT_EQ(corners.points[0].y, -h / 2) << image;
        EXPECT_EQ(corners.points[2].x, w / 2) << image;
        EXPECT_EQ(corners.points[2].y, h / 2) << image;
    }
}

TEST_F(ImageObjectTest, AnAnimatedImageRunsOnItsOwnTimeAndRestartsWhenResumed)
{
    CClip clip;
    ASSERT_TRUE(clip.Load(MakeKey("walker"), true));
    clip.SetPosition({32, 32});
    // The clip keeps ownership of the object. The cast is unchecked and holds because the clip's
    // first object is an image.
    auto* walker = static_cast<CImageObject*>(clip.GetObjects().front().get());
    const auto frame = [&] { return Draw([&] { clip.Draw(m_renderer); }).At(32, 32); };
    EXPECT_EQ(frame(), kRed);
    // Step moves the test clock and the Update after it carries the 150 over to the walker, whose
    // picture has changed from red to green by then.
    m_time.Step(150);
    clip.Update();
    EXPECT_EQ(walker->GetAnimationTime(), 150);
    EXPECT_EQ(frame(), kGreen);
    // Its own time goes on while the keypoint timer is held.
    clip.Pause();
    // The two times part here: the animation runs on to 150 + 10 = 160 while the keypoint time
    // stays at 150.
    m_time.Step(10);
    clip.Update();
    EXPECT_EQ(walker->GetAnimationTime(), 160);
    EXPECT_EQ(walker->GetCurrentTime(), 150);
    clip.Resume();
    // Resume sets the animation back to 0 at once, without an Update, so the next draw shows the
    // first picture again.
    EXPECT_EQ(walker->GetAnimationTime(), 0);
    EXPECT_EQ(frame(), kRed);
}

TEST_F(ImageObjectTest, PrepareResourcesMakesTheDeviceTexture)
{
    CImageObject object(MakeKey("red"));
    zj::graphics::CSurface* surface = object.GetTexture()->GetSurface();
    // The texture is dropped first and its absence asserted, so that the one found at the end was
    // made by PrepareResources. PeekTexture does not make one by itself, as the null shows.
    surface->Unload();
    ASSERT_EQ(surface->PeekTexture(), nullptr);
    EXPECT_TRUE(object.PrepareResources());
    EXPECT_NE(surface->PeekTexture(), nullptr);
}

TEST_F(ImageObjectTest, ACloneSharesTheTextureAndKeepsEveryField)
{
    CClip clip;
    ASSERT_TRUE(clip.Load(MakeKey("walker"), true));
    auto& walker = static_cast<CImageObject&>(*clip.GetObjects().front());
    // Values unlike the loaded ones, with four different channels, so that a field missed by Clone
    // or a swapped channel shows up.
    walker.SetColor(zj::graphics::test::Rgba(1, 2, 3, 4));
    walker.SetAdditive(true);
    walker.SetFlip(2);
    std::unique_ptr<CClipObject> clone = walker.Clone();
    auto& copy = static_cast<CImageObject&>(*clone);
    EXPECT_EQ(copy.GetTexture(), walker.GetTexture());
    EXPECT_EQ(copy.GetColor().b, 3);
    EXPECT_TRUE(copy.GetAdditive());
    EXPECT_EQ(copy.GetFlip(), 2);
    EXPECT_EQ(copy.GetPosition().x, walker.GetPosition().x);
    // The clone refers to the same clip record as the original, and its dependency list still
    // holds the sound "step" after the image "walk".
    EXPECT_EQ(copy.GetRecord(), walker.GetRecord());
    zj::res::CAssetIdList ids;
    EXPECT_EQ(copy.GetDependencies(&ids, zj::res::EmptyKey()), zj::core::kResultOk);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(std::string(ids[0].GetText()), "walk");
    EXPECT_EQ(std::string(ids[1].GetText()), "step");
}

// The image stays with the object when the graphics factory lets it go.
TEST_F(ImageObjectTest, AReleasedImageKeepsDrawing)
{
    auto object = Placed("red");
    const CImage before = Draw([&] { object->Draw(m_renderer); });
    // Asserted, since without a successful release the comparison of the two frames would prove
    // nothing.
    ASSERT_EQ(m_factory->ReleaseResource(MakeKey("red")), zj::core::kResultOk);
    EXPECT_EQ(Draw([&] { object->Draw(m_renderer); }).pixels, before.pixels);
}

// "inner": a 16 x 16 box filled by a 16 x 16 red image with a sound at 0 and keypoints
// to 1000; "outer" shows it through a clip-view.
class ClipViewObjectTest : public CClipContentTest {
protected:
    void SetUp() override
    {
        AddImage("red", 16, 16, kRed);
        AddImage("dot", 2, 2, kGreen);
        AddClip("inner", ClipXml("<image id=\"r\" i_id=\"red\" vis=\"true\" p=\"8 8\" py=\"" + Corners(16, 16) + "\">" +
                Kp(0, 8, 8, 16, 16) + Kp(1000, 8, 8, 16, 16) + "<sd k=\"0\" id=\"hum\"/></image>",
            0, 0, 16, 16));
        // "dot" comes first in "outer", so the view has to be looked up by its id "v". The view is
        // 40 x 20 over a 16 x 16 clip, so the displayed size differs from the native one on both
        // axes.
        AddClip("outer", ClipXml(ImageAt("d", "dot", 0, 0, 2, 2) + ClipViewAt("v", "inner", 32, 32, 40, 20), 0, 0, 64, 64));
        Publish();
    }
};

TEST_F(ClipViewObjectTest, TheCornersGiveTheDisplayedSize)
{
    CClipViewObject view;
    view.SetClip(MakeKey("inner"));
    EXPECT_EQ(std::string(view.GetAssetId().GetText()), "inner");
    EXPECT_EQ(view.GetClip().GetSize().x, 16);
    // The corners are held as the size of the nested clip: 200 x 100 arrives there, and GetCorners
    // gives back half of it on each side of the centre.
    view.SetCorners(Box(200, 100));
    EXPECT_EQ(view.GetClip().GetSize().x, 200);
    EXPECT_EQ(view.GetClip().GetSize().y, 100);
    const ClipCorners corners = view.GetCorners();
    EXPECT_EQ(corners.points[0].x, -100);
    EXPECT_EQ(corners.points[0].y, -50);
    EXPECT_EQ(corners.points[1].x, 100);
    EXPECT_EQ(corners.points[2].y, 50);
    EXPECT_EQ(corners.points[3].x, -100);
    view.ResetCorners();
    EXPECT_EQ(view.GetClip().GetSize().x, 16);
    EXPECT_EQ(view.GetCorners().points[2].y, 8);

    // Drawn at 40 x 20 around (32, 32) whatever its native size.
    view.SetPositionRaw({32, 32});
    view.SetCorners(Box(40, 20));
    const CImage frame = Draw([&] { view.Draw(m_renderer); });
    // 40 * 20 = 800 pixels, at x from 12 to 51 and y from 22 to 41. The pixels tested next are two
    // opposite corners of that box and the one just left of it.
    EXPECT_EQ(CountNot(frame, kBlack), 800u);
    EXPECT_EQ(frame.At(12, 22), kRed);
    EXPECT_EQ(frame.At(51, 41), kRed);
    EXPECT_EQ(frame.At(11, 22), kBlack);
}

TEST_F(ClipViewObjectTest, PlacementIsTheNestedClips)
{
    CClipViewObject view;
    view.SetClip(MakeKey("inner"));
    view.SetPositionRaw({3, 4});
    view.SetAngle(0.5f);
    view.SetColor(zj::graphics::test::Rgba(9, 8, 7, 6));
    view.SetAdditive(true);
    // Flip 1 is set, adding 2 makes 3 and removing 1 leaves 2.
    view.SetFlip(1);
    view.AddFlip(2);
    view.RemoveFlip(1);
    // What was set on the view is read partly from the view and partly from the nested clip, since
    // the placement is kept in the clip.
    const CClip& clip = view.GetClip();
    EXPECT_EQ(clip.GetPosition().x, 3);
    EXPECT_EQ(view.GetPosition().y, 4);
    EXPECT_EQ(clip.GetAngle(), 0.5f);
    EXPECT_EQ(view.GetColor().g, 8);
    EXPECT_TRUE(clip.IsAdditive());
    EXPECT_EQ(clip.GetFlip(), 2);
    EXPECT_EQ(view.GetControlFlags(), 0);
}

// operation runs on a view whose nested clip has played for 100; check then looks at the nested
// object and at the calls the audio manager received.
struct CForwardCase {
    const char* name;
    std::function<void(CClipViewObject&)> operation;
    std::function<void(CClipViewObject&, CRecordingAudioManager&)> check;
};

class ClipViewForwardTest : public ClipViewObjectTest, public ::testing::WithParamInterface<CForwardCase> {};

TEST_P(ClipViewForwardTest, PlaybackReachesTheNestedClip)
{
    // Declared before the clip, so it is destroyed after it and outlives the sounds the clip may
    // hold.
    CRecordingAudioManager audio;
    audio.types["hum"].length = 100;
    CClip outer;
    ASSERT_TRUE(outer.Load(MakeKey("outer"), true));
    auto& view = static_cast<CClipViewObject&>(*outer.FindObject(MakeKey("v")));
    ASSERT_EQ(view.GetTypeName(), CClipViewObject::kTypeName);
    m_time.Step(100);
    outer.Update();
    // Empties the list of calls, so that the check sees just those made by the operation. The
    // first start of "hum" would otherwise satisfy the SeekTime case.
    audio.Take();
    GetParam().operation(view);
    GetParam().check(view, audio);
}

// The image "r" of "inner". The nested clip owns it and must have at least one object, as front()
// is not checked.
CClipObject& Nested(CClipViewObject& view) { return *view.GetClip().GetObjects().front(); }

// Take empties the list, so a second Called in the same check would miss the calls the first went
// through. Matching a prefix leaves the remaining arguments open.
bool Called(CRecordingAudioManager& audio, const std::string& prefix)
{
    for (const std::string& call : audio.Take()) {
        if (call.rfind(prefix, 0) == 0)
            return true;
    }
    return false;
}

INSTANTIATE_TEST_SUITE_P(Cases, ClipViewForwardTest,
    ::testing::Values(
        CForwardCase{"Pause", [](CClipViewObject& v) { v.Pause(); },
            [](CClipViewObject& v, CRecordingAudioManager& a) {
                EXPECT_EQ(Nested(v).GetState(), CClipObject::kPaused);
                EXPECT_TRUE(Called(a, "Pause(1, 1)"));
            }},
        CForwardCase{"Resume",
            [](CClipViewObject& v) {
                // Pausing first gives Resume something to undo, as the clip is already playing
                // when the case begins.
                v.Pause();
                v.Resume();
            },
            [](CClipViewObject& v, CRecordingAudioManager&) { EXPECT_EQ(Nested(v).GetState(), CClipObject::kPlaying); }},
        CForwardCase{"Rewind", [](CClipViewObject& v) { v.Rewind(); },
            [](CClipViewObject& v, CRecordingAudioManager& a) {
                EXPECT_EQ(Nested(v).GetState(), CClipObject::kRewound);
                EXPECT_EQ(Nested(v).GetCurrentTime(), 0);
                EXPECT_TRUE(Called(a, "Stop(1"));
            }},
        CForwardCase{"SetTime", [](CClipViewObject& v) { v.SetTime(400, true, kViewIdentity); },
            [](CClipViewObject& v, CRecordingAudioManager&) { EXPECT_EQ(Nested(v).GetCurrentTime(), 400); }},
        CForwardCase{"SeekTime", [](CClipViewObject& v) { v.SeekTime(0, true, kViewIdentity); },
            [](CClipViewObject& v, CRecordingAudioManager& a) {
                EXPECT_EQ(Nested(v).GetCurrentTime(), 0);
                EXPECT_TRUE(Called(a, "Play(hum")) << "the sound at 0 is passed again";
            }},
        CForwardCase{"SetMuted", [](CClipViewObject& v) { v.SetMuted(true); },
            [](CClipViewObject& v, CRecordingAudioManager& a) {
                EXPECT_TRUE(v.GetClip().IsMuted());
                EXPECT_TRUE(Nested(v).IsMuted());
                EXPECT_TRUE(Called(a, "SetVolume(1, 0"));
            }},
        CForwardCase{"StopAllSounds", [](CClipViewObject& v) { v.StopAllSounds(); },
            [](CClipViewObject&, CRecordingAudioManager& a) { EXPECT_TRUE(Called(a, "Stop(1")); }},
        CForwardCase{"Tick",
            [](CClipViewObject& v) { v.Tick(); },
            [](CClipViewObject& v, CRecordingAudioManager&) {
                // The nested clip updates its objects' animation clocks.
                EXPECT_EQ(static_cast<CImageObject&>(Nested(v)).GetAnimationTime(), 200);
            }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClipViewObjectTest, DependenciesNameTheNestedClipAndWhatItNeeds)
{
    CClip outer;
    ASSERT_TRUE(outer.Load(MakeKey("outer"), true));
    zj::res::CAssetIdList ids;
    EXPECT_EQ(outer.GetDependencies(&ids, zj::res::EmptyKey()), zj::core::kResultOk);
    std::vector<std::string> names;
    for (const auto& id : ids)
        names.emplace_back(id.GetText());
    // The view names its clip before that clip's own needs, so "inner" stands ahead of "red" and
    // "hum". Gathering the same ids in another order fails this check.
    EXPECT_EQ(names, (std::vector<std::string>{"dot", "inner", "red", "hum"}));
}

TEST_F(ClipViewObjectTest, ACloneHasItsOwnNestedClip)
{
    CClipViewObject view;
    view.SetClip(MakeKey("inner"));
    std::unique_ptr<CClipObject> clone = view.Clone();
    auto& copy = static_cast<CClipViewObject&>(*clone);
    EXPECT_EQ(std::string(copy.GetAssetId().GetText()), "inner");
    ASSERT_EQ(copy.GetClip().GetObjects().size(), 1u);
    // The nested objects are separate, unlike the texture of a cloned image object, which is
    // shared.
    EXPECT_NE(copy.GetClip().GetObjects().front().get(), view.GetClip().GetObjects().front().get());
    // Moving the copy to 300 must leave the original at 0; a shared nested clip would show 300 in
    // both.
    copy.SetTime(300, true, kViewIdentity);
    EXPECT_EQ(Nested(copy).GetCurrentTime(), 300);
    EXPECT_EQ(Nested(view).GetCurrentTime(), 0);
}

} // namespace
