/*
 * Builds the farm tests' world out of text: config files, level XML and server dictionaries are
 * written first, and then the ordinary registry, profile and scene code reads them. A test
 * normally writes a level, opens its scene and steps it frame by frame, with shop records served
 * before a login is played through. The level, its scene and the action owner form one chain,
 * because the scene pointer and the owner's clock both come from the level. They are therefore
 * dropped and rebuilt together, dependents first.
 */
#include "FarmTestSupport.h"

#include "engine/graphics/Renderer.h"
#include "game/app/tests/GameTestSupport.h"
#include "game/profile/Profile.h"
#include "qe/Level.h"
#include "qe/LevelRegistry.h"
#include "qe/Scene.h"

#include <filesystem>

#include <gtest/gtest.h>

namespace game::test {

namespace {

std::string Xml(const std::string& body) { return "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + body; }

} // namespace

const char* const kFarmMiscConfig = R"({"config": {"wifi_settings": {"check_connection": false},
    "user_agreement_settings": {}, "arrow_pointer": {"show_time": 200, "hide_time": 100}}})";

qe::actions::CAction* CTestActionOwner::AddAction(qe::actions::CActionPtr& out, qe::actions::CAction* action,
    qe::actions::ActionCallback callback, void* user, bool start)
{
    out = action;
    list.Add(action, callback, user, start);
    return action;
}

CSceneDrawWidget::CSceneDrawWidget(qe::CScene* scene)
    : zj::gui::CWidget(zj::res::EmptyKey(), 0, 0), m_scene(scene)
{
}

void CSceneDrawWidget::Render(zj::graphics::CRenderer& renderer)
{
    // A scene that failed to open is null here, and the widget then draws nothing.
    if (m_scene != nullptr)
        m_scene->Render(renderer);
}

void CFarmTest::SetUp()
{
    ui::test::CUiTest::SetUp();
    WriteProjectFile("sound.config", R"({"config": {"house_landing": "snd_house_land"}})");
    WriteProjectFile("misc.config", kFarmMiscConfig);
    WriteProjectFile("products.config",
        R"({"list": [{"id": 3, "game": "product_milk", "icon": "icon_milk"}, {"id": 12, "game": "p12"},
                     {"id": 13}, {"id": 17}, {"id": 22}, {"id": 27}]})");
    WriteProjectFile("boosters.config", R"({"list": [{"id": 2, "icon_image": "booster_icon"}]})");
    WriteProjectFile("pets.config", R"({"list": [{"id": 6, "icon": "dog_icon"}]})");
}

void CFarmTest::Start(uint32_t width, uint32_t height)
{
    ui::test::CUiTest::Start(width, height);
    audio = std::make_unique<zj::misc::anim::test::CRecordingAudioManager>();
}

void CFarmTest::TearDown()
{
    audio.reset();
    // The owner keeps a raw pointer to the level's action clock, and scene points into the level,
    // so both go before the level is released.
    owner.reset();
    scene = nullptr;
    level.reset();
    std::error_code ignored;
    // The error code overload keeps a failed removal from throwing out of the teardown. The reload
    // after it makes the registry read the folder again, so that this test's levels do not carry
    // over to the next one.
    std::filesystem::remove_all(ProgramFolder() / "levels", ignored);
    qe::GetLevelRegistry().ReloadLevels(true);
    ui::test::CUiTest::TearDown();
}

std::unique_ptr<CTestGameApplication> CFarmTest::MakeApplication()
{
    auto application = std::make_unique<CTestGameApplication>();
    application->server = &server;
    return application;
}

void CFarmTest::WriteLevel(const std::string& levelId, const std::string& sceneId, const std::string& sceneAttributes,
    const std::string& objectsXml, const std::string& scriptsXml)
{
    WriteFile(ProgramFolder(), "levels/" + levelId + "/level.xml",
        Xml("<level id=\"" + levelId + "\" packages=\"\"><scenes><scene id=\"" + sceneId + "\"/></scenes></level>"));
    WriteFile(ProgramFolder(), "levels/" + levelId + "/" + sceneId + ".xml",
        Xml("<scene id=\"" + sceneId + "\" " + sceneAttributes + "><objects>" + objectsXml + "</objects>" +
            (scriptsXml.empty() ? "" : "<scripts>" + scriptsXml + "</scripts>") + "</scene>"));
    // The registry must read the folder again before CreateLevel can see the new files. Writing
    // the same ids again replaces the earlier level, which is how a test changes its scene.
    qe::GetLevelRegistry().ReloadLevels(true);
}

qe::CScene* CFarmTest::OpenScene(const std::string& levelId, const std::string& sceneId)
{
    // The old owner goes first because its clock belongs to the level replaced below. For an
    // unknown level id the function returns null with owner, scene and level all empty.
    owner.reset();
    scene = nullptr;
    level = qe::GetLevelRegistry().CreateLevel(levelId.c_str());
    if (!level)
        return nullptr;
    scene = level->FindScene(zj::res::MakeKey(sceneId));
    if (scene != nullptr)
        scene->Open();
    // The owner is made even when the level lacks the scene, so a null result can still leave a
    // level that Frame updates.
    owner = std::make_unique<CTestActionOwner>(level->GetActionClock());
    return scene;
}

void CFarmTest::Frame(uint32_t ms)
{
    // Time moves on first, then the level, then the actions timed on the level's clock, and the
    // scene last, so it sees what the actions did in this frame. The null checks let a test step
    // frames before it opens a level.
    ui::test::CUiTest::Frame(ms);
    if (level)
        level->Update();
    if (owner)
        owner->Update();
    if (scene != nullptr)
        scene->Update();
}

void CFarmTest::ServeShopProducts(const std::string& productsJson)
{
    ServeDictionaries("{\"products\": " + productsJson + "}");
}

void CFarmTest::ServeDictionaries(const std::string& dictionariesJson)
{
    server.SetReady(true);
    server.SetDictionaries(Value::FromJson(dictionariesJson));
    // The server runs before the profile in each round, so the profile can read in the same round
    // what the server has just delivered. The second round serves whatever the profile asked for
    // in the first.
    for (int i = 0; i < 2; ++i) {
        server.Update();
        app->GetProfile()->Update();
    }
}

// The assertions end only this function when they fail, so the calling test runs on unless it
// checks for a fatal failure itself.
void CFarmTest::LogInWith(const Value& profileAnswer)
{
    const auto frame = [this] {
        server.Update();
        app->GetProfile()->Update();
    };
    frame();
    ASSERT_TRUE(app->GetProfile()->SocialLogin("fb/1", "v", "t"));
    // The login is the newest request at this point, hence the last index. The frame after its
    // answer lets the profile send its own request.
    ASSERT_TRUE(server.Answer(server.GetSentCount() - 1, Value::FromJson(R"({"user_id": 8})")));
    frame();
    // Taken again because the count has grown: if the login was request 4, the profile request is
    // 5 and the loop below covers 0 to 4. The check on cmd stops the test if another request came
    // last.
    const size_t profileRequest = server.GetSentCount() - 1;
    ASSERT_EQ(server.GetSent(profileRequest).data["cmd"].AsInt(), 2);
    ASSERT_TRUE(server.Answer(profileRequest, profileAnswer));
    // The results are ignored on purpose, since the range includes the login request, which
    // already has its answer.
    for (size_t index = 0; index < profileRequest; ++index)
        server.Answer(index, Value::FromJson("{}"));
    frame();
    frame();
}

namespace {

std::string Image(const std::string& id, int x, int y, int w, int h, const std::string& more = "")
{
    return "<image id=\"" + id + "\" image_id=\"px\" offset=\"" + std::to_string(x) + " " + std::to_string(y) +
        "\" size=\"" + std::to_string(w) + " " + std::to_string(h) + "\" " + more + "/>";
}

// A farm object: a group of the class with its first level child "<id>_01".
std::string FarmGroup(const std::string& id, const std::string& ctype, int x, int y)
{
    return "<group id=\"" + id + "\" ctype=\"" + ctype + "\">" + Image(id + "_01", x, y, 40, 40) + "</group>";
}

std::string GameSceneObjects()
{
    std::string clouds;
    for (int n = 1; n <= 6; ++n)
        clouds += Image("cloud_" + std::to_string(n), 100 * n, 40, 60, 20);
    std::string xml = "<group id=\"background\">" + clouds + "</group>";
    xml += "<group id=\"glade\" object_flags=\"2\">" + Image("glade_03", 100, 400, 10, 10) +
        Image("glade_012", 200, 400, 10, 10) + Image("glade_12", 300, 400, 10, 10) + "</group>";
    xml += FarmGroup("airplane", "airplane", 700, 100) + FarmGroup("car", "car", 700, 500) +
        FarmGroup("depot", "depot", 400, 300) + FarmGroup("well", "well", 100, 300);
    // The corners span x 200 to 600 and y 350 to 550, a field of 400 x 200.
    xml += "<area id=\"area_produce\" ctype=\"area_produce\"><point offset=\"200 350\"/><point offset=\"600 350\"/>"
           "<point offset=\"600 550\"/><point offset=\"200 550\"/></area>";
    xml += Image("balance_arrow", 20, 20, 10, 10, "ctype=\"arrow_pointer\"");
    // Prototypes, out of the way of taps.
    const char* const prototypes[][2] = {{"chick", "production_pet"}, {"bees", "production_bee_pet"}, {"cat", "cat"},
        {"dog", "dog"}, {"bear", "bear"}, {"ferret", "ferret"}, {"limited_bear", "limited_bear"},
        {"limited_ferret", "limited_ferret"}, {"house_a", "house"}, {"product", "product"},
        {"drop_item", "drop_item"}};
    // Each pair is the object's id, then its ctype. The 40 x 40 image at -500 ends at -460 on both
    // axes, well outside the scene.
    for (const auto& prototype : prototypes)
        xml += FarmGroup(prototype[0], prototype[1], -500, -500);
    return xml;
}

} // namespace

void CFarmTest::WriteGameLevel(
    const std::string& extraObjects, const std::string& sceneAttributes, const std::string& scriptsXml)
{
    // The leading space separates the guid from the caller's last attribute.
    const std::string attributes = scriptsXml.empty() ? sceneAttributes : sceneAttributes + " guid=\"g1\"";
    WriteLevel("GameLevel", "Game_01", attributes, GameSceneObjects() + extraObjects, scriptsXml);
}

ui::test::CFrame CFarmTest::DrawScene()
{
    zj::misc::CRefPtr<CSceneDrawWidget> widget(new CSceneDrawWidget(scene));
    return Draw(widget);
}

} // namespace game::test
