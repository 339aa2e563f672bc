/*
 * Builds a playable farm level out of generated text and small generated pictures, so that tests
 * can tap, fill and plant in a known layout. SetUp registers the object classes and writes the
 * configs and the level, but nothing is opened until a test calls PlayField. That serves the
 * mission and shop data, opens mission 6, adds the HUD widgets, sets the well and the depot up
 * again and steps frames until the well has landed. From then on tests act through the small
 * accessors and read the outcome from the shared event and audio records, which PlayField leaves
 * empty. The accessors need the opened scene, so PlayField has to come first.
 */
#pragma once

// The field objects' fixture: the real level scene over a farm level of 1024 x 768 whose
// grass field spans (100, 300)-(900, 700), with the well (two level images whose
// animation runs 400 ms, its area, arrow and bar), the depot, the grass, product,
// parachute, drop item, quest item and coin prototypes; a HUD with the well's money and
// upgrade control, and the shop's records of the well's and the depot's levels.
#include "FarmBuildingFixture.h"

#include "game/level/CoinObject.h"
#include "game/level/Parachute.h"
#include "game/level/PetFood.h"
#include "game/level/QuestItem.h"

#include <cmath>
#include <string>

namespace game {
namespace {

// Tufts of the three prototypes: seven 20 x 20 stage pictures each.
std::string GrassPrototypes()
{
    std::string xml;
    for (int n = 1; n <= 3; ++n) {
        // Each group repeats the picture names grass_1 to grass_7; the three differ just in the
        // group's own id, grass1 to grass3.
        std::string stages;
        for (int stage = 1; stage <= 7; ++stage)
            stages += Img("grass_" + std::to_string(stage), -500, -500, 20, 20, "object_flags=\"2\"");
        xml += Group("grass" + std::to_string(n), "pet_food", stages);
    }
    return xml;
}

std::string FieldObjects()
{
    std::string xml = Group("depot", "depot", DepotChildren(9));
    // An image's offset is its centre: 40 x 40 at (50, 150) covers x 30 to 70 and y 130 to 170,
    // the very square that the area's four points describe. Move one and the other has to follow.
    xml += Group("well", "well",
        Img("well_01", 50, 150, 40, 40, "", "well_frames") + Img("well_02", 50, 150, 40, 40, "object_flags=\"3\"", "well_frames") +
            "<area id=\"area\"><point offset=\"30 130\"/><point offset=\"70 130\"/><point offset=\"70 170\"/>"
            "<point offset=\"30 170\"/></area>");
    // The corners are listed in order round the edge, so the outline does not cross itself.
    xml += "<area id=\"area_produce\" ctype=\"area_produce\"><point offset=\"100 300\"/><point offset=\"900 300\"/>"
           "<point offset=\"900 700\"/><point offset=\"100 700\"/></area>";
    xml += Img("balance_arrow", 20, 20, 10, 10, "ctype=\"arrow_pointer\"");
    xml += Img("well_arrow", 50, 100, 10, 10, "ctype=\"arrow_pointer\" object_flags=\"3\"");
    xml += Img("water_splashes", 0, 0, 30, 30, "object_flags=\"3\"");
    // Prototypes, out of the way of taps.
    xml += Group("progress_well", "well_progress_bar",
        Img("background", -500, -500, 10, 40) + Img("bar", -500, -500, 10, 40, "object_flags=\"2\"") +
            Img("money_back", -500, -500, 10, 10, "object_flags=\"2\"") +
            Img("gamescreen_icons_water", -500, -500, 10, 10, "object_flags=\"2\""));
    xml += GrassPrototypes();
    xml += Group("product", "product", Img("product_egg", -500, -500, 20, 20));
    xml += Group("parachute", "parachute", Img("canopy", -500, -500, 40, 40));
    xml += Group("drop_item", "drop_item", Img("object", -500, -500, 20, 20) + Img("fx", -500, -500, 20, 20, "object_flags=\"3\""));
    xml += Group("quest_item", "quest_item", Img("quest_item", -500, -500, 20, 20));
    // The coin is a single image that carries its ctype itself, so it is not wrapped by Group.
    xml += "<image id=\"coin_fx\" ctype=\"coin_object\" image_id=\"px\" offset=\"-500 -500\" size=\"20 20\"/>";
    // The chick's ctype differs from its id; bear and ferret use one word for both. The
    // std::string makes == compare the characters and not two pointers.
    for (const char* pet : {"bear", "ferret", "chick"})
        xml += Group(pet, pet == std::string("chick") ? "production_pet" : pet, Img(std::string(pet) + "_01", -500, -500, 40, 40));
    return xml;
}

class FieldObjectsTest : public FarmBuildingTest {
protected:
    void SetUp() override
    {
        FarmBuildingTest::SetUp();
        classes.Register<CWell>("well");
        classes.Register<CProduct>("product");
        classes.Register<CParachute>("parachute");
        classes.Register<CDropItem>("drop_item");
        classes.Register<CQuestItem>("quest_item");
        classes.Register<CCoinObject>("coin_object");
        classes.Register<CPetFood>("pet_food");
        classes.Register<CWellProgressBar>("well_progress_bar");
        // Registering the probe under the depot's ctype is what makes the static_cast in
        // DepotProbe() valid.
        classes.Register<CDepotProbe>("depot");
        WriteOutbuildings(R"("fill_step": 25)");
        WriteProducts("5");
        std::string pets = kPets;
        // The searched text is 12 characters long, so the insertion lands right behind the inner
        // brace. kPets has to contain it exactly, space included, with a member following, as the
        // inserted text ends in a comma.
        pets.replace(pets.find("{\"config\": {") + 12, 0, "\"attacked_anim_time\": 1000, ");
        WriteProjectFile("pets.config", pets);
        WriteProjectFile("misc.config", R"({"config": {"arrow_pointer": {"show_time": 200, "hide_time": 100},
            "game_scene": {"product_tap_radius": 60}}})");
        std::string sounds = R"("house_landing": "snd_house_land", "coins_in_sound": "snd_coins")";
        // Each key gets its own name as sound id, so "well_fill" plays "snd_well_fill". The comma
        // is put in front because two members are already there.
        for (const char* key : {"well_fill", "well_fool", "feeding", "product_produce", "product_landing",
                 "product_take", "product_steal", "product_parachute", "crystal_landing", "action_fail"})
            sounds += std::string(", \"") + key + "\": \"snd_" + key + "\"";
        WriteProjectFile("sound.config", "{\"config\": {" + sounds + "}}");
        // These ids are the goal types that ServeField gives to mission 6.
        WriteProjectFile("goals.config", R"({"list": [{"id": 3}, {"id": 28}, {"id": 35}]})");
        WriteLevel("GameLevel", "Game_01", "size=\"1024 768\"", FieldObjects());
    }
    void AddContent() override
    {
        FarmBuildingTest::AddContent();
        // Four frames of 100 ms: one fill step takes 400 ms.
        AddImage("well_strip", 40, 10, [](int, int) { return 0xFF0000FFu; });
        // The 40 x 10 strip is cut into frames of 10 x 10 at x 0, 10, 20 and 30.
        AddAnimatedImage("well_frames", "well_strip", "<AnimationData><frames width=\"10\" height=\"10\"><frame x=\"0\"/>"
            "<frame x=\"10\"/><frame x=\"20\"/><frame x=\"30\"/></frames><sequence type=\"loop\"><frame number=\"0\" "
            "delay=\"100\"/><frame number=\"1\" delay=\"100\"/><frame number=\"2\" delay=\"100\"/><frame number=\"3\" "
            "delay=\"100\"/></sequence></AnimationData>");
    }

    // The well's configuration with the members given (after "max_volume" 100).
    void WriteOutbuildings(const std::string& wellMembers)
    {
        // The members are pasted in as raw JSON behind a comma, so they must not be empty and need
        // no braces of their own.
        WriteProjectFile("outbuildings.config", R"({"list": [{"id": 1, "falling_speed": 600},
            {"id": 2, "falling_speed": 600, "max_volume": 100, "fix_order_progress_bar": 10, )" + wellMembers + "}]}");
    }
    void WriteProducts(const std::string& life, const std::string& more = R"(, "tap_radius": 40, "speed": 1.0)")
    {
        // The optional part follows a value directly and so has to begin with a comma; an empty
        // string leaves the tap radius and the speed out.
        WriteProjectFile("products.config", R"({"config": {"life_time": )" + life +
            R"(, "warning_time": 3, "blink_time": 0.5)" + more + R"(}, "list": [{"id": 1, "game": "egg", "goal": 3}]})");
    }
    // Mission 6 with the money, the well's levels of those plantings (fill prices 19, 29)
    // and the depot's of two boxes.
    void ServeField(int money, const std::string& wellLevels = R"({"id": 2, "level": 1, "count": 5, "fill_price": 19},
        {"id": 2, "level": 2, "count": 3, "fill_price": 29, "price": 70})")
    {
        // The well's records are pasted behind the depot's, separated by commas and without one at
        // the end. A test that passes its own records still gets the same depot, goals and times.
        ServeDictionaries(R"({"missions": [{"mission_id": 6, "area_id": 1, "start_money": )" + std::to_string(money) +
            R"(, "time_1": 600, "time_2": 450, "time_3": 300, "goals": [{"type": 3, "val": 100}, {"type": 28, "val": 50},
            {"type": 35, "val": 9}]}], "shops": {"outbuildings": [{"id": 1, "level": 1, "count": 2, "price": 40}, )" +
            wellLevels + R"(]}, "products": [{"id": 1, "price_buy": 10, "box_capacity": 4}]})");
    }
    // The level screen with its HUD; the well set up again to find it (level 1 of 2), and
    // frames of 100 ms until the start objects have landed.
    void PlayField(int money = 1000, const std::string& wellLevels = "")
    {
        // An empty string stands for ServeField's own default records. The data is served before
        // the level opens, so that the opening already finds it.
        wellLevels.empty() ? ServeField(money) : ServeField(money, wellLevels);
        OpenWithTutorial(6);
        AddHud();
        wellIcon = new ui::CWidget(MakeKey("well_money_icon"), 0, 0);
        wellLabel = new ui::CLabel();
        wellLabel->SetName(MakeKey("well_money_label"));
        // Both start hidden, so that Shown() tells whether the game has brought them up.
        wellIcon->SetFlags(zj::gui::CBaseWidget::kHidden);
        wellLabel->SetFlags(zj::gui::CBaseWidget::kHidden);
        window->AddChild(wellIcon);
        window->AddChild(wellLabel);
        zj::misc::CRefPtr<CUpgradeWidget> upgrade(new CUpgradeWidgetLeft());
        upgrade->SetName(MakeKey("upgrade_well_button"));
        window->AddChild(upgrade);
        upgradeWidgets.push_back(upgrade);
        // The events are recorded by name in the order they arrive. The lambda may keep the
        // pointer after the loop, since it points to a string literal.
        for (const char* name : {"well emptied", "start fill well", "well filled", "plant grass", "grass is over",
                 "house landed"}) {
            tutorial->GetContext()->Subscribe(
                name, [this, name](const EventObject&) { events.push_back(name); }, false);
        }
        // This has to come after the widgets were added to the window, or the well would not find
        // them.
        Well().LoadConfig(window.get(), &Scene(), 1, 2);
        Depot().Setup(window.get(), &Scene(), 1, 2);
        Step(16);
        // At most 40 frames, 4 seconds of game time, so a well that never lands fails the test and
        // does not hang it.
        for (int i = 0; i < 40 && !Well().IsLanded(); ++i)
            Step(100);
        // A failure here leaves PlayField alone; the calling test goes on unless it checks
        // HasFatalFailure() itself.
        ASSERT_TRUE(Well().IsLanded());
        Step(100);
        // The landing has left its own events and sounds; dropping them lets a test count from
        // zero.
        events.clear();
        audio->calls.clear();
    }

    CWell& Well() { return *Scene().GetWell(); }
    CAreaProduce& Field() { return *Scene().GetAreaProduce(); }
    CDepotProbe& DepotProbe() { return static_cast<CDepotProbe&>(Depot()); }
    // The touch goes straight to the given object, past the scene's choice of who is hit, and the
    // result is the object's own answer.
    bool Tap(qe::CSceneObject& object, int x, int y) { return object.OnTouch(platform::POINT{x, y}); }
    int Count(const std::string& event) const { return static_cast<int>(std::count(events.begin(), events.end(), event)); }
    // Looks at the widget's own flag; a hidden parent does not count.
    bool Shown(const zj::gui::CBaseWidget& widget) const { return !(widget.GetFlags() & zj::gui::CBaseWidget::kHidden); }
    template <class T>
    int CountObjects()
    {
        // Objects just added or removed are pending until applied, and without this the count
        // would be that of an earlier moment. Classes derived from T are counted too.
        Objects().ApplyPendingChanges();
        int n = 0;
        for (size_t i = 0; i < Objects().GetObjectCount(); ++i)
            n += dynamic_cast<T*>(Objects().GetObject(i)) != nullptr ? 1 : 0;
        return n;
    }
    // The pointer is compared and not dereferenced, so a test may ask about an object the scene
    // has already deleted.
    bool OnScene(const qe::CSceneObject* object)
    {
        Objects().ApplyPendingChanges();
        for (size_t i = 0; i < Objects().GetObjectCount(); ++i) {
            if (Objects().GetObject(i) == object)
                return true;
        }
        return false;
    }

    zj::misc::CRefPtr<ui::CWidget> wellIcon;
    zj::misc::CRefPtr<ui::CLabel> wellLabel;
};

} // namespace
} // namespace game
