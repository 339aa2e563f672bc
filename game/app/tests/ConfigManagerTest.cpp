/*
 * Checks the lookup of game settings in JSON files, through the CConfigManager singleton and
 * through the process-wide cache behind GetProjectConfig. ConfigManagerTest writes a full set of
 * files before each test; the first GetInstance() loads them and Release() drops them, so a test
 * must change files before that first call. Prize icon names and id conversions are checked
 * against tables. ProjectConfigTest covers the cache, which nothing here empties, so its tests
 * each use a file name of their own.
 */
#include "game/app/ConfigManager.h"

#include "GameTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace game {
namespace {

using test::ProgramFolder;
using test::SharedFolder;

// The name is relative to the project folder and the text is written as it stands. Tests also walk
// the table for its names alone.
struct CFixtureFile {
    const char* name;
    const char* text;
};

// The thirteen files in table order. tournament.config is also read through the
// process-wide cache, so its text never changes between tests.
const CFixtureFile kFiles[] = {
    {"goals.config", R"({"list": [{"id": 1, "name": "goal one"}]})"},
    {"products.config", R"({"config": {"box": 4}, // comments are allowed
        "list": [{"id": 1, "name": "milk"}, {"id": 1, "name": "second milk"},
                 {"id": 3.7, "name": "float id"}, {"id": "3", "name": "text id"}]})"},
    {"pets.config", R"({"config": {"speed": 2}, "list": [{"id": 5, "icon": "dog_icon"}, {"id": 6, "icon": "cat_icon"}]})"},
    {"transport.config", R"({"list": [{"id": 2, "name": "airplane"}]})"},
    {"outbuildings.config", R"({"list": [{"id": 2, "name": "well"}]})"},
    {"productions.config", R"({"list": []})"},
    {"houses.config", R"({"config": {"houses": 1}, "list": [{"id": 7, "name": "bakery"}]})"},
    {"sound.config", R"({"config": {"click": "snd_click"}})"},
    {"misc.config", R"({"config": {"misc": 1}})"},
    {"map.config", R"({"config": {"map": 1}})"},
    {"boosters.config", R"({"list": [{"id": 2, "icon_image": "booster_icon"}]})"},
    {"scale9.config", R"({"images": {"frame": 1}})"},
    {"tournament.config", R"({"list": [{"id": 1, "name": "top level"}],
        "bonus": {"list": [{"id": 1, "name": "bonus one"}]},
        "prizes": {"list": [{"id": 1, "icon": "prize_1"}, {"id": 2, "icon": "prize_2"},
                            {"id": 5, "icon": "prize_5"}, {"id": 6, "icon": "prize_6"}]}})"},
};

// Gives the path as the loader spells it, with a forward slash, so the same string serves for
// writing files and for matching log messages.
std::string Project(const std::string& name)
{
    return "project/" + name;
}

class ConfigManagerTest : public testing::Test {
protected:
    // Writes files without loading any. A test can still remove or replace one, as long as it does
    // so before its first GetInstance().
    void SetUp() override
    {
        for (const CFixtureFile& file : kFiles)
            test::WriteFile(ProgramFolder(), Project(file.name), file.text);
    }

    void TearDown() override
    {
        // The singleton outlives a test, so without this the next one would read the settings
        // loaded here instead of its own files.
        CConfigManager::Release();
        for (const CFixtureFile& file : kFiles) {
            test::RemoveFile(ProgramFolder(), Project(file.name));
            // A shared copy wins over the program folder, so one left behind would hide the
            // fixture text in later tests.
            test::RemoveFile(SharedFolder(), Project(file.name));
        }
    }

    static std::string Name(const Value& element) { return element["name"].AsString(); }
};

TEST_F(ConfigManagerTest, LooksUpEveryFileByIdOrSection)
{
    // The reference is good until Release(), which TearDown calls after the test body has ended.
    const CConfigManager& store = *CConfigManager::GetInstance();
    EXPECT_EQ(Name(store.GetGoal(1)), "goal one");
    EXPECT_EQ(Name(store.GetProduct(1)), "milk");
    EXPECT_EQ(store.GetProductsSettings()["box"].AsInt(), 4);
    EXPECT_EQ(store.GetPet(6)["icon"].AsString(), "cat_icon");
    EXPECT_EQ(store.GetPetsSettings()["speed"].AsInt(), 2);
    EXPECT_EQ(Name(store.GetTransport(2)), "airplane");
    EXPECT_EQ(Name(store.GetOutbuilding(2)), "well");
    EXPECT_EQ(Name(store.GetHouse(7)), "bakery");
    EXPECT_EQ(store.GetHousesSettings()["houses"].AsInt(), 1);
    EXPECT_EQ(store.GetSoundSettings()["click"].AsString(), "snd_click");
    EXPECT_EQ(store.GetMiscSettings()["misc"].AsInt(), 1);
    EXPECT_EQ(store.GetMapSettings()["map"].AsInt(), 1);
    const int booster = 2;
    EXPECT_EQ(store.GetBooster(booster)["icon_image"].AsString(), "booster_icon");
    EXPECT_EQ(store.GetScale9Images()["frame"].AsInt(), 1);
    // "bonus" "list", never the top-level "list" that also has an id 1.
    EXPECT_EQ(Name(store.GetTournamentBonus(1)), "bonus one");
    // An id that isn't in the list gives a null Value, not an error, and here there is no fallback
    // to another list either.
    EXPECT_EQ(store.GetTournamentBonus(2).GetType(), Value::ValueTypeNull);
}

TEST_F(ConfigManagerTest, FindByIdRules)
{
    const CConfigManager& store = *CConfigManager::GetInstance();
    // Kept as a reference because its address is compared further down, to show that different
    // failed lookups return one and the same object.
    const Value& missing = store.GetProduct(99);
    EXPECT_EQ(missing.GetType(), Value::ValueTypeNull);
    const struct {
        int id;
        const char* name;
    } cases[] = {
        {1, "milk"},    // the first of two elements sharing the id
        {3, "float id"}, // 3.7 reads as 3
        {0, "text id"},  // a text "3" reads as 0
    };
    // Asking for 3 finds "float id" and not "text id", since the text "3" doesn't count as the
    // number 3. The duplicate id 1 is settled by list order.
    for (const auto& c : cases) {
        EXPECT_EQ(Name(store.GetProduct(c.id)), c.name) << c.id;
    }
    // No "list" at all: the one notFound Value.
    const Value noList = Value::FromJson(R"({"config": {"id": 1}})");
    // The "id" inside "config" equals the one asked for but isn't found, since the search looks in
    // "list". A null Value with id 0 doesn't match by accident either.
    EXPECT_EQ(&store.FindById(noList, 1), &missing);
    EXPECT_EQ(&store.FindById(Value(), 0), &missing);
}

TEST_F(ConfigManagerTest, SharedFolderWinsOverTheWorkingFolder)
{
    test::WriteFile(SharedFolder(), Project("products.config"), R"({"list": [{"id": 1, "name": "shared milk"}]})");
    // The choice is made for each file by itself: products.config comes from the shared folder,
    // while goals.config, absent there, still comes from the program folder.
    EXPECT_EQ(Name(CConfigManager::GetInstance()->GetProduct(1)), "shared milk");
    EXPECT_EQ(Name(CConfigManager::GetInstance()->GetGoal(1)), "goal one");
}

TEST_F(ConfigManagerTest, MissingFileIsLoggedAndLeavesItsMemberNull)
{
    test::RemoveFile(ProgramFolder(), Project("sound.config"));
    // Must exist before the first GetInstance(), because that call does the loading and writes the
    // messages.
    const test::CLogTail log;
    const CConfigManager& store = *CConfigManager::GetInstance();
    EXPECT_TRUE(log.Contains("][constants][3]: Can't load config: project/sound.config\n")) << log.Text();
    EXPECT_EQ(store.GetSoundSettings().GetType(), Value::ValueTypeNull);
    // The other twelve loaded.
    EXPECT_EQ(log.Text().find("Can't load config"), log.Text().rfind("Can't load config"));
    EXPECT_EQ(Name(store.GetGoal(1)), "goal one");
    EXPECT_EQ(store.GetMiscSettings()["misc"].AsInt(), 1);
    EXPECT_EQ(store.GetScale9Images()["frame"].AsInt(), 1);
    EXPECT_EQ(Name(store.GetTournamentBonus(1)), "bonus one");
}

TEST_F(ConfigManagerTest, FilesAreLoadedInTableOrder)
{
    // With every file gone each load fails and leaves a message, so the order of the messages in
    // the log reveals the order of loading.
    for (const CFixtureFile& file : kFiles)
        test::RemoveFile(ProgramFolder(), Project(file.name));
    const test::CLogTail log;
    CConfigManager::GetInstance();
    const std::string text = log.Text();
    size_t previous = 0;
    for (const CFixtureFile& file : kFiles) {
        const size_t at = text.find("Can't load config: " + Project(file.name) + "\n");
        // Stops the test at a missing message, since npos as a position would make the following
        // order checks meaningless.
        ASSERT_NE(at, std::string::npos) << file.name;
        EXPECT_GE(at, previous) << file.name;
        previous = at;
    }
}

TEST_F(ConfigManagerTest, MalformedFileGivesANullMemberWithoutAMessage)
{
    // The text breaks off in the middle of an object. The file can be opened and read, so the
    // failure lies in parsing, which gives null without the load message.
    test::WriteFile(ProgramFolder(), Project("misc.config"), "{\"config\": {\"misc\": ");
    const test::CLogTail log;
    EXPECT_EQ(CConfigManager::GetInstance()->GetMiscSettings().GetType(), Value::ValueTypeNull);
    EXPECT_FALSE(log.Contains("Can't load config")) << log.Text();
}

TEST_F(ConfigManagerTest, BackslashOfAFailingPathIsLoggedAsSlash)
{
    const test::CLogTail log;
    // LoadConfig is static and takes a UTF-16 path, so no instance is created and the log holds no
    // messages from loading the full set.
    EXPECT_EQ(CConfigManager::LoadConfig(u"project\\missing\\none.config").GetType(), Value::ValueTypeNull);
    EXPECT_TRUE(log.Contains("][constants][3]: Can't load config: project/missing/none.config\n")) << log.Text();
}

TEST_F(ConfigManagerTest, ReleaseThenGetInstanceLoadsAgain)
{
    EXPECT_EQ(Name(CConfigManager::GetInstance()->GetGoal(1)), "goal one");
    EXPECT_EQ(CConfigManager::GetInstance(), CConfigManager::GetInstance());
    // The file changes while the instance is alive. The next lookup still gives the old name,
    // because files are read when the instance is created and not at each lookup.
    test::WriteFile(ProgramFolder(), Project("goals.config"), R"({"list": [{"id": 1, "name": "new goal"}]})");
    EXPECT_EQ(Name(CConfigManager::GetInstance()->GetGoal(1)), "goal one");
    CConfigManager::Release();
    EXPECT_EQ(Name(CConfigManager::GetInstance()->GetGoal(1)), "new goal");
}

// The kind selects the source and, for kinds 3 and 4, the id selects the element. For kind 4 the
// id is converted first: 1 becomes pet 6, whose icon is "cat_icon", while 3 has no pet and gives
// an empty name. Kinds 1, 2, 5 and 6 serve as the prize id themselves, so {2, 7} gives "prize_2".
// Other kinds give an empty name even when the id exists elsewhere.
TEST_F(ConfigManagerTest, PrizeIconNames)
{
    const struct {
        int kind;
        int id;
        const char* icon;
    } cases[] = {
        {3, 2, "booster_icon"}, // the booster's "icon_image"
        {3, 9, ""},
        {4, 1, "cat_icon"},     // booster pet 1 is pet 6
        {4, 2, "dog_icon"},     // booster pet 2 is pet 5
        {4, 3, ""},
        {1, 0, "prize_1"},      // tournament prizes by kind, whatever the id
        {2, 7, "prize_2"},
        {5, 0, "prize_5"},
        {6, 0, "prize_6"},
        {7, 2, ""},
        {0, 2, ""},
        {-1, 1, ""},
    };
    for (const auto& c : cases) {
        const zj::core::CKeyStringStorage<88> name = GetPrizeIconName(c.kind, c.id);
        EXPECT_STREQ(name.GetText(), c.icon) << c.kind << " " << c.id;
        // The capacity is the template argument, whatever the length of the name, so it is 88 for
        // the empty names too.
        EXPECT_EQ(name.GetCapacity(), 88u);
    }
}

TEST(IdConversionTest, TablesInFull)
{
    using Conversion = int (*)(int);
    // Each row lists the complete mapping of one function. The pet and transport tables come in
    // pairs that undo each other, such as 1 to 100 and 100 back to 1, so a change in one needs the
    // same change in its partner.
    const struct {
        const char* name;
        Conversion convert;
        std::vector<std::pair<int, int>> pairs;
    } tables[] = {
        {"PetIdToBoosterPetId", PetIdToBoosterPetId, {{5, 2}, {6, 1}}},
        {"BoosterPetIdToPetId", BoosterPetIdToPetId, {{1, 6}, {2, 5}}},
        {"TransportIdToBuildingType", TransportIdToBuildingType, {{1, 100}, {2, 101}}},
        {"BuildingTypeToTransportId", BuildingTypeToTransportId, {{100, 1}, {101, 2}}},
        {"BuildingTypeToOutbuildingId", BuildingTypeToOutbuildingId, {{102, 1}, {103, 2}}},
        {"TournamentAimCode", TournamentAimCode,
            {{6, 9}, {7, 10}, {8, 11}, {9, 12}, {10, 14}, {11, 15}, {12, 16}, {13, 17}, {14, 19}, {15, 20},
                {16, 21}, {17, 22}, {18, 24}, {19, 25}, {20, 26}, {21, 27}, {22, 13}, {23, 18}, {24, 28}, {25, 23},
                {26, 7}, {27, 8}}},
    };
    for (const auto& table : tables) {
        for (const auto& [from, to] : table.pairs) {
            EXPECT_EQ(table.convert(from), to) << table.name << " " << from;
        }
        // Every other input in a range around the table gives 0.
        for (int from = -2; from <= 110; ++from) {
            // The loop covers the building types 100 to 103 as well as the small ids, so it also
            // catches a type handed to the wrong function: 102 belongs to an outbuilding and gives
            // 0 as a transport.
            const bool listed = std::any_of(table.pairs.begin(), table.pairs.end(),
                [from](const std::pair<int, int>& pair) { return pair.first == from; });
            if (!listed) {
                EXPECT_EQ(table.convert(from), 0) << table.name << " " << from;
            }
        }
    }
}

// TearDown removes the files but not what the cache holds for them. A new test that reused one of
// these names could get a Value left over from an earlier test.
class ProjectConfigTest : public testing::Test {
protected:
    void TearDown() override
    {
        for (const char* name : {"cache-parses.config", "cache-late.config", "cache-broken.config"})
            test::RemoveFile(ProgramFolder(), Project(name));
    }
};

TEST_F(ProjectConfigTest, ParsingFileIsReadOnceAndKept)
{
    test::WriteFile(ProgramFolder(), Project("cache-parses.config"), R"({"value": 1})");
    Value& first = GetProjectConfig("cache-parses.config");
    EXPECT_EQ(first["value"].AsInt(), 1);
    // Neither a changed nor a removed file is read again.
    test::WriteFile(ProgramFolder(), Project("cache-parses.config"), R"({"value": 2})");
    // Comparing addresses shows that the same cached object came back. Equal contents alone
    // couldn't tell a cached Value from a second parse of an unchanged file.
    EXPECT_EQ(&GetProjectConfig("cache-parses.config"), &first);
    test::RemoveFile(ProgramFolder(), Project("cache-parses.config"));
    EXPECT_EQ(&GetProjectConfig("cache-parses.config"), &first);
    // Still 1 and not 2: the rewritten file had no effect on the Value that the earlier reference
    // points to.
    EXPECT_EQ(first["value"].AsInt(), 1);
}

TEST_F(ProjectConfigTest, MissingFileIsTriedOnEveryCall)
{
    const test::CLogTail log;
    Value& missing = GetProjectConfig("cache-late.config");
    // A failed open returns the one shared null Value instead of a new cache entry, which is what
    // lets a later call try again.
    EXPECT_EQ(&missing, &Value::SharedNull());
    // A write through the failure value is dropped.
    missing["key"] = Value(1);
    EXPECT_EQ(Value::SharedNull().GetType(), Value::ValueTypeNull);
    EXPECT_EQ(&GetProjectConfig("cache-late.config"), &Value::SharedNull());
    // The file manager reports each failed open: one per call.
    const std::string text = log.Text();
    const std::string open = "open \"./project/cache-late.config\"";
    const size_t first = text.find(open);
    ASSERT_NE(first, std::string::npos) << text;
    // A second match after the first proves that the second call went to the disk again.
    EXPECT_NE(text.find(open, first + 1), std::string::npos) << text;
    test::WriteFile(ProgramFolder(), Project("cache-late.config"), R"({"late": true})");
    // The same name now succeeds, because neither of the two failures was cached.
    EXPECT_TRUE(GetProjectConfig("cache-late.config")["late"].AsBool());
}

TEST_F(ProjectConfigTest, UnparsableFileIsCachedAsNull)
{
    test::WriteFile(ProgramFolder(), Project("cache-broken.config"), "{ not json");
    Value& broken = GetProjectConfig("cache-broken.config");
    EXPECT_EQ(broken.GetType(), Value::ValueTypeNull);
    // Null like the missing file's result, but at an address of its own: this is a cache entry. A
    // file that was read counts as done, even if it couldn't be parsed.
    EXPECT_NE(&broken, &Value::SharedNull());
    test::WriteFile(ProgramFolder(), Project("cache-broken.config"), R"({"fixed": true})");
    // Repairing the file doesn't help once the failed parse is cached, unlike a file that was
    // missing at first.
    EXPECT_EQ(&GetProjectConfig("cache-broken.config"), &broken);
    EXPECT_EQ(broken.GetType(), Value::ValueTypeNull);
}

} // namespace
} // namespace game
