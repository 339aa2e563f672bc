/*
 * Drives scenes made of probe objects through changes, sorting, updating, loading, taps, lookups,
 * dependency queries and object creation. A test writes its objects as XML text, loads them with
 * LoadScene or LoadScenes and then calls the scene directly. Probes and the recording script write
 * to one journal, so the order of entries shows the order of calls. Tests that compare whole
 * journals clear it after loading, because loading may write entries too. Reports are compared as
 * exact log lines caught by a log watch. Added probes belong to the scene, and additions and
 * removals mostly wait for its next Update.
 */
#include "qe/AreaObject.h"
#include "qe/ClipObject.h"
#include "qe/ImageObject.h"
#include "qe/MaskObjects.h"
#include "qe/VideoObject.h"
#include "qe/tests/SceneTestSupport.h"

#include <map>
#include <typeinfo>

namespace qe::test {
namespace {

using zj::res::MakeKey;
using zj::res::test::CCountingFactory;
using zj::res::test::Key;

// Whole entries are compared, so counting "destroyed a" does not count a probe whose name just
// begins with a.
int CountEntries(const CJournal& journal, const std::string& entry)
{
    return static_cast<int>(std::count(journal.begin(), journal.end(), entry));
}

// Only the entries that begin with prefix.
CJournal Only(const CJournal& journal, const std::string& prefix)
{
    CJournal kept;
    for (const std::string& entry : journal) {
        // An entry shorter than the prefix compares unequal, so it needs no length check.
        if (entry.compare(0, prefix.size(), prefix) == 0)
            kept.push_back(entry);
    }
    return kept;
}

// The full text of the report a typed lookup writes, built from the wanted id, the wanted kind and
// the scene's name. A wrong id and an object of another kind give the same report.
std::string ReportOf(const std::string& id, const std::string& type, const std::string& scene)
{
    return LogLine("message", 1,
                   "caption: Error\nmessage: Can't find object or object has different type.\nId: '" + id + "'  Type: '" + type +
                       "'  Scene: '" + scene + "'.");
}

class SceneTest : public CSceneTest {};

// Steps: "+x" adds a new probe x, "<x:y" and ">x:y" add it before or after the probe y,
// "-x" removes the probe x, "u" updates the scene. A name that no step made and the
// scene does not hold is a probe of the test that the scene never saw.
struct CChangeCase {
    const char* name;
    const char* objects; // probes of the dump, by name
    std::string steps;
    std::string order;     // after the steps, from the top
    std::string destroyed; // probes destroyed by the steps, in order
};

// GoogleTest finds this by the argument's type and names the case in a failure message.
void PrintTo(const CChangeCase& change, std::ostream* out)
{
    *out << change.name;
}

// Keeps two views of the probes it makes: m_made finds one by name again, and m_owned lists those
// it must still delete. Giving a probe to the scene takes it out of m_owned but leaves it in
// m_made, so a queued probe can still be named by a later step.
class SceneChangeTest : public CSceneTest, public ::testing::WithParamInterface<CChangeCase> {
protected:
    void TearDown() override
    {
        // What is left was never handed to a scene, such as the stranger. These probes were
        // constructed with the scene, so they go before the base class tears down.
        for (CSceneProbe* probe : m_owned)
            delete probe;
        CSceneTest::TearDown();
    }

    // The probe of the name: the scene's, or one of the test, made when missing.
    CSceneProbe* Named(CScene& scene, const std::string& name)
    {
        // The scene is searched first, so a probe it already shows is found there. A queued one is
        // not in this list and comes from m_made. A step must not name a made probe the scene has
        // already destroyed, because m_made keeps its pointer.
        for (size_t i = 0; i < scene.GetObjectCount(); ++i) {
            auto* probe = dynamic_cast<CSceneProbe*>(scene.GetObject(i));
            if (probe != nullptr && probe->Name() == name)
                return probe;
        }
        // A reference into the map: a new name gets a null entry, which is filled in place below.
        CSceneProbe*& probe = m_made[name];
        if (probe == nullptr) {
            probe = new CSceneProbe(scene, &m_journal, name);
            m_owned.push_back(probe);
        }
        return probe;
    }

    // The scene owns what it was given.
    void Give(CSceneProbe* probe) { m_owned.erase(std::remove(m_owned.begin(), m_owned.end(), probe), m_owned.end()); }

    std::map<std::string, CSceneProbe*> m_made;
    std::vector<CSceneProbe*> m_owned;
};

TEST_P(SceneChangeTest, PendingChangesApplyAtUpdate)
{
    // The names are split at spaces and each becomes one probe element, the first being the
    // topmost.
    std::string objects;
    std::istringstream names(GetParam().objects);
    for (std::string name; names >> name;)
        objects += Probe(name);
    CScene* scene = LoadScene(objects);
    ASSERT_NE(scene, nullptr);
    // Leaves just what the steps write, above all the destructions.
    m_journal.clear();

    std::istringstream steps(GetParam().steps);
    for (std::string step; steps >> step;) {
        if (step == "u") {
            scene->Update();
            continue;
        }
        const size_t colon = step.find(':');
        // For "<a:q" the colon is at 2, so one character from position 1 gives a, and the text
        // after the colon gives q. Without a colon, as in "-p", the rest of the step is the name.
        CSceneProbe* probe = Named(*scene, step.substr(1, colon == std::string::npos ? std::string::npos : colon - 1));
        switch (step[0]) {
        case '+':
            // The probe leaves the test's list before the scene gets it, so it cannot be deleted
            // twice.
            Give(probe);
            scene->AddObject(probe);
            break;
        case '<':
            Give(probe);
            // The anchor stays with whoever owns it. An anchor called stranger is made by the test
            // and is unknown to the scene.
            scene->AddObjectBefore(probe, Named(*scene, step.substr(colon + 1)));
            break;
        case '>':
            Give(probe);
            scene->AddObjectAfter(probe, Named(*scene, step.substr(colon + 1)));
            break;
        case '-':
            // Nothing is handed back here: a removed object of the scene is destroyed by the
            // scene, and a stranger stays with the test.
            scene->RemoveObject(probe);
            break;
        default: FAIL() << step;
        }
    }
    EXPECT_EQ(Order(*scene), GetParam().order);
    std::string destroyed;
    for (const std::string& entry : Only(m_journal, "destroyed "))
        destroyed += (destroyed.empty() ? "" : " ") + entry.substr(10);
    EXPECT_EQ(destroyed, GetParam().destroyed);
}

// In the case with two anchors, p q becomes p a q when a goes before q, then p b a q when b goes
// after p. In the batch case, a is queued above p, then b goes before a and c after it, which
// gives b a c p q. Cases that end without u check what is still unchanged before the update.
const CChangeCase kChangeCases[] = {
    {"AddingToAnEmptySceneShowsAtOnce", "", "+a", "a", ""},
    {"AddingToAFullSceneWaitsForUpdate", "p q", "+a", "p q", ""},
    {"AddingToAFullSceneShowsOnTopAfterUpdate", "p q", "+a u", "a p q", ""},
    // Both are queued above the object that was first when they were added.
    {"AdditionsOfOneFrameGoAboveTheFormerTop", "p", "+a +b u", "a b p", ""},
    {"BeforeAndAfterAnchors", "p q", "<a:q >b:p u", "p b a q", ""},
    {"AnchorAddedInTheSameBatch", "p q", "+a <b:a >c:a u", "b a c p q", ""},
    {"AnchorOutsideTheSceneGoesToTheBottom", "p q", "<a:stranger u", "p q a", ""},
    // The scene keeps owning a cancelled addition: it is destroyed at the next Update,
    // never shown.
    {"AddThenRemoveCancelsTheAddition", "p q", "+a -a u", "p q", "a"},
    {"ACancelledAdditionWaitsForUpdate", "p q", "+a -a", "p q", ""},
    {"RemovalWaitsForUpdate", "p q", "-p", "p q", ""},
    {"RemovalDestroysAtUpdate", "p q", "-p u", "q", "p"},
    {"RemovingTwiceDestroysOnce", "p q", "-p -p u", "q", "p"},
    {"RemovingAStrangerChangesNothing", "p q", "-stranger u", "p q", ""},
    {"AddedThenRemovedOverTwoFrames", "p", "+a u -a u", "p", "a"},
};

// GoogleTest needs unique names without spaces here, which is why the cases are named like tests.
INSTANTIATE_TEST_SUITE_P(Table, SceneChangeTest, ::testing::ValuesIn(kChangeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SceneTest, ObjectArrayGrowsFromAnEmptyRecordByDoubling)
{
    CScene* scene = LoadScene("");
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->GetObjectCapacity(), 0u);
    // An addition to an empty scene is placed at once, so the capacity grows from 0 to 1 without
    // an update.
    scene->AddObject(new CSceneProbe(*scene, nullptr, "a"));
    EXPECT_EQ(scene->GetObjectCapacity(), 1u);
    for (int i = 0; i < 3; ++i)
        scene->AddObject(new CSceneProbe(*scene, nullptr));
    // The three waiting probes bring the count to 4, and the capacity doubles from 1 over 2 to 4.
    scene->Update();
    EXPECT_EQ(scene->GetObjectCount(), 4u);
    EXPECT_EQ(scene->GetObjectCapacity(), 4u);
    for (int i = 0; i < 5; ++i)
        scene->AddObject(new CSceneProbe(*scene, nullptr));
    // Nine objects do not fit in 4 or 8, so the capacity becomes 16.
    scene->Update();
    EXPECT_EQ(scene->GetObjectCount(), 9u);
    EXPECT_EQ(scene->GetObjectCapacity(), 16u);

    // A scene from a record starts with room for twice its objects.
    CScene* loaded = LoadScene(Probe("p") + Probe("q"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetObjectCapacity(), 4u);
}

TEST_F(SceneTest, DestroyingASceneDeletesQueuedAdditions)
{
    CScene* scene = LoadScene(Probe("p"));
    ASSERT_NE(scene, nullptr);
    // No update follows, so the probe is still queued when the level goes. The scene must delete
    // it although it was never shown.
    scene->AddObject(new CSceneProbe(*scene, &m_journal, "a"));
    m_loader.level.reset();
    EXPECT_EQ(CountEntries(m_journal, "destroyed a"), 1);
    EXPECT_EQ(CountEntries(m_journal, "destroyed p"), 2); // the object and its prototype
}

TEST_F(SceneTest, HandlesReadNullOnceTheSceneDestroyedTheObject)
{
    CScene* scene = LoadScene(Probe("p") + Probe("q"));
    ASSERT_NE(scene, nullptr);
    const CObjectHandle handle(scene->GetObject(0));
    const CObjectHandle other(scene->GetObject(1));
    scene->RemoveObject(scene->GetObject(0));
    // Removal is just queued so far, and the object still exists until the update.
    EXPECT_NE(handle.Get(), nullptr);
    scene->Update();
    EXPECT_EQ(handle.Get(), nullptr);
    // The other handle follows its object, which has moved from index 1 to index 0.
    EXPECT_EQ(other.Get(), scene->GetObject(0));
}

TEST_F(SceneTest, DumpObjectsGetFallingDepthsAndKeepTheirOrderWhenSorted)
{
    CScene* scene = LoadScene(Probe("a") + Probe("b") + Probe("c"));
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->GetObjectCount(), 3u);
    ASSERT_EQ(scene->GetPrototypeCount(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        // The depths are -1, -2 and -3 from the top down. Higher depths come first when sorting,
        // so a sort keeps the order of the level file. Prototypes keep depth 0.
        EXPECT_EQ(scene->GetObject(i)->GetZ(), -static_cast<float>(i + 1));
        EXPECT_EQ(scene->GetPrototype(i)->GetZ(), 0.0f);
        EXPECT_NE(scene->GetObject(i), scene->GetPrototype(i));
    }
    // Sorting is off until asked for, and then takes place in Update.
    scene->SetSortObjects(true);
    scene->Update();
    EXPECT_EQ(Order(*scene), "a b c");
}

TEST_F(SceneTest, EqualDepthsSortByDescendingSignedGuidOnEveryFrame)
{
    // "0000000000+" sets the top bits: a negative guid.
    ASSERT_LT(static_cast<int64_t>(GuidTextToBits("0000000000+")), 0);
    // The negative guid is listed first and has to end last. Compared as unsigned it would be the
    // largest and stay on top. The probes e and f have no guid attribute and count as 0, which
    // puts them between the positive guids and the negative one.
    CScene* scene = LoadScene(Probe("neg", "0 0 0 0", "guid=\"0000000000+\"") + Probe("a", "0 0 0 0", "guid=\"1\"") +
                              Probe("e") + Probe("b", "0 0 0 0", "guid=\"3\"") + Probe("f") +
                              Probe("d", "0 0 0 0", "guid=\"2\""));
    ASSERT_NE(scene, nullptr);
    scene->SetSortObjects(true);
    // Equal depths leave the guid as what decides.
    for (size_t i = 0; i < scene->GetObjectCount(); ++i)
        scene->GetObject(i)->SetZ(4.0f);
    scene->Update();
    // e and f share guid 0 and keep their order.
    EXPECT_EQ(Order(*scene), "b d a e f neg");

    // The next frame sorts again: a comes to the top by depth.
    dynamic_cast<CSceneProbe*>(scene->FindObject(Key("a")))->SetZ(5.0f);
    scene->Update();
    // Just a moves: the other five still have equal depths and come out in the same order as
    // before.
    EXPECT_EQ(Order(*scene), "a b d e f neg");
}

TEST_F(SceneTest, SortAfterChangesSortsOnlyAfterABatchOfChanges)
{
    CScene* scene = LoadScene(Probe("a") + Probe("b"));
    ASSERT_NE(scene, nullptr);
    scene->SetSortAfterChanges(true);
    // Puts a below b, whose depth from loading is -2. An update without additions or removals must
    // leave the order as it is.
    scene->FindObject(Key("a"))->SetZ(-5.0f);
    scene->Update();
    EXPECT_EQ(Order(*scene), "a b");

    auto* x = new CSceneProbe(*scene, &m_journal, "x");
    x->SetZ(-3.0f);
    scene->AddObject(x);
    // Applying the changes is enough to sort, without a full update. The depths are then b -2, x
    // -3 and a -5, so the sort also moves a, which was left in its old place before.
    scene->ApplyPendingChanges();
    EXPECT_EQ(Order(*scene), "b x a");
}

TEST_F(SceneTest, UpdateSkipsFlaggedObjectsOnlyWhenAskedTo)
{
    // Flags 2 and 4 are the hidden bits, and 1 just turns off touching. The probe t shows that
    // skipping looks at the hidden bits alone.
    CScene* scene = LoadScene(Probe("a") + Probe("h1", "0 0 0 0", "object_flags=\"2\"") +
                              Probe("h2", "0 0 0 0", "object_flags=\"4\"") + Probe("t", "0 0 0 0", "object_flags=\"1\""));
    ASSERT_NE(scene, nullptr);
    m_journal.clear();
    scene->Update();
    // By default hidden objects are updated like the others.
    EXPECT_EQ(Joined(m_journal), "update a, update h1, update h2, update t");
    m_journal.clear();
    scene->SetSkipFlaggedObjects(true);
    EXPECT_TRUE(scene->IsSkipFlaggedObjects());
    scene->Update();
    EXPECT_EQ(Joined(m_journal), "update a, update t");
}

TEST_F(SceneTest, OpenFinishesEveryObjectAndPrototypeOnceAndTellsTheScript)
{
    // The probe a needs three steps and b one, so opening has to go on asking a after b is ready.
    CScene* scene = LoadScene(Probe("a", "0 0 0 0", "", ProbeProperty("steps", "3")) + Probe("b"));
    ASSERT_NE(scene, nullptr);
    CRecordingScript script(&m_journal);
    scene->SetScript(&script);
    m_journal.clear();
    scene->Open();
    EXPECT_TRUE(scene->IsOpen());
    EXPECT_TRUE(scene->IsLoaded());
    for (size_t i = 0; i < 2; ++i) {
        // Objects and prototypes load on their own, so both are checked.
        for (CSceneObject* object : {scene->GetObject(i), scene->GetPrototype(i)}) {
            const auto* probe = dynamic_cast<const CSceneProbe*>(object);
            ASSERT_NE(probe, nullptr);
            EXPECT_TRUE(probe->IsReady()) << probe->Name();
            // The counts are exact: an object that is ready is not asked again.
            EXPECT_EQ(probe->FinishCalls(), i == 0 ? 3 : 1);
        }
    }
    EXPECT_EQ(Joined(m_journal), "opened");
    // Opening an open scene neither loads again nor tells the script again.
    scene->Open();
    EXPECT_EQ(dynamic_cast<const CSceneProbe*>(scene->GetObject(0))->FinishCalls(), 3);
    EXPECT_EQ(Joined(m_journal), "opened");

    scene->Close(true);
    EXPECT_FALSE(scene->IsOpen());
    EXPECT_FALSE(scene->IsLoaded());
    EXPECT_FALSE(scene->HoldsPackages());
    // Closing with true unloads the objects first, then the prototypes, and tells the script last.
    EXPECT_EQ(Joined(m_journal), "opened, unload a, unload b, unload a, unload b, closed");
    // A second closing finds the scene closed and does not tell the script again.
    scene->Close(true);
    EXPECT_EQ(CountEntries(m_journal, "closed"), 1);
}

class SceneLoadingTest : public SceneTest {
protected:
    // The package "pk" of one asset, and the resource manager started on it.
    void SetUp() override
    {
        SceneTest::SetUp();
        // Scenes of these tests name this package in their attributes, so they have something to
        // wait for.
        WritePackage("pk", "main", {"asset"});
        WriteCollection("main.col", "main", {"asset"});
        m_factory = std::make_unique<CCountingFactory>(std::vector<std::string>{"TestSound"});
        ASSERT_EQ(m_manager->Init(Key("xj"), true), zj::core::kResultOk);
    }
    void TearDown() override
    {
        // The level goes first, while the factory and the manager behind its packages still stand.
        m_loader.level.reset();
        m_factory.reset();
        SceneTest::TearDown();
    }

    std::unique_ptr<CCountingFactory> m_factory;
};

TEST_F(SceneLoadingTest, LoadNextObjectsWaitsForThePackagesThenStepsBothArrays)
{
    // The probe a needs two steps and b one. The second scene has neither packages nor objects and
    // is used at the end.
    CScene* scene = LoadScenes({{"packages=\"pk\"", Probe("a", "0 0 0 0", "", ProbeProperty("steps", "2")) + Probe("b")},
                                {"", ""}});
    ASSERT_NE(scene, nullptr);
    // Gives four digits: the finishing calls of object a, prototype a, object b and prototype b.
    const auto calls = [&] {
        std::string text;
        for (size_t i = 0; i < 2; ++i) {
            text += std::to_string(dynamic_cast<const CSceneProbe*>(scene->GetObject(i))->FinishCalls());
            text += std::to_string(dynamic_cast<const CSceneProbe*>(scene->GetPrototype(i))->FinishCalls());
        }
        return text;
    };
    // The scene is not active yet, so this call must do nothing. The next one comes after
    // activation, but before the manager has loaded the package.
    scene->LoadNextObjects();
    scene->SetActive(true);
    scene->LoadNextObjects();
    EXPECT_EQ(calls(), "0000");
    // The manager's update brings the package in; until then no object may be asked.
    m_manager->Update();
    ASSERT_TRUE(scene->IsAllLoaded());
    scene->LoadNextObjects(); // the cursors are set
    EXPECT_EQ(calls(), "0000");
    scene->LoadNextObjects();
    EXPECT_EQ(calls(), "1100"); // object a, prototype a
    scene->LoadNextObjects();
    // The second step makes a and its prototype ready, so the cursors move on to b for the next
    // call.
    EXPECT_EQ(calls(), "2200");
    EXPECT_FALSE(scene->IsLoaded());
    scene->LoadNextObjects();
    EXPECT_EQ(calls(), "2211");
    EXPECT_TRUE(scene->IsLoaded());
    // Once the scene is loaded, further calls ask nobody.
    scene->LoadNextObjects();
    EXPECT_EQ(calls(), "2211");

    // Nothing to load: only Open marks it loaded.
    CScene* empty = Level()->GetScene(1);
    // The empty scene is made active and gets a manager update too, so the missing objects are the
    // one difference.
    empty->SetActive(true);
    m_manager->Update();
    for (int i = 0; i < 3; ++i)
        empty->LoadNextObjects();
    EXPECT_FALSE(empty->IsLoaded());
    empty->Open();
    EXPECT_TRUE(empty->IsLoaded());
    // Closing with true gives the packages back before the fixture takes the manager down.
    scene->Close(true);
    empty->Close(true);
}

TEST_F(SceneLoadingTest, ADependencyQueryDuringIncrementalLoadingRestartsIt)
{
    CScene* scene = LoadScene(Probe("a") + Probe("b"), "packages=\"pk\"");
    ASSERT_NE(scene, nullptr);
    scene->SetActive(true);
    m_manager->Update();
    // The first call sets the cursors without loading, so it takes two to make a ready.
    scene->LoadNextObjects();
    scene->LoadNextObjects(); // a and its prototype are ready
    zj::res::CAssetIdList list;
    // The scene is not loaded yet, so the query unloads the objects when it is done, a among them.
    // If the cursors stayed at b, a would never become ready again.
    EXPECT_EQ(scene->GetDependencies(&list, zj::res::EmptyKey()), zj::core::kResultOk);
    // The bound ends the loop when loading gets stuck, and the assertion below then fails instead
    // of the test hanging.
    for (int i = 0; i < 10 && !scene->IsLoaded(); ++i)
        scene->LoadNextObjects();
    ASSERT_TRUE(scene->IsLoaded());
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(dynamic_cast<const CSceneProbe*>(scene->GetObject(i))->IsReady()) << i;
        EXPECT_TRUE(dynamic_cast<const CSceneProbe*>(scene->GetPrototype(i))->IsReady()) << i;
    }
    scene->Close(true);
}

// Taps on three probes stacked at (5, 5) ("a" on top), "c" also covering (50, 5).
struct CTapCase {
    const char* name;
    std::string flagsA;    // object_flags of a
    std::string touchB;    // "true": b's OnTouch takes the tap
    // Each name has a space on both sides, as in " a ".
    std::string takes;     // the probes whose taps the script takes
    // False removes the script from the scene, which also stops the touches.
    bool script;
    int x;
    // The answer expected from OnInput: true when a probe or the script took the tap.
    bool taken;
    std::string journal;
};

void PrintTo(const CTapCase& tap, std::ostream* out)
{
    *out << tap.name;
}

// The tests share one scene and vary the flags of a, the answers and the tapped column.
class SceneTapTest : public CSceneTest, public ::testing::WithParamInterface<CTapCase> {};

TEST_P(SceneTapTest, TapsGoFromTheTopToTouchAndScript)
{
    const CTapCase& tap = GetParam();
    // The boxes of a and b end at x 10 and that of c at x 60, so a tap at x 50 can hit c alone.
    CScene* scene = LoadScene(Probe("a", "0 0 10 10", "object_flags=\"" + tap.flagsA + "\"") +
                              Probe("b", "0 0 10 10") + Probe("c", "0 0 60 10"));
    ASSERT_NE(scene, nullptr);
    // Index 1 is b, the middle probe. It can take the tap after a was asked and before c is
    // reached.
    dynamic_cast<CSceneProbe*>(scene->GetObject(1))->SetTouchResult(tap.touchB == "true");
    CRecordingScript script(&m_journal);
    script.takes = tap.takes;
    // The level's own scene script is replaced, or removed for the case without one.
    scene->SetScript(tap.script ? &script : nullptr);
    // The script is set before the journal is cleared, so just the tap's calls are compared.
    m_journal.clear();
    EXPECT_EQ(scene->OnInput(platform::POINT{tap.x, 5}, zj::res::EmptyKey()), tap.taken);
    EXPECT_EQ(Joined(m_journal), tap.journal);
}

// From the top down, each probe that is hit is first touched, then offered to the script, until
// one of the two answers true. When the touch of b answers true, its script call and all of c are
// left out. The flags 2, 4 and 1 on a each skip its touch but not its offer to the script.
const CTapCase kTapCases[] = {
    {"WithoutAScriptNothingIsTapped", "0", "", "", false, 5, false, ""},
    {"EveryHitObjectIsTouchedAndOffered", "0", "", "", true, 5, false,
     "touch a, script a, touch b, script b, touch c, script c"},
    {"OnlyHitObjectsAreAsked", "0", "", "", true, 50, false, "touch c, script c"},
    {"HiddenObjectIsOfferedButNotTouched", "2", "", "", true, 5, false,
     "script a, touch b, script b, touch c, script c"},
    {"SecondHiddenBitLikewise", "4", "", "", true, 5, false, "script a, touch b, script b, touch c, script c"},
    {"NoTouchBitSkipsOnlyTheTouch", "1", "", "", true, 5, false, "script a, touch b, script b, touch c, script c"},
    {"TouchThatAnswersTrueTakesTheTap", "0", "true", "", true, 5, true, "touch a, script a, touch b"},
    {"ScriptThatAnswersTrueTakesTheTap", "0", "", " a ", true, 5, true, "touch a, script a"},
};

INSTANTIATE_TEST_SUITE_P(Table, SceneTapTest, ::testing::ValuesIn(kTapCases),
                         [](const auto& info) { return std::string(info.param.name); });

// One element of each kind, so an id can be asked for with the wrong kind as well as the right
// one.
const char* const kTypedObjects =
    "<image id=\"img\"/><clip id=\"clp\"/><group id=\"grp\"/>"
    "<area id=\"ar\"><point offset=\"0 0\"/><point offset=\"1 0\"/><point offset=\"0 1\"/></area><video id=\"vid\"/>";

TEST_F(SceneTest, TypedLookupsReportAndHandOutThePlaceholder)
{
    CScene* scene = LoadScene(kTypedObjects);
    ASSERT_NE(scene, nullptr);
    CLevel* level = Level();
    struct CLookup {
        const char* type;
        // Wraps each typed getter as one that returns the base class, so that a single loop can
        // test them all.
        std::function<CSceneObject*(const char*)> get;
        const char* own;
        CLevel::PlaceholderSlot slot;
    };
    const CLookup lookups[] = {
        {"Area", [&](const char* id) { return scene->GetAreaObject(Key(id)); }, "ar", CLevel::kPlaceholderArea},
        {"Clip", [&](const char* id) { return scene->GetClipObject(Key(id)); }, "clp", CLevel::kPlaceholderClip},
        {"Group", [&](const char* id) { return scene->GetGroupObject(Key(id)); }, "grp", CLevel::kPlaceholderGroup},
        {"Image", [&](const char* id) { return scene->GetImageObject(Key(id)); }, "img", CLevel::kPlaceholderImage},
    };
    for (const CLookup& lookup : lookups) {
        SCOPED_TRACE(lookup.type);
        const CLogWatch log;
        // The getter has to hand out the scene's own object and write nothing to the log.
        EXPECT_EQ(lookup.get(lookup.own), scene->FindObject(Key(lookup.own)));
        EXPECT_EQ(log.Text(), "");
        // One id belongs to an image and the other to no object. For the image lookup, img is the
        // right id and is skipped.
        for (const char* other : {"img", "missing"}) {
            if (std::string(other) == lookup.own)
                continue;
            // A new watch for each lookup, so an earlier report cannot be counted.
            const CLogWatch report;
            ASSERT_NE(level->GetPlaceholder(lookup.slot), nullptr);
            EXPECT_EQ(lookup.get(other), level->GetPlaceholder(lookup.slot));
            EXPECT_EQ(report.Count(ReportOf(other, lookup.type, "s0")), 1) << report.Text();
        }
    }
}

TEST_F(SceneTest, TryLookupsNeverReport)
{
    CScene* scene = LoadScene(kTypedObjects);
    ASSERT_NE(scene, nullptr);
    const CLogWatch log;
    CGroupObject* group = nullptr;
    CImageObject* image = nullptr;
    // The pointer is written in both outcomes: the object when it is found, the placeholder when
    // not. The answer alone tells which, so callers cannot go by null.
    EXPECT_TRUE(scene->TryGetGroupObject(Key("grp"), &group));
    EXPECT_EQ(group, scene->FindObject(Key("grp")));
    EXPECT_TRUE(scene->TryGetImageObject(Key("img"), &image));
    EXPECT_EQ(image, scene->FindObject(Key("img")));
    // An image asked for as a group fails like a missing id, and replaces the group found before.
    EXPECT_FALSE(scene->TryGetGroupObject(Key("img"), &group));
    EXPECT_EQ(group, Level()->GetPlaceholder(CLevel::kPlaceholderGroup));
    EXPECT_FALSE(scene->TryGetImageObject(Key("nothing"), &image));
    EXPECT_EQ(image, Level()->GetPlaceholder(CLevel::kPlaceholderImage));
    EXPECT_EQ(log.Text(), "");
}

TEST_F(SceneTest, WithoutAPlaceholderSceneLookupsReportAndGiveNull)
{
    // Flags 2 lack bit 0, and no other scene is there to bring placeholders.
    CScene* scene = LoadScene(kTypedObjects, "flags=\"2\"");
    ASSERT_NE(scene, nullptr);
    const CLogWatch log;
    EXPECT_EQ(scene->GetClipObject(Key("img")), nullptr);
    EXPECT_EQ(log.Count(ReportOf("img", "Clip", "s0")), 1) << log.Text();
    CImageObject* image = scene->GetImageObject(Key("img"));
    // A lookup of the right kind works without placeholders.
    EXPECT_NE(image, nullptr);
    // The pointer still holds the image just found. The failed lookup has to overwrite it with
    // null, not leave the old value.
    EXPECT_FALSE(scene->TryGetImageObject(Key("clp"), &image));
    EXPECT_EQ(image, nullptr);
}

TEST_F(SceneTest, PlaceholdersAreMadeOnTheFirstSceneWithBitZero)
{
    // Bit 0 is set in 3 and in 1. The scene at index 1 comes first, so the placeholders belong to
    // it and not to the last scene.
    LoadScenes({{"flags=\"2\"", ""}, {"flags=\"3\"", ""}, {"flags=\"1\"", ""}});
    CLevel* level = Level();
    ASSERT_NE(level, nullptr);
    // In the order of the placeholder slots, as the loop uses the slot as the index.
    const uint32_t types[] = {CSceneObject::kTypeImage, CSceneObject::kTypeClip, CSceneObject::kTypeVideo,
                              CSceneObject::kTypeArea, CSceneObject::kTypeGroup};
    for (size_t slot = 0; slot < CLevel::kPlaceholderCount; ++slot) {
        const CSceneObject* placeholder = level->GetPlaceholder(static_cast<CLevel::PlaceholderSlot>(slot));
        ASSERT_NE(placeholder, nullptr);
        EXPECT_EQ(placeholder->GetType(), types[slot]);
        EXPECT_EQ(&placeholder->GetScene(), level->GetScene(1));
        // Placeholders come from no element of the level, so code that gets one must expect a null
        // record.
        EXPECT_EQ(placeholder->GetRecord(), nullptr);
    }
    // A new level starts without placeholders, and none of its scenes asks for them.
    LoadScenes({{"flags=\"2\"", ""}});
    for (size_t slot = 0; slot < CLevel::kPlaceholderCount; ++slot)
        EXPECT_EQ(Level()->GetPlaceholder(static_cast<CLevel::PlaceholderSlot>(slot)), nullptr);
}

TEST_F(SceneTest, FindAndCloneMatchObjectsWithoutARecordAsTheEmptyId)
{
    // The group has no id attribute but still has a record, unlike the probe added below.
    CScene* scene = LoadScene(Probe("a") + "<group ctype=\"probe\"/>");
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->FindObject(Key("a")), scene->GetObject(0));
    EXPECT_EQ(scene->FindObject(Key("zz")), nullptr);
    EXPECT_EQ(scene->FindObject(zj::res::EmptyKey()), scene->GetObject(1));
    // Made by hand, so it has no record to take an id from. The scene owns it once it is added.
    auto* loose = new CSceneProbe(*scene, nullptr, "loose");
    scene->AddObject(loose);
    scene->Update();
    // The search runs from the top and stops at the first match, and the added probe now lies
    // above the group.
    EXPECT_EQ(scene->FindObject(zj::res::EmptyKey()), loose);

    // Cloning searches the prototypes, where the added probe does not appear, so the group is
    // found. A clone points to the same record as its prototype, which is how the checks recognise
    // it.
    const std::unique_ptr<CSceneObject> clone = scene->ClonePrototype(zj::res::EmptyKey());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetRecord(), scene->GetPrototype(1)->GetRecord());
    const std::unique_ptr<CSceneObject> named = scene->ClonePrototype(Key("a"));
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->GetRecord(), scene->GetPrototype(0)->GetRecord());
    EXPECT_NE(named.get(), scene->GetPrototype(0));
    EXPECT_EQ(scene->ClonePrototype(Key("zz")), nullptr);
}

struct CDependencyCase {
    const char* name;
    const char* filter;
    // Makes the query of a fail, for the object and its prototype alike.
    bool failA;
    // The ids gathered, in order and with repeats, even when the query fails.
    std::vector<std::string> ids;
    // The journal entries of the probes asked, in order.
    std::string asked;
    bool ok;
};

void PrintTo(const CDependencyCase& dependency, std::ostream* out)
{
    *out << dependency.name;
}

class SceneDependencyTest : public CSceneTest, public ::testing::WithParamInterface<CDependencyCase> {};

TEST_P(SceneDependencyTest, ObjectsThenPrototypesAreAsked)
{
    const CDependencyCase& dependency = GetParam();
    // The properties are part of the element, so an object and its prototype both answer with the
    // same ids.
    CScene* scene = LoadScene(
        Probe("a", "0 0 0 0", "", ProbeProperty("deps", "x y") + ProbeProperty("fail", dependency.failA ? "true" : "")) +
        Probe("b", "0 0 0 0", "", ProbeProperty("deps", "z")));
    ASSERT_NE(scene, nullptr);
    m_journal.clear();
    zj::res::CAssetIdList list;
    // The result is reduced to success or failure, since the cases do not tell error codes apart.
    EXPECT_EQ(scene->GetDependencies(&list, Key(dependency.filter)) == zj::core::kResultOk, dependency.ok);
    std::vector<std::string> ids;
    for (const zj::res::CAssetKey& id : list)
        ids.push_back(zj::res::test::Text(id));
    EXPECT_EQ(ids, dependency.ids);
    EXPECT_EQ(Joined(Only(m_journal, "deps ")), dependency.asked);
    // The scene was not loaded: what the query loaded goes again.
    EXPECT_FALSE(scene->IsLoaded());
    // The object and the prototype are unloaded once each, also when the filter passed them over
    // or the query failed.
    EXPECT_EQ(CountEntries(m_journal, "unload a"), 2);
}

// Without a filter, x y z comes from the objects and again from the prototypes. A filter stops at
// the first match in each array, so b gives z twice. When a fails, the ids it had already added
// stay in the list, and neither b nor the prototypes are asked.
const CDependencyCase kDependencyCases[] = {
    {"EveryObjectThenEveryPrototype", "", false, {"x", "y", "z", "x", "y", "z"}, "deps a, deps b, deps a, deps b", true},
    {"FilterAsksTheFirstMatchOfEach", "b", false, {"z", "z"}, "deps b, deps b", true},
    {"FilterWithoutMatch", "nothing", false, {}, "", true},
    {"FirstFailureEndsTheQuery", "", true, {"x", "y"}, "deps a", false},
};

INSTANTIATE_TEST_SUITE_P(Table, SceneDependencyTest, ::testing::ValuesIn(kDependencyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SceneTest, DependenciesOfAnOpenSceneLeaveItLoaded)
{
    CScene* scene = LoadScene(Probe("a", "0 0 0 0", "", ProbeProperty("deps", "x")));
    ASSERT_NE(scene, nullptr);
    scene->Open();
    m_journal.clear();
    zj::res::CAssetIdList list;
    EXPECT_EQ(scene->GetDependencies(&list, zj::res::EmptyKey()), zj::core::kResultOk);
    // One id from the object and one from its prototype.
    EXPECT_EQ(list.size(), 2u);
    EXPECT_TRUE(scene->IsLoaded());
    // No unload entry appears: a scene that was loaded before the query stays loaded.
    EXPECT_EQ(Joined(m_journal), "deps a, deps a");
    EXPECT_TRUE(dynamic_cast<const CSceneProbe*>(scene->GetObject(0))->IsReady());
    scene->Close(true);
}

TEST_F(SceneTest, RecordsGiveEngineRegisteredOrFallbackClasses)
{
    const CLogWatch log;
    // The last two elements name a type that is not registered, on two different kinds, so the
    // fallback has to follow the element and not the name.
    CScene* scene = LoadScene(
        "<image id=\"i\"/><clip id=\"c\" ctype=\"\"/><video id=\"v\"/><area id=\"a\"/><group id=\"g\"/>" + Probe("p") +
        "<group id=\"u1\" ctype=\"unknown_kind\"/><image id=\"u2\" ctype=\"unknown_kind\"/>");
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->GetPrototypeCount(), 8u);
    // In the order of the elements. Comparing typeid asks for the exact class, where a cast would
    // also accept a derived one.
    const std::type_info* classes[] = {&typeid(CImageObject), &typeid(CClipObject), &typeid(CVideoObject),
                                       &typeid(CAreaObject),  &typeid(CGroupObject), &typeid(CSceneProbe),
                                       &typeid(CGroupObject), &typeid(CImageObject)};
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(typeid(*scene->GetPrototype(i)), *classes[i]) << i;
        EXPECT_EQ(typeid(*scene->GetObject(i)), *classes[i]) << i;
    }
    // One report for each of the two elements, although each has a prototype and an object: the
    // object is cloned and does not go through the registry again.
    EXPECT_EQ(log.Count(LogLine("qe", 3, "object type is not registered: 'unknown_kind', using base type")), 2)
        << log.Text();
}

// A clip class of the game's kind: counts its instances, and its clones are of its class.
class CKindClip : public CClipObject {
public:
    explicit CKindClip(CScene& scene) : CClipObject(scene) { ++made; }
    // Copies are counted too, so made covers clones as well as objects from the registry.
    CKindClip(const CKindClip& other) : CClipObject(other) { ++made; }
    ~CKindClip() override { ++destroyed; }
    std::unique_ptr<CSceneObject> Clone() const override { return std::make_unique<CKindClip>(*this); }

    // Shared by all instances and tests, so a test sets both to 0 before it counts.
    static inline int made = 0;
    static inline int destroyed = 0;
};

// A scene-object type registered while it lives; the entry found before is put back.
class CScopedObjectType {
public:
    CScopedObjectType(const std::string& name, SceneObjectCreator creator) : m_name(name)
    {
        // The registry outlives the test, so what stood under the name is kept before it is
        // overwritten.
        CSceneObjectRegistry& registry = SceneObjectRegistry();
        const auto found = registry.find(name);
        if (found != registry.end())
            m_saved = found->second;
        registry[name] = std::move(creator);
    }
    ~CScopedObjectType()
    {
        // An empty creator means that nothing was registered before, and then the name is removed.
        if (m_saved)
            SceneObjectRegistry()[m_name] = m_saved;
        else
            SceneObjectRegistry().erase(m_name);
    }
    // A copy would put the old entry back a second time, perhaps over a newer one.
    CScopedObjectType(const CScopedObjectType&) = delete;
    CScopedObjectType& operator=(const CScopedObjectType&) = delete;

private:
    std::string m_name;
    SceneObjectCreator m_saved;
};

TEST_F(SceneTest, AClassIsKeptOnlyOnAnElementOfItsKind)
{
    const bool registeredBefore = SceneObjectRegistry().count("test_clip_kind") != 0;
    {
        // The inner block ends the registration before the last check of the test, which compares
        // the registry with its state at the start.
        const CScopedObjectType kind("test_clip_kind", [](CScene& s) { return std::make_unique<CKindClip>(s); });
        CKindClip::made = CKindClip::destroyed = 0;
        const CLogWatch log;
        // The same class is asked for on a clip, where it fits, and on an image, where it does
        // not. The third type is not registered at all and gives another report.
        CScene* scene = LoadScene("<clip id=\"c\" ctype=\"test_clip_kind\"/><image id=\"i\" ctype=\"test_clip_kind\"/>"
                                  "<group id=\"g\" ctype=\"map_levels_blocker\"/>");
        ASSERT_NE(scene, nullptr);
        ASSERT_EQ(scene->GetPrototypeCount(), 3u);
        const std::type_info* classes[] = {&typeid(CKindClip), &typeid(CImageObject), &typeid(CGroupObject)};
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(typeid(*scene->GetPrototype(i)), *classes[i]) << i;
            EXPECT_EQ(typeid(*scene->GetObject(i)), *classes[i]) << i;
        }
        EXPECT_EQ(log.Count(LogLine("qe", 3, "object type 'test_clip_kind' does not fit a image element, using base type")),
                  1)
            << log.Text();
        // A looser count over the whole log: no other element was refused for its kind.
        EXPECT_EQ(log.Count("does not fit"), 1) << log.Text();
        EXPECT_EQ(log.Count(LogLine("qe", 3, "object type is not registered: 'map_levels_blocker', using base type")), 1)
            << log.Text();
        // The clip's prototype and object live on; the object refused for the image is gone.
        EXPECT_EQ(CKindClip::made, 3);
        EXPECT_EQ(CKindClip::destroyed, 1);
    }
    EXPECT_EQ(SceneObjectRegistry().count("test_clip_kind") != 0, registeredBefore);
}

TEST_F(SceneTest, EveryTypedCreationChecksTheKind)
{
    CScene* scene = LoadScene("");
    ASSERT_NE(scene, nullptr);
    const CScopedObjectType kind("test_clip_kind", [](CScene& s) { return std::make_unique<CKindClip>(s); });
    using Create = std::unique_ptr<CSceneObject> (CScene::*)(const zj::core::CKeyString&);
    // Pairs a kind with a member function pointer, so one loop can call each of the creation
    // methods.
    struct Case {
        const char* kind;
        Create create;
        const std::type_info& engineClass;
    };
    const Case cases[] = {{"group", &CScene::CreateGroupObject, typeid(CGroupObject)},
                          {"area", &CScene::CreateAreaObject, typeid(CAreaObject)},
                          {"image", &CScene::CreateImageObject, typeid(CImageObject)},
                          {"video", &CScene::CreateVideoObject, typeid(CVideoObject)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        CKindClip::made = CKindClip::destroyed = 0;
        const CLogWatch log;
        // The name is registered, so the creator does run. Its clip does not fit the kind, and an
        // object of the engine's class comes back in its place.
        const std::unique_ptr<CSceneObject> object = (scene->*c.create)(Key("test_clip_kind"));
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(typeid(*object), c.engineClass);
        EXPECT_EQ(log.Count(LogLine("qe", 3, std::string("object type 'test_clip_kind' does not fit a ") + c.kind +
                                                 " element, using base type")),
                  1)
            << log.Text();
        // The refused clip is already destroyed when the call returns, while the returned object
        // is not a clip of this class and is not counted.
        EXPECT_EQ(CKindClip::made, 1);
        EXPECT_EQ(CKindClip::destroyed, 1);
    }
    const CLogWatch log;
    // A clip is the kind the class fits, so it is kept and nothing is reported.
    EXPECT_EQ(typeid(*scene->CreateClipObject(Key("test_clip_kind"))), typeid(CKindClip));
    EXPECT_EQ(log.Count("does not fit"), 0);
}

TEST_F(SceneTest, NestedGroupsLoadTheirChildrenAndTheCursorMovesPastThem)
{
    // The group nests a second group that ends in an area with points, so loading has to step over
    // records of several kinds and depths before it reaches the video.
    CScene* scene = LoadScene("<group id=\"outer\"><image id=\"i1\"/><group id=\"inner\"><clip id=\"c1\"/>"
                              "<area id=\"a1\"><point offset=\"1 1\"/><point offset=\"2 1\"/></area></group></group>"
                              "<video id=\"after\"/>");
    ASSERT_NE(scene, nullptr);
    // Just the outer group and the video count at the top. If the children were not passed over,
    // one of them would be read as the second object.
    ASSERT_EQ(scene->GetPrototypeCount(), 2u);
    const auto* outer = dynamic_cast<const CGroupObject*>(scene->GetPrototype(0));
    ASSERT_NE(outer, nullptr);
    ASSERT_EQ(outer->GetChildCount(), 2u);
    // The children keep the order of their elements.
    EXPECT_EQ(zj::res::test::Text(outer->GetChild(0)->GetId()), "i1");
    const auto* inner = dynamic_cast<const CGroupObject*>(outer->GetChild(1));
    ASSERT_NE(inner, nullptr);
    ASSERT_EQ(inner->GetChildCount(), 2u);
    EXPECT_EQ(inner->GetChild(0)->GetType(), CSceneObject::kTypeClip);
    EXPECT_EQ(inner->GetChild(1)->GetType(), CSceneObject::kTypeArea);
    EXPECT_EQ(zj::res::test::Text(scene->GetPrototype(1)->GetId()), "after");
    EXPECT_EQ(scene->GetPrototype(1)->GetType(), CSceneObject::kTypeVideo);
}

TEST_F(SceneTest, CreateObjectByTypeAsksTheRegistry)
{
    CScene* scene = LoadScene("");
    ASSERT_NE(scene, nullptr);
    // Asked by type alone there is no element to fall back on, so an unknown name gives null.
    EXPECT_EQ(scene->CreateObjectByType(Key("unknown_kind")), nullptr);
    EXPECT_NE(dynamic_cast<CSceneProbe*>(scene->CreateObjectByType(Key("probe")).get()), nullptr);
    EXPECT_NE(dynamic_cast<CSceneProbe*>(scene->CreateObjectByClass(Key("probe")).get()), nullptr);

    // A later assignment replaces the creator.
    SceneObjectRegistry()["probe"] = [](CScene& s) { return std::make_unique<CImageObject>(s); };
    EXPECT_EQ(typeid(*scene->CreateObjectByType(Key("probe"))), typeid(CImageObject));
}

TEST_F(SceneTest, TheFirstLevelRegistersTheMaskTypes)
{
    CSceneObjectRegistry& registry = SceneObjectRegistry();
    std::map<std::string, SceneObjectCreator> saved;
    // The entries may be there from earlier tests. They are taken out so that it is clear who adds
    // them, and kept to be put back at the end.
    for (const char* name : {"mask_begin", "mask_end"}) {
        if (registry.count(name) != 0)
            saved[name] = registry[name];
        registry.erase(name);
    }
    CLevelRegistry fresh;
    // No level of that name exists, yet the attempt registers the types: registration does not
    // depend on a level being made.
    EXPECT_EQ(fresh.CreateLevel("nothing"), nullptr);
    EXPECT_EQ(registry.count("mask_begin"), 1u);
    EXPECT_EQ(registry.count("mask_end"), 1u);
    // With the entry taken out, a second call on the same level registry does not add it again. A
    // type changed after the first call therefore stays changed.
    registry.erase("mask_begin");
    EXPECT_EQ(fresh.CreateLevel("nothing"), nullptr);
    EXPECT_EQ(registry.count("mask_begin"), 0u);

    CScene* scene = LoadScene("<image id=\"m\" ctype=\"mask_begin\"/><image id=\"n\" ctype=\"mask_end\"/>");
    ASSERT_NE(scene, nullptr);
    // The type erased above is back by now, or the element would have become a plain image.
    EXPECT_EQ(typeid(*scene->GetObject(0)), typeid(CMaskBeginObject));
    EXPECT_EQ(typeid(*scene->GetObject(1)), typeid(CMaskEndObject));
    EXPECT_NE(dynamic_cast<CMaskEndObject*>(registry["mask_end"](*scene).get()), nullptr);
    // Both names are removed first, so a type that was missing at the start is missing again
    // afterwards.
    for (const char* name : {"mask_begin", "mask_end"})
        registry.erase(name);
    for (const auto& [name, creator] : saved)
        registry[name] = creator;
}

} // namespace
} // namespace qe::test
