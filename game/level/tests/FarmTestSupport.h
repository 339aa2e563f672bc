#pragma once

// What the farm level's tests share: the UI kit's test host (real renderer on the software
// device, stepped time, live content) with levels written to the program folder and opened
// from the level registry, an action owner standing in for the level scene's action list,
// shop records served by the recording server, and a recording audio manager.
#include "engine/misc/anim/tests/RecordingAudioManager.h"
#include "game/app/api/testing/RecordingServer.h"
#include "game/level/GameObject.h"
#include "game/ui/tests/UiTestSupport.h"
#include "game/ui/TypeRegistration.h"
#include "qe/SceneObjectRegistry.h"
#include "qe/actions/ActionList.h"

#include <memory>
#include <string>

namespace zj::core {
class CClock;
}
namespace qe {
class CLevel;
class CScene;
} // namespace qe

namespace game::test {

// The level scene's action part: a real action list timed on the level's action clock.
class CTestActionOwner : public IActionListOwner {
public:
    explicit CTestActionOwner(zj::core::CClock* clock) : m_clock(clock) {}
    qe::actions::CAction* AddAction(qe::actions::CActionPtr& out, qe::actions::CAction* action,
        qe::actions::ActionCallback callback, void* user, bool start) override;
    zj::core::CClock* GetClock() override { return m_clock; }
    void Update() { list.Update(); }

    qe::actions::CActionList list;

private:
    zj::core::CClock* m_clock;
};

// Draws a scene as a widget: the scene unscaled at the widget's place.
class CSceneDrawWidget : public zj::gui::CWidget {
public:
    explicit CSceneDrawWidget(qe::CScene* scene);
    void Render(zj::graphics::CRenderer& renderer) override;
    zj::gui::CBaseWidget* Clone() override { return nullptr; }

private:
    qe::CScene* m_scene;
};

// Scene classes registered by "ctype" for one test; the registry is put back as it was.
class CSceneClassGuard {
public:
    CSceneClassGuard() : m_saved(qe::SceneObjectRegistry()) {}
    ~CSceneClassGuard() { qe::SceneObjectRegistry() = m_saved; }
    CSceneClassGuard(const CSceneClassGuard&) = delete;
    CSceneClassGuard& operator=(const CSceneClassGuard&) = delete;

    template <class T>
    void Register(const std::string& ctype)
    {
        qe::SceneObjectRegistry()[ctype] = CreateSceneObject<T>;
    }

private:
    qe::CSceneObjectRegistry m_saved;
};

class CFarmTest : public ui::test::CUiTest {
protected:
    // The sound, product, booster and pet configuration of every farm test.
    void SetUp() override;
    // The level instance and the registry's levels go before the host.
    void TearDown() override;
    std::unique_ptr<CTestGameApplication> MakeApplication() override;

    // The UI kit's start, then the recording audio manager over the host's.
    void Start(uint32_t width = 200, uint32_t height = 150);
    // "levels/<levelId>/level.xml" of one scene and that scene's file, then the registry
    // reloads.
    void WriteLevel(const std::string& levelId, const std::string& sceneId, const std::string& sceneAttributes,
        const std::string& objectsXml, const std::string& scriptsXml = "");
    // A new instance of the level with the scene opened (its objects loaded); the owner
    // runs on the level's action clock.
    qe::CScene* OpenScene(const std::string& levelId, const std::string& sceneId);
    // The level's step, the owner's actions and the scene's pending changes after the
    // clock moves on by ms.
    void Frame(uint32_t ms = 16);
    // The shop's product records from a "products" dictionary list, read by the profile.
    void ServeShopProducts(const std::string& productsJson);
    // The server's dictionaries (a JSON object: "missions", "constants", "products"...),
    // read by the profile's sections.
    void ServeDictionaries(const std::string& dictionariesJson);
    // The level "GameLevel" with the farm scene "Game_01" (800 x 600 unless the attributes
    // say otherwise): the background with "cloud_1".."cloud_6", the glade markers, the five
    // named farm objects, the grass field, "balance_arrow", and the prototypes of the pets,
    // a house, "product" and "drop_item" left of the scene; extra objects follow.
    // With scripts, the scene gets the guid "g1" and those script blocks.
    void WriteGameLevel(const std::string& extraObjects = "", const std::string& sceneAttributes = "size=\"800 600\"",
        const std::string& scriptsXml = "");
    // The player logged in over the dictionaries served before: the login and the
    // profile request answered, the latter with profileAnswer, and two profile frames, so
    // that the sections hold the answer and nothing is in flight.
    void LogInWith(const Value& profileAnswer);
    // The scene drawn alone, read back.
    ui::test::CFrame DrawScene();

    std::shared_ptr<qe::CLevel> level;
    qe::CScene* scene = nullptr;
    std::unique_ptr<CTestActionOwner> owner;
    CRecordingServer server;
    // Installed by Start, over the host's own.
    std::unique_ptr<zj::misc::anim::test::CRecordingAudioManager> audio;
};

// misc.config's text in the farm tests: the UI kit's sections and the arrow's times.
extern const char* const kFarmMiscConfig;

} // namespace game::test
