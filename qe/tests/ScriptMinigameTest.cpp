// Minigame blocks on real scenes with a test creator in the minigame registry, and the
// registry's own rules.
#include "qe/scripts/MinigameBlock.h"
#include "qe/tests/ScriptBlockTestSupport.h"

#include <gtest/gtest.h>

namespace qe::test {
namespace {

using qe::scripts::CMinigameBlock;
using qe::scripts::CMinigameRegistry;
using qe::scripts::IMinigame;

// The creation callback's calls, as "<name> <minigame index> <user>".
CJournal* g_callbacks = nullptr;
// The minigames in the order they were made, used to turn a pointer into an index. These are
// globals because the callback gets only a number from its user and has no way to reach the
// fixture.
std::vector<IMinigame*>* g_made = nullptr;

void RecordCreation(const zj::core::CKeyString& name, IMinigame* minigame, uint32_t user)
{
    // A minigame missing from the list would get the list's size as its index, so it would show up
    // as a wrong number in the text.
    const auto at = std::find(g_made->begin(), g_made->end(), minigame);
    g_callbacks->push_back(std::string(zj::res::KeyText(name)) + " " + std::to_string(at - g_made->begin()) + " " +
                           std::to_string(user));
}

class MinigameBlockTest : public CBlockTest {
protected:
    MinigameBlockTest()
    {
        g_callbacks = &m_callbacks;
        g_made = &m_made;
    }
    ~MinigameBlockTest() override
    {
        // The pointers lead into this fixture's members and must not outlast them.
        g_callbacks = nullptr;
        g_made = nullptr;
    }

    // A creator of "puzzle" minigames kept by the test; each one names scene object q.
    CMinigameRegistry::Creator Creator()
    {
        // The lambda keeps the fixture's address, so its registration must end before the fixture
        // does. The tests hold the registration in a local of the test body.
        return [this](const zj::core::CKeyString& name) -> IMinigame* {
            // The size is read before the new element is added, so the first minigame is
            // "puzzle0". The journal entry below is written after the addition and subtracts 1 to
            // give the same index.
            m_games.push_back(std::make_unique<CTestMinigame>(std::string(zj::res::KeyText(name)) +
                                                                  std::to_string(m_games.size()),
                                                              &m_journal, Object("q")));
            // Has to happen before the return, because the creation callback looks the minigame up
            // in this list.
            m_made.push_back(m_games.back().get());
            m_journal.push_back("made " + std::to_string(m_games.size() - 1));
            return m_games.back().get();
        };
    }

    // Gives null both for an unknown id and for a block of another kind.
    CMinigameBlock* Block(const std::string& id) const { return dynamic_cast<CMinigameBlock*>(FindAnyBlock(id)); }

    // The minigame journal entries (probe entries left out).
    std::string Calls() const
    {
        std::string text;
        for (const std::string& entry : m_journal) {
            // rfind with position 0 can match only at the start of the entry, so this is a prefix
            // test.
            if (entry.rfind("made", 0) == 0 || entry.rfind("start", 0) == 0 || entry.rfind("stop", 0) == 0)
                text += (text.empty() ? "" : ", ") + entry;
        }
        return text;
    }

    // Owns the minigames; tests may reset single entries to destroy one early. The level belongs
    // to the base class, so unless a test drops it first, it is destroyed after these and its
    // blocks see their minigames go.
    std::vector<std::unique_ptr<CTestMinigame>> m_games;
    // Plain pointers that keep their place even when the minigame itself has been destroyed, so
    // the indices stay valid.
    std::vector<IMinigame*> m_made;
    CJournal m_callbacks;
};

// Block U waits for M and hides p, which makes the completion of M visible as an event and on the
// scene.
const std::string kPuzzle = BlockXml("minigame_block", "M", "minigame=\"puzzle\" pos=\"1 2\"",
                                     "<arguments><a key=\"k\" value=\"v\"/></arguments>") +
                            AutoBlock("U", "U", "<hide o=\"p\"/>", {"M"});

TEST_F(MinigameBlockTest, UnregisteredNameIsReportedAndTheBlockStaysReady)
{
    Load(kPuzzle);
    const CLogWatch log;
    // Nothing is registered under "puzzle" here. The name is looked up when the block starts, not
    // when the level is loaded, so the log watch can begin after Load.
    m_level->StartScripts();
    EXPECT_EQ(log.Count(LogLine("message", 1, "caption: Error\nmessage: Minigame is not registered: 'puzzle'")), 1)
        << log.Text();
    CMinigameBlock* block = Block("M");
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->GetMinigame(), nullptr);
    EXPECT_TRUE(block->IsReady());
    Frame(10);
    EXPECT_EQ(Flags("M"), "M=0");
}

TEST_F(MinigameBlockTest, MinigameStartsReportsItsEndAndTheBlockCompletesAtTheNextUpdate)
{
    // The creator must be registered before StartScripts, since M has no inputs to wait for and
    // makes its minigame during that call.
    const CScopedMinigame registration("puzzle", Creator());
    CMinigameRegistry::GetInstance().SetCreationCallback(&RecordCreation, 42);
    Load(kPuzzle);
    m_level->StartScripts();
    CMinigameBlock* block = Block("M");
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(m_games.size(), 1u);
    EXPECT_EQ(block->GetMinigame(), m_games[0].get());
    EXPECT_EQ(m_games[0]->GetOwner(), block);
    EXPECT_EQ(Calls(), "made 0, start puzzle0");
    EXPECT_EQ(m_callbacks, CJournal{"puzzle 0 42"});

    Frame(10);
    EXPECT_EQ(Flags("M"), "M=0") << "nothing happens until the minigame ends";
    const CLogWatch log;
    // The end takes effect in two steps. The report stops the minigame at once and changes the
    // flags from 0 to 4, but U hears nothing yet. The next update completes the block, which
    // brings the flags to 5, runs U and lets go of the minigame.
    m_games[0]->ReportEnd();
    EXPECT_EQ(Calls(), "made 0, start puzzle0, stop puzzle0");
    EXPECT_EQ(Flags("M"), "M=4");
    EXPECT_EQ(Events(log), "");
    Frame(10);
    EXPECT_EQ(Observe(log), "p|U M");
    EXPECT_EQ(Flags("M"), "M=5");
    EXPECT_EQ(block->GetMinigame(), nullptr);
    Frame(10);
    // The log watch has been collecting since before the report, so a second completion would add
    // another entry here.
    EXPECT_EQ(Events(log), "U M") << "it completes once";
    EXPECT_EQ(m_games.size(), 1u);
}

TEST_F(MinigameBlockTest, EveryReadinessMakesANewMinigameAndTheBlockKeepsTheNewest)
{
    const CScopedMinigame registration("puzzle", Creator());
    // X is needed to unblock M, while Y is only a condition. Tapping q first satisfies Y alone and
    // must not create anything.
    Load(BlockXml("minigame_block", "M", "minigame=\"puzzle\"",
                  GuidList("unblock_inputs", {"X"}) + GuidList("condition_inputs", {"Y"})) +
         ActionXml("X", "p", "p") + ActionXml("Y", "q", "q"));
    m_level->StartScripts();
    CMinigameBlock* block = Block("M");
    EXPECT_TRUE(m_games.empty()) << "waits for its unblock inputs";
    EXPECT_TRUE(Tap('q'));
    EXPECT_TRUE(m_games.empty()) << "the conditions do not gate it";
    EXPECT_TRUE(Tap('p'));
    ASSERT_EQ(m_games.size(), 1u);
    // Blocking and unblocking makes the block ready a second time, which creates a second
    // minigame.
    block->Block();
    block->Unblock();
    ASSERT_EQ(m_games.size(), 2u);
    EXPECT_EQ(block->GetMinigame(), m_games[1].get());
    // There is no stop entry: the older minigame is replaced in the block but goes on running.
    EXPECT_EQ(Calls(), "made 0, start puzzle0, made 1, start puzzle1");
    block->Reset();
    EXPECT_EQ(block->GetMinigame(), m_games[1].get()) << "Reset does nothing";
}

TEST_F(MinigameBlockTest, MinigamesThatOutliveTheirLevelReportToNobody)
{
    const CScopedMinigame registration("puzzle", Creator());
    Load(BlockXml("minigame_block", "M", "minigame=\"puzzle\"", ""));
    m_level->StartScripts();
    CMinigameBlock* block = Block("M");
    block->Block();
    block->Unblock();
    ASSERT_EQ(m_games.size(), 2u);
    // Because both minigames point at the block, its destruction has to clear the owner in both,
    // not only in the one it still holds.
    EXPECT_EQ(m_games[0]->GetOwner(), block) << "the older one still names the block";
    m_level.reset();
    // The address checks catch a write to the freed block.
    for (const std::unique_ptr<CTestMinigame>& game : m_games) {
        EXPECT_EQ(game->GetOwner(), nullptr);
        game->ReportEnd();
    }
    // Without an owner, reporting the end does nothing: no stop is added to the journal.
    EXPECT_EQ(Calls(), "made 0, start puzzle0, made 1, start puzzle1");
}

TEST_F(MinigameBlockTest, AMinigameGoneBeforeItsLevelIsForgotten)
{
    const CScopedMinigame registration("puzzle", Creator());
    Load(kPuzzle);
    m_level->StartScripts();
    CMinigameBlock* block = Block("M");
    ASSERT_EQ(block->GetMinigame(), m_games[0].get());
    // Destroying the minigame must clear the block's pointer to it, or the next line would return
    // a dangling address.
    m_games[0].reset();
    EXPECT_EQ(block->GetMinigame(), nullptr);
    block->Block();
    block->Unblock();
    ASSERT_EQ(m_games.size(), 2u);
    EXPECT_EQ(block->GetMinigame(), m_games[1].get());
    // The replacement works like a first minigame: its end completes the block at the next frame.
    m_games[1]->ReportEnd();
    Frame(10);
    EXPECT_EQ(Flags("M"), "M=5");
    m_level.reset(); // the block leaves no minigame pointing at it, and touches none that is gone
    EXPECT_EQ(m_games[1]->GetOwner(), nullptr);
}

TEST_F(MinigameBlockTest, CreatorWithoutAMinigameGivesNone)
{
    const CScopedMinigame registration("puzzle", [this](const zj::core::CKeyString&) -> IMinigame* {
        m_journal.push_back("made none");
        return nullptr;
    });
    CMinigameRegistry::GetInstance().SetCreationCallback(&RecordCreation, 1);
    Load(kPuzzle);
    m_level->StartScripts();
    EXPECT_EQ(Block("M")->GetMinigame(), nullptr);
    // Still the last entry, so no start followed. The creation callback isn't called for a null
    // result either.
    EXPECT_EQ(m_journal.back(), "made none");
    EXPECT_TRUE(m_callbacks.empty());
}

TEST(MinigameRegistryTest, RegisterReplacesAndReturnsTheEarlierCreator)
{
    CMinigameRegistry& registry = CMinigameRegistry::GetInstance();
    // A name of its own keeps this test apart from the "puzzle" creators, as the registry is
    // shared by the whole process.
    const zj::res::CAssetKey name = zj::res::MakeKey("registry_test");
    CJournal journal;
    CTestMinigame first("first", &journal), second("second", &journal);
    // Register returns the creator it replaces, which is empty for a new name and so tests as
    // false.
    EXPECT_FALSE(registry.Register(name, [&](const zj::core::CKeyString&) { return &first; }));
    CMinigameRegistry::Creator previous = registry.Register(name, [&](const zj::core::CKeyString&) { return &second; });
    ASSERT_TRUE(previous);
    // Calling the creator directly only returns the minigame. Starting it is the work of Create,
    // so the journal below holds a start for "second" and none for "first".
    EXPECT_EQ(previous(name), &first);
    // Create works without an owning block: the minigame is still returned and started.
    EXPECT_EQ(registry.Create(nullptr, name), &second);
    EXPECT_EQ(journal, CJournal{"start second"});
    // Registering null removes the name and returns the creator that was there. It must be done
    // before the test ends, because the lambdas refer to its locals.
    EXPECT_TRUE(registry.Register(name, nullptr));
    const CLogWatch log;
    EXPECT_EQ(registry.Create(nullptr, name), nullptr);
    EXPECT_EQ(log.Count("message: Minigame is not registered: 'registry_test'"), 1);
    // The name is already gone, so there is no earlier creator to return.
    EXPECT_FALSE(registry.Register(name, nullptr));
}

} // namespace
} // namespace qe::test
