/*
 * Stands in for the level and the map behind the tutorial context and supplies the fixture the
 * port tests run on. The fakes write the calls that change something, and several queries, as text
 * lines into a journal shared with the fixture, and answer from fields a test fills in. The
 * fixture builds a small screen from an inline layout, then BindLevel or BindMap hands a fake over
 * to the context and keeps a plain pointer to it. A test acts through the context or Press, moves
 * time with Run and compares what TakeJournal returns. Lookups by id or name and the point
 * conversions leave no line.
 */
#include "FakeTutorialPorts.h"

#include "engine/core/SettingsGroup.h"
#include "engine/res/KeyStringValue.h"
#include "engine/res/ResourceManager.h"
#include "game/app/ConfigManager.h"
#include "game/tutorial/TutorialFactory.h"
#include "game/ui/WidgetPath.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <type_traits>

namespace game::tutorial::test {

namespace {

std::string Arg(const std::string& text) { return text; }
// Needed beside the std::string overload: without it a literal would turn into bool, a built-in
// conversion that wins over building a string, and print as 1.
std::string Arg(const char* text) { return text; }
std::string Arg(bool on) { return on ? "1" : "0"; }
std::string Arg(int value) { return std::to_string(value); }
std::string Arg(float value)
{
    char text[32];
    // %g leaves out trailing zeros, so 0.5 prints as 0.5 and 3 as 3, where std::to_string would
    // give 0.500000 and 3.000000.
    std::snprintf(text, sizeof(text), "%g", static_cast<double>(value));
    return text;
}
std::string Arg(ITutorialLevel::Panel panel) { return panel == ITutorialLevel::Panel::Pets ? "pets" : "boosters"; }
// A semicolon joins the coordinates, since commas separate arguments: a point (50, 60) reads
// 50;60.
std::string Arg(const CVector2& point) { return Arg(point.x) + ";" + Arg(point.y); }
std::string Arg(qe::CSceneObject* object)
{
    // The cast gives null for a null pointer as well as for other kinds of object, and the line
    // below tells those two apart.
    if (const auto* target = dynamic_cast<const CTargetObject*>(object))
        return target->label;
    return object ? "object" : "null";
}

// "Name(a,b)".
template <typename... Args>
std::string Line(const char* name, const Args&... args)
{
    std::string line = std::string(name) + "(";
    bool first = true;
    // The empty string in front gives the list an element type even when there are no arguments,
    // as in Line("FillWell"); the loop skips it.
    for (const std::string& arg : {std::string(), Arg(args)...}) {
        if (first) {
            first = false;
            continue;
        }
        // A bracket at the end means nothing has been added yet, so the first argument gets no
        // comma: kind 1, id 2 and count 3 become AddToButtonCount(1,2,3).
        if (line.back() != '(')
            line += ",";
        line += arg;
    }
    return line + ")";
}

// Scene point of the screen's top left corner. It differs between x and y, so mixed-up axes or a
// forgotten conversion give a visibly wrong point.
constexpr float kOriginX = -5;
constexpr float kOriginY = -10;
constexpr float kScale = 2;

// The level screen window: the HUD's named children, a pets panel of two buttons, a
// boosters panel of four bottom buttons and a target widget at (100, 100), 50 x 40; every
// child placed where its layout puts it.
const char* const kKit =
    "<GUI>"
    "<window id='game_window' width='400' height='300'>"
    "<widget abs_pos='true' id='pause_block' x='0' y='0' width='40' height='20'/>"
    "<widget abs_pos='true' id='money' x='50' y='0' width='40' height='20'/>"
    "<widget abs_pos='true' id='goals' x='100' y='0' width='40' height='20'/>"
    "<widget abs_pos='true' id='boosters_button' x='150' y='0' width='40' height='20'/>"
    "<widget abs_pos='true' id='pets_button' x='200' y='0' width='40' height='20'/>"
    "<widget abs_pos='true' id='pets_panel' x='0' y='260' width='100' height='40'>"
    "<button abs_pos='true' id='button' x='0' y='0' width='40' height='40'/><button abs_pos='true' id='button' x='50' y='0' width='40' height='40'/>"
    "</widget>"
    "<widget abs_pos='true' id='boosters_panel' x='200' y='260' width='200' height='40'>"
    "<widget abs_pos='true' id='bottom_button' x='0' y='0' width='40' height='40'/>"
    "<widget abs_pos='true' id='bottom_button' x='50' y='0' width='40' height='40'/>"
    "<widget abs_pos='true' id='bottom_button' x='100' y='0' width='40' height='40'/>"
    "<widget abs_pos='true' id='bottom_button' x='150' y='0' width='40' height='40'/>"
    "</widget>"
    "<widget abs_pos='true' id='target' x='100' y='100' width='50' height='40'/>"
    "<drag_box_widget abs_pos='true' id='box' x='0' y='150' width='100' height='50'><inner_box>"
    "<box_widget orient='horizontal'><box_widget width='100' height='50'/><box_widget width='100' height='50'/>"
    "<box_widget width='100' height='50'/></box_widget></inner_box></drag_box_widget>"
    "</window>"
    "<image id='tutorial_arrow_ef' image='red'/>"
    "<widget id='top_notification_widget' width='200' height='50'>"
    "<image abs_pos='true' id='back' image='blue' width='200' height='50'/>"
    "<label abs_pos='true' id='title' width='100' height='20'/><label abs_pos='true' id='text' width='100' height='20'/>"
    "<label abs_pos='true' id='hint' width='100' height='20'/>"
    "</widget>"
    "<widget id='bottom_notification_widget' width='200' height='50'>"
    "<image abs_pos='true' id='back' image='blue' width='200' height='50'/>"
    "<label abs_pos='true' id='title' width='100' height='20'/><label abs_pos='true' id='text' width='100' height='20'/>"
    "<label abs_pos='true' id='hint' width='100' height='20'/>"
    "</widget>"
    "</GUI>";

} // namespace

// Each file's first parse stays for the process, so the parsed values are replaced for the
// test and put back after it.
const std::pair<const char*, const char*> kNameConfigs[3] = {
    {"products.config", R"({"list": [{"game": "egg", "id": 7}, {"game": "milk", "id": 8},
                             {"game": "goals", "id": 9}]})"},
    {"pets.config", R"({"list": [{"game": "chicken", "id": 1}, {"game": "cat", "id": 5}, {"game": "dog", "id": 6},
                         {"game": "fox", "id": 7}]})"},
    {"houses.config", R"({"houses": {"mill": 5, "car": 100, "airplane": 101, "depot": 102, "well": 103}})"},
};

// Wraps the body in an XML declaration and builds a command from its first element, so a test can
// pass just that element. A body without elements gives null; a parse failure is reported but does
// not stop the test.
std::unique_ptr<ICommand> LoadCommand(const std::string& body)
{
    const std::string xml = "<?xml version=\"1.0\"?>" + body;
    zj::core::CSettingsGroup group;
    EXPECT_TRUE(zj::core::CSettingsGroup::LoadXmlFromMemory(group, xml.data(), xml.size())) << xml;
    const zj::core::CSettingsGroup* element = group.GetFirstChild();
    return element ? CreateAndLoad(GetCommandFactory(), "command", *element) : nullptr;
}

bool CConfigOverrides::Replace(const std::string& name, const std::string& json)
{
    game::Value& parsed = GetProjectConfig(name);
    // The address is compared, not the content: this one object stands for a missing config, and
    // writing into it would change the null seen by everyone else.
    if (&parsed == &game::Value::SharedNull())
        return false;
    // Saved before the overwrite below, because parsed is a reference to the value the whole
    // process uses.
    m_saved.emplace(name, parsed);
    parsed = game::Value::FromJson(json);
    return true;
}

void CConfigOverrides::Restore()
{
    // Writes back into the same shared objects, so code holding a reference to a config sees the
    // old content again.
    for (const auto& [name, saved] : m_saved)
        GetProjectConfig(name) = saved;
    // Makes a second Restore do nothing.
    m_saved.clear();
}

// The label is what the journal prints for this object, as in ShowEnemyArrow(fox).
CTargetObject::CTargetObject(qe::CScene& scene, std::string name, float x, float y, float size)
    : qe::CImageObject(scene), label(std::move(name))
{
    SetPosition(x, y);
    SetSize(size, size);
}

bool CTargetObject::HitTest(const platform::POINT& point)
{
    // Keeps every point it is asked about, hit or not, so a test can check which coordinates
    // arrived.
    hits.push_back(point);
    const CVector2 centre = GetPosition();
    const CVector2 size = GetSize();
    // The point is in scene units and the position is the centre. Edges count as inside: at centre
    // 50 and size 20, x from 40 to 60 hits and 61 misses. The size is read at each call, so a
    // pulsing target changes its hit area.
    return std::fabs(static_cast<float>(point.x) - centre.x) <= size.x / 2 &&
           std::fabs(static_cast<float>(point.y) - centre.y) <= size.y / 2;
}

CFakeTutorialLevel::CFakeTutorialLevel(zj::gui::CBaseWidget* gameWindow, std::shared_ptr<Journal> journal)
    : window(gameWindow), m_journal(std::move(journal))
{
    const auto first = [gameWindow](const char* path) {
        // Takes the first match, or null if the layout has no such panel.
        const std::vector<zj::gui::CBaseWidget*> found = FindWidgetsByPath(path, gameWindow);
        return found.empty() ? nullptr : found.front();
    };
    petsPanel = first("/pets_panel");
    boostersPanel = first("/boosters_panel");
}

bool CFakeTutorialLevel::Press(int x, int y)
{
    // As the real windows must: the hook may replace itself while it runs.
    const PressHook copy = hook;
    // Without a hook the tap counts as not swallowed. No member is read after the copy is called,
    // because the hook may end up destroying this level.
    return copy && copy(platform::POINT{x, y});
}

void CFakeTutorialLevel::FinishClip()
{
    std::function<void()> done;
    // Empties the field before the call, so the callback may start another clip and have its own
    // callback kept, and a second FinishClip does nothing.
    done.swap(clipDone);
    if (done)
        done();
}

void CFakeTutorialLevel::SetPressHook(PressHook value)
{
    // Logged before the move below, after which value can no longer tell whether a hook was
    // passed.
    Log(Line("SetPressHook", value ? "set" : "none"));
    hook = std::move(value);
}

void CFakeTutorialLevel::SetInputLocked(bool locked)
{
    Log(Line("SetInputLocked", locked));
    inputLocked = locked;
}

CVector2 CFakeTutorialLevel::ConvertPoint(const CVector2& scene)
{
    // Scene (50, 50) gives ((50 + 5) * 2, (50 + 10) * 2) = (110, 120) on the screen.
    return {(scene.x - kOriginX) * kScale, (scene.y - kOriginY) * kScale};
}

platform::POINT CFakeTutorialLevel::ConvertPointBackInt(const platform::POINT& screen)
{
    // The inverse of ConvertPoint, cut to whole units towards zero: screen x 110 gives 50, and 111
    // gives 50.5, which also becomes 50.
    return {static_cast<platform::LONG>(static_cast<float>(screen.x) / kScale + kOriginX),
        static_cast<platform::LONG>(static_cast<float>(screen.y) / kScale + kOriginY)};
}

void CFakeTutorialLevel::PlayClip(const std::string& name, std::function<void()> done)
{
    Log(Line("PlayClip", name));
    // The clip does not end by itself: the callback waits here for FinishClip. Another PlayClip
    // before that replaces it without calling it.
    clipDone = std::move(done);
}

void CFakeTutorialLevel::DisableControls() { Log(Line("DisableControls")); }
void CFakeTutorialLevel::EnableControls() { Log(Line("EnableControls")); }
void CFakeTutorialLevel::SetPanelClosable(Panel panel, bool closable) { Log(Line("SetPanelClosable", panel, closable)); }
void CFakeTutorialLevel::ClosePanel(Panel panel) { Log(Line("ClosePanel", panel)); }

bool CFakeTutorialLevel::AddToButtonCount(int kind, int id, int count)
{
    Log(Line("AddToButtonCount", kind, id, count));
    // True just for the kind and id pairs a test has put into countedButtons; the count itself is
    // not added up.
    return countedButtons.count({kind, id}) != 0;
}

void CFakeTutorialLevel::SetFrozen(bool value)
{
    Log(Line("SetFrozen", value));
    // Kept besides the journal line, so a test can ask for the current state after the journal was
    // taken.
    frozen = value;
}

void CFakeTutorialLevel::SetFerretsDisabled(bool disabled) { Log(Line("SetFerretsDisabled", disabled)); }
void CFakeTutorialLevel::SetBearsAttackCooldown(int ms) { Log(Line("SetBearsAttackCooldown", ms)); }
void CFakeTutorialLevel::GrantFreeBoosters(int boosterId, int count) { Log(Line("GrantFreeBoosters", boosterId, count)); }
void CFakeTutorialLevel::GrantFreeAnimals(int boosterPetId, int count)
{
    Log(Line("GrantFreeAnimals", boosterPetId, count));
}

bool CFakeTutorialLevel::WasBoosterUsed(int boosterId)
{
    Log(Line("WasBoosterUsed", boosterId));
    // One answer field serves the yes or no questions and the counts alike: here anything but 0
    // means yes, while GetAnimalCount and GetDepotCount return the number itself.
    return answer != 0;
}

bool CFakeTutorialLevel::WasAnimalUsed(int boosterPetId)
{
    Log(Line("WasAnimalUsed", boosterPetId));
    return answer != 0;
}

void CFakeTutorialLevel::CancelQueuedTutorials(const std::string& id) { Log(Line("CancelQueuedTutorials", id)); }

qe::CSceneObject* CFakeTutorialLevel::BuyBuilding(int type, int place, int level, int maxLevel)
{
    Log(Line("BuyBuilding", type, place, level, maxLevel));
    // Nothing is built: the object comes from the test, and CreatePet and CreateLyingProduct
    // return the same one.
    return made;
}

qe::CSceneObject* CFakeTutorialLevel::CreatePet(int animalId)
{
    Log(Line("CreatePet", animalId));
    return made;
}

void CFakeTutorialLevel::SetHungerFraction(qe::CSceneObject* animal, float fraction)
{
    Log(Line("SetHungerFraction", animal, fraction));
}

void CFakeTutorialLevel::ApplyBoosterEffect(int kind) { Log(Line("ApplyBoosterEffect", kind)); }
void CFakeTutorialLevel::SetTimeLimit(int seconds) { Log(Line("SetTimeLimit", seconds)); }
void CFakeTutorialLevel::SetSkipCountdownOnce() { Log(Line("SetSkipCountdownOnce")); }
void CFakeTutorialLevel::SetRandomDropsEnabled(bool on) { Log(Line("SetRandomDropsEnabled", on)); }
void CFakeTutorialLevel::SetInfiniteWater(bool on) { Log(Line("SetInfiniteWater", on)); }
void CFakeTutorialLevel::SetGrassPriority(bool on) { Log(Line("SetGrassPriority", on)); }
void CFakeTutorialLevel::SetPetsCanProduce(bool on) { Log(Line("SetPetsCanProduce", on)); }
void CFakeTutorialLevel::SetGladeHidden(int place, bool hidden) { Log(Line("SetGladeHidden", place, hidden)); }
void CFakeTutorialLevel::ChangeMoney(int amount) { Log(Line("ChangeMoney", amount)); }

qe::CSceneObject* CFakeTutorialLevel::CreateLyingProduct(int productId, const CVector2& point)
{
    Log(Line("CreateLyingProduct", productId, point));
    return made;
}

int CFakeTutorialLevel::GetAnimalCount()
{
    Log(Line("GetAnimalCount"));
    return answer;
}

qe::CSceneObject* CFakeTutorialLevel::FindAnimal(int animalId)
{
    // The tables are searched in this order, so an id present in several gives the animal first,
    // then the enemy. A null entry counts as not found and the search goes on.
    for (const auto* table : {&animals, &enemies, &producing}) {
        if (qe::CSceneObject* found = Find(*table, animalId))
            return found;
    }
    return nullptr;
}

void CFakeTutorialLevel::LockBuilding(int type, bool locked) { Log(Line("LockBuilding", type, locked)); }
void CFakeTutorialLevel::SetEnemiesCanEscape(bool on) { Log(Line("SetEnemiesCanEscape", on)); }
void CFakeTutorialLevel::SetHouseTimeRemaining(int type, float seconds)
{
    Log(Line("SetHouseTimeRemaining", type, seconds));
}
void CFakeTutorialLevel::SetPetHunger(int animalId, float fraction) { Log(Line("SetPetHunger", animalId, fraction)); }
void CFakeTutorialLevel::SetCarRemainingTripTime(int seconds) { Log(Line("SetCarRemainingTripTime", seconds)); }
void CFakeTutorialLevel::ShowEnemyArrow(qe::CSceneObject* enemy) { Log(Line("ShowEnemyArrow", enemy)); }
void CFakeTutorialLevel::AddGoods(int productId, int count) { Log(Line("AddGoods", productId, count)); }

int CFakeTutorialLevel::GetDepotCount(int productId)
{
    Log(Line("GetDepotCount", productId));
    return answer;
}

void CFakeTutorialLevel::ClearWater() { Log(Line("ClearWater")); }
void CFakeTutorialLevel::FillWell() { Log(Line("FillWell")); }

bool CFakeTutorialLevel::IsWellEmpty()
{
    Log(Line("IsWellEmpty"));
    return answer != 0;
}

// Expects scene coordinates, so a screen tap has to go through ConvertPointBackInt first. Without
// grass every point is outside.
bool CFakeTutorialLevel::IsInGrassArea(const platform::POINT& scene) { return grass && grass->HitTest(scene); }

CVector2 CFakeTutorialLevel::GetGrassCenter()
{
    Log(Line("GetGrassCenter"));
    // A value set by the test wins, then the position of the grass area, then (0, 0) when there is
    // no grass.
    if (grassCentre)
        return *grassCentre;
    return grass ? grass->GetPosition() : CVector2{0, 0};
}

CVector2 CFakeTutorialLevel::GetGrassRandomPoint()
{
    Log(Line("GetGrassRandomPoint"));
    // Not random at all: a fixed point keeps the expected journal lines the same on each run.
    if (grassRandomPoint)
        return *grassRandomPoint;
    return grass ? grass->GetPosition() : CVector2{0, 0};
}

void CFakeTutorialLevel::PlantGrass(const CVector2& point, bool sound) { Log(Line("PlantGrass", point, sound)); }
void CFakeTutorialLevel::AddGrass(const CVector2& point, int size) { Log(Line("AddGrass", point, size)); }
void CFakeTutorialLevel::RemoveAllGrass() { Log(Line("RemoveAllGrass")); }

qe::CSceneObject* CFakeTutorialLevel::Find(const std::map<int, qe::CSceneObject*>& table, int id)
{
    // Uses find because the table is const and a missing id must not add an entry.
    const auto found = table.find(id);
    return found == table.end() ? nullptr : found->second;
}

bool CFakeTutorialMap::Press(int x, int y)
{
    const PressHook copy = hook;
    // Same rule as for the level: the copy lets the hook replace itself while it runs.
    return copy && copy(platform::POINT{x, y});
}

void CFakeTutorialMap::SetPressHook(PressHook value)
{
    // Same wording as the level's line, so tests can compare both journals against the same
    // strings.
    m_journal->push_back(Line("SetPressHook", value ? "set" : "none"));
    hook = std::move(value);
}

zj::gui::CBaseWidget* CFakeTutorialMap::FindShopWidget(const std::string& name)
{
    const auto found = shopWidgets.find(name);
    return found == shopWidgets.end() ? nullptr : found->second;
}

void CTutorialPortsTest::SetUp()
{
    // The base fixture comes up first, since the helpers below belong to it.
    CUiTest::SetUp();
    AddImage("red", 40, 30, [](int, int) { return 0xFFFF0000u; });
    AddImage("blue", 20, 10, [](int, int) { return 0xFF0000FFu; });
    AddImage("green", 100, 100, [](int, int) { return 0xFF00FF00u; });
    AddGuiAsset("tutorial_kit", kKit);
    WriteProjectFile("sound.config", R"({"config": {"show_tutorial_sound": "snd_tut"}})");
    for (const auto& [name, text] : kNameConfigs) {
        // The file has to exist for Replace to find a config at all, and Replace is needed as
        // well, since a file parsed by an earlier test would not be read again.
        WriteProjectFile(name, text);
        ASSERT_TRUE(m_configs.Replace(name, text)) << name;
    }
    // The same size as game_window in the kit, so window coordinates equal screen coordinates.
    Start(400, 300);
    audio.emplace();
    // The kit has to be loaded before the window, whose layout game_window is defined in it.
    ASSERT_EQ(zj::res::GetResourceManager()->LoadAsset(zj::res::MakeKey("tutorial_kit")), zj::core::kResultOk);
    window = new game::ui::CWindow(zj::res::MakeKey("game_window"));
    ASSERT_TRUE(window->IsLayoutLoaded());
    root->ShowModal(window);
    Frame();
    grass = std::make_unique<qe::CAreaObject>(scene);
    grass->SetPoints({{60, 60}, {90, 60}, {90, 90}, {60, 90}});
    context = std::make_unique<CContext>();
}

void CTutorialPortsTest::TearDown()
{
    // The context goes first: an open wait is cleaned up in its destructor, which still needs the
    // window's widgets and the level's targets.
    context.reset();
    audio.reset();
    // TearDown also runs when an assertion stopped SetUp early, in which case root may not exist
    // yet.
    if (root)
        root->CloseModal();
    window.reset();
    // Puts the shared configs back even if the test failed, so the next test in the process starts
    // from the originals.
    m_configs.Restore();
    CUiTest::TearDown();
}

CFakeTutorialLevel& CTutorialPortsTest::BindLevel(bool withPetsPanel)
{
    auto fake = std::make_unique<CFakeTutorialLevel>(window.get(), journal);
    // Imitates a level without a pets panel, though the widget itself stays in the window.
    if (!withPetsPanel)
        fake->petsPanel = nullptr;
    fake->grass = grass.get();
    // Taken before the move, which leaves fake empty. The context owns the level from then on, so
    // this pointer is valid no longer than the context keeps it.
    level = fake.get();
    map = nullptr;
    context->BindLevelPort(std::move(fake));
    return *level;
}

CFakeTutorialMap& CTutorialPortsTest::BindMap()
{
    auto fake = std::make_unique<CFakeTutorialMap>(journal);
    map = fake.get();
    // Of level and map just the one bound last is set, so a test cannot reach the other by
    // mistake.
    level = nullptr;
    context->BindMapPort(std::move(fake));
    return *map;
}

void CTutorialPortsTest::Run(uint32_t ms, uint32_t frame)
{
    // Whole frames are run, so the time is rounded up: 250 ms in frames of 100 makes three steps,
    // 300 ms in all. The frame length must not be 0, or the loop would not end.
    for (uint32_t done = 0; done < ms; done += frame) {
        Frame(frame);
        // The screen advances before the context, and the milliseconds become seconds: 100 gives
        // 0.1.
        context->Update(static_cast<float>(frame) / 1000.0f);
    }
}

std::vector<std::string> CTutorialPortsTest::TakeJournal()
{
    std::vector<std::string> taken;
    // Swaps the content and leaves the journal object in place, since the fakes hold the same one
    // and go on writing to it.
    taken.swap(*journal);
    return taken;
}

bool CTutorialPortsTest::HasDebugLine(const std::string& line) const
{
    // The whole line has to match, not a part of it.
    return std::find(app->debugLines.begin(), app->debugLines.end(), line) != app->debugLines.end();
}

zj::gui::CBaseWidget* CTutorialPortsTest::Child(const std::string& path) const
{
    const std::vector<zj::gui::CBaseWidget*> found = FindWidgetsByPath(path, window.get());
    // With several matches, such as the two buttons of the pets panel, this gives the first;
    // without one, null.
    return found.empty() ? nullptr : found.front();
}

} // namespace game::tutorial::test
