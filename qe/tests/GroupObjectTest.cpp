// Group objects: drawing, updating, hit-testing and loading their children, their typed
// child lookups, and clones that own their own children.
#include "qe/AreaObject.h"
#include "qe/ClipObject.h"
#include "qe/GroupObject.h"
#include "qe/Scene.h"
#include "qe/tests/SceneObjectProbe.h"
#include "qe/tests/SceneObjectTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qe::test {
namespace {

using zj::res::MakeKey;

// A group whose test builds its children, as the game's objects may.
class CBuiltGroup : public CGroupObject {
public:
    using CGroupObject::AddChild;
    using CGroupObject::CGroupObject;
    // Uses new because std::make_unique could not reach the protected copy constructor. Without
    // this override a clone would not be a CBuiltGroup.
    std::unique_ptr<CSceneObject> Clone() const override { return std::unique_ptr<CSceneObject>(new CBuiltGroup(*this)); }

    // Adds a journaling child that the group owns. The returned reference is for setting up
    // answers such as hit or stepsToLoad, and is valid only as long as the group keeps the child.
    CProbeObject& AddProbe(const std::string& name, std::vector<std::string>& journal, uint32_t flags = 0)
    {
        auto probe = std::make_unique<CProbeObject>(GetScene(), name, journal);
        probe->SetFlags(flags);
        // Taken before the move, which empties probe but leaves the object itself at its address.
        CProbeObject& added = *probe;
        AddChild(std::move(probe));
        return added;
    }

protected:
    CBuiltGroup(const CBuiltGroup& other) = default;
};

class GroupObjectTest : public CSceneObjectTest {
protected:
    // Group of the record at index without the children its record would create.
    std::unique_ptr<CBuiltGroup> BareGroup(size_t index) const
    {
        auto group = std::make_unique<CBuiltGroup>(Scene());
        // The qualified call bypasses the group's own LoadFromRecord, so the group gets its id and
        // flags but no children. The test then adds exactly those it wants.
        group->CSceneObject::LoadFromRecord(Record(index));
        return group;
    }

    // Shared by all probes of a test, so the entries also show the order between different
    // children.
    std::vector<std::string> m_journal;
};

TEST_F(GroupObjectTest, DrawsChildrenLastToFirstLeavingHiddenOnesOut)
{
    AddImage("red", 4, 4, kRed);
    AddImage("green", 4, 4, kGreen);
    AddImage("blue", 4, 4, kBlue);
    // Offsets are centres: red covers x 18 to 34 and green x 30 to 46, so they overlap at x 32,
    // where the drawing order shows. Blue stands apart, at y 46 to 54.
    MakeLevel(std::string("<image id=\"r\" image_id=\"red\" ") + kOpaque + " offset=\"26 32\" size=\"16 16\"/>" +
        "<image id=\"g\" image_id=\"green\" " + kOpaque + " offset=\"38 32\" size=\"16 16\"/>" +
        "<image id=\"b\" image_id=\"blue\" " + kOpaque + " offset=\"32 50\" size=\"8 8\"/>");
    CBuiltGroup group(Scene());
    CImageObject* red = nullptr;
    CImageObject* blue = nullptr;
    for (size_t i = 0; i < 3; ++i) {
        std::unique_ptr<CImageObject> child = Load<CImageObject>(i);
        Finish(*child);
        // Plain pointers to the first and third child are kept for changing flags later. The group
        // owns the objects after the move below.
        if (i != 1)
            (i == 0 ? red : blue) = child.get();
        group.AddChild(std::move(child));
    }
    const CImage both = DrawObject(group);
    EXPECT_EQ(both.At(32, 32), kRed) << "the first child is drawn last, on top";
    EXPECT_EQ(both.At(44, 32), kGreen);
    EXPECT_EQ(both.At(32, 50), kBlue);
    // Red and blue get different flags, so that each of the two is shown to hide on its own.
    red->SetFlags(CSceneObject::kFlagHidden);
    blue->SetFlags(CSceneObject::kFlagHiddenToo);
    const CImage hidden = DrawObject(group);
    EXPECT_EQ(hidden.At(32, 32), kGreen);
    // Only red covered this point, so nothing is left here, whereas at (32, 32) the green beneath
    // it comes into view.
    EXPECT_EQ(hidden.At(20, 32), kBlack);
    EXPECT_EQ(hidden.At(32, 50), kBlack);
    // SetFlags replaces the whole set, so this also takes away the hidden flag.
    red->SetFlags(CSceneObject::kFlagNoTouch);
    EXPECT_EQ(DrawObject(group).At(32, 32), kRed) << "bit 0 does not hide";
}

TEST_F(GroupObjectTest, UpdatesSkipFlaggedChildrenOnlyWhileTheSceneSkipsThem)
{
    MakeLevel("");
    CBuiltGroup group(Scene());
    group.AddProbe("plain", m_journal);
    group.AddProbe("hidden", m_journal, CSceneObject::kFlagHidden);
    group.AddProbe("hiddenToo", m_journal, CSceneObject::kFlagHiddenToo);
    group.AddProbe("noTouch", m_journal, CSceneObject::kFlagNoTouch);
    // Being hidden does not stop updates by itself: without the scene's switch all four children
    // are updated.
    group.Update();
    EXPECT_EQ(m_journal,
        (std::vector<std::string>{"plain:Update", "hidden:Update", "hiddenToo:Update", "noTouch:Update"}));
    m_journal.clear();
    // The switch belongs to the scene and not to the group, so it is set back right after the
    // update. With it on, both hidden flags skip a child, while kFlagNoTouch still does not.
    Scene().SetSkipFlaggedObjects(true);
    group.Update();
    Scene().SetSkipFlaggedObjects(false);
    EXPECT_EQ(m_journal, (std::vector<std::string>{"plain:Update", "noTouch:Update"}));
}

TEST_F(GroupObjectTest, HitTestAsksUntouchableChildrenNothing)
{
    MakeLevel("");
    CBuiltGroup group(Scene());
    // Each of these probes would answer with a hit, so a false result together with an empty
    // journal proves that they were not even asked.
    for (const uint32_t flags : {CSceneObject::kFlagNoTouch, CSceneObject::kFlagHidden, CSceneObject::kFlagHiddenToo})
        group.AddProbe("flag" + std::to_string(flags), m_journal, flags).hit = true;
    EXPECT_FALSE(group.HitTest(Pt(1, 1)));
    EXPECT_TRUE(m_journal.empty());
    group.AddProbe("miss", m_journal);
    group.AddProbe("hit", m_journal).hit = true;
    // Would hit as well, but must not appear in the journal, because the walk ends at the child
    // before it.
    group.AddProbe("after", m_journal).hit = true;
    EXPECT_TRUE(group.HitTest(Pt(1, 1)));
    EXPECT_EQ(m_journal, (std::vector<std::string>{"miss:HitTest", "hit:HitTest"})) << "in order, up to the first hit";
}

TEST_F(GroupObjectTest, FinishLoadingStepsOneChildPerCallAndStartsOver)
{
    MakeLevel("");
    CBuiltGroup empty(Scene());
    EXPECT_TRUE(empty.FinishLoading());
    CBuiltGroup group(Scene());
    group.AddProbe("a", m_journal);
    // b needs two calls before it is loaded, so the group has to stay on it for two steps.
    group.AddProbe("b", m_journal).stepsToLoad = 2;
    group.AddProbe("c", m_journal);
    std::vector<bool> answers;
    // The five calls go to a, b, b and c, and the last one finds no child left. That last call
    // asks nobody and is the only one to answer true, so a caller must go on calling until then.
    for (int i = 0; i < 5; ++i)
        answers.push_back(group.FinishLoading());
    EXPECT_EQ(answers, (std::vector<bool>{false, false, false, false, true}));
    EXPECT_EQ(m_journal,
        (std::vector<std::string>{"a:FinishLoading", "b:FinishLoading", "b:FinishLoading", "c:FinishLoading"}));
    EXPECT_FALSE(group.FinishLoading()) << "past the end it starts over";
    EXPECT_EQ(group.GetLoadingIndex(), 0);
    m_journal.clear();
    group.Unload();
    EXPECT_EQ(m_journal, (std::vector<std::string>{"a:Unload", "b:Unload", "c:Unload"}));
}

TEST_F(GroupObjectTest, ChildrenWithReadyAnswersTakeCountPlusOneCalls)
{
    MakeLevel("");
    CBuiltGroup group(Scene());
    for (const char* name : {"a", "b", "c"})
        group.AddProbe(name, m_journal);
    // Starts at 1 to count the final call, the one that answers true and ends the loop: three
    // children and that call make 4.
    int calls = 1;
    while (!group.FinishLoading())
        ++calls;
    EXPECT_EQ(calls, 4);
}

TEST_F(GroupObjectTest, PlacementIsTheFirstChildsAndSettersReachEveryChild)
{
    AddImage("red", 4, 4, kRed);
    MakeLevel(std::string("<image id=\"a\" image_id=\"red\" ") + kOpaque + " offset=\"5 6\" size=\"7 8\" angle=\"0.5\"/>" +
        "<image id=\"b\" image_id=\"red\" " + kOpaque + " offset=\"50 60\" size=\"70 80\" angle=\"1.5\"/>");
    CBuiltGroup group(Scene());
    // A group without children has no first child to ask, and answers zero for its placement.
    EXPECT_EQ(group.GetPosition().x, 0.0f);
    EXPECT_EQ(group.GetSize().y, 0.0f);
    EXPECT_EQ(group.GetAngle(), 0.0f);
    group.AddChild(Load<CImageObject>(0));
    group.AddChild(Load<CImageObject>(1));
    EXPECT_EQ(group.GetType(), CSceneObject::kTypeGroup);
    EXPECT_EQ(group.GetPosition().x, 5.0f);
    EXPECT_EQ(group.GetSize().y, 8.0f);
    EXPECT_EQ(group.GetAngle(), 0.5f);
    // The setters give every child the same absolute values and do not shift it. The second child,
    // which started at (50, 60), also ends at (1, 2), so the layout within the group is lost.
    group.SetPosition(1, 2);
    group.SetSize(3, 4);
    group.SetAngle(0.25f);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(group.GetChild(i)->GetPosition().y, 2.0f);
        EXPECT_EQ(group.GetChild(i)->GetSize().x, 3.0f);
        EXPECT_EQ(group.GetChild(i)->GetAngle(), 0.25f);
    }
}

TEST_F(GroupObjectTest, DependenciesAskEveryChildAndStopAtTheFirstFailure)
{
    AddImage("red", 4, 4, kRed);
    AddImage("green", 4, 4, kGreen);
    MakeLevel(std::string("<image id=\"a\" image_id=\"red\" ") + kOpaque + "/><image id=\"b\" image_id=\"green\" " +
        kOpaque + "/>");
    CBuiltGroup group(Scene());
    // The images are loaded before they are added, because an image without its texture reports no
    // dependency.
    for (size_t i = 0; i < 2; ++i) {
        std::unique_ptr<CImageObject> child = Load<CImageObject>(i);
        Finish(*child);
        group.AddChild(std::move(child));
    }
    zj::res::CAssetIdList ids;
    // The children append their ids to the one list in child order. The key passed here has no
    // effect on the answer.
    EXPECT_EQ(group.GetDependencies(&ids, MakeKey("ignored")), zj::core::kResultOk);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(zj::res::KeyText(ids[0]), "red");
    EXPECT_EQ(zj::res::KeyText(ids[1]), "green");
    // The failing child's answer becomes the group's answer, and the child added after it is not
    // asked.
    group.AddProbe("failing", m_journal).dependencyAnswer = zj::core::kErrorGeneral;
    group.AddProbe("after", m_journal);
    EXPECT_EQ(group.GetDependencies(&ids, zj::res::EmptyKey()), zj::core::kErrorGeneral);
    EXPECT_EQ(m_journal, (std::vector<std::string>{"failing:GetDependencies"}));
}

TEST_F(GroupObjectTest, TypedChildLookupsReportAndFallBackOnThePlaceholders)
{
    AddImage("red", 4, 4, kRed);
    MakeLevel(std::string("<group id=\"grp\"/><image id=\"pic\" image_id=\"red\" ") + kOpaque +
        "/><area id=\"zone\"><point offset=\"0 0\"/></area>", "flags=\"1\"");
    // The group takes its id from record 0, which is how "grp" gets into the messages checked
    // below.
    std::unique_ptr<CBuiltGroup> group = BareGroup(0);
    group->AddChild(Load<CImageObject>(1));
    group->AddChild(Load<CAreaObject>(2));
    // The typed lookups fall back on these objects owned by the level: index 0 for images, 1 for
    // clips and 3 for areas.
    const CLevel::Placeholders& placeholders = m_level->GetPlaceholders();
    auto* placeholderImage = static_cast<CImageObject*>(placeholders[0]);
    auto* placeholderClip = static_cast<CClipObject*>(placeholders[1]);
    auto* placeholderArea = static_cast<CAreaObject*>(placeholders[3]);

    EXPECT_EQ(group->FindChild(MakeKey("zone")), group->GetChild(1));
    // FindChild is the one lookup here that answers null. The typed ones give a placeholder, so
    // their result can be used without a null check.
    EXPECT_EQ(group->FindChild(MakeKey("none")), nullptr);
    CLogWatch log;
    EXPECT_EQ(group->GetImageChild(MakeKey("pic")), group->GetChild(0));
    EXPECT_EQ(log.Count("Can't find object"), 0);
    // The child "zone" exists but is an area, so asking for it as an image counts as not found.
    EXPECT_EQ(group->GetImageChild(MakeKey("zone")), placeholderImage);
    EXPECT_EQ(log.Count("Can't find object or object has different type.\nId: 'zone'  Type: 'Image'  Scene: 'grp'."), 1);
    EXPECT_EQ(group->GetClipChild(MakeKey("pic")), placeholderClip);
    EXPECT_EQ(log.Count("Id: 'pic'  Type: 'Clip'  Scene: 'grp'."), 1);

    CImageObject* image = nullptr;
    CAreaObject* area = nullptr;
    CClipObject* clip = nullptr;
    EXPECT_TRUE(group->TryGetImageChild(MakeKey("pic"), &image));
    EXPECT_EQ(image, group->GetChild(0));
    EXPECT_TRUE(group->TryGetAreaChild(MakeKey("zone"), &area));
    EXPECT_EQ(area, group->GetChild(1));
    // A failed Try call still writes its output: area pointed to the child "zone" and is now
    // replaced by the placeholder. Callers must go by the returned bool and not by a null pointer.
    EXPECT_FALSE(group->TryGetAreaChild(MakeKey("pic"), &area));
    EXPECT_EQ(area, placeholderArea);
    EXPECT_FALSE(group->TryGetClipChild(MakeKey("pic"), &clip));
    EXPECT_EQ(clip, placeholderClip);
    EXPECT_FALSE(group->TryGetImageChild(MakeKey("nothing"), &image));
    EXPECT_EQ(image, placeholderImage);
    // The two reports are those of the Get calls for "zone" and "pic" above.
    EXPECT_EQ(log.Count("Can't find object"), 2) << "the Try forms never report";

    CBuiltGroup bare(Scene());
    bare.GetImageChild(MakeKey("x"));
    EXPECT_EQ(log.Count("Id: 'x'  Type: 'Image'  Scene: ''."), 1) << "a group without a record has the empty id";
}

TEST_F(GroupObjectTest, CloneOwnsItsChildrenAndOutlivesTheSource)
{
    AddImage("red", 4, 4, kRed);
    MakeLevel(std::string("<group id=\"grp\" object_flags=\"65536\"/><image id=\"pic\" image_id=\"red\" ") + kOpaque +
        " offset=\"32 32\" size=\"8 8\"/>");
    std::unique_ptr<CBuiltGroup> group = BareGroup(0);
    std::unique_ptr<CImageObject> child = Load<CImageObject>(1);
    Finish(*child);
    group->AddChild(std::move(child));
    Finish(*group);
    // Cloned after loading, so the copy has to take over a child that already has its texture.
    std::unique_ptr<CSceneObject> copy = group->Clone();
    auto& clone = static_cast<CGroupObject&>(*copy);
    ASSERT_EQ(clone.GetChildCount(), 1u);
    EXPECT_NE(clone.GetChild(0), group->GetChild(0));
    // The clone does not inherit the progress of the source's loading walk and stands at -1,
    // before the first child.
    EXPECT_EQ(clone.GetLoadingIndex(), -1);
    EXPECT_EQ(clone.GetFlags(), 65536u);
    EXPECT_EQ(zj::res::KeyText(clone.GetId()), "grp");
    // The handle does not own the child. It turns null when the child is destroyed, which is how
    // the test sees that the source took it along.
    CObjectHandle sourceChild(group->GetChild(0));
    group.reset();
    EXPECT_EQ(sourceChild.Get(), nullptr) << "the source's child went with it";
    // Drawing needs no loading of the clone, since its own copy of the child carries the texture
    // along.
    EXPECT_EQ(DrawObject(clone).At(32, 32), kRed);
}

} // namespace
} // namespace qe::test
