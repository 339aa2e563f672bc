#include "GameSceneFixture.h"

#include "game/level/AreaProduce.h"
#include "game/level/CoinObject.h"
#include "game/level/LevelGoal.h"
#include "game/level/Upgrade.h"
#include "game/level/UpgradeButton.h"
#include "game/level/UpgradeWidget.h"
#include "game/ui/Label.h"
#include "game/ui/ShipmentDialogs.h"

namespace game {
namespace {

using zj::misc::anim::test::Corners;
using zj::misc::anim::test::Kp;

// A mission model that records the end of the level and answers the offer of more time.
class CEndModel : public CMissionLevelModel {
public:
    using CMissionLevelModel::CMissionLevelModel;
    void OfferMoreTime(ui::CWindow*, std::function<void(int)> onBought, std::function<void()> onFinish) override
    {
        ++offers;
        bought = std::move(onBought);
        declined = std::move(onFinish);
    }
    void ShowWinResult(ui::CWindow*) override { ++winResults; }
    void ShowLoseResult(ui::CWindow*) override { ++loseResults; }
    void OnWin(int remainingMs) override { wins.push_back(remainingMs); }
    void OnLose() override { ++losses; }
    bool OnGoalClicked(const LevelGoal& goal) override
    {
        clicked.push_back(goal.GetTypeId());
        return true;
    }

    int offers = 0;
    std::function<void(int)> bought;
    std::function<void()> declined;
    int winResults = 0;
    int loseResults = 0;
    std::vector<int> wins;
    int losses = 0;
    std::vector<int> clicked;
};

class GameSceneEconomyTest : public GameSceneTest {
protected:
    void SetUp() override
    {
        GameSceneTest::SetUp();
        // A clip of 500 ms for the HUD's effect widgets.
        AddClip("fx", "<Clip x=\"0\" y=\"0\" w=\"40\" h=\"40\"><image id=\"n\" i_id=\"px\" vis=\"true\" p=\"0 0\" py=\"" +
                          Corners(4, 4) + "\">" + Kp(0, 0, 0, 4, 4) + Kp(500, 0, 0, 4, 4) + "</image></Clip>");
    }
    // Mission 4 with two goals to reach: 1000 coins and 3 chicks (one comes with the start).
    void ServeTwoGoals()
    {
        std::string missions = Missions();
        const std::string limit = R"({"type": 37, "val": 9})";
        missions.replace(missions.find(limit), limit.size(), R"({"type": 10, "val": 3})");
        ServeDictionaries(R"({"missions": )" + missions + "}");
    }
    void PlayTwoGoals()
    {
        ServeTwoGoals();
        Open(4);
        Step(16);
        Land();
        window->SetSize(800, 600);
    }
    void AddChicks(int n)
    {
        for (int i = 0; i < n; ++i)
            Land<CAnimalProbe>("chick", 1, 300, 300);
    }
    // Mission 4 played on the recording model.
    void PlayRecorded()
    {
        ServeTwoGoals();
        end = std::make_shared<CEndModel>(4);
        Open(4, end);
        Step(16);
        Land();
    }
    zj::gui::CClipWidget* AddHudClip(const char* name)
    {
        zj::misc::CRefPtr<zj::gui::CClipWidget> clip(new zj::gui::CClipWidget(MakeKey(name), 0, 0));
        clip->SetClip(MakeKey("fx"));
        clip->SetFlags(1);
        window->AddChild(clip);
        return clip.get();
    }
    zj::gui::CWidget* AddHudWidget(const char* name, int x, int y, int w, int h)
    {
        zj::misc::CRefPtr<zj::gui::CWidget> widget(new zj::gui::CWidget(MakeKey(name), 0, 0));
        widget->SetPositionXY(static_cast<float>(x), static_cast<float>(y));
        widget->SetSize(static_cast<float>(w), static_cast<float>(h));
        window->AddChild(widget);
        return widget.get();
    }
    // Scene and window frames.
    void Both(uint32_t ms)
    {
        Step(ms);
        window->Update();
    }
    int MoneyGoal() const { return model->GetGoals()[0].value; }
    int Plays(const std::string& sound) const
    {
        return static_cast<int>(std::count_if(audio->calls.begin(), audio->calls.end(),
            [&](const std::string& call) { return call.rfind("Play(" + sound + ",", 0) == 0; }));
    }

    std::shared_ptr<CEndModel> end;
};

TEST_F(GameSceneEconomyTest, UncountedMoneyIsSpentFirstAndNeverCountsAsSpending)
{
    const struct {
        int carry, change;
        bool counted;
        int goalChange;
    } cases[] = {
        {50, -30, true, 0},
        {50, -70, true, -20},
        {0, 40, false, 0},
        {0, 40, true, 40},
    };
    for (const auto& c : cases) {
        Play();
        Scene().ChangeMoney(1000, false);
        Scene().ChangeMoney(-1000 + c.carry, true); // the carry left is c.carry
        const int before = MoneyGoal();
        int events = 0;
        const auto handle = Scene().Subscribe(5, [&](const EventObject&) { ++events; }, false);
        const int money = model->GetMoney();
        Scene().ChangeMoney(c.change, c.counted);
        EXPECT_EQ(MoneyGoal() - before, c.goalChange) << c.carry << " " << c.change;
        EXPECT_EQ(window->GetHudValues().balance, money + c.change);
        EXPECT_EQ(events, 1);
        // What is left of the carry: a spend of it reports nothing more.
        const int carryAfter = c.counted ? std::max(c.carry + std::min(c.change, 0), 0) : c.carry + c.change;
        const int mid = MoneyGoal();
        Scene().ChangeMoney(-carryAfter, true);
        EXPECT_EQ(MoneyGoal(), mid) << c.carry << " " << c.change;
        Scene().ChangeMoney(-1, true);
        EXPECT_EQ(MoneyGoal(), std::max(mid - 1, 0)) << c.carry << " " << c.change;
        TearDown();
        SetUp();
    }
}

TEST_F(GameSceneEconomyTest, CoinsPlayOneSoundAndTheMoneyArrivesAtOnce)
{
    Play();
    const int money = model->GetMoney();
    Scene().AddMoneyWithCoins(40, {100, 100});
    EXPECT_EQ(model->GetMoney(), money + 40);
    EXPECT_EQ(Plays("snd_coins"), 1);
    Step(1000);
    Step(1);
}

TEST_F(GameSceneEconomyTest, TenCoinsFlyFromThePoint)
{
    classes.Register<CCoinObject>("coin_object");
    WriteGameLevel("<image id=\"coin_fx\" ctype=\"coin_object\" image_id=\"px\" offset=\"-300 -300\" size=\"20 20\"/>");
    Play();
    const auto coins = [&] {
        int n = 0;
        for (size_t i = 0; i < Objects().GetObjectCount(); ++i)
            n += dynamic_cast<CCoinObject*>(Objects().GetObject(i)) != nullptr ? 1 : 0;
        return n;
    };
    const int before = coins();
    Scene().AddMoneyWithCoins(40, {100, 100});
    Objects().ApplyPendingChanges();
    EXPECT_EQ(coins() - before, 10);
}

TEST_F(GameSceneEconomyTest, TheLastCoinRunsTheFinishCheck)
{
    PlayTwoGoals();
    AddChicks(2);
    Both(0); // the praise without its clip ends in the next update
    ASSERT_FALSE(Scene().IsPaused());
    Scene().AddMoneyWithCoins(1000, {100, 100});
    ASSERT_TRUE(Scene().AreGoalsComplete());
    ASSERT_FALSE(Scene().IsFinishPending());
    Step(999);
    Step(1);
    Step(1);
    EXPECT_TRUE(Scene().IsFinishPending());
}

TEST_F(GameSceneEconomyTest, TrySpendWaitsForTheStartDropAndShowsTheArrowWhenShort)
{
    Serve();
    Open(4);
    window->SetSize(800, 600);
    AddHudWidget("balance_label", 100, 10, 60, 20);
    Step(16);
    EXPECT_FALSE(Scene().TrySpend(100, {0, 0}));
    EXPECT_EQ(model->GetMoney(), 150);
    Land();
    EXPECT_TRUE(Scene().TrySpend(100, {0, 0}));
    EXPECT_EQ(model->GetMoney(), 50);
    CArrowPointer* arrow = Scene().GetBalanceArrow();
    ASSERT_NE(arrow, nullptr);
    arrow->Hide();
    EXPECT_FALSE(Scene().TrySpend(60, {0, 0}));
    EXPECT_EQ(model->GetMoney(), 50);
    EXPECT_FALSE(arrow->HasFlag(qe::CSceneObject::kFlagHidden));
    EXPECT_TRUE(arrow->GetFadeAction());
    const zj::misc::CVector2 target = window->ConvertPointBack({160, 20});
    const zj::misc::CVector2 size = arrow->GetSize();
    EXPECT_FLOAT_EQ(arrow->GetPosition().x, target.x + size.x / 2 + 20);
    EXPECT_FLOAT_EQ(arrow->GetPosition().y, target.y + size.y / 2);
    EXPECT_EQ(Plays("action_fail"), 1);
}

TEST_F(GameSceneEconomyTest, ADiamondDropFliesToTheLabelOnlyWhenThereIsOne)
{
    Play();
    window->SetSize(800, 600);
    EXPECT_FLOAT_EQ(Scene().CollectDiamondDrop().x, 0.0f);
    AddHudWidget("dimond_label", 200, 10, 40, 20);
    const zj::misc::CVector2 at = Scene().CollectDiamondDrop();
    // The window is the scene's size here: no centring offset.
    EXPECT_FLOAT_EQ(at.x, 220.0f);
    EXPECT_FLOAT_EQ(at.y, 30.0f);
}

TEST_F(GameSceneEconomyTest, PlayClipRunsTheLatestCallbackOnceAfterTheClip)
{
    Play();
    zj::gui::CClipWidget* cool = AddHudClip("cool");
    int first = 0, second = 0;
    window->PlayClip("cool", [&] { ++first; });
    EXPECT_EQ(cool->GetFlags() & 1u, 0u);
    Both(200);
    window->PlayClip("cool", [&] { ++second; });
    Both(400);
    EXPECT_EQ(second, 0);
    Both(101);
    Both(1);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    Both(600);
    EXPECT_EQ(second, 1);

    int missing = 0;
    window->PlayClip("no_such_clip", [&] { ++missing; });
    EXPECT_EQ(missing, 0);
    Both(0);
    EXPECT_EQ(missing, 1);
}

TEST_F(GameSceneEconomyTest, TheFirstOfTwoGoalsIsPraisedWithAPause)
{
    PlayTwoGoals();
    zj::gui::CClipWidget* cool = AddHudClip("cool");
    Scene().ChangeMoney(1000, true);
    EXPECT_TRUE(Scene().IsPaused());
    EXPECT_FALSE(window->GetHudValues().controlsEnabled);
    EXPECT_EQ(cool->GetFlags() & 1u, 0u);
    Both(499);
    EXPECT_TRUE(Scene().IsPaused());
    Both(2);
    Both(1);
    EXPECT_FALSE(Scene().IsPaused());
    EXPECT_TRUE(window->GetHudValues().controlsEnabled);
    // The last goal: no praise.
    AddChicks(2);
    ASSERT_TRUE(Scene().AreGoalsComplete());
    EXPECT_FALSE(Scene().IsPaused());
}

TEST_F(GameSceneEconomyTest, AClickedGoalIsFoundByItsNumber)
{
    PlayRecorded();
    const struct {
        int number;
        std::vector<int> clicked;
    } cases[] = {{2, {10}}, {1, {1}}, {0, {}}, {3, {}}};
    for (const auto& c : cases) {
        end->clicked.clear();
        Scene().SendEvent(8, Value(c.number));
        EXPECT_EQ(end->clicked, c.clicked) << c.number;
    }
}

TEST_F(GameSceneEconomyTest, AnAnimalFromThePanelIsBoughtAtItsShopPrice)
{
    ServeDictionaries(R"({"missions": )" + Missions() +
                      R"(, "products": [{"id": 2, "price_buy": 30}, {"id": 12, "price_buy": 4, "special": 1},
                                        {"id": 7, "price_buy": 3}]})");
    Open(4);
    Step(16);
    Land();
    Scene().ChangeMoney(-100, true);
    const struct {
        int kind, money, moneyAfter, made;
    } cases[] = {{2, 50, 20, 1}, {2, 10, 10, 0}, {3, 50, 50, 0}};
    for (const auto& c : cases) {
        Scene().ChangeMoney(c.money - model->GetMoney(), true);
        const int animals = Scene().GetAnimalCount();
        Scene().SendEvent(0, Value(c.kind));
        Step(1);
        Step(1);
        EXPECT_EQ(model->GetMoney(), c.moneyAfter) << c.kind << " " << c.money;
        EXPECT_EQ(Scene().GetAnimalCount() - animals, c.made) << c.kind << " " << c.money;
    }
    // Special products need crystals, which the player lacks: the airplane stays.
    Scene().SendAirplane({{7, 2}, {12, 1}});
    EXPECT_TRUE(Scene().GetAirplane()->GetOrder().empty());
    Scene().SendAirplane({{7, 2}});
    const std::vector<ProductStack>& stacks = Scene().GetAirplane()->GetOrder();
    ASSERT_EQ(stacks.size(), 1u);
    EXPECT_EQ(stacks[0].GetId(), 7);
    EXPECT_EQ(stacks[0].count, 2);
}

TEST_F(GameSceneEconomyTest, PetsOfTheEightKindsAreMade)
{
    Play();
    EXPECT_EQ(Scene().CreatePet(9), nullptr);
    EXPECT_EQ(Scene().CreatePet(0), nullptr);
    CPet* chick = Scene().CreatePet(2);
    ASSERT_NE(chick, nullptr);
    EXPECT_EQ(chick->GetId(), 2);
}

TEST_F(GameSceneEconomyTest, AnimalsGoInStacksOfFiveAndLeaveWithTheCar)
{
    Play();
    const int onFarm = Scene().GetAnimalCount();
    for (int i = 0; i < 7; ++i)
        Land<CAnimalProbe>("chick", 2, 300, 300);
    CGameScene::Order stacks;
    for (const auto& entry : Scene().CollectAnimalStacks())
        if (entry.first == 2)
            stacks.push_back(entry);
    EXPECT_EQ(stacks, (CGameScene::Order{{2, 5}, {2, 2}}));
    Scene().RemoveAnimals(2, 5);
    EXPECT_EQ(Scene().GetAnimalCount(), onFarm + 2);
    // No trip time in the shop: the car is back with the money at once.
    const int32_t money = model->GetMoney();
    Scene().SendCar({{2, 3}, {9, 4}}, 70);
    EXPECT_EQ(Scene().GetAnimalCount(), onFarm);
    const auto& taken = static_cast<CDepotProbe*>(Scene().GetDepot())->taken;
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0], std::make_pair(9, 4));
    EXPECT_EQ(model->GetMoney(), money + 70);
}

TEST_F(GameSceneEconomyTest, TheCarDialogsOrderSendsTheCar)
{
    Play();
    Land<CAnimalProbe>("chick", 2, 300, 300);
    Scene().SendEvent(3);
    auto* dialog = dynamic_cast<CCarDialog*>(window->GetModalWindow().get());
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(Scene().IsSkipCountdownOnce());
    EXPECT_EQ(dialog->GetAnimalStacks(), Scene().CollectAnimalStacks());
    std::vector<std::string> events;
    ShipmentResultEvent result(CCarDialog::kResultId);
    result.AddEntry(2, 1);
    result.AddEntry(9, 4);
    result.money = 55;
    const int32_t money = model->GetMoney();
    dialog->SendEvent(result);
    EXPECT_EQ(model->GetMoney(), money + 55);
    const auto& taken = static_cast<CDepotProbe*>(Scene().GetDepot())->taken;
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0], std::make_pair(9, 4));
}

TEST_F(GameSceneEconomyTest, TheAirplaneDialogsOrderSendsTheAirplane)
{
    Play();
    Scene().SendEvent(4);
    auto* dialog = dynamic_cast<CAirplaneDialog*>(window->GetModalWindow().get());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetModel(), model.get());
    ShipmentResultEvent result(CAirplaneDialog::kResultId);
    result.AddEntry(7, 2);
    dialog->SendEvent(result);
    ASSERT_EQ(Scene().GetAirplane()->GetOrder().size(), 1u);
    EXPECT_EQ(Scene().GetAirplane()->GetOrder()[0].count, 2);
}

TEST_F(GameSceneEconomyTest, BoostersAreUsableOnlyWhenTheyHaveSomethingToDo)
{
    Play();
    const struct {
        int id;
        bool usable;
    } cases[] = {{1, false}, {2, false}, {3, true}, {4, true}, {5, false}, {6, true}, {7, false}, {0, false}};
    for (const auto& c : cases)
        EXPECT_EQ(Scene().CanUseBooster(c.id), c.usable) << c.id;
    for (CProductionPet* animal : Scene().GetProductionAnimals().Snapshot())
        animal->SetProtected(true);
    EXPECT_FALSE(Scene().CanUseBooster(6));
}

TEST_F(GameSceneEconomyTest, AFreeGrassBoosterPlantsSixteenPatchesUnderItsEffect)
{
    Play();
    Scene().GrantFreeBoosters(4, 1);
    int used = 0;
    const auto handle = Scene().Subscribe(6, [&](const EventObject&) { ++used; }, false);
    const int planted = Scene().GetAreaProduce()->GetPlantedCount();
    const int feeding = Plays("feeding");
    Scene().UseBooster(4, {100, 100});
    EXPECT_TRUE(Scene().WasBoosterUsed(4));
    EXPECT_EQ(used, 1);
    EXPECT_TRUE(Scene().IsPaused());
    EXPECT_FALSE(window->GetHudValues().controlsEnabled);
    Step(1);
    Step(1);
    EXPECT_EQ(Scene().GetAreaProduce()->GetPlantedCount(), planted + 16);
    EXPECT_EQ(Plays("feeding"), feeding + 1);
    EXPECT_FALSE(Scene().IsPaused());
    EXPECT_TRUE(window->GetHudValues().controlsEnabled);
    // The free list is empty now and the player has none in stock: nothing more.
    Scene().UseBooster(4, {100, 100});
    EXPECT_EQ(used, 1);
}

TEST_F(GameSceneEconomyTest, AFreeDogIsCreatedAfterItsEffect)
{
    Play();
    Scene().GrantFreeAnimals(1, 1);
    const size_t dogs = Scene().GetDogs().Size();
    Scene().UseAnimal(6, {100, 100});
    EXPECT_TRUE(Scene().WasAnimalUsed(1));
    Step(1);
    Step(1);
    Step(1);
    EXPECT_GE(Scene().GetDogs().Size() + Scene().GetLandingPets().Size(), dogs + 1);
}

TEST_F(GameSceneEconomyTest, TimeOverOffersMoreTimeAndADeclineLosesOnce)
{
    PlayRecorded();
    AddHudClip("fail_ef");
    Scene().OnTimeOver();
    EXPECT_EQ(end->offers, 1);
    EXPECT_TRUE(Scene().IsFinishPending());
    const uint32_t limit = Scene().GetTimer().GetLimit();
    end->bought(30);
    EXPECT_EQ(Scene().GetTimer().GetLimit(), limit + 30000);
    EXPECT_FALSE(Scene().IsFinishPending());
    EXPECT_EQ(window->GetHudValues().levelTime, static_cast<int32_t>(Scene().GetTimer().GetRemaining(true)));

    Scene().OnTimeOver();
    end->declined();
    Scene().TryFinish();
    EXPECT_EQ(end->losses, 1);
    EXPECT_TRUE(Scene().IsFinishing());
    EXPECT_EQ(end->loseResults, 0);
    Both(501);
    Both(1);
    EXPECT_EQ(end->loseResults, 1);
    EXPECT_TRUE(Scene().IsPaused());
    Scene().ForceFinish();
    EXPECT_EQ(end->losses, 1);
}

TEST_F(GameSceneEconomyTest, ATournamentsFinishEventEndsTheLevelOnce)
{
    PlayRecorded();
    end->SendEvent(5, Value());
    end->SendEvent(5, Value());
    EXPECT_TRUE(window->IsFinishing());
    EXPECT_EQ(end->losses, 1);
}

TEST_F(GameSceneEconomyTest, CompleteGoalsWinOnceAtTheQuestQueryOfIdZero)
{
    PlayRecorded();
    AddHudClip("success_ef");
    Scene().ChangeMoney(1000, true);
    Both(0); // no praise clip: it ends in the next update
    AddChicks(2);
    ASSERT_TRUE(Scene().IsFinishPending());
    Value other(Value::ValueTypeObject);
    other["id"] = 3;
    Scene().ProvideQuestProgress(other);
    EXPECT_TRUE(end->wins.empty());
    Value zero(Value::ValueTypeObject);
    zero["id"] = 0;
    Scene().ProvideQuestProgress(zero);
    Scene().ProvideQuestProgress(zero);
    Scene().CompleteLevelNow();
    ASSERT_EQ(end->wins.size(), 1u);
    EXPECT_TRUE(Scene().IsPaused());
    EXPECT_TRUE(Called(*audio, "PauseAll(1)"));
    EXPECT_EQ(end->winResults, 0);
    Both(501);
    Both(1);
    EXPECT_EQ(end->winResults, 1);
}

TEST_F(GameSceneEconomyTest, QuestDropsWinWhenTheLastItemIsCollected)
{
    PlayRecorded();
    Scene().SetQuestDrops({"pic_a", "pic_b"});
    Scene().DropQuestItemsOrWin();
    const std::vector<CQuestItem*> items = Scene().GetQuestItems().Snapshot();
    if (items.empty()) {
        // The level has no "quest_item" prototype: the win comes at once.
        EXPECT_EQ(end->wins.size(), 1u);
        return;
    }
    ASSERT_EQ(items.size(), 2u);
    Scene().OnQuestItemCollected(items[0]);
    EXPECT_TRUE(end->wins.empty());
    Scene().OnQuestItemCollected(items[1]);
    EXPECT_EQ(end->wins.size(), 1u);
}

} // namespace
} // namespace game

namespace game {
namespace {

// An upgrade whose answers the test sets.
class CUpgradeProbe : public CUpgrade {
public:
    void Upgrade() override {}
    void ApplyUpgrade() override { ++applied; }
    int32_t GetUpgradePrice() const override { return price; }
    int32_t GetLevel() const override { return level; }
    int32_t GetMaxLevel() const override { return maxLevel; }

    int32_t price = 500;
    int32_t level = 1;
    int32_t maxLevel = 3;
    int applied = 0;
};

TEST_F(GameSceneEconomyTest, TheCarsUpgradeIsPricedByTheShopsCarRecords)
{
    ServeDictionaries(R"({"missions": )" + Missions() + R"(, "shops": {"transports": [
        {"id": 1, "level": 1, "price": 100}, {"id": 1, "level": 2, "price": 200}, {"id": 1, "level": 3, "price": 300},
        {"id": 2, "level": 1, "price": 7}]}})");
    Open(4);
    Step(16);
    Land();
    CCar& car = *Scene().GetCar();
    car.Setup(window.get(), &Scene(), 1, 3);
    EXPECT_EQ(car.GetUpgradePrice(), 200);
    car.Upgrade(); // 150 is not enough
    EXPECT_EQ(car.GetLevel(), 1);
    EXPECT_EQ(model->GetMoney(), 150);
    Scene().ChangeMoney(100, true);
    car.Upgrade();
    EXPECT_EQ(car.GetLevel(), 2);
    EXPECT_EQ(model->GetMoney(), 50);
    EXPECT_EQ(car.GetUpgradePrice(), 300);
    // At the limit the price is 0 and nothing is bought.
    car.Setup(window.get(), &Scene(), 3, 3);
    EXPECT_EQ(car.GetUpgradePrice(), 0);
    car.Upgrade();
    car.ApplyUpgrade();
    EXPECT_EQ(car.GetLevel(), 3);
    EXPECT_EQ(model->GetMoney(), 50);
}

TEST_F(GameSceneEconomyTest, TheUpgradeHelpersStopAtTheLimit)
{
    Play();
    CUpgradeProbe probe;
    int setTo = 0;
    const auto set = [&](int level) { setTo = level; };
    const struct {
        int level, money;
        int applied, setTo, moneyAfter;
    } cases[] = {{1, 499, 0, 2, 499}, {1, 500, 1, 2, 0}, {3, 500, 0, 0, 500}, {4, 500, 0, 0, 500}};
    for (const auto& c : cases) {
        probe.level = c.level;
        probe.applied = 0;
        setTo = 0;
        Scene().ChangeMoney(c.money - model->GetMoney(), true);
        UpgradeThroughScene(probe, Scene(), {10, 10});
        ApplyUpgradeThroughScene(probe, Scene(), set);
        EXPECT_EQ(probe.applied, c.applied) << c.level << " " << c.money;
        EXPECT_EQ(setTo, c.setTo) << c.level << " " << c.money;
        EXPECT_EQ(model->GetMoney(), c.moneyAfter) << c.level << " " << c.money;
    }
}

// An upgrade probe that counts its purchases.
class CBuyingProbe : public CUpgradeProbe {
public:
    explicit CBuyingProbe(std::vector<std::string>* log) : m_log(log) {}
    void Upgrade() override { m_log->push_back("upgrade"); }

private:
    std::vector<std::string>* m_log;
};

// Hears its children's events.
class CRecordingParent : public ui::CWidget {
public:
    explicit CRecordingParent(std::vector<std::string>* log) : ui::CWidget(zj::res::CAssetKey(), 0, 0), m_log(log) {}
    void OnEvent(const char* name, zj::gui::CBaseWidget*) override { m_log->push_back(std::string("parent ") + name); }

private:
    std::vector<std::string>* m_log;
};

TEST_F(GameSceneEconomyTest, TheUpgradeWidgetShowsThePriceInTheMoneysColourAndBuysOnPress)
{
    Play();
    std::vector<std::string> calls;
    CBuyingProbe probe(&calls);
    zj::misc::CRefPtr<CRecordingParent> parent(new CRecordingParent(&calls));
    zj::misc::CRefPtr<CUpgradeWidget> widget(new CUpgradeWidgetLeft());
    zj::misc::CRefPtr<ui::CLabel> cost(new ui::CLabel());
    cost->SetName(MakeKey("cost_upgrade"));
    widget->AddChild(cost);
    parent->AddChild(widget);
    widget->SetUpgrade(&probe, &Scene());
    EXPECT_EQ(cost->GetText(), u"500");
    const struct {
        int money;
        uint32_t colour;
    } cases[] = {{499, 0xFFFF0000u}, {500, 0xFFFFFFFFu}, {10, 0xFFFF0000u}};
    for (const auto& c : cases) {
        Scene().ChangeMoney(c.money - model->GetMoney(), true);
        widget->Update();
        EXPECT_EQ(cost->GetColor().ToArgb(), c.colour) << c.money;
    }
    widget->OnEvent("pressed", widget.get());
    EXPECT_EQ(calls, (std::vector<std::string>{"parent pressed", "upgrade"}));
    // Other events only reach the parent; without a label nothing breaks.
    widget->OnEvent("released", widget.get());
    EXPECT_EQ(calls.size(), 3u);
    zj::misc::CRefPtr<CUpgradeWidget> bare(new CUpgradeWidgetRight());
    bare->SetUpgrade(&probe, &Scene());
    bare->Update();
    EXPECT_EQ(bare->GetTemplateName(), "game_house_upgrade_right");
}

TEST_F(GameSceneEconomyTest, AnUpgradePlateFollowsTheMoneyAndBuysInModeOne)
{
    classes.Register<CUpgradeButton>("upgrade_button");
    WriteGameLevel("<group id=\"upgrade_plate\" ctype=\"upgrade_button\"><image id=\"upgrade_plate_image\" "
                   "image_id=\"px\" offset=\"-300 -300\" size=\"40 20\"/></group>");
    Play();
    std::vector<std::string> calls;
    CBuyingProbe probe(&calls);
    CUpgradeButton* plate = CreateUpgradePlate(&Scene(), &probe, "");
    ASSERT_NE(plate, nullptr);
    EXPECT_EQ(plate->GetMode(), 1);
    ASSERT_NE(plate->GetImage(), nullptr);
    const struct {
        int money;
        bool disabled;
        int mode;
        bool taken;
        int clicks;
        size_t upgrades;
    } cases[] = {
        {499, true, 1, false, 0, 0},
        {500, false, 0, true, 1, 0},
        {500, false, 1, true, 1, 1},
    };
    for (const auto& c : cases) {
        calls.clear();
        Scene().ChangeMoney(c.money - model->GetMoney(), true);
        plate->Update();
        plate->SetMode(c.mode);
        EXPECT_EQ(plate->IsDisabled(), c.disabled) << c.money;
        EXPECT_EQ(plate->GetImage()->HasFlag(qe::CSceneObject::kFlagNoTouch), c.disabled) << c.money; // locked
        const int clicks = Plays("snd_click");
        EXPECT_EQ(plate->OnTouch({0, 0}), c.taken) << c.money << " " << c.mode;
        EXPECT_EQ(Plays("snd_click") - clicks, c.clicks) << c.money << " " << c.mode;
        EXPECT_EQ(calls.size(), c.upgrades) << c.money << " " << c.mode;
    }
    plate->SetFlipped(true);
    EXPECT_EQ(plate->GetImage()->GetFlipBits(), 1u);
    plate->SetFlipped(false);
    EXPECT_EQ(plate->GetImage()->GetFlipBits(), 0u);
}

} // namespace
} // namespace game
