#pragma once

// The animals' fixture: the field objects' level with the prototypes "cow" (kind 1,
// 40 x 40 pictures: shadow, falling picture, the eight directions, eating and dying of
// 400 ms) and "bees" (kind 4, with its ready icon), the pets' landing effect and the
// hunger bar images; the shop's record of the animals' levels is filled by the test.
#include "FieldObjectsFixture.h"

#include "game/app/GameAccessors.h"
#include "game/profile/ClientShop.h"
#include "qe/ClipObject.h"

#include <cmath>
#include <string>
#include <vector>

namespace game {
namespace {

const uint32_t kBarColour = 0xFF00FF00u;
// As the back buffer reads them back: without alpha.
const uint32_t kBarRgb = kBarColour & 0xFFFFFFu;
const uint32_t kBarBackColour = 0xFF0000FFu;
const uint32_t kBarBackRgb = kBarBackColour & 0xFFFFFFu;

std::string AnimalPictures(const std::string& id, const std::vector<std::string>& suffixes)
{
    std::string xml;
    for (const std::string& suffix : suffixes) {
        const bool animated = suffix == "_eat_left" || suffix == "_eat_right" || suffix == "_death_left";
        xml += Img(id + suffix, -500, -500, 40, 40, "object_flags=\"2\"", animated ? "animal_frames" : "px");
    }
    return xml;
}

std::string AnimalObjects()
{
    std::string xml = Group("cow", "production_pet",
        AnimalPictures("cow", {"_shadow", "_pic", "_up", "_down", "_left", "_right", "_up_left", "_up_right", "_down_left",
                                  "_down_right", "_eat_left", "_eat_right", "_death_left"}));
    xml += Group("bees", "production_bee_pet",
        AnimalPictures("bees", {"_shadow", "_pic"}) + Img("bee_icon_ready", -500, -500, 20, 20, "object_flags=\"2\""));
    xml += "<clip id=\"landing_effect_pet\" clip_id=\"dust\" offset=\"-500 -500\" object_flags=\"2\"/>";
    return xml;
}

class AnimalsTest : public FieldObjectsTest {
protected:
    void SetUp() override
    {
        FieldObjectsTest::SetUp();
        classes.Register<CDeadProductionPet>("production_pet");
        classes.Register<CBeeProductionPet>("production_bee_pet");
        WritePets("1000");
        std::string sounds = R"("house_landing": "snd_house_land", "pet_landing": "snd_pet_landing")";
        for (const char* key : {"product_produce", "product_landing", "product_take"})
            sounds += std::string(", \"") + key + "\": \"snd_" + key + "\"";
        WriteProjectFile("sound.config", "{\"config\": {" + sounds + "}}");
        WriteProjectFile("goals.config", R"({"list": [{"id": 2}, {"id": 3}, {"id": 12}, {"id": 28}, {"id": 29}]})");
        WriteLevel("GameLevel", "Game_01", "size=\"1024 768\"", FieldObjects() + AnimalObjects());
        platform::crt::srand(7);
    }
    void AddContent() override
    {
        FieldObjectsTest::AddContent();
        AddImage("animal_progress", 40, 6, [](int, int) { return kBarColour; });
        AddImage("animal_progress_back", 40, 6, [](int, int) { return kBarBackColour; });
        AddClip("dust", "<Clip x=\"0\" y=\"0\" w=\"20\" h=\"20\"></Clip>");
        // Four frames of 100 ms: one bite, or the fade of a death, takes 400 ms.
        AddImage("animal_strip", 160, 40, [](int, int) { return 0xFFFFFFFFu; });
        AddAnimatedImage("animal_frames", "animal_strip", "<AnimationData><frames width=\"40\" height=\"40\"><frame x=\"0\"/>"
            "<frame x=\"40\"/><frame x=\"80\"/><frame x=\"120\"/></frames><sequence type=\"loop\"><frame number=\"0\" "
            "delay=\"100\"/><frame number=\"1\" delay=\"100\"/><frame number=\"2\" delay=\"100\"/><frame number=\"3\" "
            "delay=\"100\"/></sequence></AnimationData>");
    }

    void WritePets(const std::string& attackedTime)
    {
        WriteProjectFile("pets.config", R"({"config": {"fall_speed": 0.5, "fall_acceleration": 0.005,
            "shadow_grow_time": 400, "attacked_anim_time": )" + attackedTime + R"(},
            "list": [{"id": 1, "game": "cow", "attack": true, "goal": 2, "speed": 50, "product": 1, "grass": 5,
                      "die_sound": "cow_die", "hungry_sound": "cow_hungry", "fall_sound": "cow_fall",
                      "flyout_sound": "cow_fly"},
                     {"id": 4, "game": "bees", "goal": 12, "product": 1, "attack": true, "fall_sound": "bees_fall"},
                     {"id": 3, "game": "no_such_prototype"}, {"id": 5, "game": "cow", "speed": 50}]})");
    }

    // The mission's level screen (6 lets animals die, 1 does not, 7 counts cows, 8's goal is one cow),
    // with the scene's events recorded as "<name> <parameter>".
    void PlayAnimals(int missionId = 6)
    {
        ServeDictionaries(R"({"missions": [
            {"mission_id": 1, "area_id": 1, "multiplier": 100, "start_money": 100, "time_1": 600, "time_2": 450, "time_3": 300,
             "goals": [{"type": 3, "val": 100}]},
            {"mission_id": 6, "area_id": 1, "multiplier": 100, "start_money": 100, "time_1": 600, "time_2": 450, "time_3": 300,
             "goals": [{"type": 3, "val": 100}]},
            {"mission_id": 7, "area_id": 1, "multiplier": 100, "start_money": 100, "time_1": 600, "time_2": 450, "time_3": 300,
             "goals": [{"type": 2, "val": 5}]},
            {"mission_id": 8, "area_id": 1, "multiplier": 100, "start_money": 100, "time_1": 600, "time_2": 450, "time_3": 300,
             "goals": [{"type": 2, "val": 1}]}],
            "products": [{"id": 1, "price_buy": 10, "box_capacity": 4}]})");
        OpenWithTutorial(missionId);
        RecordEvents({"product produced", "eat grass", "pet removed", "pet landed"});
        Step(100);
        events.clear();
        audio->calls.clear();
    }
    // The shop's record of the kind at level 1.
    static void SetRecord(int kind, float hungryValue = 100, float threshold = 50, float speed = 10, float period = 20)
    {
        profile::ShopAnimal* animal = GetShopClient()->FindAnimal(kind);
        ASSERT_NE(animal, nullptr);
        animal->level = 1;
        profile::AnimalLevel level;
        level.level = 1;
        level.hungryValue = hungryValue;
        level.hungryThreshold = threshold;
        level.hungrySpeed = speed;
        level.productionPeriod = period;
        animal->levels = {level};
    }
    CDeadProductionPet* MakeCow()
    {
        return static_cast<CDeadProductionPet*>(CreateProductionAnimal(&Scene(), 1));
    }
    // A cow with the record landed at once at (x, y), standing there.
    CDeadProductionPet* StandingCow(float x, float y)
    {
        CDeadProductionPet* cow = MakeCow();
        cow->LandFast();
        for (int i = 0; i < 40 && !cow->IsLanded(); ++i)
            Step(100);
        cow->StopAction();
        cow->SetPosition(x, y);
        return cow;
    }
    int Now() { return static_cast<int>(Scene().GetClock()->total); }
    static bool Hidden(const qe::CSceneObject* object) { return object->HasFlag(qe::CSceneObject::kFlagHidden); }
    int CountEvents(const std::string& event) const
    {
        return static_cast<int>(std::count(events.begin(), events.end(), event));
    }
    // The first draws of the seed, as the runtime gives them.
    static std::vector<int> Draws(unsigned seed, int count)
    {
        platform::crt::srand(seed);
        std::vector<int> draws;
        for (int i = 0; i < count; ++i)
            draws.push_back(platform::crt::rand());
        return draws;
    }
    // A seed whose first draw is the remainder modulo 50.
    static unsigned SeedForRemainder(int remainder)
    {
        for (unsigned seed = 1;; ++seed) {
            if (Draws(seed, 1)[0] % 50 == remainder)
                return seed;
        }
    }
};

} // namespace
} // namespace game
