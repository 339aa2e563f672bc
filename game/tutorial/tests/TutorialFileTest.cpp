/*
 * Tests the way from the text of project/tutorial.xml to loaded tutorials, and the choice of those
 * a mission is offered. A test writes the script first, then makes a registry or a single tutorial
 * that reads it, and checks ids, probe journal entries, log text or debug lines. Network settings,
 * prerequisites and the mission number narrow the offer. The parameterised tests at the end ask
 * the registry about the shop upgrade level, which depends on the catalogue and the player's
 * purchases. Files and the parsed configuration outlive a test, so they are put back afterwards.
 */
#include "game/app/ConfigManager.h"
#include "game/app/tests/GameTestSupport.h"
#include "game/app/testing/TestGameApplication.h"
#include "game/level/LevelModel.h"
#include "game/profile/tests/SectionTestHost.h"
#include "game/tutorial/Context.h"
#include "game/tutorial/Tutorial.h"
#include "game/tutorial/TutorialFile.h"
#include "game/tutorial/TutorialRegistry.h"
#include "game/tutorial/tests/TutorialProbes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace game::tutorial::test {
namespace {

const char kFailureLine[] = "CSettings::LoadXml failed on file project/tutorial.xml";

// The text ends in "</root>", seven characters; the oversized file in DamagedFilesRegisterNothing
// is padded just before them.
std::string Script(const std::string& body) { return "<?xml version=\"1.0\"?><root>" + body + "</root>"; }

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

class TutorialFileTest : public game::test::SectionTest {
protected:
    void SetUp() override
    {
        SectionTest::SetUp();
        // The settings table is looked up by network: the cases below put their entries under "fb"
        // and the fallback under "default".
        social.network = "fb";
    }
    // Undoes what would reach the next test: the key in the process-wide parse of misc.config and
    // the files on disk. A file written several times is listed as often, so its removal is simply
    // repeated.
    void TearDown() override
    {
        SetTutorialSettings(nullptr);
        for (const std::string& name : m_written)
            game::test::RemoveFile(game::test::ProgramFolder(), "project/" + name);
        CConfigManager::Release();
        SectionTest::TearDown();
    }
    // The configuration manager is released after each write, so nothing it held from before the
    // write is carried into the next read.
    void WriteProjectFile(const std::string& name, const std::string& text)
    {
        game::test::WriteFile(game::test::ProgramFolder(), "project/" + name, text);
        m_written.push_back(name);
        CConfigManager::Release();
    }
    // The configuration keeps its first parse of misc.config for the process: the parsed
    // section is changed, and removed again at the end.
    static void SetTutorialSettings(const char* json)
    {
        // A reference, because the change has to land in the parsed configuration itself and not
        // in a copy. A null pointer removes the key, which is a different case from a JSON null
        // inside the table.
        Value& config = GetProjectConfig("misc.config")["config"];
        if (json)
            config["tutorial_settings"] = Value::FromJson(json);
        else
            config.RemoveKey("tutorial_settings");
    }
    std::vector<std::string> Ids(const std::list<std::shared_ptr<CTutorial>>& tutorials)
    {
        std::vector<std::string> ids;
        for (const auto& tutorial : tutorials)
            ids.push_back(tutorial->GetId());
        return ids;
    }
    // One pass from script text to offered ids. The registry lives only for this call, so the ids
    // are handed back and not the tutorials.
    std::vector<std::string> Offered(const std::string& body, int mission = 1)
    {
        WriteProjectFile("tutorial.xml", Script(body));
        CTutorialRegistry registry;
        LoadProfile();
        CMissionLevelModel model(mission);
        return Ids(registry.GetAvailableTutorials(model));
    }

    CProbes probes;

private:
    std::vector<std::string> m_written;
};

TEST_F(TutorialFileTest, RegistryKeepsDynamicTutorialsById)
{
    // Only "b", "B" and "a" pass. The repeated "a" counts once, "True" is not "true", a tutorial
    // without an id is dropped, and so is an element of another name. Ids differ by case and come
    // out in byte order, capitals first.
    EXPECT_EQ(Offered(R"(<tutorial id="b" dynamic="true"/><tutorial id="B" dynamic="true"/>
        <tutorial id="a" dynamic="true"><steps><step/></steps></tutorial>
        <tutorial id="a" dynamic="true"><steps><step/><step/></steps></tutorial>
        <tutorial id="c" dynamic="True"/><tutorial dynamic="true"/><other id="d" dynamic="true"/>)"),
        (std::vector<std::string>{"B", "a", "b"}));
}

TEST_F(TutorialFileTest, LoadFindsTheFirstTutorialOfTheIdAnywhere)
{
    // The first match in document order wins, even inside a group, and loading by id does not need
    // dynamic to be exactly "true". The journal shows "x load" alone, so the later "n" was not
    // loaded as well.
    WriteProjectFile("tutorial.xml", Script(R"(<group><tutorial id="n" dynamic="True"><steps>
        <step><probe name="x" finished="true"/></step></steps></tutorial></group>
        <tutorial id="n"><steps><step><probe name="late"/></step></steps></tutorial>)"));
    auto tutorial = CreateTutorial();
    tutorial->Load("n");
    EXPECT_EQ(tutorial->GetId(), "n");
    EXPECT_EQ(ProbeJournal::Get().Take(), (std::vector<std::string>{"x load"}));

    // An unknown id leaves the tutorial empty: it has no id, and its first step finishes it at
    // once.
    auto unknown = CreateTutorial();
    unknown->Load("missing");
    EXPECT_EQ(unknown->GetId(), "");
    unknown->StartStep();
    EXPECT_TRUE(unknown->IsFinished());
}

TEST_F(TutorialFileTest, DamagedFilesRegisterNothing)
{
    const std::string good = Script(R"(<tutorial id="a" dynamic="true"/>)");
    // The first tutorial is complete and only the second is cut off, yet neither may be
    // registered: a file that breaks midway counts as a whole.
    const std::string cut = Script(R"(<tutorial id="a" dynamic="true"/><tutorial id="b" dynamic="true"><st)");
    std::string large = good;
    // Spaces go in before "</root>", so the file stays well formed and only its size can refuse
    // it. The padding is the limit plus one minus the present size, which makes the file exactly
    // one byte too long.
    large.insert(large.size() - 7, std::string(kMaxTutorialFileBytes + 1 - large.size(), ' '));
    ASSERT_EQ(large.size(), kMaxTutorialFileBytes + 1);
    // The null entry stands for a file that is not there. It removes the one written by the cases
    // before it.
    for (const std::string* text : std::vector<const std::string*>{&cut, &large, nullptr}) {
        if (text)
            WriteProjectFile("tutorial.xml", *text);
        else
            game::test::RemoveFile(game::test::ProgramFolder(), "project/tutorial.xml");
        // Begun anew before each registry, so the expected single failure line belongs to this
        // case alone.
        const game::test::CLogTail tail;
        CTutorialRegistry registry;
        CMissionLevelModel model(1);
        EXPECT_TRUE(registry.GetAvailableTutorials(model).empty());
        EXPECT_EQ(Count(tail.Text(), kFailureLine), 1u);
    }
    // The counter-check: the same text the oversized file was made from registers its tutorial and
    // logs no failure.
    WriteProjectFile("tutorial.xml", good);
    const game::test::CLogTail tail;
    CTutorialRegistry registry;
    CMissionLevelModel model(1);
    EXPECT_EQ(registry.GetAvailableTutorials(model).size(), 1u);
    EXPECT_EQ(Count(tail.Text(), kFailureLine), 0u);
}

TEST_F(TutorialFileTest, UnknownNamesAreSkippedWithALine)
{
    // Both names exist, but in another factory: "flag" is a prerequisite and "timer" a trigger.
    // Each place in the script accepts only its own kind.
    WriteProjectFile("tutorial.xml", Script(R"(<tutorial id="u"><steps><step><flag/></step></steps>
        <prerequisites><timer/></prerequisites></tutorial>)"));
    auto tutorial = CreateTutorial();
    tutorial->Load("u");
    EXPECT_TRUE(HasDebugLine("Tutorial: unknown command 'flag' skipped"));
    EXPECT_TRUE(HasDebugLine("Tutorial: unknown prerequisite 'timer' skipped"));
    // With both elements skipped, the step is empty and no prerequisite is left, so the tutorial
    // must run through to its end and not hang.
    tutorial->StartOnLevel(nullptr);
    tutorial->StartStep();
    tutorial->Update(0.0f);
    EXPECT_TRUE(tutorial->IsFinished());
}

TEST_F(TutorialFileTest, ANonNumberInADynamicTutorialLoadsWithOneLine)
{
    // A bad number does not cost the tutorial its place in the offer. The count of exactly one
    // also covers the offering, which must not repeat the line written for the value.
    EXPECT_EQ(Offered(R"(<tutorial id="m" dynamic="true"><steps><step><add_money value="lots"/></step></steps>
        </tutorial>)"), (std::vector<std::string>{"m"}));
    EXPECT_EQ(std::count(app->debugLines.begin(), app->debugLines.end(),
                  "Tutorial: value of <add_money> is not a number: 'lots'"),
        1);
}

TEST_F(TutorialFileTest, UnboundTutorialWritesOneLine)
{
    WriteProjectFile("tutorial.xml", Script(R"(<tutorial id="w"><steps><step><probe name="p"/></step></steps></tutorial>)"));
    auto tutorial = CreateTutorial();
    tutorial->Load("w");
    // Drops the entry the probe made while loading, so the check below sees only what the run
    // adds.
    ProbeJournal::Get().Take();
    // The tutorial was started on neither a level nor a map, so it has no context. StartStep and
    // Update could each complain; together they must write one line and execute no command.
    tutorial->StartStep();
    tutorial->Update(0.0f);
    EXPECT_TRUE(ProbeJournal::Get().Take().empty());
    EXPECT_EQ(std::count(app->debugLines.begin(), app->debugLines.end(), "Tutorial: 'w' runs without a context"), 1);
}

struct EnabledCase {
    const char* settings; // null: no "tutorial_settings"
    const char* id;
    bool enabled;
};

TEST_F(TutorialFileTest, IsTutorialEnabledFollowsTheNetworkTable)
{
    // The network's own table decides if there is one, even when empty: with "fb" as {} the id "b"
    // is enabled, although "default" says false. A null "fb" falls back to "default", where the id
    // comes before the inner "default" value. Settings that are no table enable everything. Among
    // the values, 2 enables, while 0 and the string "yes" do not.
    const EnabledCase cases[] = {
        {nullptr, "a", true},
        {R"("off")", "a", true},
        {R"({"default": {"default": false, "a": true}})", "a", true},
        {R"({"default": {"default": false, "a": true}})", "b", false},
        {R"({"fb": {}, "default": {"default": false}})", "b", true},
        {R"({"fb": null, "default": {"default": false}})", "b", false},
        {R"({"fb": {"a": 0}})", "a", false},
        {R"({"fb": {"a": "yes"}})", "a", false},
        {R"({"fb": {"a": 2}})", "a", true},
    };
    for (const EnabledCase& c : cases) {
        SetTutorialSettings(c.settings);
        EXPECT_EQ(IsTutorialEnabled(c.id), c.enabled) << (c.settings ? c.settings : "absent") << " " << c.id;
    }
}

TEST_F(TutorialFileTest, GetAvailableTutorialsLeavesOutDisabledAndFailing)
{
    SetTutorialSettings(R"({"fb": {"off": false}})");
    // One tutorial for each outcome: "off" is disabled by the settings, "fails" meets
    // level_uncompleted but not its flag, so one failed prerequisite is enough, and "on" meets all
    // it has.
    WriteProjectFile("tutorial.xml", Script(R"(<tutorial id="off" dynamic="true"/>
        <tutorial id="fails" dynamic="true"><prerequisites><level_uncompleted/><flag id="other"/></prerequisites>
          <start_conditions><condition><probe_trigger name="s"/></condition></start_conditions></tutorial>
        <tutorial id="on" dynamic="true"><prerequisites><level_uncompleted/></prerequisites></tutorial>)"));
    CTutorialRegistry registry;
    LoadProfile();
    CMissionLevelModel model(3); // never completed
    auto first = registry.GetAvailableTutorials(model);
    ASSERT_EQ(Ids(first), (std::vector<std::string>{"on"}));
    // Starting gives the tutorial a context even without a level. The last check needs it, to show
    // that the next offer takes it away.
    first.front()->StartOnLevel(nullptr);
    ASSERT_NE(first.front()->GetContext(), nullptr);
    // The failing one was not reset: its start condition, armed here, stays armed.
    auto& fails = registry.GetTutorialsForTests().at("fails");
    fails->StartOnLevel(nullptr);
    EXPECT_FALSE(fails->CanStart());
    // Empties the journal after arming, so an entry found after the second query could come only
    // from that query touching the trigger.
    ProbeJournal::Get().Take();
    auto second = registry.GetAvailableTutorials(model);
    EXPECT_TRUE(ProbeJournal::Get().Take().empty());
    EXPECT_NE(fails->GetContext(), nullptr);
    ASSERT_EQ(second.size(), 1u);
    // The registry hands out its own object again, not a copy, and resets it on the way. Whoever
    // still holds it from an earlier offer sees it lose its context too.
    EXPECT_EQ(second.front(), first.front());
    EXPECT_EQ(second.front()->GetContext(), nullptr);
}

TEST_F(TutorialFileTest, MissionModelOffersTheRegistrysTutorials)
{
    WriteProjectFile("tutorial.xml", Script(R"(<tutorial id="a" dynamic="true"/>)"));
    // The mission model asks the process-wide registry, not a local one. It is forgotten here so
    // that it is made after the script is written, and again at the end so that "a" does not reach
    // later tests.
    CTutorialRegistry::ForgetInstanceForTests();
    CMissionLevelModel mission(1);
    TutorialList out;
    EXPECT_EQ(mission.GetAvailableTutorials(out).size(), 1u);
    CTutorialRegistry::ForgetInstanceForTests();
}

TEST_F(TutorialFileTest, InitMakesTheRegistry)
{
    CTutorialRegistry::ForgetInstanceForTests();
    // HasInstance only looks and must not create the registry; GetInstance creates it.
    EXPECT_FALSE(CTutorialRegistry::HasInstance());
    CTutorialRegistry::GetInstance();
    EXPECT_TRUE(CTutorialRegistry::HasInstance());
    CTutorialRegistry::ForgetInstanceForTests();
}

// An element with the missions it must hold on and those it must fail on. A mission in neither
// list is not checked.
struct PrerequisiteCase {
    const char* element;
    std::vector<int> trueOn;
    std::vector<int> falseOn;
};

TEST_F(TutorialFileTest, PrerequisitesAnswerForTheMission)
{
    // The names the elements use for houses and pets come from these two files. "barn" is left out
    // on purpose of its cases: a name without an id must answer false on every mission tried.
    WriteProjectFile("houses.config", R"({"houses": {"mill": 5, "car": 100, "airplane": 101}})");
    WriteProjectFile("pets.config", R"({"list": [{"game": "cat", "id": 5}, {"game": "dog", "id": 6}]})");
    // The mill is in mission 2, where both meet_first_time and contains hold. The two values of
    // grass_tutorial_allowed are not plain opposites: "true" holds on 2 to 5 and "false" on 6, but
    // on mission 1 neither does. An unknown flag id fails.
    const PrerequisiteCase cases[] = {
        {R"(<meet_first_time house="mill"/>)", {2}, {1, 3}},
        {R"(<meet_first_time house="barn"/>)", {}, {1, 2}},
        {R"(<meet_first_time booster="tambourine"/>)", {2}, {1}},
        {R"(<meet_first_time booster="candy"/>)", {}, {1, 2}},
        {R"(<meet_first_time booster="cat"/>)", {2}, {1}},
        {R"(<meet_first_time transport="airplane"/>)", {2}, {1}},
        {R"(<contains house="mill"/>)", {2}, {1}},
        {R"(<contains booster="jerrycan"/>)", {}, {1, 2}},
        {R"(<flag id="grass_tutorial_allowed" value="true"/>)", {2, 3, 4, 5}, {1, 6}},
        {R"(<flag id="grass_tutorial_allowed" value="false"/>)", {6}, {1, 2, 3, 4, 5}},
        {R"(<flag id="other" value="true"/>)", {}, {1, 2, 3}},
        {R"(<level_uncompleted/>)", {3}, {1, 2}},
    };
    std::string body;
    // Each case gets a tutorial of its own in one shared script, p10 to p21 for the twelve cases,
    // so whether that id is offered is the answer of its prerequisite alone.
    for (size_t i = 0; i < std::size(cases); ++i)
        body += "<tutorial id=\"p" + std::to_string(10 + i) + "\" dynamic=\"true\"><prerequisites>" +
                cases[i].element + "</prerequisites></tutorial>";
    WriteProjectFile("tutorial.xml", Script(body));
    CTutorialRegistry registry;
    LoadProfile();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string id = "p" + std::to_string(10 + i);
        for (bool expected : {true, false}) {
            for (int mission : expected ? cases[i].trueOn : cases[i].falseOn) {
                // The mission model is new for each question but the registry is not, so an answer
                // for one mission must not linger into the next.
                CMissionLevelModel model(mission);
                const auto ids = Ids(registry.GetAvailableTutorials(model));
                EXPECT_EQ(std::count(ids.begin(), ids.end(), id) == 1, expected)
                    << cases[i].element << " on " << mission;
            }
        }
    }
}

} // namespace
} // namespace game::tutorial::test

namespace game::tutorial::test {
namespace {

// One shop catalogue, the level of the car the player owns, and the mission asked about.
struct ShopCase {
    const char* name;
    const char* transports; // the shop catalogue's transport records
    int carLevel;
    int mission;
    bool expected;
};

class ShopUpgradeLevelTest : public game::test::SectionTest, public testing::WithParamInterface<ShopCase> {};

TEST_P(ShopUpgradeLevelTest, NeedsCarLevelOneAndTheLevelTwoRecordOfTheMission)
{
    const ShopCase& c = GetParam();
    // The catalogue is set before the profile is loaded. The purchase's dict_id 1 refers to the
    // catalogue records with id 1, and its level is the one the case gives.
    server.SetDictionaries(DictionariesPlus(std::string(R"({"shops": {"transports": )") + c.transports + "}}"));
    LoadProfile(AnswerPlus(R"({"purchased_items": {"transports": [{"dict_id": 1, "level": )" +
                           std::to_string(c.carLevel) + "}]}}"));
    // An empty but well-formed script: the answer has to come from catalogue and purchases. This
    // fixture does not derive from TutorialFileTest, so the test removes the file itself.
    game::test::WriteFile(game::test::ProgramFolder(), "project/tutorial.xml", Script(""));
    CTutorialRegistry registry;
    EXPECT_EQ(registry.IsShopUpgradeTutorialLevel(c.mission), c.expected);
    game::test::RemoveFile(game::test::ProgramFolder(), "project/tutorial.xml");
}

// The level 2 record carries allow_level 7, so with a level 1 car mission 7 is the upgrade level.
const char kCarRecords[] = R"([{"id": 1, "level": 1, "allow_level": 3}, {"id": 1, "level": 2, "allow_level": 7}])";

// "Matches" meets every condition and each other case breaks one: the mission, the car's level,
// the level 2 record, or all records. The names become part of the test names, so they must be
// unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(Shops, ShopUpgradeLevelTest,
    testing::Values(ShopCase{"Matches", kCarRecords, 1, 7, true}, ShopCase{"OtherMission", kCarRecords, 1, 6, false},
        ShopCase{"CarLevelTwo", kCarRecords, 2, 7, false},
        ShopCase{"NoLevelTwoRecord", R"([{"id": 1, "level": 1, "allow_level": 3}])", 1, 7, false},
        ShopCase{"NoCarRecord", "[]", 1, 7, false}),
    [](const testing::TestParamInfo<ShopCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace game::tutorial::test
