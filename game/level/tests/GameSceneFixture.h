#pragma once

// The level scene's test fixture: a mission level screen over the farm level, the least
// farm classes' probes and a recording tutorial, shared by the scene's test files.
#include "FarmTestSupport.h"

#include "game/app/tests/GameTestSupport.h"
#include "game/profile/tests/SectionTestHost.h"

#include "engine/core/Clock.h"
#include "game/app/GameApplication.h"
#include "game/level/Airplane.h"
#include "game/level/AreaProduce.h"
#include "game/level/Car.h"
#include "game/level/Depot.h"
#include "game/level/DropItem.h"
#include "game/level/Enemy.h"
#include "game/level/GameScene.h"
#include "game/level/HelperPets.h"
#include "game/level/House.h"
#include "game/level/LevelModel.h"
#include "game/level/Product.h"
#include "game/level/ProductionPet.h"
#include "game/level/SceneWidgets.h"
#include "game/level/Well.h"
#include "game/profile/Profile.h"
#include "game/profile/Protocol.h"
#include "game/tutorial/Context.h"
#include "game/tutorial/Tutorial.h"
#include "game/tutorial/TutorialRegistry.h"
#include "game/ui/GameWindow.h"
#include "engine/gui/ClipWidget.h"
#include "engine/misc/anim/tests/ClipContentTestSupport.h"
#include "platform/crt/Rand.h"
#include "qe/tests/ScriptBlockTestSupport.h"
#include "qe/GroupObject.h"
#include "qe/ImageObject.h"
#include "qe/Level.h"
#include "qe/Scene.h"

#include <algorithm>
#include <string>
#include <vector>

namespace game {
namespace {

using zj::res::MakeKey;

// Probes: the least classes with answers a test sets and the calls it counts.

class CDepotProbe : public CDepot {
public:
    using CDepot::CDepot;
    std::unique_ptr<qe::CSceneObject> Clone() const override { return std::make_unique<CDepotProbe>(*this); }
    bool CanStore(int32_t productId, int32_t) override { return productId != refused; }
    void OnProductArrived(int32_t productId) override { arrived.push_back(productId); }
    int32_t TakeGoods(int32_t type, int32_t count) override { return taken.emplace_back(type, count), count; }
    bool OnTouch(const platform::POINT&) override { return ++touches, true; }
    void StartLanding() override { CGameObject::StartLanding(), OnLanded(); }

    int32_t refused = -1;
    std::vector<int32_t> arrived;
    std::vector<std::pair<int32_t, int32_t>> taken;
    int touches = 0;
};

// The transports land at once, as the other start objects do here; their own fall is
// tested with them.
class CCarProbe : public CCar {
public:
    using CCar::CCar;
    std::unique_ptr<qe::CSceneObject> Clone() const override { return std::make_unique<CCarProbe>(*this); }
    void StartLanding() override { CGameObject::StartLanding(), OnLanded(); }
};

class CAirplaneProbe : public CAirplane {
public:
    using CAirplane::CAirplane;
    std::unique_ptr<qe::CSceneObject> Clone() const override { return std::make_unique<CAirplaneProbe>(*this); }
    void StartLanding() override { CGameObject::StartLanding(), OnLanded(); }
};

// The well lands at once too; its own fall is tested with it.
class CWellProbe : public CWell {
public:
    using CWell::CWell;
    std::unique_ptr<qe::CSceneObject> Clone() const override { return std::make_unique<CWellProbe>(*this); }
    void StartLanding() override { CGameObject::StartLanding(), OnLanded(); }
};

class CBearProbe : public CBear {
public:
    using CBear::CBear;
    std::unique_ptr<qe::CSceneObject> Clone() const override { return std::make_unique<CBearProbe>(*this); }
    bool CanAttack() override { return canAttack; }
    int GetSafeRadius() override { return 40; }
    void Attack() override { ++attacks; }
    void SetAttackCooldown(int ms) override { cooldown = ms; }
    bool IsCatchable() override { return true; }

    bool canAttack = true;
    int attacks = 0;
    int cooldown = 0;
};

class CFerretProbe : public CFerret {
public:
    using CFerret::CFerret;
    std::unique_ptr<qe::CSceneObject> Clone() const override { return std::make_unique<CFerretProbe>(*this); }
    bool CanSteal() override { return target == nullptr; }
    bool StartStealing(CProduct* product) override { return target = product, true; }
    void OnProductGone(CProduct* product) override
    {
        if (product == target)
            target = nullptr;
    }
    void DropTarget() override { target = nullptr, ++drops; }
    CProduct* GetTarget() override { return target; }

    CProduct* target = nullptr;
    int drops = 0;
};

class CCatProbe : public CCat {
public:
    using CCat::CCat;
    std::unique_ptr<qe::CSceneObject> Clone() const override { return std::make_unique<CCatProbe>(*this); }
    bool IsIdle() override { return target == nullptr; }
    bool StartCollecting(CProduct* product) override { return target = product, true; }
    void OnProductGone(CProduct* product) override { gone.push_back(product); }
    CProduct* GetTarget() override { return target; }

    CProduct* target = nullptr;
    std::vector<CProduct*> gone;
};

class CDogProbe : public CDog {
public:
    using CDog::CDog;
    std::unique_ptr<qe::CSceneObject> Clone() const override { return std::make_unique<CDogProbe>(*this); }
    bool IsIdle() override { return target == nullptr; }
    void StartChase(CEnemy* enemy) override { target = enemy; }
    void OnEnemyGone(CEnemy* enemy) override
    {
        if (enemy == target)
            target = nullptr;
    }
    CEnemy* GetTarget() override { return target; }

    CEnemy* target = nullptr;
};

class CAnimalProbe : public CProductionPet {
public:
    using CProductionPet::CProductionPet;
    std::unique_ptr<qe::CSceneObject> Clone() const override { return std::make_unique<CAnimalProbe>(*this); }
    void LeavePlay() override { ++leaves; }

    int leaves = 0;
};

class CProductProbe : public CProduct {
public:
    using CProduct::CProduct;
    std::unique_ptr<qe::CSceneObject> Clone() const override { return std::make_unique<CProductProbe>(*this); }
    bool OnTouch(const platform::POINT&) override { return ++touches, false; }

    int touches = 0;
};

class CDropItemProbe : public CDropItem {
public:
    using CDropItem::CDropItem;
    std::unique_ptr<qe::CSceneObject> Clone() const override { return std::make_unique<CDropItemProbe>(*this); }
    bool OnTouch(const platform::POINT&) override { return ++touches, takes; }

    bool takes = true;
    int touches = 0;
};

// A tutorial that records the scene's calls; each has its own context.
class CRecordingTutorial : public tutorial::CTutorial {
public:
    explicit CRecordingTutorial(std::string id, std::vector<std::string>* log) : m_id(std::move(id)), m_log(log)
    {
        m_context.Subscribe("x", [this](const EventObject& event) { Note("x " + std::to_string(const_cast<EventObject&>(event).GetParams().AsInt())); },
            false);
    }
    void StartOnLevel(CGameScene*) override { Note("start on level"); }
    void StartStep() override
    {
        Note("step");
        if (onStep)
            onStep();
    }
    void Update(float seconds) override { Note("update " + std::to_string(static_cast<int>(seconds * 1000))); }
    void UpdateContext(float seconds) override
    {
        Note("context " + std::to_string(static_cast<int>(seconds * 1000)));
    }
    void Reset() override { Note("reset"); }
    bool CanStart() override { return canStart; }
    bool IsFinished() override { return finished; }
    tutorial::CContext* GetContext() override { return &m_context; }
    const std::string& GetId() const override { return m_id; }

    bool canStart = false;
    bool finished = false;
    std::function<void()> onStep;

private:
    void Note(const std::string& what) { m_log->push_back(m_id + ": " + what); }

    std::string m_id;
    std::vector<std::string>* m_log;
    tutorial::CContext m_context;
};

// A mission model whose registry offers the recording tutorials.
class CTutorialModel : public CMissionLevelModel {
public:
    using CMissionLevelModel::CMissionLevelModel;
    TutorialList& GetAvailableTutorials(TutorialList& out) override
    {
        out = tutorials;
        return out;
    }
    TutorialList tutorials;
};

// Whether the audio manager was asked that.
[[maybe_unused]] bool Called(const zj::misc::anim::test::CRecordingAudioManager& audio, const std::string& call)
{
    return std::find(audio.calls.begin(), audio.calls.end(), call) != audio.calls.end();
}

const char kPets[] = R"({"config": {"start_min_fall_delay": 0.5, "start_max_fall_delay": 0.5},
    "list": [{"id": 1, "game": "chick", "attack": true, "goal": 10}, {"id": 2, "game": "chick", "goal": 11},
             {"id": 4, "game": "bees", "goal": 12}, {"id": 5, "game": "cat"}, {"id": 6, "game": "dog", "icon": "dog_icon"},
             {"id": 7, "game": "bear"}, {"id": 8, "game": "ferret"}, {"id": 9, "game": "limited_bear"},
             {"id": 10, "game": "limited_bear"}, {"id": 11, "game": "limited_ferret"}, {"id": 12, "game": "limited_ferret"}]})";

// Mission 4: plane products, the pets 1, 5, 6 and 4 (0, 13 and -1 are none), one house to
// build; mission 1 has no car.
std::string Missions(const std::string& enemyTimes = "[]")
{
    return R"([{"mission_id": 1, "area_id": 1, "start_money": 20, "time_1": 60, "time_2": 45, "time_3": 30},
        {"mission_id": 4, "parent_mission_id": 3, "area_id": 1, "start_money": 150, "start_grass": 2,
         "time_1": 60, "time_2": 45, "time_3": 30, "goals": [{"type": 1, "val": 1000}, {"type": 37, "val": 9}],
         "pets": [0, 1, 5, 6, 4, 13, -1], "houses": [{"type": 4, "position": 3, "upgrade": 0}, {"type": 0, "position": 12}],
         "plane_product_id": [3], "enemy_times": )" +
        enemyTimes + "}]";
}

class GameSceneTest : public test::CFarmTest {
protected:
    void SetUp() override
    {
        CFarmTest::SetUp();
        AddImage("px", 2, 2, [](int, int) { return 0xFFFFFFFFu; });
        WriteProjectFile("pets.config", kPets);
        WriteProjectFile("products.config",
            R"({"list": [{"id": 3, "game": "product_milk"}, {"id": 7}, {"id": 8}, {"id": 12}, {"id": 13}]})");
        WriteProjectFile("goals.config", R"({"list": [{"id": 1}, {"id": 37}, {"id": 28}, {"id": 10}]})");
        WriteProjectFile("houses.config", R"({"list": [{"id": 4, "game": "house_a"}]})");
        // The coins' sound of the economy tests joins the farm tests' sounds.
        WriteProjectFile("sound.config", R"({"config": {"house_landing": "snd_house_land", "coins_in_sound": "snd_coins",
            "upgrade_button_click": "snd_click"}})");
        AddContent();
        Start(800, 600);
        classes.Register<CAirplane>("airplane");
        classes.Register<CCar>("car");
        classes.Register<CDepotProbe>("depot");
        classes.Register<CWell>("well");
        classes.Register<CAreaProduce>("area_produce");
        classes.Register<CArrowPointer>("arrow_pointer");
        classes.Register<CHouse>("house");
        classes.Register<CProductProbe>("product");
        classes.Register<CDropItemProbe>("drop_item");
        classes.Register<CCarProbe>("car");
        classes.Register<CAirplaneProbe>("airplane");
        classes.Register<CAnimalProbe>("production_pet");
        classes.Register<CBeeProductionPet>("production_bee_pet");
        classes.Register<CCatProbe>("cat");
        classes.Register<CDogProbe>("dog");
        classes.Register<CBearProbe>("bear");
        classes.Register<CFerretProbe>("ferret");
        classes.Register<CLimitedBear>("limited_bear");
        classes.Register<CLimitedFerret>("limited_ferret");
        classes.Register<CWellProbe>("well");
        WriteGameLevel();
        platform::crt::srand(1);
    }
    // Pictures, clips and layouts of a derived fixture: the host serves only what is
    // added before it starts.
    virtual void AddContent() {}
    void TearDown() override
    {
        window.reset();
        model.reset();
        CFarmTest::TearDown();
    }

    void Serve(const std::string& enemyTimes = "[]", const std::string& constants = "[]")
    {
        ServeDictionaries(R"({"missions": )" + Missions(enemyTimes) + R"(, "constants": )" + constants + "}");
    }

    // The level screen over the mission's model, started as its creators start it.
    CGameWindow& Open(int missionId, std::shared_ptr<CMissionLevelModel> made = nullptr)
    {
        model = made ? made : std::make_shared<CMissionLevelModel>(missionId);
        model->Start();
        window = zj::misc::CRefPtr<CGameWindow>(new CGameWindow(model));
        return *window;
    }
    CGameScene& Scene() { return *window->GetGameScene(); }
    qe::CScene& Objects() { return *Scene().GetScene(); }
    // One frame of ms: the clocks move on, then the scene's frame.
    void Step(uint32_t ms)
    {
        CUiTest::Frame(ms);
        Scene().Update();
    }
    // The start objects' delays of 500 ms run out, their actions report it in the next
    // frame, and the timer starts in the frame after that.
    void Land()
    {
        Step(501);
        Step(1);
        Step(1);
    }
    // Opens mission 4 and runs the start drop until everything has landed.
    void Play(const std::string& enemyTimes = "[]")
    {
        Serve(enemyTimes);
        Open(4);
        Step(16);
        Land();
        ASSERT_FALSE(Scene().GetTimer().IsFrozen());
    }
    template <class T>
    T* Spawn(const std::string& prototype, float x, float y)
    {
        T* object = CloneScenePrototype<T>(&Scene(), prototype);
        object->SetPosition(x, y);
        Objects().AddObject(object);
        // On the scene at once, so that a removal in the same frame is the scene's.
        Objects().ApplyPendingChanges();
        return object;
    }
    // A pet of the kind landed at (x, y).
    template <class T>
    T* Land(const std::string& prototype, int kind, float x, float y)
    {
        T* pet = Spawn<T>(prototype, x, y);
        pet->SetScene(&Scene());
        pet->LoadConfig(CConfigManager::GetInstance()->GetPet(kind));
        pet->StartLanding();
        return pet;
    }
    // The player logged in over the dictionaries served before, as the game logs in: the
    // profile answer holds three lives of five and the members of answerJson, "cash"
    // merged member by member ("real_money", "real_game"), the others as given ("levels",
    // "purchased_items"). The commands the login queued are taken. A model made before
    // would keep records the login replaces: Open after it.
    void LogIn(const std::string& answerJson = "{}")
    {
        Value answer = Value::FromJson(R"({"cash": {"life": 3, "max_life": 5}})");
        const Value members = Value::FromJson(answerJson);
        for (const auto& [key, value] : members.AsMap()) {
            if (key != "cash") {
                answer[key] = value;
                continue;
            }
            for (const auto& [member, number] : value.AsMap())
                answer["cash"][member] = number;
        }
        LogInWith(answer);
        QueuedCommands();
    }
    // The deferred commands queued since the last call, as "<cmd> <data>".
    std::vector<std::string> QueuedCommands() { return test::TakeQueuedCommands(server, *app->GetProfile()->GetProtocol()); }
    CProductProbe* Lying(int id, float x, float y)
    {
        auto* product = static_cast<CProductProbe*>(Scene().CreateProduct(id, {x, y}));
        Scene().AddLyingProduct(product);
        return product;
    }

    test::CSceneClassGuard classes;
    // What the recording tutorials saw; they report their Reset when the scene goes.
    std::vector<std::string> log;
    std::shared_ptr<CMissionLevelModel> model;
    zj::misc::CRefPtr<CGameWindow> window;
};

template <class T>
std::vector<T*> Members(const CObjectSet<T>& set)
{
    return set.Snapshot();
}


} // namespace
} // namespace game
