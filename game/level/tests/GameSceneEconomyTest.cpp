/*
 * Drives a level scene through its money, goals, boosters, transports, upgrades and ending, and
 * checks the model, the HUD values, the sound log and the queued profile commands. The first
 * fixture adds images, a mission with two short goals and a model that records the level's end;
 * the second puts a logged-in profile under it, and a parameterised one reuses that for the
 * purchase choices. Dictionaries are served before mission 4 opens, and the start drop has to land
 * before money can be spent. Time then passes in small frames, because a clip's callback can
 * arrive a frame after its time is up.
 */
#include "GameSceneFixture.h"

#include "engine/res/ResourceManager.h"
#include "game/app/GameAccessors.h"
#include "game/app/WindowsManager.h"
#include "game/level/AreaProduce.h"
#include "game/level/CoinObject.h"
#include "game/level/LevelGoal.h"
#include "game/level/QuestItem.h"
#include "game/level/Upgrade.h"
#include "game/level/UpgradeButton.h"
#include "game/level/UpgradeWidget.h"
#include "game/profile/ClientInfo.h"
#include "game/profile/ClientLevels.h"
#include "game/profile/ClientShop.h"
#include "game/ui/Button.h"
#include "game/ui/BuyLevelTimeWindow.h"
#include "game/ui/Label.h"
#include "game/ui/QuickBuyPopup.h"
#include "game/ui/ShipmentDialogs.h"

namespace game {
namespace {

using zj::misc::anim::test::Corners;
using zj::misc::anim::test::Kp;

// The left and right halves of the plate's frames 0 to 3.
constexpr uint32_t kPlateColours[4][2] = {
    {0x00FF00u, 0xFFFF00u}, {0x0000FFu, 0x0000FFu}, {0x0000FFu, 0x0000FFu}, {0xFF0000u, 0xFFFFFFu}};
// The colour of the icon's pixels without their alpha. It equals none of the plate colours, so a
// drawn pixel tells icon and plate apart.
constexpr uint32_t kIconColour = 0xFF00FFu;

// A mission model that records the end of the level and answers the offer of more time.
class CEndModel : public CTutorialModel {
public:
    using CTutorialModel::CTutorialModel;
    // Keeps both callbacks instead of opening a window, so the test decides when, and whether, the
    // player buys or declines. Nothing runs until the test calls one of them.
    void OfferMoreTime(ui::CWindow*, std::function<void(int)> onBought, std::function<void()> onFinish) override
    {
        ++offers;
        bought = std::move(onBought);
        declined = std::move(onFinish);
    }
    // The two result calls are counted apart from OnWin and OnLose because they come later: the
    // outcome is decided first, and the result is shown once the ending clip has played.
    void ShowWinResult(ui::CWindow*) override { ++winResults; }
    void ShowLoseResult(ui::CWindow*) override { ++loseResults; }
    void OnWin(int remainingMs) override { wins.push_back(remainingMs); }
    void OnLose() override { ++losses; }
    // Records the goal's type id, not its place in the list, so that the click test can tell which
    // goal a number led to.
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
    // One entry for each win reported, so the size shows a level won twice as well as one not won.
    std::vector<int> wins;
    int losses = 0;
    std::vector<int> clicked;
};

// Fixture for scenes without a prepared profile. Its helpers come in pairs: one readies the
// dictionaries or the model, the other opens mission 4 with them, so whatever shapes the mission
// has to be called before Open.
class GameSceneEconomyTest : public GameSceneTest {
protected:
    void AddContent() override
    {
        // The plate's four frames of 40 x 20, each two-coloured to show a mirror, and its
        // icon.
        AddImage("plate_strip", 160, 20, [](int x, int) { return kPlateColours[x / 40][(x % 40) / 20] | 0xFF000000u; });
        // The frames cut the strip at x 0, 40, 80 and 120. Frame 3 therefore shows pixels 120 to
        // 159: 130 / 40 gives row 3 of the colour table, and (130 % 40) / 20 gives its left
        // colour, red. Frames 1 and 2 are plain blue, so a plate that stops on a middle frame is
        // easy to notice.
        AddAnimatedImage("plate_frames", "plate_strip",
            "<AnimationData><frames width=\"40\" height=\"20\"><frame/><frame x=\"40\"/><frame x=\"80\"/>"
            "<frame x=\"120\"/></frames><sequence type=\"loop\"><frame number=\"0\" delay=\"100\"/>"
            "<frame number=\"1\" delay=\"100\"/><frame number=\"2\" delay=\"100\"/>"
            "<frame number=\"3\" delay=\"100\"/></sequence></AnimationData>");
        // One colour throughout, so the drawing test can stretch the picture to its 8 x 6 box
        // without scaling changing a pixel's value.
        AddImage("plate_icon", 4, 4, [](int, int) { return 0xFFFF00FFu; });
        WriteProjectFile("goals.config", R"({"list": [{"id": 1}, {"id": 37}, {"id": 28}, {"id": 10}, {"id": 35}]})");
        // A clip of 500 ms for the HUD's effect widgets.
        AddClip("fx", "<Clip x=\"0\" y=\"0\" w=\"40\" h=\"40\"><image id=\"n\" i_id=\"px\" vis=\"true\" p=\"0 0\" py=\"" +
                          Corners(4, 4) + "\">" + Kp(0, 0, 0, 4, 4) + Kp(500, 0, 0, 4, 4) + "</image></Clip>");
    }
    // Mission 4 with two goals to reach: 1000 coins and 3 chicks (one comes with the start).
    void ServeTwoGoals()
    {
        std::string missions = Missions();
        const std::string limit = R"({"type": 37, "val": 9})";
        // The goal is swapped by its exact text. If the fixture's mission stops containing it,
        // find returns npos and replace throws std::out_of_range, so the test breaks here and does
        // not go on with the wrong goals.
        missions.replace(missions.find(limit), limit.size(), R"({"type": 10, "val": 3})");
        ServeDictionaries(R"({"missions": )" + missions + "}");
    }
    void PlayTwoGoals()
    {
        // The dictionaries come first because the mission's goals are read from them. The single
        // frame and Land() then bring the start drop down, without which the scene refuses to
        // spend money.
        ServeTwoGoals();
        Open(4);
        Step(16);
        Land();
        // With the window as large as the scene there is no centring offset, so HUD positions can
        // be compared with scene positions directly.
        window->SetSize(800, 600);
    }
    // The farm starts with one chick, so two more reach the goal of 3.
    void AddChicks(int n)
    {
        for (int i = 0; i < n; ++i)
            Land<CAnimalProbe>("chick", 1, 300, 300);
    }
    // Mission 4 played on the recording model.
    void PlayRecorded(bool listen = false)
    {
        // Unlike PlayTwoGoals this keeps the model in end and leaves the window's size alone.
        // Listen has to run between making the model and opening the level, because the tutorial
        // it adds is offered by the model.
        ServeTwoGoals();
        end = std::make_shared<CEndModel>(4);
        if (listen)
            Listen(*end);
        Open(4, end);
        Step(16);
        Land();
    }
    // Puts a 500 ms clip on the HUD under the name the game looks up. Without such a widget an
    // effect ends in the next update, so a test adds one when it needs to look at the time in
    // between.
    zj::gui::CClipWidget* AddHudClip(const char* name)
    {
        zj::misc::CRefPtr<zj::gui::CClipWidget> clip(new zj::gui::CClipWidget(MakeKey(name), 0, 0));
        clip->SetClip(MakeKey("fx"));
        // Bit 0 is set at the start so that a test can see it cleared once the clip is played.
        clip->SetFlags(1);
        window->AddChild(clip);
        // The local reference ends here. The pointer is borrowed and lasts as long as the window
        // keeps the child.
        return clip.get();
    }
    // A bare widget with a name and a box is enough for the labels that the scene finds by name
    // and uses as a target, such as the balance label the arrow points at.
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
        // Scene time passes before the window updates. With 0 ms no time passes, yet callbacks
        // that wait for the next update still run, which is how tests clear a praise that has no
        // clip.
        Step(ms);
        window->Update();
    }
    // The scene's events heard from now on by a tutorial the model offers (queued, never
    // started), as "<name>" or "<name> <number>"; before Open.
    void Listen(CTutorialModel& made)
    {
        // The tutorial serves as an ear only: its context receives the scene's events although it
        // is not started. Its own log entries go to log, the events to heard.
        auto tap = std::make_shared<CRecordingTutorial>("tap", &log);
        for (const char* name : {"goal clicked", "car sent", "airplane sent", "use booster", "use animal"}) {
            // The callback keeps the name as a pointer, which outlives the loop because the names
            // are string literals.
            tap->GetContext()->Subscribe(name,
                [this, name](const EventObject& event) {
                    const Value& params = const_cast<EventObject&>(event).GetParams();
                    // An event without parameters is recorded by its name alone, such as "car
                    // sent"; one with a number gets it appended, such as "use booster 4".
                    heard.push_back(params.GetType() == Value::ValueTypeNull ? name : name + (" " + std::to_string(params.AsInt())));
                },
                false);
        }
        made.tutorials.push_back(tap);
    }
    // Progress of the mission's first goal, which is the money goal in the missions used here.
    // Putting another goal in front would make the callers measure the wrong thing.
    int MoneyGoal() const { return model->GetGoals()[0].value; }
    // Counts calls that begin with the sound's name and a comma, so a sound whose name merely
    // starts the same is left out. The log covers the time since set-up, so callers compare with
    // an earlier count where the sound may have played before.
    int Plays(const std::string& sound) const
    {
        return static_cast<int>(std::count_if(audio->calls.begin(), audio->calls.end(),
            [&](const std::string& call) { return call.rfind("Play(" + sound + ",", 0) == 0; }));
    }

    // Set by PlayRecorded and by the praise test; null in tests that open the level another way.
    std::shared_ptr<CEndModel> end;
    std::vector<std::string> heard;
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
        // Money added with false raises the balance but not the goal, and becomes a carry of 1000
        // that later spending uses up first. The next line spends it down to the amount the case
        // wants, so the goal has not moved yet.
        Scene().ChangeMoney(1000, false);
        Scene().ChangeMoney(-1000 + c.carry, true); // the carry left is c.carry
        // For a carry of 50 and a spend of 70, the first 50 come from the carry and 20 from the
        // counted money, so the goal drops by 20 while the balance drops by 70.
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
        // The carry left in the four cases is 20, 0, 40 and 0. Spending exactly that much must
        // leave the goal still, and the next single coin must lower it, which pins the carry from
        // both sides. The goal's value does not go below 0.
        const int mid = MoneyGoal();
        Scene().ChangeMoney(-carryAfter, true);
        EXPECT_EQ(MoneyGoal(), mid) << c.carry << " " << c.change;
        Scene().ChangeMoney(-1, true);
        EXPECT_EQ(MoneyGoal(), std::max(mid - 1, 0)) << c.carry << " " << c.change;
        // A new scene is needed because the carry and the goal would run on into the next case.
        // The loop ends on SetUp so that the framework's own TearDown finds a fixture to take
        // down.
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
    // Nothing is checked here. The two frames run past the longest coin flight, so the test also
    // covers its end.
    Step(1000);
    Step(1);
}

TEST_F(GameSceneEconomyTest, TenCoinsFlyFromThePoint)
{
    // The level file names the class in ctype, so both the class and the file have to be in place
    // before Play loads the level.
    classes.Register<CCoinObject>("coin_object");
    WriteGameLevel("<image id=\"coin_fx\" ctype=\"coin_object\" image_id=\"px\" offset=\"-300 -300\" size=\"20 20\"/>");
    Play();
    const auto coins = [&] {
        int n = 0;
        for (size_t i = 0; i < Objects().GetObjectCount(); ++i)
            n += dynamic_cast<CCoinObject*>(Objects().GetObject(i)) != nullptr ? 1 : 0;
        return n;
    };
    // Coins already in the level would be counted too, so the test compares with the number before
    // the call.
    const int before = coins();
    Scene().AddMoneyWithCoins(40, {100, 100});
    // New objects join the list when pending changes are applied; counting earlier would miss the
    // ten coins.
    Objects().ApplyPendingChanges();
    EXPECT_EQ(coins() - before, 10);
}

TEST_F(GameSceneEconomyTest, TheLastCoinRunsTheFinishCheckAfter750To999Ms)
{
    // Coins with a picture, so that each takes its duration and its size from the sequence.
    classes.Register<CCoinObject>("coin_object");
    WriteGameLevel("<image id=\"coin_fx\" ctype=\"coin_object\" image_id=\"px\" offset=\"-300 -300\" size=\"20 20\"/>");
    // The flight time is drawn at random. Several seeds, each on a fresh scene, check the same
    // bounds for different draws.
    for (unsigned seed : {1u, 2u, 3u, 5u, 8u, 13u}) {
        PlayTwoGoals();
        // The chicks reach their goal first, so the coins below complete the last one. That
        // earlier goal is praised with a pause, which has to be over before the flight is timed.
        AddChicks(2);
        Both(0); // the praise without its clip ends in the next update
        ASSERT_FALSE(Scene().IsPaused());
        // Seeded right before the coins are made, so that their random draws depend on the seed
        // and not on what ran earlier.
        platform::crt::srand(seed);
        Scene().AddMoneyWithCoins(1000, {100, 100});
        // The goals are complete as soon as the money is added, yet the finish check waits for the
        // last coin to arrive.
        ASSERT_TRUE(Scene().AreGoalsComplete());
        // One millisecond short of the earliest end. The frame of 0 ms lets a flight that ended
        // too soon report itself, so the expectation below would catch it.
        Step(749);
        Step(0);
        EXPECT_FALSE(Scene().IsFinishPending()) << seed;
        // Brings the total to 749 + 250 = 999 ms, the latest end allowed.
        Step(250);
        // The flight's nested actions report their end a frame per level.
        for (int i = 0; i < 4; ++i)
            Step(1);
        EXPECT_TRUE(Scene().IsFinishPending()) << seed;
        TearDown();
        SetUp();
        // The fixture has been renewed, so the coin class and the level file are put back before
        // the next seed opens its level.
        classes.Register<CCoinObject>("coin_object");
        WriteGameLevel("<image id=\"coin_fx\" ctype=\"coin_object\" image_id=\"px\" offset=\"-300 -300\" size=\"20 20\"/>");
    }
}

TEST_F(GameSceneEconomyTest, TrySpendWaitsForTheStartDropAndShowsTheArrowWhenShort)
{
    Serve();
    // The level is opened by hand, without Land(), to look at the time while the start drop is
    // still falling.
    Open(4);
    window->SetSize(800, 600);
    AddHudWidget("balance_label", 100, 10, 60, 20);
    Step(16);
    CArrowPointer* arrow = Scene().GetBalanceArrow();
    ASSERT_NE(arrow, nullptr);
    // Hidden first, so that its flag shows whether a refused spend brought it up.
    arrow->Hide();
    // The player has 150, so 100 could be paid. It is refused because the drop has not landed, and
    // no money is taken.
    EXPECT_FALSE(Scene().TrySpend(100, {0, 0}));
    EXPECT_FALSE(Scene().TrySpend(1000, {0, 0}));
    EXPECT_EQ(model->GetMoney(), 150);
    EXPECT_TRUE(arrow->HasFlag(qe::CSceneObject::kFlagHidden)); // nothing shown before the drop has landed
    EXPECT_EQ(Plays("action_fail"), 0);
    Land();
    EXPECT_TRUE(Scene().TrySpend(100, {0, 0}));
    EXPECT_EQ(model->GetMoney(), 50);
    // After the first purchase 50 are left, so 60 is refused for lack of money. This refusal,
    // unlike the two early ones, shows the arrow and plays the sound.
    EXPECT_FALSE(Scene().TrySpend(60, {0, 0}));
    EXPECT_EQ(model->GetMoney(), 50);
    EXPECT_FALSE(arrow->HasFlag(qe::CSceneObject::kFlagHidden));
    EXPECT_TRUE(arrow->GetFadeAction());
    // The middle of the label's right edge: 100 + 60 = 160 across and 10 + 20 / 2 = 20 down. The
    // arrow's position lies half its width plus 20 to the right of that point and half its height
    // below it.
    const zj::misc::CVector2 target = window->ConvertPointBack({160, 20});
    const zj::misc::CVector2 size = arrow->GetSize();
    EXPECT_FLOAT_EQ(arrow->GetPosition().x, target.x + size.x / 2 + 20);
    EXPECT_FLOAT_EQ(arrow->GetPosition().y, target.y + size.y / 2);
    // A count of 1 over the whole test also shows that the refusals before landing were silent.
    EXPECT_EQ(Plays("action_fail"), 1);
}

TEST_F(GameSceneEconomyTest, ADiamondDropFliesToTheLabelOnlyWhenThereIsOne)
{
    Play();
    window->SetSize(800, 600);
    // Without the label there is nowhere to fly to, and the returned point is zero.
    EXPECT_FLOAT_EQ(Scene().CollectDiamondDrop().x, 0.0f);
    AddHudWidget("dimond_label", 200, 10, 40, 20);
    const zj::misc::CVector2 at = Scene().CollectDiamondDrop();
    // The window is the scene's size here: no centring offset.
    EXPECT_FLOAT_EQ(at.x, 220.0f);
    // The target is the middle of the label's lower edge: 200 + 40 / 2 = 220 and 10 + 20 = 30.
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
    // Rewound and playing: the clip's objects move on meanwhile.
    for (const auto& object : cool->GetClip().GetObjects())
        EXPECT_GT(object->GetCurrentTime(), 0);
    // Playing the same clip again rewinds it and replaces the waiting callback. The 400 ms that
    // follow would complete the first run (200 + 400 = 600) but not the second, so both counters
    // still have to be 0 afterwards.
    window->PlayClip("cool", [&] { ++second; });
    Both(400);
    EXPECT_EQ(second, 0);
    // 400 + 101 passes the clip's 500 ms, and the extra frame delivers the callback. The first one
    // was replaced and stays at 0.
    Both(101);
    Both(1);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    // Longer than another full run of the clip, to show that the callback is not repeated.
    Both(600);
    EXPECT_EQ(second, 1);

    int missing = 0;
    // A name with no widget is logged and its callback still runs, but in the next update and not
    // inside the call. A caller waiting for an effect is therefore not left hanging when the HUD
    // has no clip for it.
    window->PlayClip("no_such_clip", [&] { ++missing; });
    EXPECT_EQ(missing, 0);
    EXPECT_NE(std::find(app->debugLines.begin(), app->debugLines.end(), "CGameWindow::PlayClip no clip no_such_clip"),
        app->debugLines.end());
    Both(0);
    EXPECT_EQ(missing, 1);
}

TEST_F(GameSceneEconomyTest, TheFirstOfTwoGoalsIsPraisedWithAPause)
{
    PlayTwoGoals();
    zj::gui::CClipWidget* cool = AddHudClip("cool");
    AddHudClip("clip_countdown"); // play goes on without it
    // Reaches the coin goal while the chick goal is open, so play stops for the praise and the HUD
    // controls are switched off.
    Scene().ChangeMoney(1000, true);
    EXPECT_TRUE(Scene().IsPaused());
    EXPECT_FALSE(window->GetHudValues().controlsEnabled);
    EXPECT_EQ(cool->GetFlags() & 1u, 0u);
    // The praise lasts as long as its clip: still paused at 499 ms, then 501 ms and one more frame
    // bring play back. Had the countdown run as well, the controls would stay off for another 500
    // ms.
    Both(499);
    EXPECT_TRUE(Scene().IsPaused());
    Both(2);
    Both(1);
    EXPECT_FALSE(Scene().IsPaused());
    EXPECT_TRUE(window->GetHudValues().controlsEnabled);
    // The last goal: no praise.
    AddChicks(2);
    // Completing the level starts no praise, so the scene is not paused at this point.
    ASSERT_TRUE(Scene().AreGoalsComplete());
    EXPECT_FALSE(Scene().IsPaused());
}

TEST_F(GameSceneEconomyTest, AClickedGoalIsFoundByItsNumber)
{
    PlayRecorded(true);
    // Goal numbers count from 1: number 2 is the second goal, of type 10, and number 1 the first,
    // of type 1. Both 0 and 3 lie outside the two goals; they reach neither the model nor the
    // tutorial.
    const struct {
        int number;
        std::vector<int> clicked;
    } cases[] = {{2, {10}}, {1, {1}}, {0, {}}, {3, {}}};
    for (const auto& c : cases) {
        end->clicked.clear();
        heard.clear();
        Scene().SendEvent(8, Value(c.number));
        EXPECT_EQ(end->clicked, c.clicked) << c.number;
        EXPECT_EQ(heard, c.clicked.empty() ? std::vector<std::string>{} : std::vector<std::string>{"goal clicked"})
            << c.number;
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
    // Takes the starting 150 down to 50, the balance of the first case.
    Scene().ChangeMoney(-100, true);
    const struct {
        int kind, money, moneyAfter, made;
    } cases[] = {{2, 50, 20, 1}, {2, 10, 10, 0}, {3, 50, 50, 0}};
    // Kind 2 costs 30, so 50 becomes 20 and one animal appears, while 10 is too little and nothing
    // changes. Kind 3 has no product record here, so it cannot be bought however much money there
    // is.
    for (const auto& c : cases) {
        Scene().ChangeMoney(c.money - model->GetMoney(), true);
        const int animals = Scene().GetAnimalCount();
        Scene().SendEvent(0, Value(c.kind));
        // The new animal is counted after two frames, not inside the event.
        Step(1);
        Step(1);
        EXPECT_EQ(model->GetMoney(), c.moneyAfter) << c.kind << " " << c.money;
        EXPECT_EQ(Scene().GetAnimalCount() - animals, c.made) << c.kind << " " << c.money;
    }
    // Special products need crystals, which the player lacks: the airplane stays.
    Scene().SendAirplane({{7, 2}, {12, 1}});
    // One special product that cannot be paid for holds back the whole order, the plain product
    // included.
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
    // Each case brings its own check as a plain function pointer, which works because the lambdas
    // capture nothing. Kinds 0 and 9 lie just outside the range and must give null; kinds 1 and 3
    // are not in the table.
    const struct {
        int kind;
        bool (*isMade)(CPet*);
    } cases[] = {
        {0, [](CPet* pet) { return pet == nullptr; }},
        {9, [](CPet* pet) { return pet == nullptr; }},
        {2, [](CPet* pet) { return dynamic_cast<CAnimalProbe*>(pet) != nullptr && pet->GetId() == 2; }},
        {4, [](CPet* pet) { return dynamic_cast<CBeeProductionPet*>(pet) != nullptr; }},
        {5, [](CPet* pet) { return dynamic_cast<CCatProbe*>(pet) != nullptr; }},
        {6, [](CPet* pet) { return dynamic_cast<CDogProbe*>(pet) != nullptr; }},
        {7, [](CPet* pet) { return dynamic_cast<CBearProbe*>(pet) != nullptr; }},
        {8, [](CPet* pet) { return dynamic_cast<CFerretProbe*>(pet) != nullptr; }},
    };
    for (const auto& c : cases) {
        CPet* pet = Scene().CreatePet(c.kind);
        EXPECT_TRUE(c.isMade(pet)) << c.kind;
        // Made pets land at once.
        if (pet != nullptr) {
            // Compared with "not landed" because the kinds may be in different states after
            // landing; what counts is that none still waits to drop.
            EXPECT_NE(pet->GetLandingState(), CGameObject::kNotLanded) << c.kind;
        }
    }
}

TEST_F(GameSceneEconomyTest, ABoughtBuildingIsShownAndLands)
{
    Play();
    const struct {
        int32_t type;
        CGameObject* (*building)(CGameScene&);
    } cases[] = {
        {100, [](CGameScene& scene) -> CGameObject* { return scene.GetCar(); }},
        {101, [](CGameScene& scene) -> CGameObject* { return scene.GetAirplane(); }},
        {102, [](CGameScene& scene) -> CGameObject* { return scene.GetDepot(); }},
        {103, [](CGameScene& scene) -> CGameObject* { return scene.GetWell(); }},
    };
    for (const auto& c : cases) {
        CGameObject* building = c.building(Scene());
        ASSERT_NE(building, nullptr) << c.type;
        // Hidden beforehand, so that the purchase itself has to make the building visible.
        SetObjectShown(*building, false);
        const int landings = Plays("snd_house_land");
        Scene().BuyBuilding({c.type});
        EXPECT_FALSE(building->HasFlag(qe::CSceneObject::kFlagHidden)) << c.type;
        // The least buildings land as soon as they fall.
        EXPECT_EQ(Plays("snd_house_land"), landings + 1) << c.type;
        EXPECT_TRUE(building->IsLanded()) << c.type;
    }
    // Houses are appended and not revealed, so the list's size and the count of landed buildings
    // are compared with their values before the purchase.
    const size_t houses = Scene().GetHouses().size();
    const int32_t landed = Scene().GetLandedBuildings();
    Scene().BuyBuilding({4, 12, 0, 0});
    ASSERT_EQ(Scene().GetHouses().size(), houses + 1);
    // A house of level 0 shows its glade, which (without a plate here) lands at once.
    EXPECT_EQ(Scene().GetHouses().back()->GetState(), CHouse::kGlade);
    EXPECT_EQ(Scene().GetLandedBuildings(), landed + 1);
    // An empty list of numbers buys nothing, and the number of houses stays the same.
    Scene().BuyBuilding({});
    EXPECT_EQ(Scene().GetHouses().size(), houses + 1);
}

TEST_F(GameSceneEconomyTest, AnimalsGoInStacksOfFiveAndLeaveWithTheCar)
{
    PlayRecorded(true);
    // The animals from the start stay on the farm throughout, so later counts are given relative
    // to this one.
    const int onFarm = Scene().GetAnimalCount();
    for (int i = 0; i < 7; ++i)
        Land<CAnimalProbe>("chick", 2, 300, 300);
    CGameScene::Order stacks;
    // Kind 2 is picked out because the start animals are stacked as well. Seven of a kind split
    // into a full stack of 5 and a rest of 2.
    for (const auto& entry : Scene().CollectAnimalStacks())
        if (entry.first == 2)
            stacks.push_back(entry);
    EXPECT_EQ(stacks, (CGameScene::Order{{2, 5}, {2, 2}}));
    // Removes five of the seven, which leaves the two that the car order below asks three of.
    Scene().RemoveAnimals(2, 5);
    EXPECT_EQ(Scene().GetAnimalCount(), onFarm + 2);
    // Three ordered, two left: both go. No trip time in the shop: the car is back with the
    // money at once.
    const int32_t money = model->GetMoney();
    // The order mixes an animal kind and a product. The animals leave the farm, while product 9 is
    // taken from the depot, whose probe records the pair.
    Scene().SendCar({{2, 3}, {9, 4}}, 70);
    EXPECT_EQ(Scene().GetAnimalCount(), onFarm);
    EXPECT_EQ(heard, std::vector<std::string>{"car sent"});
    const auto& taken = static_cast<CDepotProbe*>(Scene().GetDepot())->taken;
    // A single entry means that the animals in the order were not also asked of the depot.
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
    // Opening the dialog asks for the next countdown to be left out, so closing it lets play go on
    // directly.
    EXPECT_TRUE(Scene().IsSkipCountdownOnce());
    EXPECT_EQ(dialog->GetAnimalStacks(), Scene().CollectAnimalStacks());
    std::vector<std::string> events;
    // The test plays the player's part: it builds the result the dialog would send and sends it
    // from the dialog, which checks that the scene is listening to that window.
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
    // The airplane's result has its own id and carries just what to bring; unlike the car's, no
    // money is set on it here.
    ShipmentResultEvent result(CAirplaneDialog::kResultId);
    result.AddEntry(7, 2);
    dialog->SendEvent(result);
    ASSERT_EQ(Scene().GetAirplane()->GetOrder().size(), 1u);
    EXPECT_EQ(Scene().GetAirplane()->GetOrder()[0].count, 2);
}

TEST_F(GameSceneEconomyTest, BoostersAreUsableOnlyWhenTheyHaveSomethingToDo)
{
    Play();
    // On a fresh farm no house is producing, no transport is under way and no bear is about, so
    // boosters 1, 2 and 5 have nothing to do. Ids 0 and 7 are not usable either.
    const struct {
        int id;
        bool usable;
    } cases[] = {{1, false}, {2, false}, {3, true}, {4, true}, {5, false}, {6, true}, {7, false}, {0, false}};
    for (const auto& c : cases)
        EXPECT_EQ(Scene().CanUseBooster(c.id), c.usable) << c.id;
    // Booster 6 gives protection, so once the production animals have it there is nobody left to
    // use it on.
    for (CProductionPet* animal : Scene().GetProductionAnimals().Snapshot())
        animal->SetProtected(true);
    EXPECT_FALSE(Scene().CanUseBooster(6));
}

// Probes of the objects the boosters act on, each in the state the test sets.
class CHouseProbe : public CHouse {
public:
    using CHouse::CHouse;
    // Objects made from a level's prototype are copies. Without this override a copy would have
    // the base type, and the test's static_cast to the probe would be wrong.
    std::unique_ptr<qe::CSceneObject> Clone() const override { return std::make_unique<CHouseProbe>(*this); }
    // The answer comes from the public field, so the test chooses the state and no real production
    // has to run.
    int32_t GetState() const override { return state; }
    // Counts the call and leaves the state as it is, so the same house would still qualify for
    // another booster.
    void FinishProduction() override { ++finished; }
    int32_t state = 0;
    int finished = 0;
};

// The transport probes that land at once, with their state and quick finish recorded.
class CTripCarProbe : public CCarProbe {
public:
    using CCarProbe::CCarProbe;
    std::unique_ptr<qe::CSceneObject> Clone() const override { return std::make_unique<CTripCarProbe>(*this); }
    // Writes the inherited state directly, so no trip is started and none of its side effects
    // occur.
    void SetState(int32_t state) { m_state = state; }
    // The trip is not really finished: the state stays until the test changes it, which is why the
    // test sets it again for its second round.
    void FinishTripNow() override { ++finished; }
    int finished = 0;
};

// The airplane's counterpart of the car probe: the state is set by hand, and the quick finish is
// counted instead of carried out.
class CTripAirplaneProbe : public CAirplaneProbe {
public:
    using CAirplaneProbe::CAirplaneProbe;
    std::unique_ptr<qe::CSceneObject> Clone() const override { return std::make_unique<CTripAirplaneProbe>(*this); }
    void SetState(int32_t state) { m_state = state; }
    void FinishFlightNow() override { ++finished; }
    int finished = 0;
};

// A farm animal that counts forced production and lets the test say whether it can be attacked. It
// can by default, so a test has to switch that off for the one that should be passed over.
class CProducerProbe : public CAnimalProbe {
public:
    using CAnimalProbe::CAnimalProbe;
    std::unique_ptr<qe::CSceneObject> Clone() const override { return std::make_unique<CProducerProbe>(*this); }
    void ProduceNow() override { ++produced; }
    bool IsAttackable() override { return attackable; }
    bool attackable = true;
    int produced = 0;
};

// A bear whose answer to being cageable is set by the test and whose caging is only counted, so it
// remains a candidate after the booster has acted on it.
class CCageProbe : public CBearProbe {
public:
    using CBearProbe::CBearProbe;
    std::unique_ptr<qe::CSceneObject> Clone() const override { return std::make_unique<CCageProbe>(*this); }
    bool IsCageable() override { return cageable; }
    void Cage() override { ++caged; }
    bool cageable = true;
    int caged = 0;
};

TEST_F(GameSceneEconomyTest, EachBoosterActsOnlyOnTheObjectsInItsState)
{
    // The probes are registered under the names the level uses, before Play builds the objects.
    // The static_casts below depend on it.
    classes.Register<CHouseProbe>("house");
    classes.Register<CTripCarProbe>("car");
    classes.Register<CTripAirplaneProbe>("airplane");
    classes.Register<CProducerProbe>("production_pet");
    classes.Register<CCageProbe>("bear");
    Play();
    Scene().BuyBuilding({4, 12, 0, 0});
    // One house comes with the level and the purchase adds the second, so there is one to put in
    // the right state and one in the wrong state.
    ASSERT_EQ(Scene().GetHouses().size(), 2u);
    auto* producing = static_cast<CHouseProbe*>(Scene().GetHouses()[0]);
    auto* idle = static_cast<CHouseProbe*>(Scene().GetHouses()[1]);
    auto* car = static_cast<CTripCarProbe*>(Scene().GetCar());
    auto* airplane = static_cast<CTripAirplaneProbe*>(Scene().GetAirplane());
    auto* attackable = Land<CProducerProbe>("chick", 1, 300, 300);
    auto* safe = Land<CProducerProbe>("chick", 1, 320, 300);
    safe->attackable = false;
    auto* cageable = Land<CCageProbe>("bear", 7, 400, 400);
    auto* free = Land<CCageProbe>("bear", 7, 420, 400);
    free->cageable = false;
    // Nothing in a state a booster needs: none is usable, and a free one is not spent.
    for (CProductionPet* animal : Scene().GetProductionAnimals().Snapshot())
        animal->SetProtected(true);
    // The other bear was made uncageable above. Now neither can be caged, and booster 5 has no
    // target.
    cageable->cageable = false;
    // Booster 4 is left out because it plants grass and does not depend on the state of an object.
    const std::vector<int> ids = {1, 2, 3, 5, 6};
    for (int id : ids) {
        if (id == 3)
            continue; // usable while any production animal is on the farm
        EXPECT_FALSE(Scene().CanUseBooster(id)) << id;
        // A free booster is granted so that the refusal cannot come from an empty stock; it has to
        // come from the lack of a target.
        Scene().GrantFreeBoosters(id, 1);
        Scene().UseBooster(id, {100, 100});
        EXPECT_FALSE(Scene().WasBoosterUsed(id)) << id;
    }
    // One object in each state.
    producing->state = 5;
    // One of the two houses is in the state booster 1 looks for, 5, and the other in 4. The car
    // and the airplane get 3 and 2 in the same way: 3 is the state booster 2 acts on.
    idle->state = 4;
    car->SetState(3);
    airplane->SetState(2);
    cageable->cageable = true;
    attackable->SetProtected(false);
    safe->SetProtected(false);
    for (int id : ids) {
        EXPECT_TRUE(Scene().CanUseBooster(id)) << id;
        // Calls the effect directly, past the stock and the effect clip that UseBooster goes
        // through, so that just the choice of targets is tested.
        Scene().ApplyBoosterEffect(id);
    }
    EXPECT_EQ(producing->finished, 1);
    EXPECT_EQ(idle->finished, 0);
    EXPECT_EQ(car->finished, 1);
    EXPECT_EQ(airplane->finished, 0);
    EXPECT_EQ(attackable->produced, 1);
    // Booster 3 makes both animals produce, including the one that cannot be attacked. Booster 6
    // is the one that looks at that answer, as the two protection checks below show.
    EXPECT_EQ(safe->produced, 1);
    EXPECT_EQ(cageable->caged, 1);
    EXPECT_EQ(free->caged, 0);
    EXPECT_TRUE(attackable->IsProtected());
    EXPECT_FALSE(safe->IsProtected());
    // The other way round for the transports.
    car->SetState(2);
    airplane->SetState(3);
    // The car's count stays at 1 because it is no longer in state 3, while the airplane now is and
    // gets its first finish.
    Scene().ApplyBoosterEffect(2);
    EXPECT_EQ(car->finished, 1);
    EXPECT_EQ(airplane->finished, 1);
}

TEST_F(GameSceneEconomyTest, AFreeGrassBoosterPlantsSixteenPatchesUnderItsEffect)
{
    Play();
    // The profile has none of these in stock, so the use below can be covered only by the free
    // one.
    Scene().GrantFreeBoosters(4, 1);
    int used = 0;
    const auto handle = Scene().Subscribe(6, [&](const EventObject&) { ++used; }, false);
    const int planted = Scene().GetAreaProduce()->GetPlantedCount();
    const int feeding = Plays("feeding");
    // The use is reported at once and play is paused, but the grass is planted when the effect
    // ends. There is no effect clip on this HUD, so two frames are enough.
    Scene().UseBooster(4, {100, 100});
    EXPECT_TRUE(Scene().WasBoosterUsed(4));
    EXPECT_EQ(used, 1);
    EXPECT_TRUE(Scene().IsPaused());
    EXPECT_FALSE(window->GetHudValues().controlsEnabled);
    Step(1);
    Step(1);
    EXPECT_EQ(Scene().GetAreaProduce()->GetPlantedCount(), planted + 16);
    // One sound for the whole use, not one for each of the sixteen patches.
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
    // The dog has two numbers: 6 as a pet to use, and 1 as the entry in the free list and in the
    // record of used animals.
    Scene().UseAnimal(6, {100, 100});
    EXPECT_TRUE(Scene().WasAnimalUsed(1));
    Step(1);
    Step(1);
    Step(1);
    // The new dog may still be dropping, so pets that are landing are counted together with those
    // on the farm.
    EXPECT_GE(Scene().GetDogs().Size() + Scene().GetLandingPets().Size(), dogs + 1);
}

TEST_F(GameSceneEconomyTest, TimeOverOffersMoreTimeAndADeclineLosesOnce)
{
    PlayRecorded();
    AddHudClip("fail_ef");
    zj::gui::CClipWidget* countdown = AddHudClip("clip_countdown");
    Scene().OnTimeOver();
    EXPECT_EQ(end->offers, 1);
    // The finish stays pending while the offer is open; the level is neither lost nor resumed
    // until the player answers.
    EXPECT_TRUE(Scene().IsFinishPending());
    const uint32_t limit = Scene().GetTimer().GetLimit();
    // The callback takes seconds while the timer counts milliseconds, so 30 raises the limit by
    // 30000.
    end->bought(30);
    EXPECT_EQ(Scene().GetTimer().GetLimit(), limit + 30000);
    EXPECT_FALSE(Scene().IsFinishPending());
    EXPECT_EQ(window->GetHudValues().levelTime, static_cast<int32_t>(Scene().GetTimer().GetRemaining(true)));
    // Play goes on after the countdown.
    EXPECT_EQ(countdown->GetFlags() & 1u, 0u);
    EXPECT_FALSE(window->GetHudValues().controlsEnabled);
    // The countdown is a 500 ms clip here. After 501 ms and one more frame the controls are back.
    Both(501);
    Both(1);
    EXPECT_TRUE(window->GetHudValues().controlsEnabled);

    Scene().OnTimeOver();
    // A decline followed by another finish check must still report one loss. The result is held
    // back until the fail clip has played.
    end->declined();
    Scene().TryFinish();
    EXPECT_EQ(end->losses, 1);
    EXPECT_TRUE(Scene().IsFinishing());
    EXPECT_EQ(end->loseResults, 0);
    Both(501);
    Both(1);
    EXPECT_EQ(end->loseResults, 1);
    EXPECT_TRUE(Scene().IsPaused());
    // Ending a level that is already over must not report a second loss.
    Scene().ForceFinish();
    EXPECT_EQ(end->losses, 1);
}

TEST_F(GameSceneEconomyTest, ATournamentsFinishEventEndsTheLevelOnce)
{
    PlayRecorded();
    // Sent twice from the model, which the window listens to; the second event must not report the
    // level as lost again.
    end->SendEvent(5, Value());
    end->SendEvent(5, Value());
    EXPECT_TRUE(window->IsFinishing());
    EXPECT_EQ(end->losses, 1);
}

TEST_F(GameSceneEconomyTest, CompleteGoalsWinOnceAtTheQuestQueryOfIdZero)
{
    PlayRecorded();
    AddHudClip("success_ef");
    // The coin goal is reached first and its praise cleared, so that the chicks bring the level to
    // its pending finish.
    Scene().ChangeMoney(1000, true);
    Both(0); // no praise clip: it ends in the next update
    AddChicks(2);
    ASSERT_TRUE(Scene().IsFinishPending());
    Value other(Value::ValueTypeObject);
    // Reaching the goals does not win by itself here. The win comes with the progress query of id
    // 0, and a query for another id leaves the level pending.
    other["id"] = 3;
    Scene().ProvideQuestProgress(other);
    EXPECT_TRUE(end->wins.empty());
    Value zero(Value::ValueTypeObject);
    zero["id"] = 0;
    Scene().ProvideQuestProgress(zero);
    Scene().ProvideQuestProgress(zero);
    // A repeated query and a direct completion both arrive after the level is won, and neither
    // adds a second win.
    Scene().CompleteLevelNow();
    ASSERT_EQ(end->wins.size(), 1u);
    EXPECT_TRUE(Scene().IsPaused());
    EXPECT_TRUE(Called(*audio, "PauseAll(1)"));
    // The win is reported and play paused immediately, but the result waits for the 500 ms success
    // clip.
    EXPECT_EQ(end->winResults, 0);
    Both(501);
    Both(1);
    EXPECT_EQ(end->winResults, 1);
}

TEST_F(GameSceneEconomyTest, QuestDropsWinWhenTheLastItemIsCollected)
{
    classes.Register<CQuestItem>("quest_item");
    WriteGameLevel("<group id=\"quest_item\" ctype=\"quest_item\"><image id=\"quest_item\" image_id=\"px\" "
                   "offset=\"-300 -300\" size=\"10 10\"/></group>");
    PlayRecorded();
    // One item is dropped for each picture, so two have to be collected before the level is won.
    Scene().SetQuestDrops({"pic_a", "pic_b"});
    Scene().DropQuestItemsOrWin();
    // A copy of the list: collected items leave the scene's set, but both have to stay reachable
    // here.
    const std::vector<CQuestItem*> items = Scene().GetQuestItems().Snapshot();
    ASSERT_EQ(items.size(), 2u);
    const zj::misc::CVector2 centre = Scene().GetAreaProduce()->GetCenter();
    for (CQuestItem* item : items) {
        EXPECT_FLOAT_EQ(item->GetPosition().x, centre.x);
        EXPECT_FLOAT_EQ(item->GetPosition().y, centre.y);
    }
    Scene().OnQuestItemCollected(items[0]);
    // Collecting the same item twice must not stand in for the second one, or the level would be
    // won with an item still lying on the field.
    Scene().OnQuestItemCollected(items[0]); // not in the set any more
    EXPECT_TRUE(end->wins.empty());
    Scene().OnQuestItemCollected(items[1]);
    EXPECT_EQ(end->wins.size(), 1u);
}

TEST_F(GameSceneEconomyTest, QuestDropsThatCannotBeMadeWinAtOnce)
{
    PlayRecorded();
    Scene().SetQuestDrops({"pic_a"});
    // Neither the quest item's class nor its level object is set up in this test, so nothing can
    // be dropped. The level is won directly, because there would be nothing to collect.
    Scene().DropQuestItemsOrWin();
    EXPECT_EQ(Scene().GetQuestItems().Size(), 0u);
    EXPECT_EQ(end->wins.size(), 1u);
}

// Takes the audio manager's place while it lives and records the sound groups stopped.
class CGroupStopRecorder final : public zj::sound::CBaseAudioManager {
public:
    // Remembers the manager in place and puts itself there; the destructor puts the old one back.
    // Copying is deleted because a second object would restore the manager a second time. It has
    // to go out of scope before the manager it remembers does.
    CGroupStopRecorder() : m_previous(zj::sound::GetAudioManager()) { zj::sound::SetAudioManager(this); }
    ~CGroupStopRecorder() override { zj::sound::SetAudioManager(m_previous); }
    CGroupStopRecorder(const CGroupStopRecorder&) = delete;
    CGroupStopRecorder& operator=(const CGroupStopRecorder&) = delete;
    void StopMatching(const zj::core::CKeyString& group, float) override
    {
        // Stored as text, so the test can compare group names with plain strings.
        stopped.emplace_back(zj::res::KeyText(group));
    }

    std::vector<std::string> stopped;

private:
    zj::sound::CBaseAudioManager* m_previous;
};

TEST_F(GameSceneEconomyTest, TheEndOfALevelStopsTheGamesSounds)
{
    for (const bool won : {true, false}) {
        PlayRecorded();
        if (won) {
            Scene().ChangeMoney(1000, true);
            Both(0);
            AddChicks(2);
        }
        {
            // Gone before the recording manager under it.
            CGroupStopRecorder sounds;
            // A win through the quest query and a loss through a forced finish. Both must stop
            // exactly one group of sounds, the game's.
            if (won)
                Scene().ProvideQuestProgress(Value::FromJson(R"({"id": 0})"));
            else
                Scene().ForceFinish();
            EXPECT_EQ(sounds.stopped, std::vector<std::string>{"game"}) << won;
        }
        EXPECT_EQ(end->wins.size() + static_cast<size_t>(end->losses), 1u) << won;
        TearDown();
        SetUp();
    }
}

// A mission model that does not praise reached goals, as a tournament.
class CQuietModel : public CEndModel {
public:
    using CEndModel::CEndModel;
    // The single difference from the recording model, so that a missing praise can be put down to
    // this answer.
    bool AnnouncesGoals() const override { return false; }
};

TEST_F(GameSceneEconomyTest, OnlyAnAnnouncingModelWithoutATutorialPraisesAGoalBeforeTheLast)
{
    // The first case is the plain one, and each of the others changes one condition from it. Just
    // that first case may praise.
    const struct {
        const char* name;
        bool announces, tutorial, last;
        bool praised;
    } cases[] = {
        {"first goal", true, false, false, true},
        {"last goal", true, false, true, false},
        {"quiet model", false, false, false, false},
        {"tutorial", true, true, false, false},
    };
    for (const auto& c : cases) {
        ServeTwoGoals();
        end = c.announces ? std::make_shared<CEndModel>(4) : std::make_shared<CQuietModel>(4);
        auto tutorial = std::make_shared<CRecordingTutorial>("t", &log);
        tutorial->canStart = c.tutorial;
        end->tutorials = {tutorial};
        Open(4, end);
        Step(16);
        Land();
        // Time for the offered tutorial to start, if it can. The next check makes sure that it is
        // running in exactly the case that wants it.
        Step(100);
        ASSERT_EQ(Scene().GetRunningTutorial() != nullptr, c.tutorial) << c.name;
        // With the clip present a praise lasts 500 ms, so its pause can still be seen after the
        // goal is reached.
        AddHudClip("cool");
        if (c.last)
            AddChicks(2);
        // The scene can be paused already, for example by the praise for the chicks in the
        // last-goal case. Only a pause that begins with the money counts as a praise for it.
        const bool paused = Scene().IsPaused();
        Scene().ChangeMoney(1000, true);
        EXPECT_EQ(Scene().IsPaused() && !paused, c.praised) << c.name;
        // The controls are off during a praise and also once the last goal is reached, when the
        // level is about to end.
        EXPECT_EQ(window->GetHudValues().controlsEnabled, !c.praised && !c.last) << c.name;
        TearDown();
        SetUp();
    }
}

} // namespace
} // namespace game

namespace game {
namespace {

// An upgrade whose answers the test sets.
class CUpgradeProbe : public CUpgrade {
public:
    void Upgrade() override {}
    // Only counts: the level stays where the test put it, so a purchase does not change the next
    // price or the distance from the limit.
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
    // Level 1 with a limit of 3. The price shown is that of the next level's record, 200 for level
    // 2. The record with id 2 belongs to another transport and must not be picked.
    car.Setup(window.get(), &Scene(), 1, 3);
    EXPECT_EQ(car.GetUpgradePrice(), 200);
    car.Upgrade(); // 150 is not enough
    EXPECT_EQ(car.GetLevel(), 1);
    EXPECT_EQ(model->GetMoney(), 150);
    // 150 + 100 = 250 covers the 200, which leaves 50. The next price is then level 3's 300.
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
    // With 499 the purchase is refused, so the probe is not applied and the money stays; with 500
    // it is applied and 0 is left. The second helper looks at the limit and not at the money, so
    // it sets level 2 in both cases. At the limit of 3, or above it, neither helper does anything.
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
    // Records that a purchase was asked for and spends nothing, so the money a test sets stays
    // put. The log is borrowed and has to outlive the probe.
    void Upgrade() override { m_log->push_back("upgrade"); }

private:
    std::vector<std::string>* m_log;
};

// Hears its children's events.
class CRecordingParent : public ui::CWidget {
public:
    explicit CRecordingParent(std::vector<std::string>* log) : ui::CWidget(zj::res::CAssetKey(), 0, 0), m_log(log) {}
    // Writes into the same log as the probe, which makes the order of the two calls visible.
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
    // The widget finds its price label by this name. The label is added before SetUpgrade, which
    // writes the price into it.
    cost->SetName(MakeKey("cost_upgrade"));
    widget->AddChild(cost);
    parent->AddChild(widget);
    widget->SetUpgrade(&probe, &Scene());
    EXPECT_EQ(cost->GetText(), u"500");
    // Red one coin short, white at the exact price, then red again, which shows that Update sets
    // the colour both ways.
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
    // The parent hears the press before the upgrade is bought. Changing that order would change
    // what a listening window sees.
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
    // One coin short, the plate locks its image and ignores the touch. With enough money a touch
    // is taken and clicks in either mode, but it buys only in mode 1.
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
        // The lock is worked out in Update, so the plate has to be updated after the money changes
        // and before it is touched.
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

TEST_F(GameSceneEconomyTest, TheUpgradePlateShowsItsFrameAndItsIconOnEitherSide)
{
    classes.Register<CUpgradeButton>("upgrade_button");
    WriteGameLevel("<group id=\"upgrade_plate\" ctype=\"upgrade_button\"><image id=\"upgrade_plate_image\" "
                   "image_id=\"plate_frames\" color=\"#255 255 255 255\" offset=\"-300 -300\" size=\"40 20\"/></group>");
    // The boxes are offsets from the plate image's centre; the flipped box's y and size are
    // not used.
    Value misc = Value::FromJson(test::kFarmMiscConfig);
    // From the image's centre at (60, 560) the icon starts at 60 - 16 = 44 and 560 - 8 = 552, and
    // covers 8 x 6 pixels. Flipped, it starts at 60 + 6 = 66, while its height on the plate and
    // its size still come from the first box.
    misc["config"]["upgrade_plate"] = Value::FromJson(R"({"product_icon": {"x": -16, "y": -8, "width": 8, "height": 6},
        "product_icon_flip": {"x": 6, "y": 1, "width": 1, "height": 1}})");
    WriteProjectFile("misc.config", misc.ToString());
    Play();
    CUpgradeProbe probe;
    CUpgradeButton* plate = CreateUpgradePlate(&Scene(), &probe, "plate_icon");
    ASSERT_NE(plate, nullptr);
    // The plate image covers (40, 550) to (80, 570), its centre at (60, 560).
    plate->SetPosition(60, 560);
    // The plate is a new object and is drawn only after it has joined the scene's list.
    Objects().ApplyPendingChanges();
    const struct {
        int money;
        bool flipped;
        int frame;
        int iconLeft;
    } cases[] = {{500, false, 0, 44}, {499, false, 3, 44}, {500, true, 0, 66}, {499, true, 3, 66}};
    for (const auto& c : cases) {
        Scene().ChangeMoney(c.money - model->GetMoney(), true);
        plate->SetFlipped(c.flipped);
        plate->Update();
        zj::misc::CRefPtr<test::CSceneDrawWidget> drawn(new test::CSceneDrawWidget(&Objects()));
        const ui::test::CFrame frame = Draw(drawn);
        // Mirroring swaps the two halves of the frame, so the expected colours change places when
        // flipped.
        const uint32_t left = kPlateColours[c.frame][c.flipped ? 1 : 0];
        const uint32_t right = kPlateColours[c.frame][c.flipped ? 0 : 1];
        const std::string at = std::to_string(c.money) + (c.flipped ? " flipped" : "");
        // The four points lie at heights 551 and 568, just outside the icon's rows 552 to 557, so
        // the icon cannot cover them on either side.
        EXPECT_EQ(frame.At(41, 568), left) << at;
        EXPECT_EQ(frame.At(59, 551), left) << at;
        EXPECT_EQ(frame.At(61, 568), right) << at;
        EXPECT_EQ(frame.At(78, 551), right) << at;
        // The icon: 8 x 6 at the box's x (flipped or not) and "product_icon"'s y.
        EXPECT_EQ(frame.At(c.iconLeft, 552), kIconColour) << at;
        EXPECT_EQ(frame.At(c.iconLeft + 7, 557), kIconColour) << at;
        // The pixels just outside the box on its four sides must not show the icon, which fixes
        // its size and not only its place.
        EXPECT_NE(frame.At(c.iconLeft - 1, 552), kIconColour) << at;
        EXPECT_NE(frame.At(c.iconLeft + 8, 557), kIconColour) << at;
        EXPECT_NE(frame.At(c.iconLeft, 551), kIconColour) << at;
        EXPECT_NE(frame.At(c.iconLeft, 558), kIconColour) << at;
    }
}

// An upgrade bought through the scene with the helpers the buildings use.
class CSceneUpgradeProbe : public CUpgradeProbe {
public:
    explicit CSceneUpgradeProbe(CGameScene& scene) : m_scene(scene) {}
    // Starts a round trip: the helper checks the limit and the money, and when it has been paid it
    // calls ApplyUpgrade, which hands the new level back through the other helper's callback.
    void Upgrade() override { UpgradeThroughScene(*this, m_scene, {300, 200}); }
    void ApplyUpgrade() override
    {
        ApplyUpgradeThroughScene(*this, m_scene, [this](int next) { level = next; });
    }

private:
    CGameScene& m_scene;
};

TEST_F(GameSceneEconomyTest, APlateInModeOneBuysTheUpgradeAndCountsItsGoal)
{
    classes.Register<CUpgradeButton>("upgrade_button");
    WriteGameLevel("<group id=\"upgrade_plate\" ctype=\"upgrade_button\"><image id=\"upgrade_plate_image\" "
                   "image_id=\"px\" offset=\"-300 -300\" size=\"40 20\"/></group>");
    std::string missions = Missions();
    const std::string limit = R"({"type": 37, "val": 9})";
    // The second goal becomes type 35 with a target of 2, so one bought upgrade moves it to 1
    // without completing it.
    missions.replace(missions.find(limit), limit.size(), R"({"type": 35, "val": 2})");
    ServeDictionaries(R"({"missions": )" + missions + "}");
    Open(4);
    Step(16);
    Land();
    CSceneUpgradeProbe probe(Scene());
    CUpgradeButton* plate = CreateUpgradePlate(&Scene(), &probe, "");
    ASSERT_NE(plate, nullptr);
    // Exactly the price, so the purchase leaves 0 and the plate must lock at its next update.
    Scene().ChangeMoney(500 - model->GetMoney(), true);
    plate->Update();
    EXPECT_TRUE(plate->OnTouch({0, 0}));
    EXPECT_EQ(model->GetMoney(), 0);
    EXPECT_EQ(probe.level, 2);
    EXPECT_EQ(model->GetGoals()[1].value, 1);
    // Now short: the plate locks itself and a tap is not taken.
    plate->Update();
    EXPECT_TRUE(plate->IsDisabled());
    EXPECT_FALSE(plate->OnTouch({0, 0}));
    EXPECT_EQ(probe.level, 2);
}

} // namespace
} // namespace game

namespace game {
namespace {

// The shop's boosters 1 and 4 at 5 diamonds and the dog at 7.
const char kShops[] = R"({"accelerators": [{"id": 1, "price": 5}, {"id": 4, "price": 5}],
    "animals": [{"id": 1, "price": 7}]})";

// Mission 4 over the real profile: the player logged in with diamonds and a stock of
// boosters and service pets, the statistics and the application's events recorded.
class GameSceneShopTest : public GameSceneEconomyTest {
protected:
    void AddContent() override
    {
        GameSceneEconomyTest::AddContent();
        AddGuiAsset("shop_test_windows",
            "<GUI><window id='buy_time_dialog' width='100' height='80'>"
            "<time_progressbar id='progress' width='50' height='10'/>"
            "<button id='button_1_star' width='20' height='20'/><button id='button_2_star' width='20' height='20'/>"
            "</window></GUI>");
    }
    void SetUp() override
    {
        // The base set-up runs first because it writes the content, including the window asset
        // loaded next, and makes the app that the recorders are attached to.
        GameSceneEconomyTest::SetUp();
        ASSERT_EQ(zj::res::GetResourceManager()->LoadAsset(zj::res::MakeKey("shop_test_windows")), zj::core::kResultOk);
        app->statistics = &statistics;
        events = std::make_unique<test::CEventLog>(*app);
    }
    void TearDown() override
    {
        // The event log was made on the app, so it goes before the base tears down. The app's
        // pointer to the statistics is cleared as well.
        events.reset();
        app->statistics = nullptr;
        GameSceneEconomyTest::TearDown();
    }
    // Missions 1 to 3 played, so 4 is open, with the goals 1000 coins and 3 chicks;
    // products 7 (plain) and 12 (special, 4 diamonds); a diamond drop brings 3.
    // With listen, the model offers a tutorial that hears the scene's events.
    void PlayOwning(int diamonds, int boosterStock, int dogStock, bool listen = false)
    {
        // The second replace has a length of 0, so it inserts missions 2 and 3 in front of mission
        // 4. That completes the chain of parents from 1 to 4, which the played levels in the
        // profile then open.
        std::string missions = Missions();
        const std::string limit = R"({"type": 37, "val": 9})";
        missions.replace(missions.find(limit), limit.size(), R"({"type": 10, "val": 3})");
        missions.replace(missions.find(R"({"mission_id": 4, "parent_mission_id": 3)"), 0,
            R"({"mission_id": 2, "parent_mission_id": 1, "area_id": 1}, {"mission_id": 3, "parent_mission_id": 2, "area_id": 1}, )");
        ServeDictionaries(R"({"missions": )" + missions + R"(, "shops": )" + kShops +
                          R"(, "products": [{"id": 7, "price_buy": 2}, {"id": 12, "price_buy": 4, "special": 1}],
                             "constants": [{"key": "drop_crystal_amount", "value": 3}])" +
                          extraDictionaries + "}");
        // The booster stock is given to both boosters, 1 and 4, so a case can have a stock of the
        // one that is not usable. The diamonds are the profile's real money.
        LogIn(R"({"cash": {"real_money": )" + std::to_string(diamonds) +
              R"(}, "levels": {"ids": [1, 2, 3], "stars": [3, 3, 2], "bestTime": [40, 50, 60]},
                 "purchased_items": {"accelerators": [{"dict_id": 4, "count": )" + std::to_string(boosterStock) +
              R"(}, {"dict_id": 1, "count": )" + std::to_string(boosterStock) + R"(}],
                 "animals": [{"dict_id": 1, "count": )" + std::to_string(dogStock) + "}]}}");
        // Made after the login: the model keeps the level's record of the profile.
        auto made = std::make_shared<CTutorialModel>(4);
        if (listen)
            Listen(*made);
        Open(4, made);
        Step(16);
        Land();
        window->SetSize(800, 600);
    }
    // Both goals reached and the finish check made.
    void ReachTheGoals()
    {
        // Order matters: the coins are praised first and the praise is cleared, then the chicks
        // complete the level. A failed assertion below leaves this helper only, and the calling
        // test goes on.
        Scene().ChangeMoney(1000, true);
        Both(0); // the praise without its clip ends in the next update
        Both(0);
        AddChicks(2);
        ASSERT_TRUE(Scene().IsFinishPending());
    }
    profile::CClientShop& Shop() { return *app->GetProfile()->GetShopClient(); }
    int Diamonds() { return app->GetProfile()->GetInfoClient()->GetUserProfileInfo().diamonds; }

    // More dictionary entries after the constants, each led by a comma.
    std::string extraDictionaries;
    test::CTestStatistics statistics;
    std::unique_ptr<test::CEventLog> events;
};

TEST_F(GameSceneShopTest, SpecialProductsArePaidInDiamondsBeforeTheAirplaneLeaves)
{
    // Product 12 costs 4 diamonds: 10 leaves 6 and the airplane flies; 3 is too few, so nothing is
    // spent or sent and the lack of diamonds is announced. An order of plain products needs none.
    const struct {
        CGameScene::Order order;
        int diamonds;
        bool sent;
        int diamondsAfter;
        std::vector<std::string> commands;
        bool noDiamonds;
    } cases[] = {
        {{{7, 2}, {12, 1}}, 10, true, 6, {R"(147 {"products":[12]})"}, false},
        {{{7, 2}, {12, 1}}, 3, false, 3, {}, true},
        {{{7, 2}}, 0, true, 0, {}, false},
    };
    for (const auto& c : cases) {
        PlayOwning(c.diamonds, 0, 0, true);
        Scene().SendAirplane(c.order);
        const CAirplane& airplane = *Scene().GetAirplane();
        ASSERT_EQ(airplane.GetState() == CTransport::kTravelling, c.sent) << c.diamonds;
        if (c.sent) {
            CGameScene::Order stacks;
            for (const ProductStack& stack : airplane.GetOrder())
                stacks.emplace_back(stack.GetId(), stack.count);
            EXPECT_EQ(stacks, c.order);
        }
        EXPECT_EQ(Diamonds(), c.diamondsAfter) << c.diamonds;
        EXPECT_EQ(QueuedCommands(), c.commands) << c.diamonds;
        EXPECT_EQ(!events->Named("no_diamonds").empty(), c.noDiamonds) << c.diamonds;
        EXPECT_EQ(heard, c.sent ? std::vector<std::string>{"airplane sent"} : std::vector<std::string>{});
        TearDown();
        // This list belongs to the fixture and is not cleared by TearDown, so the events of one
        // case would show up in the next.
        heard.clear();
        SetUp();
    }
}

TEST_F(GameSceneShopTest, ACollectedDiamondIsCreditedOnlyWhenItHasALabelToFlyTo)
{
    PlayOwning(5, 0, 0);
    const zj::misc::CVector2 none = Scene().CollectDiamondDrop();
    EXPECT_FLOAT_EQ(none.x, 0.0f);
    EXPECT_FLOAT_EQ(none.y, 0.0f);
    // Without the label the drop is not credited, and no command is queued for it.
    EXPECT_EQ(Diamonds(), 5);
    EXPECT_EQ(QueuedCommands(), std::vector<std::string>{});
    AddHudWidget("dimond_label", 200, 10, 40, 20);
    const zj::misc::CVector2 at = Scene().CollectDiamondDrop();
    EXPECT_FLOAT_EQ(at.x, 220.0f);
    EXPECT_FLOAT_EQ(at.y, 30.0f);
    // 5 diamonds plus the 3 that the dictionary sets for a drop.
    EXPECT_EQ(Diamonds(), 8);
    EXPECT_EQ(QueuedCommands(), std::vector<std::string>{R"(154 {"mission_id":4,"real":3})"});
}

TEST_F(GameSceneShopTest, AWinReportsTheResultOnce)
{
    PlayOwning(0, 0, 0);
    AddHudClip("success_ef");
    ReachTheGoals();
    Value zero(Value::ValueTypeObject);
    zero["id"] = 0;
    // The same query twice; the second must not queue the life and the result again.
    Scene().ProvideQuestProgress(zero);
    Scene().ProvideQuestProgress(zero);
    // A life back and the level's result, once.
    EXPECT_EQ(QueuedCommands(), (std::vector<std::string>{R"(142 {"keys":0,"life":1,"promo_real":0})",
                                    R"(110 {"bestTime":1,"mission_id":4,"stars":3})"}));
    EXPECT_TRUE(Scene().IsPaused());
    EXPECT_TRUE(Called(*audio, "PauseAll(1)"));
    Both(501);
    Both(1);
    // Reading the queue above emptied it, so an empty list here means that a query after the
    // success clip adds nothing.
    Scene().ProvideQuestProgress(zero);
    EXPECT_EQ(QueuedCommands(), std::vector<std::string>{});
}

TEST_F(GameSceneShopTest, ALossCountsOneMoreAttemptAndEndsAfterTheFailClip)
{
    PlayOwning(0, 0, 0);
    AddHudClip("fail_ef");
    profile::CClientLevels& levels = *app->GetProfile()->GetLevelsClient();
    ASSERT_EQ(levels.GetMissionAttempts(4), 0);
    // Three attempts to end the level, of which one counts. Each loss adds to the mission's
    // attempts in the profile, so a double report would cost the player twice.
    Scene().ForceFinish();
    Scene().ForceFinish();
    Scene().TryFinish();
    EXPECT_EQ(levels.GetMissionAttempts(4), 1);
    EXPECT_TRUE(Scene().IsFinishing());
    // A loss, unlike a win, does not pause the scene right away. It goes on until the 500 ms fail
    // clip has ended.
    Both(499);
    EXPECT_FALSE(Scene().IsPaused());
    Both(2);
    Both(1);
    EXPECT_TRUE(Scene().IsPaused());
    EXPECT_EQ(levels.GetMissionAttempts(4), 1);
}

// Time over on the real mission model opens the buy-time window over the level window:
// declined, the level is lost with one more attempt; bought, the timer gets the seconds.
TEST_F(GameSceneShopTest, TimeOverOpensTheBuyTimeWindowWhichLosesOrAddsTheSeconds)
{
    // Has to be set before PlayOwning, which pastes it into the dictionaries it serves. The first
    // option costs 30 diamonds, the second 60.
    extraDictionaries = R"(, "buy_time": [{"id": 7, "star": 1, "price": 30}, {"id": 8, "star": 2, "price": 60}])";
    PlayOwning(100, 0, 0);
    AddHudClip("fail_ef");
    profile::CClientLevels& levels = *app->GetProfile()->GetLevelsClient();
    const uint32_t limit = Scene().GetTimer().GetLimit();

    Scene().OnTimeOver();
    auto* offer = dynamic_cast<CBuyLevelTimeWindow*>(window->GetModalWindow().get());
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(offer->GetMissionId(), 4);
    EXPECT_EQ(offer->GetOption1Seconds(), 15);
    EXPECT_TRUE(offer->IsLayoutLoaded());
    auto* option = dynamic_cast<ui::CButton*>(offer->FindChild(zj::res::MakeKey("button_1_star"), true).get());
    // Reports a missing button as a failure instead of calling through a null pointer.
    if (option)
        option->Press();
    else
        ADD_FAILURE() << "the level's layout has no option 1";
    EXPECT_EQ(Scene().GetTimer().GetLimit(), limit + 15000);
    EXPECT_FALSE(Scene().IsFinishPending());
    // The first option takes 30 of the 100 diamonds and adds its 15 seconds, 15000 ms, to the
    // limit. The mission's attempts do not change, because the level goes on.
    EXPECT_EQ(Diamonds(), 70);
    EXPECT_EQ(levels.GetMissionAttempts(4), 0);

    // Lets play resume after the purchase before time runs out a second time.
    Both(501);
    Both(1);
    Scene().OnTimeOver();
    offer = dynamic_cast<CBuyLevelTimeWindow*>(window->GetModalWindow().get());
    ASSERT_NE(offer, nullptr);
    // The back key counts as declining: the level is lost with one more attempt, and the limit
    // keeps just the time bought before.
    EXPECT_TRUE(offer->OnBackKey());
    EXPECT_EQ(levels.GetMissionAttempts(4), 1);
    EXPECT_TRUE(Scene().IsFinishing());
    EXPECT_EQ(Scene().GetTimer().GetLimit(), limit + 15000);
}

// The decision order of a booster or service pet use: free first, then the stock, then
// the quick-buy popup when the diamonds suffice.
struct UseCase {
    const char* name;
    bool pet; // the dog (pet 6, booster-pet 1) instead of a booster
    int id;   // the booster or pet id
    bool free;
    int stock, diamonds;
    const char* press; // the popup's button; "" when no popup is expected
    // Whether the booster or pet is really used. The event, the statistics line, the pause and the
    // record of use are all expected to follow this one flag.
    bool applied;
    int stockAfter, diamondsAfter;
    std::vector<std::string> commands;
    bool noDiamonds;
};

// Lets the test framework name a failing case by its name instead of dumping the bytes of the
// struct.
void PrintTo(const UseCase& c, std::ostream* out) { *out << c.name; }

class GameSceneUseTest : public GameSceneShopTest, public testing::WithParamInterface<UseCase> {};

TEST_P(GameSceneUseTest, FreeThenStockThenTheQuickBuyPopup)
{
    const UseCase& c = GetParam();
    // The stock goes to the kind the case is about; the other kind gets 0, so it cannot be used by
    // mistake.
    PlayOwning(c.diamonds, c.pet ? 0 : c.stock, c.pet ? c.stock : 0, true);
    AddHudClip(c.pet ? "use_pet_ef" : "use_booster_ef");
    AddHudClip("clip_countdown"); // play goes on without it
    if (c.free && c.pet)
        Scene().GrantFreeAnimals(1, 1);
    else if (c.free)
        Scene().GrantFreeBoosters(c.id, 1);
    int used = 0;
    const auto handle = Scene().Subscribe(6, [&](const EventObject&) { ++used; }, false);
    const int planted = Scene().GetAreaProduce()->GetPlantedCount();
    const size_t dogs = Scene().GetDogs().Size() + Scene().GetLandingPets().Size();
    const int feeding = Plays("feeding");
    // Drops what opening the level recorded, so that the count below covers this use alone.
    statistics.calls.clear();
    if (c.pet)
        Scene().UseAnimal(c.id, {100, 100});
    else
        Scene().UseBooster(c.id, {100, 100});

    // The quick-buy popup shows up after the windows manager's update, and it belongs to the root
    // and not to the level's window.
    GetWindowsManager()->Update();
    auto* popup = dynamic_cast<CConfirmQuickBuyPopup*>(root->GetModalWindow().get());
    ASSERT_EQ(popup != nullptr, *c.press != '\0');
    if (popup != nullptr) {
        EXPECT_TRUE(Scene().IsSkipCountdownOnce());
        EXPECT_EQ(used, 0); // nothing before the choice
        // The popup goes by the name of the widget that sent the press, so a bare widget with the
        // right name can take the button's place.
        zj::misc::CRefPtr<zj::gui::CWidget> button(new zj::gui::CWidget(MakeKey(c.press), 0, 0));
        popup->OnEvent("pressed", button.get());
        EXPECT_TRUE(popup->IsClosing());
    }
    EXPECT_EQ(QueuedCommands(), c.commands);
    // Pets are looked up by the pet number 6, although the free list and the commands call the
    // same dog 1.
    EXPECT_EQ(c.pet ? Shop().FindAnimal(6)->count : Shop().FindBooster(c.id)->count, c.stockAfter);
    EXPECT_EQ(Diamonds(), c.diamondsAfter);
    EXPECT_EQ(!events->Named("no_diamonds").empty(), c.noDiamonds);
    EXPECT_EQ(used, c.applied ? 1 : 0);
    const std::string event = c.pet ? "use animal 1" : "use booster " + std::to_string(c.id);
    EXPECT_EQ(heard, c.applied ? std::vector<std::string>{event} : std::vector<std::string>{});
    EXPECT_EQ(c.pet ? Scene().WasAnimalUsed(1) : Scene().WasBoosterUsed(c.id), c.applied);
    const std::string use = c.pet ? "booster_pack_use 4 6 0" : "booster_use 4 " + std::to_string(c.id) + " 0";
    EXPECT_EQ(std::count(statistics.calls.begin(), statistics.calls.end(), use), c.applied ? 1 : 0);
    EXPECT_EQ(Scene().IsPaused(), c.applied);
    EXPECT_EQ(window->GetHudValues().controlsEnabled, !c.applied);
    // A declined or refused use ends here. What follows checks an effect that is running.
    if (!c.applied)
        return;
    // The use effect's clip of 500 ms, then the booster's work and play again.
    Both(499);
    // At 499 of 500 ms the scene is still paused and nothing has been planted: the work is done at
    // the end of the effect, not at the start.
    EXPECT_TRUE(Scene().IsPaused());
    EXPECT_EQ(Scene().GetAreaProduce()->GetPlantedCount(), planted);
    Both(2);
    Both(1);
    EXPECT_FALSE(Scene().IsPaused());
    EXPECT_TRUE(window->GetHudValues().controlsEnabled);
    // The boosters that get this far are of id 4, which plants sixteen patches with one sound; the
    // dog plants nothing and adds one pet instead.
    EXPECT_EQ(Scene().GetAreaProduce()->GetPlantedCount(), planted + (c.pet ? 0 : 16));
    EXPECT_EQ(Plays("feeding"), feeding + (c.pet ? 0 : 1));
    EXPECT_EQ(Scene().GetDogs().Size() + Scene().GetLandingPets().Size(), dogs + (c.pet ? 1 : 0));
}

// Bought items are used at once, so the stock stays 0 while the diamonds drop: 10 - 5 = 5 for the
// booster and 10 - 7 = 3 for the dog. The unaffordable cases have 3 of 5 and 6 of 7, and get an
// event instead of a popup. The names become part of the test names, so they have to be unique and
// made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Economy, GameSceneUseTest,
    testing::Values(UseCase{"FreeBooster", false, 4, true, 0, 0, "", true, 0, 0, {}, false},
        UseCase{"BoosterInStock", false, 4, false, 2, 0, "", true, 1, 0, {R"(145 {"dict_id":4,"dict_type":1})"}, false},
        UseCase{"BoosterBought", false, 4, false, 0, 10, "buy", true, 0, 5,
            {R"(103 {"building_type":4,"dict_id":4})"}, false},
        UseCase{"BoosterDeclined", false, 4, false, 0, 10, "cancel", false, 0, 10, {}, false},
        UseCase{"BoosterUnaffordable", false, 4, false, 0, 3, "", false, 0, 3, {}, true},
        // No house produces: booster 1 is not usable, whatever the player owns.
        UseCase{"UnusableBooster", false, 1, true, 2, 10, "", false, 2, 10, {}, false},
        UseCase{"FreeDog", true, 6, true, 0, 0, "", true, 0, 0, {}, false},
        UseCase{"DogInStock", true, 6, false, 2, 0, "", true, 1, 0, {R"(145 {"dict_id":1,"dict_type":2})"}, false},
        UseCase{"DogBought", true, 6, false, 0, 10, "buy", true, 0, 3, {R"(103 {"building_type":8,"dict_id":1})"},
            false},
        UseCase{"DogDeclined", true, 6, false, 0, 10, "cancel", false, 0, 10, {}, false},
        UseCase{"DogUnaffordable", true, 6, false, 0, 6, "", false, 0, 6, {}, true}),
    [](const testing::TestParamInfo<UseCase>& info) { return std::string(info.param.name); });

TEST_F(GameSceneShopTest, AConfirmedPurchaseDoesNothingOnceTheSceneOrTheDiamondsAreGone)
{
    // Between opening the popup and pressing "buy", either the level goes away or the diamonds do.
    // In both cases the popup has to close without buying.
    for (const bool sceneGone : {true, false}) {
        PlayOwning(10, 0, 0, true);
        Scene().UseBooster(4, {100, 100});
        GetWindowsManager()->Update();
        // Holds a reference, so the popup survives the loss of the level's window and can still be
        // pressed.
        zj::misc::CRefPtr<CConfirmQuickBuyPopup> popup(
            dynamic_cast<CConfirmQuickBuyPopup*>(root->GetModalWindow().get()));
        ASSERT_TRUE(popup);
        if (sceneGone) {
            window.reset();
        } else {
            // Spends 8 of the 10 diamonds elsewhere, which leaves 2, too few for the price of 5
            // that the popup was opened with.
            ASSERT_TRUE(app->GetProfile()->GetInfoClient()->SpendCurrency(profile::CClientInfo::kDiamonds, 8, false));
            // Reading the queue empties it, so what this spending queued is not taken for the
            // popup's purchase.
            QueuedCommands();
        }
        zj::misc::CRefPtr<zj::gui::CWidget> buy(new zj::gui::CWidget(MakeKey("buy"), 0, 0));
        popup->OnEvent("pressed", buy.get());
        EXPECT_TRUE(popup->IsClosing()) << sceneGone;
        EXPECT_EQ(QueuedCommands(), std::vector<std::string>{}) << sceneGone;
        EXPECT_EQ(Diamonds(), sceneGone ? 10 : 2) << sceneGone;
        EXPECT_EQ(heard, std::vector<std::string>{}) << sceneGone;
        // The scene can be asked only while its window exists; in the other case it went with the
        // window.
        if (!sceneGone) {
            EXPECT_FALSE(Scene().IsPaused());
        }
        // Releases the popup while the fixture it came from is still standing, before TearDown.
        popup = zj::misc::CRefPtr<CConfirmQuickBuyPopup>();
        TearDown();
        heard.clear();
        SetUp();
    }
}

} // namespace
} // namespace game
