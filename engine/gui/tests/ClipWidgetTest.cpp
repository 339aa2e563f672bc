// Clip widgets over clips made from clip XML through the clips factory: starting by the
// autoplay rule, sizing, centred drawing, hits by the clip's pixels, step-wise
// preparation of nested clips, copies and dependencies.
#include "engine/gui/ClipPrepareIterator.h"
#include "engine/gui/ClipWidget.h"
#include "engine/gui/WidgetRegistry.h"
#include "engine/gui/tests/WidgetTestSupport.h"
#include "engine/misc/anim/ImageObject.h"
#include "engine/misc/anim/tests/ClipContentTestSupport.h"
#include "engine/graphics/tests/TestColours.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zj::gui {
namespace {

using zj::misc::anim::CClip;
using zj::misc::anim::CClipObject;
using zj::misc::anim::test::ClipViewAt;
using zj::misc::anim::test::ClipXml;
using zj::misc::anim::test::ImageAt;
using zj::misc::anim::test::Kp;
using namespace zj::graphics::test::colours;
using zj::res::MakeKey;
using zj::graphics::test::CImage;

// An image object that is ready only at its readyAt-th preparation call, recording the
// order in which objects were asked.
class CSlowObject : public zj::misc::anim::CImageObject {
public:
    // With readyAt 1 the object is ready at its first call; with 3 it refuses twice. The asked
    // list belongs to the caller and must outlive the object.
    CSlowObject(int readyAt, std::vector<CSlowObject*>* asked)
        : CImageObject(zj::res::EmptyKey()), m_readyAt(readyAt), m_asked(asked)
    {
    }
    bool PrepareResources() override
    {
        // Recorded before the answer is known, so refused calls appear in the list too.
        m_asked->push_back(this);
        // Counts the call first, then compares: for readyAt 3 the counts 1 and 2 give false and 3
        // gives true, as does every later call.
        return ++m_calls >= m_readyAt;
    }

private:
    int m_readyAt;
    int m_calls = 0;
    std::vector<CSlowObject*>* m_asked;
};

// A clip whose objects the test places itself.
class CPlacedClip : public CClip {
public:
    // Takes ownership and appends, so the order of Add calls is the order of preparation. A test
    // that needs the object later must take its pointer from the clip.
    void Add(std::unique_ptr<CClipObject> object) { MutableObjects().push_back(std::move(object)); }
};

class ClipWidgetTest : public zj::misc::anim::test::CClipContentTest {
protected:
    // "box": a 32 x 32 clip with a 16 x 16 red image at its centre and a moving green one
    // so that its time shows; "half": a 32 x 32 clip of an image whose left half is
    // opaque and right half transparent; "nested": an image, a view of "box", an image.
    void SetUp() override
    {
        AddImage("red", 16, 16, kRed);
        AddImage("green", 4, 4, kGreen);
        AddImage("halves", 32, 32, [](int x, int) { return x < 16 ? kRed : 0x00000000u; });
        // Goes from x = 0 to x = 100 in 100 milliseconds, so its position in pixels equals its
        // time in milliseconds while it runs.
        const std::string mover = "<image id=\"m\" i_id=\"green\" vis=\"true\">" +
            Kp(0, 0, 0, 4, 4, 0, 0xFFFFFFFFu, "itpl=\"true\"") + Kp(100, 100, 0, 4, 4) + "</image>";
        AddClip("box", ClipXml(ImageAt("r", "red", 16, 16, 16, 16) + mover, 0, 0, 32, 32));
        AddClip("half", ClipXml(ImageAt("h", "halves", 16, 16, 32, 32), 0, 0, 32, 32));
        // The view sits between two images, so the order of preparation shows whether the nested
        // clip is entered at once or left to the end.
        AddClip("nested",
            ClipXml(ImageAt("a", "red", 4, 4, 4, 4) + ClipViewAt("v", "box", 16, 16, 32, 32) +
                    ImageAt("b", "green", 8, 8, 4, 4),
                0, 0, 32, 32));
        // Comes last, after every image and clip has been added.
        Publish();
    }

    // Loads a widget from a node with just these attributes and an empty settings group, so
    // whatever is not given keeps its default. The widget has no parent.
    static zj::misc::CRefPtr<CClipWidget> Loaded(const std::string& attributes)
    {
        zj::misc::CRefPtr<CClipWidget> widget(new CClipWidget(zj::res::EmptyKey(), 0, 0));
        test::CLayout layout("<w " + attributes + "/>");
        widget->Load(layout.Node(), zj::core::CSettingsGroup::GetEmptyGroup());
        return widget;
    }

    // The time of the moving object of "box".
    static int32_t MoverTime(CClipWidget& widget)
    {
        // Works only for a widget that shows "box"; the object found is used without a null check.
        return widget.GetClip().FindObject(MakeKey("m"))->GetCurrentTime();
    }
};

TEST_F(ClipWidgetTest, PlaysFromItsStartAfterLoadAndAgainWhenAttached)
{
    // The clock already stands at 500 when the widget is loaded, so the 0 below shows that time
    // counts from the load and not from the clock's origin.
    m_time.Step(500);
    zj::misc::CRefPtr<CClipWidget> widget = Loaded("clip=\"box\"");
    EXPECT_TRUE(widget->IsAutoplay());
    EXPECT_EQ(MoverTime(*widget), 0);
    m_time.Step(40);
    // Update carries the objects to their place for the current time, which the position check
    // needs: 40 milliseconds give x = 40.
    widget->Update();
    EXPECT_EQ(MoverTime(*widget), 40);
    EXPECT_NEAR(widget->GetClip().FindObject(MakeKey("m"))->GetPosition().x, 40, 0.01);

    test::CTestWidgetPtr parent = test::Make("parent");
    // Attaching starts an autoplaying clip again, so its 40 milliseconds drop to 0.
    parent->AddChild(CWidgetPtr(widget.get()));
    EXPECT_EQ(MoverTime(*widget), 0);
    m_time.Step(25);
    EXPECT_EQ(MoverTime(*widget), 25);
}

TEST_F(ClipWidgetTest, WithoutAutoplayTheFirstFrameStandsAndSoInItsClone)
{
    zj::misc::CRefPtr<CClipWidget> widget = Loaded("clip=\"box\" autoplay=\"false\"");
    EXPECT_FALSE(widget->IsAutoplay());
    // The clock moves on and the widget is updated, but a clip that was not started must stay at
    // time 0 with the mover at x = 0.
    m_time.Step(60);
    widget->Update();
    EXPECT_EQ(MoverTime(*widget), 0);
    EXPECT_NEAR(widget->GetClip().FindObject(MakeKey("m"))->GetPosition().x, 0, 0.01);

    zj::misc::CRefPtr<CClipWidget> clone(static_cast<CClipWidget*>(widget->Clone()));
    // The clone is bound to its source before it is used. Neither this nor the later update may
    // start the clip.
    clone->BindParts(widget.get());
    m_time.Step(30);
    clone->Update();
    EXPECT_FALSE(clone->IsAutoplay());
    EXPECT_EQ(MoverTime(*clone), 0);
    // Preparation begins with the first PrepareResources call, so a fresh clone holds no preparer.
    EXPECT_EQ(clone->GetPreparer(), nullptr);
}

// width and height apply to the widget and also to its scaled clip. The content size is the clip's
// own size before scaling, or 0 where the widget has a fixed size or no clip.
struct CSizeCase {
    const char* attributes;
    float width;
    float height;
    float contentWidth;
    float contentHeight;
};

class ClipWidgetSizeTest : public ClipWidgetTest, public ::testing::WithParamInterface<CSizeCase> {};

TEST_P(ClipWidgetSizeTest, TheClipIsScaledToTheWidget)
{
    zj::misc::CRefPtr<CClipWidget> widget = Loaded(GetParam().attributes);
    EXPECT_EQ(widget->GetSize().x, GetParam().width);
    EXPECT_EQ(widget->GetSize().y, GetParam().height);
    EXPECT_EQ(widget->GetClip().GetSize().x, GetParam().width);
    EXPECT_EQ(widget->GetClip().GetSize().y, GetParam().height);
    EXPECT_EQ(widget->GetContentSize().x, GetParam().contentWidth);
    EXPECT_EQ(widget->GetContentSize().y, GetParam().contentHeight);
    // A later change of size must scale the clip again, not only the one made while loading.
    widget->SetSize(20, 10);
    EXPECT_EQ(widget->GetClip().GetSize().x, 20);
    EXPECT_EQ(widget->GetClip().GetSize().y, 10);
}

// "box" is 32 x 32 by itself, so at 64 x 64 it is doubled while the content size stays 32. With
// fixed_size the clip still fills 48 x 24 but the content size is 0. An empty clip id gives 0
// throughout.
INSTANTIATE_TEST_SUITE_P(Layouts, ClipWidgetSizeTest,
    ::testing::Values(CSizeCase{"clip=\"box\"", 32, 32, 32, 32},
        CSizeCase{"clip=\"box\" fixed_size=\"true\" width=\"48\" height=\"24\"", 48, 24, 0, 0},
        CSizeCase{"clip=\"box\" width=\"64\" height=\"64\"", 64, 64, 32, 32}, CSizeCase{"clip=\"\"", 0, 0, 0, 0}));

// The same coordinate is used for x and y, which works because both the widget and the red picture
// are square and centred.
struct CDrawCase {
    float size;  // of the widget, square
    int inside;  // a pixel that is red on both axes
    int outside; // a pixel that is black on both axes
};

class ClipWidgetDrawTest : public ClipWidgetTest, public ::testing::WithParamInterface<CDrawCase> {};

TEST_P(ClipWidgetDrawTest, TheClipIsCentredAndScaledThenTheChildrenDrawnAbove)
{
    zj::misc::CRefPtr<CClipWidget> widget = Loaded("clip=\"box\"");
    widget->SetSize(GetParam().size, GetParam().size);
    // The mover is hidden so only the centred red square shows.
    widget->GetClip().FindObject(MakeKey("m"))->SetVisible(false);
    // Rendered directly, without a window or a widget manager around it.
    const CImage image = Draw([&] { widget->Render(m_renderer); });
    EXPECT_EQ(image.At(GetParam().inside, GetParam().inside), kRed);
    EXPECT_EQ(image.At(GetParam().outside, GetParam().outside), kBlack);
    const float centre = GetParam().size / 2;
    EXPECT_EQ(image.At(static_cast<int>(centre), static_cast<int>(centre)), kRed);
}

// At 32 the red square is 16 wide and covers 8 to 23, so 9 is inside and 6 outside. At 64 all is
// doubled and it covers 16 to 47, so 18 is inside and 14 outside.
INSTANTIATE_TEST_SUITE_P(Sizes, ClipWidgetDrawTest,
    ::testing::Values(CDrawCase{32, 9, 6}, CDrawCase{64, 18, 14}));

TEST_F(ClipWidgetTest, ChildrenAreDrawnAboveTheClip)
{
    zj::misc::CRefPtr<CClipWidget> widget = Loaded("clip=\"box\"");
    widget->GetClip().FindObject(MakeKey("m"))->SetVisible(false);
    zj::misc::CRefPtr<CClipWidget> child = Loaded("clip=\"half\"");
    // Shrinks the 32 pixel clip to 8, so the child covers 12 to 19 with its opaque half at 12 to
    // 15. It lies wholly on the parent's red square, 8 to 23.
    child->SetSize(8, 8);
    child->SetPositionXY(12, 12);
    child->SetLayer(1);
    widget->AddChild(CWidgetPtr(child.get()));
    const CImage image = Draw([&] { widget->Render(m_renderer); });
    // The child's opaque left half is red too; its transparent right half shows the parent.
    EXPECT_EQ(image.At(13, 13), kRed);
    EXPECT_EQ(image.At(18, 18), kRed);
    // Outside both the child and the parent's red square, so the background stays.
    EXPECT_EQ(image.At(4, 4), kBlack);
}

// The point is counted from the widget's top left corner, since the widget has no parent and is
// never moved.
struct CHitCase {
    const char* attributes;
    int x;
    int y;
    bool hit;
};

class ClipWidgetHitTest : public ClipWidgetTest, public ::testing::WithParamInterface<CHitCase> {};

TEST_P(ClipWidgetHitTest, UseAlphaMissesTransparentParts)
{
    zj::misc::CRefPtr<CClipWidget> widget = Loaded(GetParam().attributes);
    EXPECT_EQ(widget->HitTest({GetParam().x, GetParam().y}), GetParam().hit)
        << GetParam().attributes << " at " << GetParam().x << ", " << GetParam().y;
}

// Without use_alpha the transparent point (24, 10) still hits, and only leaving the 32 pixel box
// misses. With it, the border between hit and miss is at x = 16. At 64 x 64 the border moves to
// 32, so 20 hits and 40 misses. A point at -1 is outside in either mode.
INSTANTIATE_TEST_SUITE_P(Points, ClipWidgetHitTest,
    ::testing::Values(CHitCase{"clip=\"half\"", 24, 10, true}, CHitCase{"clip=\"half\"", 40, 10, false},
        CHitCase{"clip=\"half\" use_alpha=\"true\"", 8, 10, true},
        CHitCase{"clip=\"half\" use_alpha=\"true\"", 24, 10, false},
        CHitCase{"clip=\"half\" use_alpha=\"true\" width=\"64\" height=\"64\"", 20, 40, true},
        CHitCase{"clip=\"half\" use_alpha=\"true\" width=\"64\" height=\"64\"", 40, 20, false},
        CHitCase{"clip=\"half\" use_alpha=\"true\"", -1, 10, false}));

TEST_F(ClipWidgetTest, PreparationGoesDepthFirstIntoNestedClips)
{
    CClip clip;
    ASSERT_TRUE(clip.Load(MakeKey("nested"), true));
    CClipPrepareIterator iterator;
    // False means that work is left: Start gathers the objects, and the Step calls then prepare
    // them.
    EXPECT_FALSE(iterator.Start(clip));
    std::vector<std::string> ids;
    // Read before the first step, because the list is emptied once preparation is done.
    for (CClipObject* object : iterator.GetObjects())
        ids.emplace_back(zj::res::KeyText(object->GetRecordId()));
    // The view "v" comes before the objects of the clip it shows, and "b" waits until that whole
    // clip is listed.
    EXPECT_EQ(ids, (std::vector<std::string>{"a", "v", "r", "m", "b"}));
    // Starts at 1 because the call that returns true is not counted in the loop. Five objects take
    // five calls.
    int steps = 1;
    while (!iterator.Step())
        ++steps;
    EXPECT_EQ(steps, 5);
    EXPECT_TRUE(iterator.IsDone());
    EXPECT_TRUE(iterator.GetObjects().empty());
    // Stepping after the end is allowed and goes on answering true.
    EXPECT_TRUE(iterator.Step());
}

TEST_F(ClipWidgetTest, AnObjectNotReadyKeepsItsPlace)
{
    // Declared before the clip, so it outlives the objects that write to it.
    std::vector<CSlowObject*> asked;
    CPlacedClip clip;
    clip.Add(std::make_unique<CSlowObject>(1, &asked));
    clip.Add(std::make_unique<CSlowObject>(3, &asked));
    clip.Add(std::make_unique<CSlowObject>(1, &asked));
    // Ownership has passed to the clip, so the pointers for the comparison are taken back from its
    // list.
    auto* const first = static_cast<CSlowObject*>(clip.GetObjects()[0].get());
    auto* const slow = static_cast<CSlowObject*>(clip.GetObjects()[1].get());
    auto* const last = static_cast<CSlowObject*>(clip.GetObjects()[2].get());
    CClipPrepareIterator iterator;
    ASSERT_FALSE(iterator.Start(clip));
    // This step prepares the first object and moves on. The next two ask the slow one in vain and
    // stay at position 1, the fourth finds it ready and moves to 2, and the fifth prepares the
    // last and returns true.
    EXPECT_FALSE(iterator.Step());
    EXPECT_FALSE(iterator.Step());
    EXPECT_EQ(iterator.GetPosition(), 1u);
    EXPECT_FALSE(iterator.Step());
    EXPECT_EQ(iterator.GetPosition(), 1u);
    EXPECT_FALSE(iterator.Step());
    EXPECT_EQ(iterator.GetPosition(), 2u);
    EXPECT_TRUE(iterator.Step());
    // Five entries for five steps: Start asks no object, and the last one is not asked while the
    // slow one holds the place.
    EXPECT_EQ(asked, (std::vector<CSlowObject*>{first, slow, slow, slow, last}));
}

TEST_F(ClipWidgetTest, AnEmptyClipPreparesFalseThenTrue)
{
    zj::misc::CRefPtr<CClipWidget> widget = Loaded("");
    // Even with nothing to prepare, the first call only sets up the preparer and answers false.
    // The second finds no work left, answers true and drops it.
    EXPECT_FALSE(widget->PrepareResources());
    EXPECT_NE(widget->GetPreparer(), nullptr);
    EXPECT_TRUE(widget->PrepareResources());
    EXPECT_EQ(widget->GetPreparer(), nullptr);
    // A call after completion starts over.
    EXPECT_FALSE(widget->PrepareResources());
}

TEST_F(ClipWidgetTest, AClipPreparesOneObjectPerCall)
{
    zj::misc::CRefPtr<CClipWidget> widget = Loaded("clip=\"nested\"");
    int calls = 1;
    while (!widget->PrepareResources())
        ++calls;
    EXPECT_EQ(calls, 6); // the start, then one call per object
}

TEST_F(ClipWidgetTest, ReloadingDuringPreparationStartsItAgain)
{
    zj::misc::CRefPtr<CClipWidget> widget = Loaded("clip=\"nested\"");
    // The first call starts the preparation and the second handles one object, so the reload comes
    // in the middle of the work.
    EXPECT_FALSE(widget->PrepareResources());
    EXPECT_FALSE(widget->PrepareResources());
    test::CLayout layout("<w clip=\"box\"/>");
    widget->Load(layout.Node(), zj::core::CSettingsGroup::GetEmptyGroup());
    // The old preparer lists objects of the clip that was just replaced, so it must be gone before
    // the next call.
    EXPECT_EQ(widget->GetPreparer(), nullptr);
    // A new preparation over the new clip's two objects.
    EXPECT_FALSE(widget->PrepareResources());
    EXPECT_FALSE(widget->PrepareResources());
    EXPECT_TRUE(widget->PrepareResources());
    // Starts one more preparation so that there is a preparer for SetClip to drop.
    EXPECT_FALSE(widget->PrepareResources());
    widget->SetClip(MakeKey("half"));
    EXPECT_EQ(widget->GetPreparer(), nullptr);
}

TEST_F(ClipWidgetTest, DependenciesAreTheClipItsObjectsThenTheChildren)
{
    zj::misc::CRefPtr<CClipWidget> widget = Loaded("clip=\"box\"");
    // The temporary pointer ends with this statement; from then on the child lives through its
    // parent.
    widget->AddChild(CWidgetPtr(Loaded("clip=\"half\"").get()));
    zj::res::CAssetIdList list;
    ASSERT_EQ(widget->GetDependencies(&list, zj::res::EmptyKey()), zj::core::kResultOk);
    std::vector<std::string> ids;
    for (const zj::res::CAssetKey& key : list)
        ids.emplace_back(zj::res::KeyText(key));
    // Each clip is followed by the images of its objects in their order, red before green, and the
    // child's clip comes after everything of its parent.
    EXPECT_EQ(ids, (std::vector<std::string>{"box", "red", "green", "half", "halves"}));
}

TEST_F(ClipWidgetTest, TheRegistryMakesAnEmptyPlayingClipWidget)
{
    // The types are registered before a widget is asked for by name.
    RegisterWidgetTypes();
    zj::misc::CRefPtr<CWidget> widget(CreateWidget(MakeKey("clip_widget")));
    auto* clip = dynamic_cast<CClipWidget*>(widget.get());
    ASSERT_NE(clip, nullptr);
    // These are the values before any layout is loaded: playing by default, size not fixed and
    // hits by the plain rectangle.
    EXPECT_TRUE(clip->IsAutoplay());
    EXPECT_FALSE(clip->IsFixedSize());
    EXPECT_FALSE(clip->IsUseAlpha());
    EXPECT_TRUE(clip->GetClip().GetObjects().empty());
}

} // namespace
} // namespace zj::gui
