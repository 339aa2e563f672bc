/*
 * Writes a small level tree to disk, then activates, opens and closes its scenes and checks which
 * of them wait in the level's loading queue and which hold their packages. The fixture builds
 * everything in order: files, resource manager, level registry, level. A table-driven test turns a
 * string of steps into calls on the scenes and compares the end state, while the single tests
 * watch package states, the log and the create and release counts of a counting factory. Those
 * counts show a release after the manager's update that follows the dropping of the package.
 */
#include "qe/tests/LevelTestSupport.h"

#include <sstream>

namespace qe::test {
namespace {

using zj::res::test::CCountingFactory;
using zj::res::test::Key;

// Scenes s0 to s5 of the level "q", scene n needing the package "pn" of the asset "an";
// the level itself needs "p0".
class LoadingQueueFixture : public CLevelTest {
protected:
    // The whole tree is written before the manager and the registry are started, so that both find
    // it in place. For n = 3 the loop writes package "p3" with asset "a3" and a scene file
    // "s3.xml" that names "p3".
    void SetUp() override
    {
        CLevelTest::SetUp();
        std::vector<std::string> assets, scenes;
        for (int i = 0; i < kScenes; ++i) {
            const std::string n = std::to_string(i);
            assets.push_back("a" + n);
            scenes.push_back("s" + n);
            WritePackage("p" + n, "main", {"a" + n});
            Write("levels/q/s" + n + ".xml", SceneXml("s" + n, "packages=\"p" + n + "\"", "<image/>"));
        }
        WriteCollection("main.col", "main", assets);
        Write("levels/q/level.xml", LevelXml("q", scenes, "p0"));
        m_factory = std::make_unique<CCountingFactory>(std::vector<std::string>{"TestSound"});
        ASSERT_EQ(m_manager->Init(Key("xj"), true), zj::core::kResultOk);
        m_registry->ReloadLevels(false);
        m_level = m_registry->CreateLevel("q");
        ASSERT_NE(m_level, nullptr);
        ASSERT_EQ(m_level->GetSceneCount(), static_cast<size_t>(kScenes));
    }

    // The level goes first, while the registry that created it still exists; the base class resets
    // the registry and then the rest.
    void TearDown() override
    {
        m_level.reset();
        m_factory.reset();
        CLevelTest::TearDown();
    }

    // One more than the five scenes the queue keeps, so a table row can overflow it by exactly
    // one.
    static constexpr int kScenes = 6;
    std::unique_ptr<CCountingFactory> m_factory;
    std::unique_ptr<CLevel> m_level;
};

TEST_F(LoadingQueueFixture, LevelPackagesAreCompletedAtOnce)
{
    // No update has run yet, so the package was completed inside CreateLevel itself.
    EXPECT_EQ(StateOf("p0"), zj::res::CPackage::kStateLoaded);
    EXPECT_EQ(m_factory->Creates("a0"), 1);
    EXPECT_EQ(m_level->GetPackageList()->GetPackages().size(), 1u);
    m_level.reset();
    m_manager->Update();
    EXPECT_EQ(m_factory->Releases("a0"), 1);
}

TEST_F(LoadingQueueFixture, CompletingAListOfADeletedPackageIsLogged)
{
    zj::res::CHeldPackages list;
    zj::res::LoadPackageList("p1", &list);
    m_level.reset();
    ASSERT_EQ(m_manager->UnregisterPackage(Key("p1"), true), zj::core::kResultOk);
    // The watch starts after the package is unregistered, so the one expected message has to come
    // from completing the list.
    const CLogWatch log;
    zj::res::CompleteHeldPackages(list);
    EXPECT_EQ(log.Count(LogLine("res", 3,
                                "Abnormal usage of resources subsystem. One of your objects has link to the package "
                                "which had been deleted")),
              1)
        << log.Text();
}

// Steps: "+n" activates scene n, "-n" deactivates it, "on" opens it, "cn" closes it,
// "hn" loads its packages, "u" updates the level.
struct CQueueCase {
    const char* name;
    std::string steps;
    std::vector<int> queue; // scene numbers, oldest first
    // Kept apart from the queue because an opened scene, or one loaded by "hn", holds its packages
    // without being queued.
    std::vector<int> held;  // scenes holding packages
};

void PrintTo(const CQueueCase& queue, std::ostream* out)
{
    *out << queue.name;
}

class LoadingQueueTest : public LoadingQueueFixture, public ::testing::WithParamInterface<CQueueCase> {};

TEST_P(LoadingQueueTest, QueueAndPackagesFollowTheSteps)
{
    std::istringstream steps(GetParam().steps);
    for (std::string step; steps >> step;) {
        // "u" carries no scene number and must be handled before std::stoi, which throws on the
        // empty rest of the step.
        if (step == "u") {
            m_level->Update();
            continue;
        }
        CScene* scene = m_level->GetScene(static_cast<size_t>(std::stoi(step.substr(1))));
        switch (step[0]) {
        case '+': scene->SetActive(true); break;
        case '-': scene->SetActive(false); break;
        case 'o': scene->Open(); break;
        case 'c': scene->Close(true); break;
        case 'h': scene->SetPackagesActive(true); break;
        default: FAIL() << step;
        }
    }
    std::vector<int> queue, held;
    // Scene ids are turned back into numbers, "s4" into 4, in queue order, so the comparison below
    // also checks which scene is oldest.
    for (CScene* scene : m_level->GetLoadingQueue())
        queue.push_back(std::stoi(zj::res::test::Text(scene->GetId()).substr(1)));
    for (int i = 0; i < kScenes; ++i) {
        const CScene* scene = m_level->GetScene(static_cast<size_t>(i));
        if (scene->HoldsPackages())
            held.push_back(i);
        // A scene is active exactly when it stands in the queue once; one that is open but no
        // longer queued counts as inactive.
        EXPECT_EQ(scene->IsActive(), std::count(queue.begin(), queue.end(), i) == 1) << i;
    }
    EXPECT_EQ(queue, GetParam().queue);
    EXPECT_EQ(held, GetParam().held);
}

// In the first row "+5" is the sixth activation, so scene 0 leaves the queue and loses its
// packages. With "o0" before the others, scene 0 is still pushed out but keeps its packages, as it
// is open.
const CQueueCase kQueueCases[] = {
    {"SixActivationsPushTheOldestOut", "+0 +1 +2 +3 +4 +5", {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}},
    {"FiveActivationsStay", "+0 +1 +2 +3 +4", {0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}},
    {"DeactivatingAQueuedSceneReleasesIt", "+0 +1 -0", {1}, {1}},
    {"DeactivatingAnUnqueuedSceneChangesNothing", "+0 h1 -1 -2", {0}, {0, 1}},
    {"ActivatingAnOpenSceneQueuesNothing", "o0 +0", {}, {0}},
    {"ActivatingAHoldingSceneQueuesNothing", "h0 +0", {}, {0}},
    {"ActivatingTwiceQueuesOnce", "+0 +0", {0}, {0}},
    {"UpdateDropsOpenedScenes", "+0 +1 +2 o0 o2 u", {1}, {0, 1, 2}},
    {"OpenedSceneIsNotReleasedWhenPushedOut", "+0 o0 +1 +2 +3 +4 +5", {1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5}},
    {"ClosingDeactivatesAndReleases", "+0 +1 o0 c0", {1}, {1}},
};

INSTANTIATE_TEST_SUITE_P(Table, LoadingQueueTest, ::testing::ValuesIn(kQueueCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoadingQueueFixture, OpeningCompletesTheScenePackages)
{
    CScene* scene = m_level->GetScene(3);
    scene->SetActive(true);
    // Activation only queues the scene; with no update in between, the asset is not created until
    // Open completes the package.
    EXPECT_EQ(m_factory->Creates("a3"), 0);
    scene->Open();
    EXPECT_TRUE(scene->IsOpen());
    EXPECT_EQ(StateOf("p3"), zj::res::CPackage::kStateLoaded);
    EXPECT_EQ(m_factory->Creates("a3"), 1);
    // Opens are not counted: after two of them a single Close closes the scene and lets its
    // packages go.
    scene->Open();
    scene->Close(true);
    EXPECT_FALSE(scene->IsOpen());
    EXPECT_FALSE(scene->HoldsPackages());
    m_manager->Update();
    EXPECT_EQ(m_factory->Releases("a3"), 1);
}

} // namespace
} // namespace qe::test
