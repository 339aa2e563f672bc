/*
 * Writes the project's XML and JSON as strings and runs a level scene on them. SetUp registers the
 * classes and writes the pets, the sounds and the level; PlayEnemies then serves the dictionaries
 * and opens mission 6, so a test that wants other entries calls WriteEnemies before it. Landed
 * brings a created animal to a known spot, and Tap and Run drive it from there. Results are read
 * from the scene's lists, the audio log and the events, the last two emptied once the level is
 * open.
 */
#pragma once

// The enemies' and helper animals' fixture: the animals' level with the prototypes of
// the bear kinds ("grizzly", "limited_grizzly"), the ferret kinds ("weasel",
// "limited_weasel"), the cat ("tomcat") and the dog ("hound"), each with 40 x 40 pictures
// (shadow, falling picture, the eight directions; "_caged", the four look-arounds and
// "_battle" run 400 ms) and the limited kinds' "symbol"; "enemy_arrow" and both cages.
// The shop's hunters and the levels' bear timeout (5 s) are served.
#include "AnimalsFixture.h"

#include "game/level/Cage.h"
#include "game/level/Enemy.h"
#include "game/level/HelperPets.h"

namespace game {
namespace {

// Children are named by the id and a suffix, such as "grizzly_caged", and lie at -500, -500,
// outside the field. The id has to equal the "game" member of an entry in pets.config, and ctype a
// name registered in SetUp.
std::string EnemyPrototype(const std::string& id, const std::string& ctype, bool limited)
{
    std::string xml;
    for (const char* suffix : {"_shadow", "_pic", "_up", "_down", "_left", "_right", "_up_left", "_up_right",
             "_down_left", "_down_right"})
        xml += Img(id + suffix, -500, -500, 40, 40, "object_flags=\"2\"");
    // These differ from the pictures above in having "animal_frames", which makes them animations.
    for (const char* suffix : {"_caged", "_look1_left", "_look2_left", "_look1_right", "_look2_right", "_battle"})
        xml += Img(id + suffix, -500, -500, 40, 40, "object_flags=\"2\"", "animal_frames");
    // Named without the id, so tests find it as "symbol" under both limited kinds.
    if (limited)
        xml += Img("symbol", -500, -500, 10, 10, "object_flags=\"2\"");
    return Group(id, ctype, xml);
}

std::string EnemyObjects()
{
    std::string xml = EnemyPrototype("grizzly", "real_bear", false) +
        EnemyPrototype("limited_grizzly", "real_limited_bear", true) + EnemyPrototype("weasel", "real_ferret", false) +
        EnemyPrototype("limited_weasel", "real_limited_ferret", true) + EnemyPrototype("tomcat", "real_cat", false) +
        EnemyPrototype("hound", "real_dog", false);
    // The cages differ in size, 30 and 20, and in name, which lets a test tell which one an enemy
    // was given.
    xml += Group("cage_bear", "cage", Img("cage_build01", -500, -500, 30, 30, "object_flags=\"2\"", "cage_frames"));
    xml += Group("cage_ferret", "cage", Img("cage_build01", -500, -500, 20, 20, "object_flags=\"2\"", "cage_frames"));
    xml += Img("enemy_arrow", 0, 0, 20, 20, "ctype=\"arrow_pointer\" object_flags=\"3\"");
    return xml;
}

// An enemy's entry of the kind on the prototype, with the members given after the common ones.
std::string EnemyEntry(int kind, const std::string& game, const std::string& more = "")
{
    // The text in more goes in before the closing brace, so it has to begin with a comma. It may
    // name a common member again, as the tests do with "speed" and "runaway_speed"; they rely on
    // the later value counting.
    return "{\"id\": " + std::to_string(kind) + ", \"game\": \"" + game + R"(", "speed": 50, "scream_time": 3000,
        "runaway_speed": 1000, "depot_time": 500, "runaway_time": 10000, "stealing_speed": 100, "safe_radius": 60,
        "product": 1, "goal": 3, "scream_sound": "scream", "cage_sound": "cage", "cage_final_sound": "cage_final",
        "store_sound": "store", "runaway_sound": "runaway", "activate_sound": "activate", "steal_sound": "steal",
        "fall_positions": [{"x": 400, "y": 500}, {"x": 600, "y": 400}])" + more + "}";
}

class EnemiesTest : public AnimalsTest {
protected:
    void SetUp() override
    {
        AnimalsTest::SetUp();
        classes.Register<CBear>("real_bear");
        classes.Register<CLimitedBear>("real_limited_bear");
        classes.Register<CFerret>("real_ferret");
        classes.Register<CLimitedFerret>("real_limited_ferret");
        classes.Register<CCat>("real_cat");
        classes.Register<CDog>("real_dog");
        // Default entries for tests that need no others; a later call replaces the file.
        WriteEnemies();
        // Keys listed here are logged with the prefix "snd_", while the sounds named in the
        // enemies' entries are logged as they stand, such as "scream".
        std::string sounds = R"("pet_landing": "snd_pet_landing", "cage_breaking": "snd_cage_breaking",
            "action_fail": "snd_action_fail")";
        for (const char* key : {"product_produce", "product_landing", "product_take", "product_steal"})
            sounds += std::string(", \"") + key + "\": \"snd_" + key + "\"";
        WriteProjectFile("sound.config", "{\"config\": {" + sounds + "}}");
        WriteLevel("GameLevel", "Game_01", "size=\"1024 768\"", FieldObjects() + AnimalObjects() + EnemyObjects());
    }
    void TearDown() override
    {
        // Tests may seed the generator, so it is set back for the draws of the next test not to
        // depend on them.
        platform::crt::srand(1);
        AnimalsTest::TearDown();
    }

    // The kinds 5-12; extra goes into the plain bear's entry (kind 7).
    void WriteEnemies(const std::string& bearExtra = "", const std::string& ferretExtra = "")
    {
        // Writes the file as a whole. The extras reach kinds 7 and 8 alone; the limited kinds 9 to
        // 12 keep the common values, two kinds to a prototype.
        WriteProjectFile("pets.config", R"({"config": {"fall_speed": 0.5, "fall_acceleration": 0.005,
            "shadow_grow_time": 400, "attacked_anim_time": 1000},
            "list": [{"id": 1, "game": "cow", "attack": true, "goal": 2, "speed": 50, "product": 1, "grass": 5,
                      "flyout_sound": "cow_fly"},
                     {"id": 5, "game": "tomcat", "speed": 50, "collect_speed": 100, "collect_sound": "collect"},
                     {"id": 6, "game": "hound", "speed": 50, "attack_speed": 150, "attack_radius": 30,
                      "retrack_time": 1, "bay_sound": "bay", "fight_sound": "fight"},
                     )" + EnemyEntry(7, "grizzly", bearExtra) + ", " + EnemyEntry(8, "weasel", ferretExtra) + ", " +
            EnemyEntry(9, "limited_grizzly") + ", " + EnemyEntry(10, "limited_grizzly") + ", " +
            EnemyEntry(11, "limited_weasel") + ", " + EnemyEntry(12, "limited_weasel") + "]}");
    }
    // Mission 6 with the hunters of the shop and the bear timeout of the levels section.
    void PlayEnemies()
    {
        // The tests' times come from these hunters: five taps close a cage, an unfinished one
        // loses a part each second, and a closed one holds for 3 s and breaks for 4 s, so an enemy
        // is out 7 s after its caging.
        ServeDictionaries(R"({"missions": [
            {"mission_id": 6, "area_id": 1, "multiplier": 100, "start_money": 100, "time_1": 600, "time_2": 450,
             "time_3": 300, "goals": [{"type": 3, "val": 100}]}],
            "shops": {"hunters": [
                {"id": 1, "level": 1, "count_parts": 5, "time_crash_part": 1, "time_crash_all": 4, "hold_time": 3},
                {"id": 2, "level": 1, "count_parts": 5, "time_crash_part": 1, "time_crash_all": 4, "hold_time": 3}]},
            "constants": [{"key": "bear_attack_timeout", "value": 5}],
            "products": [{"id": 1, "price_buy": 10, "box_capacity": 4}]})");
        auto made = std::make_shared<CTutorialModel>(6);
        tutorial = std::make_shared<CRecordingTutorial>("t", &log);
        made->tutorials = {tutorial};
        Open(6, made);
        window->SetSize(1024, 768);
        for (const char* name : {"enemy catched", "product stored"}) {
            // Each event is noted by its name, so tests count entries in events. The name points
            // to a literal and stays valid after the loop.
            tutorial->GetContext()->Subscribe(
                name, [this, name](const EventObject&) { events.push_back(name); }, false);
        }
        // One frame lets the opened level settle; what it logged or raised until then is dropped,
        // so counts start at zero.
        Step(100);
        events.clear();
        audio->calls.clear();
    }
    // Landed at once and standing at (x, y), state as the landing left it.
    template <class T>
    T* Landed(T* pet, float x, float y)
    {
        // A failed creation is reported here and passed on as null.
        EXPECT_NE(pet, nullptr);
        if (pet == nullptr)
            return nullptr;
        pet->LandFast();
        // Waits at most 60 frames, or 6 s, so an animal that does not land fails the check below
        // instead of hanging the test.
        for (int i = 0; i < 60 && !pet->IsLanded(); ++i)
            Step(100);
        EXPECT_TRUE(pet->IsLanded());
        // Stopped before it is placed, since an action still running would carry it away from x, y
        // in the next frame.
        pet->StopAction();
        pet->SetPosition(x, y);
        return pet;
    }
    CBear* Bear(float x = 400, float y = 500) { return Landed(CreateBear(&Scene()), x, y); }
    CFerret* Ferret(float x = 400, float y = 500) { return Landed(CreateFerret(&Scene()), x, y); }
    void Tap(CEnemy* enemy, int taps = 1)
    {
        // No frame passes between the taps, so a cage cannot lose a part in the meantime.
        for (int i = 0; i < taps; ++i) {
            const zj::misc::CVector2 at = enemy->GetPosition();
            enemy->OnTouch({static_cast<int32_t>(at.x), static_cast<int32_t>(at.y)});
        }
    }
    // Frames of 100 ms for ms.
    void Run(int ms)
    {
        // A time that is no multiple of 100 is rounded up: 250 gives three frames.
        for (int t = 0; t < ms; t += 100)
            Step(100);
    }
    // The enemy is not read here, so the question is also put after it has gone.
    bool HasEnemy(const CEnemy* enemy) { return Scene().GetEnemies().Contains(const_cast<CEnemy*>(enemy)); }
    bool Logged(const std::string& prefix) const
    {
        // A search from position 0 that must match at 0 is a test for the beginning, so a caller
        // can leave out the later arguments of a call.
        return std::any_of(audio->calls.begin(), audio->calls.end(),
            [&](const std::string& call) { return call.rfind(prefix, 0) == 0; });
    }
    CProduct* LyingProduct(float x, float y)
    {
        CProduct* product = Scene().CreateProduct(1, {x, y});
        // Creating a product does not list it as lying; the thefts need it in that list.
        if (product != nullptr)
            Scene().AddLyingProduct(product);
        return product;
    }
};

} // namespace
} // namespace game
