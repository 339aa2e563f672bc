#pragma once

// The transports', the depot's and the cage's fixture: the real level scene over a farm
// level whose car, airplane and depot have their level images, boxes and overlays, a HUD
// with the children they look for, shop records of their levels, and doubles of the
// product (its parachute drops) and of the enemies (their cage calls).
#include "GameSceneFixture.h"

#include "game/level/Cage.h"
#include "game/profile/RandomRange.h"
#include "game/level/UpgradeWidget.h"
#include "game/ui/Label.h"
#include "game/ui/Widget.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace game {
namespace {

// A product that records the parachute drops it is asked for.
class CParachuteProbe : public CProduct {
public:
    struct Drop {
        float fromX, fromY, toX, toY;
        int32_t delay;
    };
    using CProduct::CProduct;
    std::unique_ptr<qe::CSceneObject> Clone() const override { return std::make_unique<CParachuteProbe>(*this); }
    void StartParachuteDrop(float fromX, float fromY, float toX, float toY, int32_t delay) override
    {
        drops.push_back({fromX, fromY, toX, toY, delay});
    }
    std::vector<Drop> drops;
};

// Enemies that record what a cage does to them.
template <class Base>
class CCagedProbe : public Base {
public:
    using Base::Base;
    std::unique_ptr<qe::CSceneObject> Clone() const override { return std::make_unique<CCagedProbe>(*this); }
    void Cage() override { ++caged; }
    void ReleaseFromCage() override { ++released; }
    void SetSpeedFactor(float factor) override { speed.push_back(factor); }

    int caged = 0;
    int released = 0;
    std::vector<float> speed;
};
using CCagedBear = CCagedProbe<CBear>;
using CCagedFerret = CCagedProbe<CFerret>;

std::string Img(const std::string& id, int x, int y, int w, int h, const std::string& more = "",
    const std::string& picture = "px")
{
    return "<image id=\"" + id + "\" image_id=\"" + picture + "\" color=\"#255 255 255 255\" offset=\"" + std::to_string(x) + " " + std::to_string(y) +
        "\" size=\"" + std::to_string(w) + " " + std::to_string(h) + "\" " + more + "/>";
}

std::string Group(const std::string& id, const std::string& ctype, const std::string& children)
{
    return "<group id=\"" + id + "\" ctype=\"" + ctype + "\">" + children + "</group>";
}

// Three level images of one size at one place.
std::string Levels(const std::string& id, int x, int y, int w, int h)
{
    return Img(id + "_01", x, y, w, h) + Img(id + "_02", x, y, w, h) + Img(id + "_03", x, y, w, h);
}

// The depot at (600, 300): 100 x 80 level images, nine hidden box slots 30 apart in rows of
// three, the red 20 x 40 fill bar "progress", the products' icons and its arrow.
std::string DepotChildren(int boxes)
{
    std::string xml = Levels("depot", 600, 300, 100, 80);
    for (int n = 0; n < boxes; ++n)
        xml += Img("box_" + std::to_string(n + 1), 560 + (n % 3) * 30, 250 + (n / 3) * 50, 20, 40, "object_flags=\"2\"");
    xml += Img("progress", 0, 0, 20, 40, "object_flags=\"2\"", "red");
    xml += Img("egg_icon", 0, 0, 8, 8, "object_flags=\"2\"") + Img("milk_icon", 0, 0, 8, 8, "object_flags=\"2\"");
    xml += Img("depot_arrow", 0, 0, 10, 10, "ctype=\"arrow_pointer\" object_flags=\"3\"");
    return xml;
}

// The level's objects; a depot of fewer box slots when asked.
std::string BuildingObjects(int depotBoxes = 9)
{
    std::string xml = Group("car", "car", Levels("car", 500, 400, 200, 100));
    xml += Group("airplane", "airplane", Levels("airplane", 300, 200, 100, 50));
    xml += Group("depot", "depot", DepotChildren(depotBoxes));
    xml += Group("well", "well", Img("well_01", 100, 300, 40, 40));
    xml += "<area id=\"area_produce\" ctype=\"area_produce\"><point offset=\"200 350\"/><point offset=\"600 350\"/>"
           "<point offset=\"600 550\"/><point offset=\"200 550\"/></area>";
    xml += Img("balance_arrow", 20, 20, 10, 10, "ctype=\"arrow_pointer\"");
    xml += Img("car_arrow", 0, 0, 10, 10, "ctype=\"arrow_pointer\" object_flags=\"3\"");
    xml += Img("airplane_arrow", 0, 0, 10, 10, "object_flags=\"3\"");
    // Prototypes, out of the way of taps.
    xml += Group("progress_transport", "progress_bar",
        Img("background", -500, -500, 40, 8) + Img("bar", -500, -500, 40, 8, "object_flags=\"2\""));
    xml += Group("product", "product", Img("product_01", -500, -500, 20, 30));
    xml += Group("cage_bear", "cage", Img("cage_build01", -500, -500, 30, 30, "object_flags=\"2\"", "cage_frames"));
    xml += Group("cage_ferret", "cage", Img("cage_build01", -500, -500, 20, 20, "object_flags=\"2\"", "cage_frames"));
    for (const char* pet : {"bear", "ferret", "chick"})
        xml += Group(pet, pet == std::string("chick") ? "production_pet" : pet, Img(std::string(pet) + "_01", -500, -500, 40, 40));
    return xml;
}

// Shop records: the car's levels (speeds 10, 3 and 20 s), the airplane's (12 s), the
// depot's (2, then 3 boxes), the hunters and the products (eggs 1, milk 2 in boxes of 4).
const char kShop[] = R"("shops": {
    "transports": [{"id": 1, "level": 1, "speed": 10, "price": 100}, {"id": 1, "level": 2, "speed": 3, "price": 200},
                   {"id": 1, "level": 3, "speed": 20, "price": 300}, {"id": 2, "level": 1, "speed": 12, "price": 70},
                   {"id": 2, "level": 2, "speed": 12, "price": 80}],
    "outbuildings": [{"id": 1, "level": 1, "count": 2, "price": 40}, {"id": 1, "level": 2, "count": 3, "price": 60}],
    "hunters": [{"id": 1, "level": 1, "count_parts": 5, "time_crash_part": 1, "time_crash_all": 4, "hold_time": 3},
                {"id": 2, "level": 1, "count_parts": 3, "time_crash_part": 2, "time_crash_all": 6, "hold_time": 1}]},
    "products": [{"id": 1, "price_buy": 10, "box_capacity": 4}, {"id": 2, "price_buy": 5, "box_capacity": 4},
                 {"id": 12, "price_buy": 50, "box_capacity": 4}, {"id": 13, "price_buy": 7, "box_capacity": 4},
                 {"id": 17, "price_buy": 9}, {"id": 22, "price_buy": 9}, {"id": 27, "price_buy": 9}])";

class FarmBuildingTest : public GameSceneTest {
protected:
    void SetUp() override
    {
        GameSceneTest::SetUp();
        platform::crt::srand(7);
        classes.Register<CCar>("car");
        classes.Register<CAirplane>("airplane");
        classes.Register<CDepot>("depot");
        classes.Register<CCage>("cage");
        classes.Register<CSceneProgressBar>("progress_bar");
        classes.Register<CParachuteProbe>("product");
        classes.Register<CCagedBear>("bear");
        classes.Register<CCagedFerret>("ferret");
        WriteProjectFile("transport.config", R"({"list": [
            {"id": 1, "falling_speed": 600, "progress_bar_pos": {"x": 50, "y": 60}, "out_sound": "car_out",
             "came_sound": "car_came"},
            {"id": 2, "falling_speed": 600, "progress_bar_pos": {"x": 70, "y": 80}, "out_sound": "plane_out",
             "came_sound": "plane_came", "product_drop_positions_range": {"from_x": 100, "to_x": 300, "from_y": 400,
             "to_y": 500}, "product_drop_max_delay": 1000}]})");
        std::string centres;
        for (int n = 0; n < 9; ++n)
            centres += std::string(n ? ", " : "") + "{\"x\": " + std::to_string(100 + (n % 3) * 40) + ", \"y\": " +
                std::to_string(100 + (n / 3) * 60) + "}";
        WriteProjectFile("outbuildings.config",
            R"({"list": [{"id": 1, "falling_speed": 600, "boxes_center": [)" + centres + "]}]}");
        WriteProjectFile("sound.config", R"({"config": {"house_landing": "snd_house_land", "coins_in_sound": "snd_coins",
            "upgrade_button_click": "snd_click", "action_fail": "snd_fail"}})");
        WriteProjectFile("products.config", R"({"list": [{"id": 1, "game": "egg_icon", "goal": 3},
            {"id": 2, "game": "milk_icon", "goal": 4}, {"id": 12, "game": "egg_icon"}, {"id": 13, "game": "egg_icon"},
            {"id": 17}, {"id": 22}, {"id": 27}]})");
        WriteProjectFile("goals.config", R"({"list": [{"id": 3}, {"id": 35}, {"id": 36}]})");
        WriteBuildingLevel();
    }
    void AddContent() override
    {
        AddImage("red", 20, 40, [](int, int) { return 0xFFFF0000u; });
        // The cage's five frames of 100 ms: frame n starts at n x 100 ms.
        AddImage("cage_strip", 50, 10, [](int, int) { return 0xFF808080u; });
        std::string frames;
        std::string sequence;
        for (int n = 0; n < 5; ++n) {
            frames += "<frame x=\"" + std::to_string(n * 10) + "\"/>";
            sequence += "<frame number=\"" + std::to_string(n) + "\" delay=\"100\"/>";
        }
        AddAnimatedImage("cage_frames", "cage_strip", "<AnimationData><frames width=\"10\" height=\"10\">" + frames +
            "</frames><sequence type=\"loop\">" + sequence + "</sequence></AnimationData>");
    }
    void TearDown() override
    {
        GameSceneTest::TearDown();
        platform::crt::srand(1);
    }

    void WriteBuildingLevel(int depotBoxes = 9)
    {
        WriteLevel("GameLevel", "Game_01", "size=\"1024 768\"", BuildingObjects(depotBoxes));
    }
    // Mission 5: car and airplane, no animals nor houses, goals of eggs, upgrades and trips.
    void ServeMission(const std::string& multiplier = "100")
    {
        ServeDictionaries(R"({"missions": [{"mission_id": 5, "area_id": 1, "start_money": 1000, "time_1": 600,
            "time_2": 450, "time_3": 300, "multiplier": )" + multiplier + R"(, "plane_product_id": [1],
            "goals": [{"type": 3, "val": 100}, {"type": 35, "val": 9}, {"type": 36, "val": 9}]}], )" + kShop + "}");
    }
    // The level of the mission with a recording tutorial, in a window of 1024 x 768.
    void OpenWithTutorial(int missionId)
    {
        auto made = std::make_shared<CTutorialModel>(missionId);
        tutorial = std::make_shared<CRecordingTutorial>("t", &log);
        made->tutorials = {tutorial};
        Open(missionId, made);
        window->SetSize(1024, 768);
    }
    // The tutorial's events of the names, each recorded in events as its name and parameters.
    void RecordEvents(std::initializer_list<const char*> names)
    {
        for (const char* name : names) {
            tutorial->GetContext()->Subscribe(
                name, [this, name](const EventObject& event) {
                    std::string text = std::string(name) + " ";
                    Value::WriteJson(text, const_cast<EventObject&>(event).GetParams());
                    events.push_back(text);
                }, false);
        }
    }
    // The level screen of 1024 x 768 with the HUD's children; the buildings are set up
    // again to find them (car and airplane at level 1 of 3, the depot at 1 of 2) and the
    // start drop is scheduled.
    void OpenLevel(const std::string& multiplier = "100")
    {
        ServeMission(multiplier);
        OpenWithTutorial(5);
        AddHud();
        RecordEvents({"house landed", "car is back", "product stored", "product removed"});
        for (int id : {3, 4})
            Scene().Subscribe(id, [this, id](const EventObject&) { ++sent[id]; }, false);
        Car().Setup(window.get(), &Scene(), 1, 3);
        Airplane().Setup(&Scene(), 1, 3);
        Depot().Setup(window.get(), &Scene(), 1, 2);
        Step(16);
    }
    bool AllLanded() { return Car().IsLanded() && Airplane().IsLanded() && Depot().IsLanded(); }
    // OpenLevel, then frames of 100 ms until every start object has landed.
    void PlayLevel(const std::string& multiplier = "100")
    {
        OpenLevel(multiplier);
        for (int i = 0; i < 40 && !AllLanded(); ++i)
            Step(100);
        ASSERT_EQ(Car().GetState(), CCar::kParked);
        ASSERT_EQ(Airplane().GetState(), CAirplane::kParked);
        ASSERT_TRUE(Depot().IsLanded());
        events.clear();
        audio->calls.clear();
    }
    void AddHud()
    {
        moneyWidget = new ui::CWidget(MakeKey("car_money"), 0, 0);
        moneyWidget->SetFlags(zj::gui::CBaseWidget::kHidden);
        costLabel = new ui::CLabel();
        costLabel->SetName(MakeKey("car_cost"));
        moneyWidget->AddChild(costLabel);
        window->AddChild(moneyWidget);
        planeIcon = new ui::CWidget(MakeKey("plane_progress_icon"), 0, 0);
        planeIcon->SetFlags(zj::gui::CBaseWidget::kHidden | 4u);
        window->AddChild(planeIcon);
        for (const char* name : {"upgrade_car_button", "upgrade_airplane_button", "upgrade_depot_button"}) {
            zj::misc::CRefPtr<CUpgradeWidget> widget(new CUpgradeWidgetLeft());
            widget->SetName(MakeKey(name));
            window->AddChild(widget);
            upgradeWidgets.push_back(widget);
        }
    }

    CCar& Car() { return *Scene().GetCar(); }
    CAirplane& Airplane() { return *Scene().GetAirplane(); }
    CDepot& Depot() { return *Scene().GetDepot(); }
    int32_t Goal(int type) const
    {
        for (const LevelGoal& goal : model->GetGoals()) {
            if (goal.GetTypeId() == type)
                return goal.value;
        }
        return -1;
    }
    // The audio manager's record of a play of the sound with every parameter at its default.
    static std::string PlayCall(const std::string& sound)
    {
        const std::string keep = zj::misc::anim::test::Num(zj::sound::CBaseAudioManager::kKeepTypeValue);
        return "Play(" + sound + ", " + keep + ", " + keep + ", " + keep + ", " + keep + ", " + keep + ")";
    }
    int Plays(const std::string& sound) const
    {
        return static_cast<int>(std::count(audio->calls.begin(), audio->calls.end(), PlayCall(sound)));
    }
    // A stack of the product as the shop prices it.
    static ProductStack Stack(int id, int count)
    {
        ProductStack stack(count);
        stack.SetProduct(id);
        return stack;
    }

    std::shared_ptr<CRecordingTutorial> tutorial;
    std::vector<std::string> events;
    std::map<int, int> sent;
    zj::misc::CRefPtr<ui::CWidget> moneyWidget;
    zj::misc::CRefPtr<ui::CLabel> costLabel;
    zj::misc::CRefPtr<ui::CWidget> planeIcon;
    std::vector<zj::misc::CRefPtr<CUpgradeWidget>> upgradeWidgets;
};

} // namespace
} // namespace game
