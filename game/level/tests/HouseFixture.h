#pragma once

// The production houses' fixture: the transports' level scene with the house type 1's
// prototype (level images of 100 x 80), its progress bar, plate and effect clips, the
// houses' settings of six glade slots, the shop's records of its two levels, a host that
// counts the platform hook, and the HUD's upgrade buttons of slots 1, 2 and 5.
#include "FarmBuildingFixture.h"

#include "game/level/House.h"
#include "game/level/UpgradeButton.h"

#include <set>

namespace game {
namespace {

// The test host, counting the platform hook's requests.
class CHookCountingApplication : public test::CTestGameApplication {
public:
    void RequestPlatformAction(std::function<void()>) override { ++platformActions; }
    int platformActions = 0;
};

constexpr int kHouse = 1;
constexpr int kInputA = 12;
constexpr int kInputB = 13;
constexpr int kEgg = 1;

// Glade slot n at (100 n, 500), its bar at (100 n, 400); the built house of slot n at
// (100 n + 300, 300).
std::string SlotList(int xBase, int y, const char* member = "pos", const std::string& more = "")
{
    std::string list;
    for (int n = 1; n <= 6; ++n) {
        list += std::string(n > 1 ? ", " : "") + "{\"id\": " + std::to_string(n) + ", \"" + member + "\": {\"x\": " +
            std::to_string(xBase + 100 * n) + ", \"y\": " + std::to_string(y) + "}" + more + "}";
    }
    return list;
}

std::string Glades()
{
    std::string list;
    for (int n = 1; n <= 6; ++n) {
        const std::string x = std::to_string(100 * n);
        list += std::string(n > 1 ? ", " : "") + "{\"id\": " + std::to_string(n) + ", \"pos\": {\"x\": " + x +
            ", \"y\": 500}, \"progress_bar_pos\": {\"x\": " + x + ", \"y\": 400}}";
    }
    return list;
}

class HouseTest : public FarmBuildingTest {
protected:
    void SetUp() override
    {
        FarmBuildingTest::SetUp();
        classes.Register<CHouse>("house");
        classes.Register<CHouseProgressBar>("house_progress_bar");
        classes.Register<CUpgradeButton>("upgrade_button");
        WriteHousesConfig("50", "150", "0.3", "0.6");
        WriteProjectFile("sound.config", R"({"config": {"house_landing": "snd_house_land",
            "house_board_landing": "snd_board", "house_click": "snd_click_house", "action_fail": "snd_fail",
            "upgrade_house": "snd_upgrade", "upgrade_button_click": "snd_click",
            "product_produce": "snd_product_produce"}})");
        WriteProjectFile("products.config", R"({"list": [{"id": 1, "game": "egg_icon", "icon": "egg_plate_icon",
            "goal": 3}, {"id": 12, "game": "egg_icon"}, {"id": 13, "game": "egg_icon"}, {"id": 2}]})");
        WriteProjectFile("goals.config", R"({"list": [{"id": 3}, {"id": 35}, {"id": 36}]})");
        WriteLevel("GameLevel", "Game_01", "size=\"1024 768\"", BuildingObjects() + HouseObjects());
    }
    std::unique_ptr<test::CTestGameApplication> MakeApplication() override
    {
        auto application = std::make_unique<CHookCountingApplication>();
        application->server = &server;
        hooks = application.get();
        return application;
    }
    void AddContent() override
    {
        FarmBuildingTest::AddContent();
        AddImage("egg_plate_icon", 4, 4, [](int, int) { return 0xFFFFFF00u; });
        AddClip("fx", "<Clip x=\"0\" y=\"0\" w=\"40\" h=\"40\"></Clip>");
    }

    // The throw's ranges are written as given, so that a test can make them one point.
    void WriteHousesConfig(const std::string& rangeFrom, const std::string& rangeTo, const std::string& koeffFrom,
        const std::string& koeffTo)
    {
        WriteProjectFile("houses.config", R"({"config": {"glade": [)" + Glades() + R"(],
            "get_item_from_depot_effect": {"product_group_delay": 0.1, "product_delay": 0.2, "fly_time": 0.5,
                "amplitude": 20, "frequency": 300, "offset": 30},
            "range_for_place_products_from": )" + rangeFrom + R"(, "range_for_place_products_to": )" + rangeTo + R"(,
            "product_dist_koeff_from": )" + koeffFrom + R"(, "product_dist_koeff_to": )" + koeffTo + R"(,
            "house_x2_effect_offset": {"left": {"x": -20, "y": -60}, "right": {"x": 20, "y": -60}}},
            "list": [{"id": 1, "game": "house_1", "falling_speed": 600, "activate_sound": "snd_activate",
                      "positions": [)" + SlotList(300, 300) + "]}]}");
    }
    static std::string HouseObjects()
    {
        std::string xml = Group("house_1", "house",
            Img("level_01", -500, -500, 100, 80, "object_flags=\"3\"") +
            Img("level_02", -500, -500, 100, 80, "object_flags=\"3\""));
        xml += Group("progress_house", "house_progress_bar",
            Img("background", -500, -500, 40, 8) + Img("bar", -500, -500, 40, 8, "object_flags=\"2\""));
        xml += Group("upgrade_plate", "upgrade_button", Img("upgrade_plate_image", -500, -500, 40, 20));
        for (const char* clip : {"clip_x2_left", "clip_x2_right", "landing_effect_house"})
            xml += "<clip id=\"" + std::string(clip) + "\" clip_id=\"fx\" offset=\"-500 -500\" object_flags=\"2\"/>";
        return xml;
    }
    // Mission 5 at the multiplier, the shop's house records (level 1: inputs A and B of the
    // count, the output, 10 s, price 100; level 2: price 300, 20 s) and the x2 probability.
    void ServeHouses(const std::string& multiplier = "50", const std::string& level1 = "",
        const std::string& x2 = "0")
    {
        const std::string first = level1.empty()
            ? R"({"id": 1, "level": 1, "input": [12, 13], "count": 3, "output": 1, "product_time": 10, "price": 100})"
            : level1;
        ServeDictionaries(R"({"missions": [{"mission_id": 5, "area_id": 1, "start_money": 1000, "time_1": 600,
            "time_2": 450, "time_3": 300, "multiplier": )" + multiplier + R"(, "plane_product_id": [1],
            "goals": [{"type": 3, "val": 100}, {"type": 35, "val": 9}, {"type": 36, "val": 9}]}],
            "shops": {"productions": [)" + first + R"(, {"id": 1, "level": 2, "input": [12, 13], "count": 3,
                "output": 1, "product_time": 20, "price": 300}],
                "transports": [{"id": 1, "level": 1, "speed": 10, "price": 100}, {"id": 2, "level": 1, "speed": 12}],
                "outbuildings": [{"id": 1, "level": 1, "count": 9, "price": 40}, {"id": 1, "level": 2, "count": 9}]},
            "products": [{"id": 1, "price_buy": 10, "box_capacity": 50}, {"id": 12, "price_buy": 5, "box_capacity": 50},
                         {"id": 13, "price_buy": 5, "box_capacity": 50}],
            "constants": [{"key": "production_x2_probability", "value": )" + x2 + "}]}");
    }
    // The level played with the depot at (600, 100), stocked with A and B, and the HUD's
    // house buttons.
    void PlayHouses(int stockA = 5, int stockB = 2, const std::string& multiplier = "50",
        const std::string& level1 = "", const std::string& x2 = "0")
    {
        ServeHouses(multiplier, level1, x2);
        OpenWithTutorial(5);
        AddHud();
        for (int slot : {1, 2, 5}) {
            zj::misc::CRefPtr<CUpgradeWidget> widget(new CUpgradeWidgetLeft());
            widget->SetName(MakeKey("upgrade_house_button_" + std::to_string(slot)));
            widget->SetSize(40, 20);
            window->AddChild(widget);
            upgradeWidgets.push_back(widget);
        }
        for (const char* name : {"house landed", "house built", "start production", "product produced"}) {
            tutorial->GetContext()->Subscribe(
                name, [this, name](const EventObject& event) {
                    std::string text = name;
                    const Value& params = const_cast<EventObject&>(event).GetParams();
                    if (params.GetType() == Value::ValueTypeInt)
                        text += " " + std::to_string(params.AsInt());
                    events.push_back(text);
                }, false);
        }
        Car().Setup(window.get(), &Scene(), 1, 3);
        Airplane().Setup(&Scene(), 1, 3);
        Depot().Setup(window.get(), &Scene(), 1, 2);
        Step(16);
        for (int i = 0; i < 40 && !AllLanded(); ++i)
            Step(100);
        ASSERT_TRUE(AllLanded()) << Car().IsLanded() << Airplane().IsLanded() << Depot().IsLanded();
        Depot().SetPosition(600, 100);
        Depot().AddGoods(kInputA, stockA);
        Depot().AddGoods(kInputB, stockB);
        events.clear();
        audio->calls.clear();
    }
    // A house of the slot at the level, landed and idle (a built one) or on its plate.
    CHouse& Build(int slot, int level, int maxLevel = 2)
    {
        CHouse* house = CreateHouse(Objects(), window.get(), &Scene(), kHouse, slot, level, maxLevel);
        EXPECT_NE(house, nullptr);
        Objects().ApplyPendingChanges();
        house->StartLanding();
        for (int i = 0; i < 40 && house->GetState() == CHouse::kLanding; ++i)
            Step(100);
        events.clear();
        audio->calls.clear();
        return *house;
    }
    // Frames of 100 ms until the house is in the state; the frames taken.
    int StepUntil(CHouse& house, int state, int limit = 200)
    {
        int frames = 0;
        for (; frames < limit && house.GetState() != state; ++frames)
            Step(100);
        return frames;
    }
    // A tap on the idle house, then frames until it produces.
    bool StartProducing(CHouse& house)
    {
        if (!house.OnTouch({400, 300}))
            return false;
        StepUntil(house, CHouse::kProducing);
        return house.GetState() == CHouse::kProducing;
    }
    int32_t Now() { return Scene().GetClock()->total; }
    CUpgradeWidget& Button(int slot)
    {
        return *static_cast<CUpgradeWidget*>(window->FindChild(MakeKey("upgrade_house_button_" + std::to_string(slot)), true).get());
    }
    static bool HiddenAndDisabled(const zj::gui::CBaseWidget& widget)
    {
        const uint32_t both = zj::gui::CBaseWidget::kHidden | zj::gui::CBaseWidget::kDisabled;
        return (widget.GetFlags() & both) == both;
    }
    // The products on the scene that were not in before.
    std::vector<CProduct*> NewProducts(const std::set<CProduct*>& before)
    {
        Objects().ApplyPendingChanges();
        std::vector<CProduct*> made;
        for (size_t i = Objects().GetObjectCount(); i-- > 0;) {
            auto* product = dynamic_cast<CProduct*>(Objects().GetObject(i));
            if (product != nullptr && before.count(product) == 0 && product->GetConfig().GetType() == Value::ValueTypeObject)
                made.push_back(product);
        }
        return made;
    }
    // The new eggs (thrown) and the new units of the inputs (flying in).
    std::vector<CProduct*> Thrown(const std::set<CProduct*>& before) { return NewOf(before, true); }
    std::vector<CProduct*> Flights(const std::set<CProduct*>& before) { return NewOf(before, false); }
    std::vector<CProduct*> NewOf(const std::set<CProduct*>& before, bool eggs)
    {
        std::vector<CProduct*> made = NewProducts(before);
        made.erase(std::remove_if(made.begin(), made.end(), [&](CProduct* p) { return (p->GetId() == kEgg) != eggs; }),
            made.end());
        return made;
    }
    std::set<CProduct*> Products()
    {
        const std::vector<CProduct*> all = NewProducts({});
        return {all.begin(), all.end()};
    }
    size_t Count(const std::vector<std::string>& lines, const std::string& line)
    {
        return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
    }

    CHookCountingApplication* hooks = nullptr;
};

} // namespace
} // namespace game
