// Scenes over real content: the drawing order, hidden objects, mask pairs and the
// script's overlay in pixels, and the videos that opening and closing start and stop.
#include "engine/graphics/ShadersFactory.h"
#include "platform/d3dx9/ShaderInterpreter.h"
#include "qe/GroupObject.h"
#include "qe/ImageObject.h"
#include "qe/VideoObject.h"
#include "qe/tests/SceneObjectTestSupport.h"
#include "qe/tests/SceneTestSupport.h"

namespace qe::test {
namespace {

// Alpha comes first in these texts, so each colour is fully opaque and a drawn pixel can be
// compared with kRed, kGreen or kBlue directly.
constexpr const char* kRedText = "0xFFFF0000";
constexpr const char* kGreenText = "0xFF00FF00";
constexpr const char* kBlueText = "0xFF0000FF";

// The colour travels as a property of the probe, while the attributes go onto its element. They
// are last here so that a plain coloured box can leave them out.
std::string Coloured(const std::string& name, const std::string& rect, const std::string& colour,
                     const std::string& attributes = "")
{
    return Probe(name, rect, attributes, ProbeProperty("color", colour));
}

class SceneDrawTest : public CSceneObjectTest {
protected:
    SceneDrawTest()
    {
        // The program loader is registered before the factory is created, so it is in place from
        // the factory's first moment.
        platform::RegisterShaderProgramLoader(&platform::GetShaderCodeLoader());
        zj::res::CreateShadersFactory();
    }
    // The body runs before the members below are destroyed. Probes note their destruction in the
    // journal, so the level has to go while m_journal still exists. The base destructor resets the
    // level again, which does nothing on an empty pointer.
    ~SceneDrawTest() override
    {
        // The masks' shaders go back before their factory.
        m_level.reset();
        zj::res::DestroyShadersFactory();
    }

    // A 16 x 16 mask whose left half is transparent, and a red band to mask (the mask
    // shader works on textured drawing).
    void AddMask()
    {
        // Both halves are white and differ only in alpha, so a masked pixel can vanish only
        // through the mask's transparency.
        AddImage("mask", 16, 16, [](int x, int) { return x < 8 ? 0x00FFFFFFu : 0xFFFFFFFFu; });
        AddImage("band", 16, 4, kRed);
    }

    // A red band image across the top 16 pixels, centred on y.
    static std::string Band(const std::string& id, int y)
    {
        // The offset is the centre of the image: x 8 with width 16 covers columns 0 to 15, and y 6
        // with height 4 covers rows 4 to 7. Bands at 2, 6 and 14 therefore do not overlap.
        return "<image id=\"" + id + "\" image_id=\"band\" size=\"16 4\" offset=\"8 " + std::to_string(y) + "\" " +
               kOpaque + "/>";
    }

    CImage Render() { return Draw([&] { Scene().Render(m_renderer); }); }

    // Declared before m_probeType, which takes its address, and so destroyed after it.
    CJournal m_journal;
    CScopedProbeType m_probeType{&m_journal};
};

TEST_F(SceneDrawTest, ObjectsAreDrawnBackToFrontWithoutHiddenOnes)
{
    // The boxes of a and b overlap in columns 10 to 19, which makes x 15 the column that tells the
    // drawing order. The boxes of c, d and e lie apart, so their pixels depend on their own flags
    // alone.
    MakeLevel(Coloured("a", "0 0 20 20", kRedText) + Coloured("b", "10 0 20 20", kGreenText) +
              Coloured("c", "0 20 20 10", kBlueText, "object_flags=\"2\"") +
              Coloured("d", "20 20 20 10", kBlueText, "object_flags=\"4\"") +
              Coloured("e", "40 0 10 10", kBlueText, "object_flags=\"1\""));
    Scene().Open();
    const CImage frame = Render();
    EXPECT_EQ(frame.At(5, 5), kRed);
    EXPECT_EQ(frame.At(15, 5), kRed); // a is on top of b
    EXPECT_EQ(frame.At(25, 5), kGreen);
    // Flags 2 and 4 each hide an object by themselves, so the background shows at c and d.
    EXPECT_EQ(frame.At(5, 25), kBlack);
    EXPECT_EQ(frame.At(25, 25), kBlack);
    EXPECT_EQ(frame.At(45, 5), kBlue); // not touchable, still drawn
}

TEST_F(SceneDrawTest, TheScriptOverlayComesAfterTheObjects)
{
    MakeLevel(Probe("a") + Probe("b"));
    CRecordingScript script(&m_journal);
    Scene().SetScript(&script);
    Scene().Open();
    // Drops what opening wrote, such as the script's own entry, so that just the frame's calls are
    // compared.
    m_journal.clear();
    Render();
    // The object listed first is the topmost and is drawn last, hence b before a.
    EXPECT_EQ(Joined(m_journal), "draw b, draw a, overlay");
    // The script lives on the stack and the scene outlives it, so the scene must let go of it
    // before the test returns.
    Scene().SetScript(nullptr);
    m_journal.clear();
    Render();
    EXPECT_EQ(Joined(m_journal), "draw b, draw a");
}

TEST_F(SceneDrawTest, AMaskPairMasksExactlyTheObjectsBetweenIt)
{
    AddMask();
    // The list runs from top to bottom and drawing runs the other way: below, begin, inside, end,
    // top. That is why the end element stands before the begin element here.
    MakeLevel(Band("top", 14) + "<image id=\"end\" ctype=\"mask_end\"/>" + Band("inside", 6) +
              "<image id=\"begin\" ctype=\"mask_begin\" image_id=\"mask\"/>" + Band("below", 2));
    Scene().Open();
    const CImage frame = Render();
    // Column 2 lies in the mask's transparent half and column 12 in its opaque half. Bands drawn
    // before the begin object or after the end object must show red in both.
    for (const int y : {2, 14}) {
        EXPECT_EQ(frame.At(2, y), kRed) << y;
        EXPECT_EQ(frame.At(12, y), kRed) << y;
    }
    EXPECT_EQ(frame.At(2, 6), kBlack);
    EXPECT_EQ(frame.At(12, 6), kRed);
}

TEST_F(SceneDrawTest, AMaskWithoutEndLastsToTheEndOfTheRenderOnly)
{
    AddMask();
    MakeLevel(Band("inside", 6) + "<image id=\"begin\" ctype=\"mask_begin\" image_id=\"mask\"/>");
    Scene().Open();
    // The shared pointer is held for the whole test, because the drawing call below gets the bare
    // pointer.
    const std::shared_ptr<zj::graphics::CTexture> band = zj::res::GetGraphicsFactory()->GetImage(zj::res::MakeKey("band"));
    ASSERT_NE(band, nullptr);
    const CImage frame = Draw([&] {
        Scene().Render(m_renderer);
        // Covers rows 8 to 11, just below the band of the scene. It uses the same renderer in the
        // same frame, so a mask left on would make column 2 black at row 10.
        m_renderer.DrawImageFrame(band.get(), zj::graphics::CRectF{0, 8, 16, 4}, 0, zj::graphics::CColor(kWhite));
    });
    EXPECT_EQ(frame.At(2, 6), kBlack);
    EXPECT_EQ(frame.At(12, 6), kRed);
    EXPECT_EQ(frame.At(2, 10), kRed); // drawn after the scene: not masked

    // Without the begin object the next frame draws unmasked.
    Scene().GetObject(1)->AddFlags(CSceneObject::kFlagHidden);
    EXPECT_EQ(Render().At(2, 6), kRed);
}

// Videos that play on opening: at the top and in top-level groups, not deeper.
TEST_F(SceneDrawTest, OpeningStartsTheVideosThatPlayOnOpeningAndClosingStopsThem)
{
    zj::test::SWebMSpec spec;
    spec.width = spec.height = 16;
    spec.frames = zj::test::MakeFrames(4, 40, 2);
    AddVideo("mov", spec);
    const std::string video = "video_id=\"mov\" size=\"16 16\" offset=\"8 8\" " + std::string(kOpaque);
    // Bit 0 of the animation flags asks for playing on opening, and the value 3 adds the looping
    // bit. The video called deep has bit 0 as well, but lies two groups down and is not started.
    MakeLevel("<video id=\"top\" " + video + " animation_flags=\"1\"/>" + "<video id=\"idle\" " + video + "/>" +
              "<video id=\"looping\" " + video + " animation_flags=\"3\"/>" + "<group id=\"g\"><video id=\"child\" " +
              video + " animation_flags=\"1\"/><group id=\"inner\"><video id=\"deep\" " + video +
              " animation_flags=\"1\"/></group></group>");
    CScene& scene = Scene();
    // Looks at the top level, then in g, then in inner. The groups are used without a check, so it
    // works just for a level built like the one above. An id found nowhere gives null.
    const auto video_of = [&](const char* id) -> CVideoObject* {
        if (CSceneObject* object = scene.FindObject(zj::res::MakeKey(id)))
            return dynamic_cast<CVideoObject*>(object);
        auto* group = dynamic_cast<CGroupObject*>(scene.FindObject(zj::res::MakeKey("g")));
        if (CSceneObject* child = group->FindChild(zj::res::MakeKey(id)))
            return dynamic_cast<CVideoObject*>(child);
        auto* inner = dynamic_cast<CGroupObject*>(group->FindChild(zj::res::MakeKey("inner")));
        return dynamic_cast<CVideoObject*>(inner->FindChild(zj::res::MakeKey(id)));
    };
    // A video counts as playing when its object holds a video. The names come in the fixed order
    // of the list, whatever the scene's order is.
    const auto playing = [&] {
        std::string names;
        for (const char* id : {"top", "idle", "looping", "child", "deep"}) {
            CVideoObject* object = video_of(id);
            EXPECT_NE(object, nullptr) << id;
            if (object != nullptr && object->GetVideo() != nullptr)
                names += (names.empty() ? "" : " ") + std::string(id);
        }
        return names;
    };
    EXPECT_EQ(playing(), "");
    scene.Open();
    EXPECT_EQ(playing(), "top looping child");
    // Opening an open scene starts nothing new.
    scene.Open();
    EXPECT_EQ(playing(), "top looping child");

    // Closing with false leaves the videos running; closing with true stops them.
    scene.Close(false);
    EXPECT_EQ(playing(), "top looping child");
    scene.Open();
    scene.Close(true);
    EXPECT_EQ(playing(), "");
    scene.Open();
    // The looping video kept its play bit; the others lost it when stopped.
    EXPECT_EQ(playing(), "looping");
    scene.Close(true);
}

TEST_F(SceneDrawTest, DependenciesNameTheAssetsOfObjectsAndPrototypes)
{
    AddMask();
    // The clip draws the band image too, so that asset can be named by the clip as well as by the
    // image object.
    AddClip("anim", zj::misc::anim::test::ClipXml(zj::misc::anim::test::ImageAt("i", "band", 8, 2, 16, 4), 0, 0, 16, 16));
    zj::test::SWebMSpec spec;
    spec.frames = zj::test::MakeFrames(2, 40, 1);
    AddVideo("mov", spec);
    MakeLevel(Band("img", 2) + "<clip id=\"clp\" clip_id=\"anim\" size=\"1 1\"/><video id=\"vid\" video_id=\"mov\"/>");
    const auto count = [](const zj::res::CAssetIdList& list, const char* id) {
        return std::count_if(list.begin(), list.end(),
                             [&](const zj::res::CAssetKey& key) { return zj::res::test::Text(key) == id; });
    };
    zj::res::CAssetIdList all;
    ASSERT_EQ(Scene().GetDependencies(&all, zj::res::EmptyKey()), zj::core::kResultOk);
    // The image object and its prototype give two. The bound is open above because the clip may
    // add its own use of the band.
    EXPECT_GE(count(all, "band"), 2);
    EXPECT_EQ(count(all, "anim"), 2);
    EXPECT_EQ(count(all, "mov"), 2);
    // The scene was closed before the query, so nothing the query loaded may stay behind.
    EXPECT_FALSE(Scene().IsLoaded());
    EXPECT_EQ(dynamic_cast<CImageObject*>(Scene().GetObject(0))->GetImage(), nullptr);

    zj::res::CAssetIdList video;
    ASSERT_EQ(Scene().GetDependencies(&video, zj::res::MakeKey("vid")), zj::core::kResultOk);
    EXPECT_EQ(count(video, "mov"), 2);
    // The filter leaves one object and its prototype, with one asset each.
    EXPECT_EQ(video.size(), 2u);
}

TEST_F(SceneDrawTest, ClosingUnloadsTheObjectsAndOpeningLoadsThemAgain)
{
    AddMask();
    MakeLevel(Band("img", 2));
    // The pointer stays good through closing and opening: the object remains in the scene and just
    // gives up its image.
    auto* image = dynamic_cast<CImageObject*>(Scene().GetObject(0));
    ASSERT_NE(image, nullptr);
    Scene().Open();
    EXPECT_NE(image->GetImage(), nullptr);
    EXPECT_EQ(Render().At(2, 2), kRed);

    // An open scene keeps what it had after a dependency query.
    zj::res::CAssetIdList list;
    EXPECT_EQ(Scene().GetDependencies(&list, zj::res::EmptyKey()), zj::core::kResultOk);
    EXPECT_NE(image->GetImage(), nullptr);
    EXPECT_EQ(Render().At(2, 2), kRed);

    Scene().Close(true);
    EXPECT_EQ(image->GetImage(), nullptr);
    // Prototypes hold images of their own, so closing has to release those too.
    EXPECT_EQ(dynamic_cast<CImageObject*>(Scene().GetPrototype(0))->GetImage(), nullptr);
    EXPECT_EQ(Render().At(2, 2), kBlack);
    Scene().Open();
    EXPECT_EQ(Render().At(2, 2), kRed);
}

} // namespace
} // namespace qe::test
