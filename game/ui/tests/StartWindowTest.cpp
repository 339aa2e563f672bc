// The start window: the road from the start screen through the social and server logins
// and the content preparation to the map or the first level, frame by frame on the test
// host, with the scripted social plug-in, the recording command server and the profile.
#include "StartTestSupport.h"

#include "engine/core/TextConversion.h"
#include "engine/gui/WidgetManager.h"
#include "engine/res/KeyStringValue.h"
#include "engine/res/ResourceManager.h"
#include "game/app/ConfigManager.h"
#include "game/app/Events.h"
#include "game/app/SceneManager.h"
#include "game/app/WindowsManager.h"
#include "game/app/ScenePackages.h"
#include "game/app/api/PromoPlugin.h"
#include "game/app/api/VersionManagerBase.h"
#include "game/app/api/testing/FakeProgressPlugin.h"
#include "game/app/api/testing/TestPurchase.h"
#include "game/app/tests/SceneHostSupport.h"
#include "game/level/LevelModel.h"
#include "game/profile/ClientInfo.h"
#include "game/profile/ClientSocial.h"
#include "game/profile/Profile.h"
#include "game/ui/CommonDialog.h"
#include "game/ui/ConnectionPopups.h"
#include "game/ui/InfoPopups.h"
#include "game/ui/LevelStartSnapshot.h"
#include "game/ui/LoginButton.h"
#include "game/ui/StartWindow.h"
#include "game/ui/UserAgreementWindow.h"
#include "game/ui/WidgetPath.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace game::ui::test {
namespace {

using Strings = std::vector<std::string>;

TEST(LevelStartSnapshotTest, ARecordStartsWithNoLevelAndTheFlagOff)
{
    const LevelStartSnapshot fresh;
    EXPECT_EQ(fresh.missionId, -1);
    EXPECT_EQ(fresh.starsBefore, 0);
    EXPECT_EQ(fresh.profileCounter, -1);
    EXPECT_TRUE(fresh.levelIds.empty());
    EXPECT_FALSE(fresh.IsTutorialStartedFromStart());
    // Both calls must give the same object, because CStartRoadTest saves and restores the snapshot
    // through this reference.
    EXPECT_EQ(&GetLevelStartSnapshot(), &GetLevelStartSnapshot());
}

struct OpenCase {
    const char* name;
    // Dictionaries of the command server, and the profile's "levels" ("" for none).
    const char* dictionaries;
    const char* levels;
    // True when the map is expected, false when the road should open level 1 as the tutorial.
    bool map;
};

class OpenMapOrTutorialTest : public CStartRoadTest, public testing::WithParamInterface<OpenCase> {};

// The scene is asked for at once but built in the next frame. So the debug lines, the tutorial
// flag and the queued command are checked before RunFrame, and the window made by the recorder
// after it.
TEST_P(OpenMapOrTutorialTest, OpensTheMapAfterLevelOneAndTheFirstLevelBefore)
{
    const OpenCase& c = GetParam();
    // Replaces the dictionaries that SetUp installed, and does so before the login, so that the
    // profile loads with the missions of this case.
    server.SetDictionaries(Value::FromJson(c.dictionaries));
    LoadProfile(c.levels);
    // Drops what the login left in the deferred list and, below, in the debug log. What the later
    // checks read was then written by OpenMapOrTutorial itself.
    Queued();
    TakeLines();
    ASSERT_TRUE(CStartWindow::OpenMapOrTutorial());
    if (c.map) {
        EXPECT_EQ(TakeLines(), (Strings{"StartWindow  OpenMap", "CSceneManager::SwitchToScene SceneType 4"}));
        EXPECT_FALSE(GetLevelStartSnapshot().IsTutorialStartedFromStart());
        EXPECT_TRUE(Queued().empty());
    } else {
        EXPECT_TRUE(GetLevelStartSnapshot().IsTutorialStartedFromStart());
        EXPECT_EQ(TakeLines(), (Strings{"StartWindow  OpenTutorialLevel", "CSceneManager::SwitchToScene SceneType 5"}));
        // The tutorial queues command 144 with its mission id in the same call, while the map case
        // leaves the list empty.
        EXPECT_EQ(Queued(), Strings{R"(144 {"mission_id":1})"});
    }
    RunFrame();
    ASSERT_EQ(madeScenes.size(), 1u);
    const CMadeScene& made = madeScenes[0];
    // The level recorder stores an empty Value of its own, so this check matters for the map,
    // which has to be asked for without parameters.
    EXPECT_EQ(made.params.GetType(), Value::ValueTypeNull);
    if (c.map) {
        EXPECT_EQ(made.sceneType, CSceneManager::kSceneMap);
        return;
    }
    EXPECT_EQ(made.sceneType, CSceneManager::kSceneLevel);
    // The recorder holds the model by its base type. The cast gives null for another kind of
    // model, and the assertion then ends the test before the pointer is used.
    const auto* model = dynamic_cast<const CMissionLevelModel*>(made.model.get());
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetMissionId(), 1);
    EXPECT_FALSE(model->ShowsBriefing());
    EXPECT_TRUE(model->IsFirstLevel());
}

const char* const kTwoMissions =
    R"({"missions": [{"mission_id": 1, "parent_mission_id": 0}, {"mission_id": 2, "parent_mission_id": 1}]})";

// The map needs a record of level 1 with at least one star. Two stars on level 1 open it; zero
// stars, no levels at all, or three stars on level 2 without a record of level 1 lead to the
// tutorial. The names become parts of the test names, so they must be unique and hold letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Levels, OpenMapOrTutorialTest,
    testing::Values(OpenCase{"LevelOneWithTwoStars", kTwoMissions, R"({"ids": [1, 2], "stars": [2, 0]})", true},
        OpenCase{"LevelOneWithNoStars", kTwoMissions, R"({"ids": [1], "stars": [0]})", false},
        OpenCase{"NoLevelsPlayed", kTwoMissions, "", false},
        OpenCase{"NoRecordOfLevelOne", R"({"missions": [{"mission_id": 2, "parent_mission_id": 1}]})",
            R"({"ids": [2], "stars": [3]})", false}),
    [](const testing::TestParamInfo<OpenCase>& info) { return std::string(info.param.name); });

// ---- The start window ----

constexpr const char* kStepLine = "-=========================- StartWindow Start step: ";

// Records the update it is told to start; a newer client is known once the server's
// dictionaries name one.
class CTestVersionManager : public CVersionManagerBase {
public:
    // The check runs during construction, so the dictionaries that name the client version must be
    // on the server before the object is made. InstallVersions keeps that order.
    CTestVersionManager() { CheckVersion(); }
    void StartUpdate() override { ++updates; }
    // Must match the "key" that InstallVersions writes into the constants, or the entry would not
    // be found.
    std::string GetVersionKey() override { return "client_version"; }
    int updates = 0;
};

// Counts social logins and ignores the other calls, so a test can tell that the road reported its
// login once.
class CCountingPromo : public api::IPromoPlugin {
public:
    void Update() override {}
    void OnActivated() override {}
    void OnMapEntered() override {}
    void OnSocialLogin() override { ++logins; }
    int logins = 0;
};

// The start screen: both backgrounds hidden, the store icon, the login panel.
const char* const kStartLayout =
    "<window id='start_window' width='200' height='150'>"
    "<widget id='simple_start_screen' width='10' height='10' hidden='true' disabled='true'/>"
    "<widget id='anim_start_screen' width='10' height='10' hidden='true' disabled='true'/>"
    "<widget id='icon_for_store' width='10' height='10' hidden='true'/>"
    "<widget id='progress_download'>"
    "<progressbar id='progress' image='kit_green' width='100' height='10'/>"
    "<label id='progress_label' text='' width='40' height='10'/>"
    "<label id='text_download' text='hint' width='100' height='10'/></widget>"
    "<widget id='map' width='60' height='20'><label id='count_money' text='+%d' width='40' height='10'/></widget>"
    "<widget id='guest' width='60' height='20'/>"
    "</window>";

// Hosts one start window at a time over the scripted plug-ins. The layouts are registered in the
// constructor, before SetUp builds the host. Tests open a window, press its buttons, run frames
// and read the outcome from the step, the panel state, the debug log and the requests the server
// got. The application holds plain pointers to the plug-ins a test installs, so TearDown clears
// them.
class StartWindowTest : public CStartRoadTest {
protected:
    StartWindowTest()
    {
        popupLayouts["start_window"] = kStartLayout;
        const std::string ok = "<button id='ok' width='20' height='20'/>";
        popupLayouts["warning_window"] = "<widget id='warning_window' width='120' height='40'>" + ok + "</widget>";
        popupLayouts["account_detached"] = "<widget id='account_detached' width='120' height='40'>" + ok + "</widget>";
        popupLayouts["load_window"] = "<window id='load_window' width='50' height='50'/>";
        popupLayouts["user_agreement_window"] = "<window id='user_agreement_window' width='100' height='100'/>";
    }

    void SetUp() override
    {
        // The host and the profile have to exist before the settings below are written, so the
        // base class goes first.
        CStartRoadTest::SetUp();
        // The step log and the two settings live outside the window and would carry over from one
        // test to the next, which is why they are reset here and again in TearDown.
        CStartWindow::ResetStepLog();
        ResetWifiWarningSetting();
        ResetUserAgreementSetting();
        social.network = "xj";
        social.userInfo = Value::FromJson(R"({"user_id": "win_auto_5"})");
        // As the desktop host's plug-in: the login is known from its result alone.
        social.answersFalse = true;
        // One second of preparation and two of simulated loading. The frame counts in the tests
        // rest on these: two seconds in frames of 100 ms are 20 frames.
        SetMisc("start_sceen_download_settings", R"({"prepare_load_time": 1, "fake_load_time": 2})");
        RunFrame();
        TakeLines();
    }
    void TearDown() override
    {
        // The application may be null when SetUp did not get as far as making it.
        if (app) {
            app->GetWidgetManager().Clear();
            app->progress = nullptr;
            app->promo = nullptr;
            app->purchase = nullptr;
            app->versionManager = nullptr;
        }
        window.reset();
        versions.reset();
        CStartWindow::ResetStepLog();
        ResetWifiWarningSetting();
        ResetUserAgreementSetting();
        CStartRoadTest::TearDown();
    }

    void SetMisc(const std::string& key, const char* json) { MiscSection(key) = Value::FromJson(json); }
    // The version manager in its slot, knowing of a newer client when newer.
    void InstallVersions(bool newer)
    {
        Value dictionaries = server.GetDictionaries();
        Value entry(Value::ValueTypeObject);
        entry["key"] = "client_version";
        entry["value"] = newer ? "9.0.0.0" : "1.0.0.0";
        dictionaries["constants"] = Value(Value::ValueTypeArray);
        dictionaries["constants"][0] = entry;
        server.SetDictionaries(dictionaries);
        versions = std::make_unique<CTestVersionManager>();
        app->versionManager = versions.get();
    }

    // The window made with params; the next frame takes it in as the root.
    CStartWindow& Open(const Value& params = Value())
    {
        // The constructor already picks the first step and brings up the first popup, so tests can
        // check both before a frame has run. Settings, profile flags and the version manager must
        // therefore be in place before Open.
        window = zj::misc::CRefPtr<CStartWindow>(new CStartWindow(params));
        app->SetRootWindow(window);
        return *window;
    }
    // The window goes, as when the scene manager replaces it.
    void CloseWindow()
    {
        app->GetWidgetManager().Clear();
        window.reset();
    }
    void Press(const std::string& name) { CPopupTest::Press(*window, name); }
    int Panel() { return window->GetLoginButton().GetState(); }
    zj::gui::CBaseWindow* Modal() const { return window->GetModalWindow().get(); }
    uint32_t Flags(const std::string& name) const
    {
        // Keeps the two low bits: 1 for hidden and 2 for disabled. A widget with both attributes
        // gives 3, and one that is shown and enabled gives 0. The name must exist in the layout,
        // since the result of the search is used without a check.
        return window->FindChild(zj::res::MakeKey(name), true)->GetFlags() & 3u;
    }

    // The step names logged since the last call.
    std::vector<std::string> Steps()
    {
        std::vector<std::string> steps;
        const std::string prefix = kStepLine;
        // TakeLines consumes the lines that are not steps as well, so a later TakeLines will not
        // see them. CountLine still does, because it searches the whole log.
        for (const std::string& line : TakeLines()) {
            if (line.compare(0, prefix.size(), prefix) == 0)
                steps.push_back(line.substr(prefix.size()));
        }
        return steps;
    }
    // Frames until done says so; false when it did not within limit.
    bool RunUntil(const std::function<bool()>& done, int limit = 400)
    {
        // The condition is asked before each frame, so one that already holds costs no frame.
        // After the last frame it is asked once more below, so a result that arrives in frame 400
        // still counts.
        for (int frame = 0; frame < limit; ++frame) {
            if (done())
                return true;
            RunFrame();
        }
        return done();
    }
    // Frames until the window sends the server login; then it is answered with user 8 and
    // the profile (no level played).
    void AnswerServerLogin()
    {
        // A failed assertion here leaves this helper alone; the calling test goes on and reports
        // its own checks too.
        ASSERT_TRUE(RunUntil([this] { return LastCommand(0) >= 0; }));
        AnswerLogin("");
    }
    // Needs a login that was already sent, because -1 would turn into a huge index. It follows the
    // newest login, so after a resend it shows the second request.
    const Value& LoginData() const { return server.GetSent(static_cast<size_t>(LastCommand(0))).data["data"]; }
    bool Stored(const char* key) { return Profile().GetLocalProfile()["settings"][key].AsBool(); }
    profile::CClientSocial& SocialClient() { return *Profile().GetSocialClient(); }

    game::test::CFakeProgressPlugin plugin;
    zj::misc::CRefPtr<CStartWindow> window;
    std::unique_ptr<CTestVersionManager> versions;

};

// The start button: the forced social login, its result, the user information, the server
// login, the profile, the simulated preparation, and the first level for a new player.
TEST_F(StartWindowTest, TheStartButtonRunsTheWholeRoad)
{
    CCountingPromo promo;
    app->promo = &promo;
    // The award's id is 11, and it has to come back in command 122 at the end of the road.
    SocialClient().GetSocialAwards() = {{11, 0, 30}};
    Open();
    RunFrame();
    EXPECT_TRUE(Steps().empty());
    EXPECT_EQ(Panel(), CLoginButton::kButtons);
    Press("map");
    RunFrame();
    // try_login marks a social login under way. It is set by the press and cleared by the time the
    // road reaches the server login, when auto_login is stored instead. A window that opens with
    // the mark still set takes the login for an interrupted one and retries it.
    EXPECT_TRUE(Stored("try_login"));
    ASSERT_TRUE(RunUntil([this] { return window->GetStep() == CStartWindow::kStepStartGame; }));
    EXPECT_FALSE(Stored("try_login"));
    EXPECT_TRUE(Stored("auto_login"));
    EXPECT_EQ(promo.logins, 1);
    const std::vector<std::string> steps = Steps();
    // The comparison of the last two steps begins at end() - 2, which needs at least two entries.
    ASSERT_GE(steps.size(), 2u);
    // The press does set the button step, but the next frame has moved on from it by the time a
    // step is logged, so socialPending is the first name in the log.
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "socialLoginButton"), 0);
    EXPECT_EQ(steps.front(), "socialPending");
    EXPECT_EQ((std::vector<std::string>(steps.end() - 2, steps.end())),
        (std::vector<std::string>{"serverLogin", "startGame"}));
    EXPECT_EQ(LoginData()["type"].AsString(), "xj");
    EXPECT_EQ(LoginData()["socialvalue"].AsString(), "win_auto_5");
    EXPECT_EQ(Profile().GetUserLogin(), "xj/win_auto_5");

    // With no creator the request for the level makes no window. The start window keeps running,
    // and the five frames further down can show that it does not open the level a second time.
    GetGameHooks().createGameWindow = nullptr;
    Deferred();
    AnswerServerLogin();
    ASSERT_TRUE(RunUntil([this] { return CountLine("StartWindow  OpenTutorialLevel") > 0; }));
    EXPECT_EQ(CountLine("StartWindow ERROR! Downloader does not exist!"), 1u);
    EXPECT_EQ(CountLine("CStartWindow::OnCanStartGame 1"), 1u);
    // The profile's 10 game diamonds and the award's 30.
    EXPECT_EQ(Profile().GetInfoClient()->GetBalance().game, 40);
    // The window stays root, since the level has no window yet, and asks for nothing more.
    for (int frame = 0; frame < 5; ++frame)
        RunFrame();
    EXPECT_EQ(CountLine("StartWindow  OpenTutorialLevel"), 1u);
    EXPECT_EQ(app->GetRootWidget().get(), window.get());
    const std::vector<std::string> deferred = Deferred();
    EXPECT_EQ(std::count(deferred.begin(), deferred.end(), R"(122 {"id":11})"), 1);
    EXPECT_EQ(std::count(deferred.begin(), deferred.end(), R"(144 {"mission_id":1})"), 1);
}

TEST_F(StartWindowTest, AStoredAutoLoginStartsWithTheAutomaticLogin)
{
    Profile().SetAutoLogin(true);
    Open();
    EXPECT_EQ(window->GetStep(), CStartWindow::kStepSocialLoginAuto);
    // The stored auto login puts the panel into kPreparing at once, and the first frame turns that
    // into kProgress as the plug-in is called.
    EXPECT_EQ(Panel(), CLoginButton::kPreparing);
    RunFrame();
    EXPECT_EQ(Panel(), CLoginButton::kProgress);
    EXPECT_EQ(social.CallCount("Login"), 1);
    ASSERT_TRUE(RunUntil([this] { return window->GetStep() == CStartWindow::kStepStartGame; }));
    const std::vector<std::string> steps = Steps();
    ASSERT_GE(steps.size(), 2u);
    // The plug-in answers false, so the automatic step is retried until the user data
    // have arrived.
    EXPECT_EQ(steps.front(), "socialLoginAuto");
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "socialLoginButton"), 0);
    EXPECT_EQ((std::vector<std::string>(steps.end() - 2, steps.end())),
        (std::vector<std::string>{"serverLogin", "startGame"}));
    EXPECT_EQ(LoginData()["socialvalue"].AsString(), "win_auto_5");
    AnswerServerLogin();
    EXPECT_TRUE(RunUntil([this] { return CountLine("StartWindow  OpenTutorialLevel") > 0; }));
}

TEST_F(StartWindowTest, TheLoginParameterLeavesTheButtonsUntilTheLoginRuns)
{
    Open(Value("login"));
    EXPECT_EQ(window->GetStep(), CStartWindow::kStepSocialLoginAuto);
    // Unlike with a stored auto login, the panel still shows its buttons here although the step is
    // already the automatic one; the first frame changes that.
    EXPECT_EQ(Panel(), CLoginButton::kButtons);
    RunFrame();
    EXPECT_EQ(Panel(), CLoginButton::kProgress);
    EXPECT_EQ(Steps().front(), "socialLoginAuto");
}

TEST_F(StartWindowTest, AGuestLogsInWithoutASocialIdentity)
{
    // An award is put there to be taken, so the missing command 122 at the end is due to the guest
    // login and not to an empty list.
    SocialClient().GetSocialAwards() = {{11, 0, 30}};
    SetDialog("warning_window", R"({"title": "guest"})");
    // An earlier login is stored so that the test can see it being emptied when the guest choice
    // is confirmed.
    Profile().SetUserLogin("xj/someone");
    Open();
    RunFrame();
    Press("guest");
    // The windows manager opens it over the start window.
    EXPECT_EQ(Modal(), nullptr);
    RunFrame();
    auto* dialog = dynamic_cast<ui::CCommonDialog*>(Modal());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetDescription()["title"].AsString(), "guest");
    CPopupTest::Press(*dialog, "ok");
    EXPECT_TRUE(window->IsGuest());
    RunFrame();
    EXPECT_EQ(Steps(), std::vector<std::string>{"startGame"});
    EXPECT_EQ(LoginData()["type"].AsString(), "unknown");
    EXPECT_EQ(LoginData()["socialvalue"].AsString(), "");
    EXPECT_EQ(Profile().GetUserLogin(), "");
    EXPECT_EQ(social.CallCount("Login"), 0);
    // Reads away the commands sent so far, so the list taken after the level has opened holds
    // those of the last part of the road.
    Deferred();
    AnswerServerLogin();
    ASSERT_TRUE(RunUntil([this] { return CountLine("StartWindow  OpenTutorialLevel") > 0; }));
    // No award for a guest.
    const std::vector<std::string> deferred = Deferred();
    EXPECT_EQ(std::count(deferred.begin(), deferred.end(), R"(144 {"mission_id":1})"), 1);
    EXPECT_EQ(std::count_if(deferred.begin(), deferred.end(),
                  [](const std::string& command) { return command.compare(0, 4, "122 ") == 0; }),
        0);
}

// A social login that cannot start, or ends in a failure, brings the buttons back.
TEST_F(StartWindowTest, AFailedSocialLoginShowsTheButtonsAgain)
{
    // Refused and failed are two ways for the plug-in to say no, and both rows expect the same
    // steps and the same final state.
    const struct {
        const char* name;
        game::test::CScriptedSocial::Answer answer;
        std::vector<std::string> steps;
    } cases[] = {
        {"refused", game::test::CScriptedSocial::Answer::Refused, {"socialPending", "unknown"}},
        {"failed", game::test::CScriptedSocial::Answer::Failed, {"socialPending", "unknown"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        social.answers["Login"] = c.answer;
        Open();
        RunFrame();
        Press("map");
        for (int frame = 0; frame < 4; ++frame)
            RunFrame();
        // The step log outlives the window. The first round ends on "unknown", so the second
        // window, which starts on that step, prints no extra line and both rows can expect the
        // same two names.
        EXPECT_EQ(Steps(), c.steps);
        EXPECT_EQ(window->GetStep(), CStartWindow::kStepUnknown);
        EXPECT_EQ(Panel(), CLoginButton::kButtons);
        EXPECT_EQ(Flags("map"), 0u);
        // No command 0 has gone out: the server login must not follow a social login that did not
        // succeed.
        EXPECT_EQ(LastCommand(0), -1);
        CloseWindow();
    }
}

// The warning may answer after the start window has gone: it then only closes.
TEST_F(StartWindowTest, TheGuestWarningOutlivingTheWindowOnlyCloses)
{
    // This login is the witness: confirming the warning over a live start window empties it, so
    // finding it unchanged at the end shows that the late answer did not touch the profile.
    Profile().SetUserLogin("xj/someone");
    Open();
    RunFrame();
    Press("guest");
    // The press has just handed the dialog to the windows manager. Closing the window before a
    // frame runs makes the dialog open over whatever root comes next.
    CloseWindow();
    const zj::misc::CRefPtr<ui::CWindow> other(new ui::CWindow(zj::res::EmptyKey()));
    app->SetRootWindow(other);
    RunFrame();
    RunFrame();
    auto* dialog = dynamic_cast<ui::CCommonDialog*>(other->GetModalWindow().get());
    ASSERT_NE(dialog, nullptr);
    CPopupTest::Press(*dialog, "ok");
    EXPECT_TRUE(dialog->IsClosing());
    EXPECT_EQ(Profile().GetUserLogin(), "xj/someone");
    // The second window belongs to this test and TearDown does not know of it, so it is taken out
    // of the manager and its dialog closed here.
    app->GetWidgetManager().Clear();
    other->CloseModal();
}

TEST_F(StartWindowTest, TheBackKeyIsTakenAndLeavesTheWindowOpen)
{
    Open();
    RunFrame();
    EXPECT_TRUE(window->OnBackKey());
    RunFrame();
    EXPECT_FALSE(window->IsClosing());
    EXPECT_EQ(app->GetRootWidget().get(), window.get());
}

TEST_F(StartWindowTest, ApplicationEventsMoveTheSteps)
{
    Open();
    Profile().SetTryLogin(true);
    // was_suspended decides what a resume does to try_login: true clears the stored mark, while
    // false, sent further down, leaves it set.
    Value resume = MakeEvent("application_resume");
    resume["was_suspended"] = true;
    SendEvent(resume);
    EXPECT_FALSE(Profile().GetTryLogin());

    // The social login is under way: the panel shows the buttons again, the step stays.
    social.answers["Login"] = game::test::CScriptedSocial::Answer::Silent;
    // The Silent answer gives no result, so the login stays pending while the events below arrive.
    Press("map");
    RunFrame();
    ASSERT_EQ(window->GetStep(), CStartWindow::kStepSocialPending);
    ASSERT_EQ(Panel(), CLoginButton::kPreparing);
    Profile().SetTryLogin(true);
    resume["was_suspended"] = false;
    SendEvent(resume);
    EXPECT_TRUE(Profile().GetTryLogin());
    EXPECT_EQ(Panel(), CLoginButton::kButtons);
    EXPECT_EQ(window->GetStep(), CStartWindow::kStepSocialPending);

    // This event, unlike the resume, does end the pending login and takes the step back to
    // unknown.
    SendEvent(MakeEvent("social_error_login_needed"));
    EXPECT_EQ(window->GetStep(), CStartWindow::kStepUnknown);
}

TEST_F(StartWindowTest, TheStepLogPrintsEachChangeOnceForTheWholeProgram)
{
    Open();
    RunFrame();
    RunFrame();
    // After the reset the log already stands on the unknown step, so a window that stays there
    // prints nothing.
    EXPECT_TRUE(Steps().empty());
    Press("guest");
    RunFrame();
    CPopupTest::Press(*dynamic_cast<ui::CWindow*>(Modal()), "ok");
    RunFrame();
    RunFrame();
    EXPECT_EQ(Steps(), std::vector<std::string>{"startGame"});
    AnswerServerLogin();
    // A second window goes on from the first one's last step.
    CloseWindow();
    Open();
    RunFrame();
    // The first window left the log on startGame, so the unknown step of the new one is a change
    // and gets printed, although a freshly reset log prints nothing for it.
    EXPECT_EQ(Steps(), std::vector<std::string>{"unknown"});
}

// Presses do nothing while the application is busy or a popup waits, and "guest" only
// while nothing runs.
TEST_F(StartWindowTest, ButtonsAreIgnoredWhileTheApplicationIsBusy)
{
    Open();
    RunFrame();
    // A server that is not ready makes the application count as busy. The presses are then dropped
    // and not kept for later; a new press is needed once the server is ready.
    server.SetReady(false);
    Press("map");
    Press("guest");
    EXPECT_EQ(window->GetStep(), CStartWindow::kStepUnknown);
    RunFrame();
    // A guest dialog would either still wait in the windows manager or already be modal after the
    // frame, so both places are checked.
    EXPECT_TRUE(app->GetWindowsManager()->IsEmpty());
    EXPECT_EQ(Modal(), nullptr);
    server.SetReady(true);
    Press("map");
    EXPECT_EQ(window->GetStep(), CStartWindow::kStepSocialLoginButton);
}

TEST_F(StartWindowTest, ButtonsAreIgnoredWhileAPopupWaits)
{
    // Two popups are needed here: with the agreement asked for and the detached account both
    // wanting a dialog, one is shown and the other stays in the queue.
    SetMisc("user_agreement_settings", R"({"xj": {"show_window": true}})");
    Open(Value("account_detached"));
    ASSERT_NE(Modal(), nullptr);
    ASSERT_FALSE(window->GetPopupQueue().IsEmpty());
    Press("map");
    Press("guest");
    EXPECT_EQ(window->GetStep(), CStartWindow::kStepUnknown);
    RunFrame();
    EXPECT_TRUE(app->GetWindowsManager()->IsEmpty());
}

TEST_F(StartWindowTest, GuestIsIgnoredOnceALoginStepRuns)
{
    Open(Value("login"));
    // Without a result from the plug-in the automatic login is still running when "guest" is
    // pressed, which is the state this test is about.
    social.answers["Login"] = game::test::CScriptedSocial::Answer::Silent;
    RunFrame();
    ASSERT_EQ(window->GetStep(), CStartWindow::kStepSocialLoginAuto);
    Press("guest");
    RunFrame();
    EXPECT_EQ(Modal(), nullptr);
    EXPECT_TRUE(app->GetWindowsManager()->IsEmpty());
    EXPECT_FALSE(window->IsGuest());
}

// An error answer while the profile loads parks the steps under the no-connection dialog;
// closing it brings them back.
TEST_F(StartWindowTest, AConnectionDialogPausesTheStepsUntilItCloses)
{
    Open(Value("login"));
    ASSERT_TRUE(RunUntil([this] { return LastCommand(0) >= 0; }));
    // Answers the login alone. The profile request goes out in the frames that follow and is left
    // open, so the window waits in startGame until the error below arrives.
    ASSERT_TRUE(server.Answer(static_cast<size_t>(LastCommand(0)), Value::FromJson(R"({"user_id": 8})")));
    RunFrame();
    RunFrame();
    ASSERT_EQ(window->GetStep(), CStartWindow::kStepStartGame);
    const int request = LastCommand(2);
    ASSERT_GE(request, 0);
    // Drops the steps logged so far, so the empty list checked after the dialog shows that the
    // pause itself logged nothing.
    Steps();
    ASSERT_TRUE(server.Answer(static_cast<size_t>(request),
        Value::FromJson(R"({"error": true, "message": "down", "code": 7})")));
    ASSERT_TRUE(RunUntil([this] { return Modal() != nullptr; }, 5));
    // The frame that pauses logs no step.
    EXPECT_TRUE(Steps().empty());
    ASSERT_NE(dynamic_cast<CNoConnectionWindow*>(Modal()), nullptr);
    EXPECT_TRUE(window->IsPaused());
    // While paused the window reports the unknown step and hides the panel. The step it was on is
    // not lost: after the dialog closes, startGame and the progress panel are back.
    EXPECT_EQ(window->GetStep(), CStartWindow::kStepUnknown);
    EXPECT_EQ(Panel(), CLoginButton::kHidden);
    CPopupTest::Press(*dynamic_cast<ui::CWindow*>(Modal()), "ok");
    ASSERT_TRUE(RunUntil([this] { return Modal() == nullptr; }));
    RunFrame();
    EXPECT_FALSE(window->IsPaused());
    EXPECT_EQ(window->GetStep(), CStartWindow::kStepStartGame);
    EXPECT_EQ(Panel(), CLoginButton::kProgress);
}

// A failed server login would leave step 5 waiting for a user that no request brings:
// after the dialog the login goes out again.
TEST_F(StartWindowTest, AFailedServerLoginIsSentAgainAfterTheDialog)
{
    Open(Value("login"));
    ASSERT_TRUE(RunUntil([this] { return LastCommand(0) >= 0; }));
    // Kept to recognise the resend. A repeated login is a new entry at the server, so
    // LastCommand(0) grows past this index, while waiting for any login at all would succeed at
    // once.
    const int first = LastCommand(0);
    ASSERT_TRUE(server.Answer(static_cast<size_t>(first),
        Value::FromJson(R"({"error": true, "message": "down", "code": 7})")));
    ASSERT_TRUE(RunUntil([this] { return Modal() != nullptr; }));
    EXPECT_TRUE(window->IsPaused());
    CPopupTest::Press(*dynamic_cast<ui::CWindow*>(Modal()), "ok");
    ASSERT_TRUE(RunUntil([this, first] { return LastCommand(0) > first; }));
    EXPECT_EQ(LoginData()["socialvalue"].AsString(), "win_auto_5");
    EXPECT_EQ(window->GetStep(), CStartWindow::kStepStartGame);
    AnswerLogin("");
    EXPECT_TRUE(RunUntil([this] { return CountLine("StartWindow  OpenTutorialLevel") > 0; }));
}

struct StoreCase {
    const char* platform; // null: no purchase plug-in
    bool shown;
};

TEST_F(StartWindowTest, TheStoreIconShowsForTheTwoStoresAndWithoutAPurchasePlugin)
{
    // A missing plug-in shows the icon just as the two stores do. The last row ends in a blank:
    // the platform name is compared as a whole, so "nstore " is not "nstore" and the icon stays
    // hidden.
    const StoreCase cases[] = {{nullptr, true}, {"nstore", true}, {"tstore", true}, {"xj_pc", false},
        {"nstore ", false}};
    for (const StoreCase& c : cases) {
        SCOPED_TRACE(c.platform ? c.platform : "none");
        // Lives for one round. The window is closed and the application's pointer cleared before
        // it goes at the end of the loop body.
        std::optional<game::test::CTestPurchase> purchase;
        if (c.platform)
            purchase.emplace(c.platform);
        app->purchase = purchase ? &*purchase : nullptr;
        Open();
        EXPECT_EQ(Flags("icon_for_store") & 1u, c.shown ? 0u : 1u);
        CloseWindow();
        app->purchase = nullptr;
    }
}

// The animated background when its package is known, the plain one otherwise; the other
// keeps the layout's hidden and disabled flags.
TEST_F(StartWindowTest, TheBackgroundFollowsTheAnimationPackage)
{
    // The plain background is checked before the package is registered, since registration lasts
    // beyond the window and would change this result.
    Open();
    EXPECT_EQ(Flags("simple_start_screen"), 0u);
    EXPECT_EQ(Flags("anim_start_screen"), 3u);
    CloseWindow();

    game::test::WriteTestPackage("start_screen_animation", {"a"});
    const std::filesystem::path path = game::test::ProgramFolder() / "packages" / "start_screen_animation.pkg";
    zj::core::CKeyStringStorage<88> registered;
    ASSERT_EQ(zj::res::GetResourceManager()->LoadPackageFromFile(
                  zj::fs::CPath(zj::core::Utf8ToWide(path.string())), &registered, false, nullptr),
        zj::core::kResultOk);
    // The background is chosen as the window is made, without a frame, so the package has to be
    // registered before this call.
    Open();
    EXPECT_EQ(Flags("anim_start_screen"), 0u);
    EXPECT_EQ(Flags("simple_start_screen"), 3u);
    CloseWindow();
    // The registration and the folder would outlive the test and give later start windows the
    // animated background, so both are removed. Passing an error code keeps a failed removal from
    // throwing.
    zj::res::GetResourceManager()->UnregisterPackage(zj::res::MakeKey("start_screen_animation"), true);
    std::error_code ignored;
    std::filesystem::remove_all(game::test::ProgramFolder() / "packages", ignored);
}

struct AgreementCase {
    const char* name;
    bool showForNetwork;
    bool accepted;
    bool pushed;
};

class StartAgreementTest : public StartWindowTest, public testing::WithParamInterface<AgreementCase> {};

TEST_P(StartAgreementTest, TheAgreementIsQueuedOnlyWhenAskedForAndNotAccepted)
{
    const AgreementCase& c = GetParam();
    SetMisc("user_agreement_settings", c.showForNetwork ? R"({"xj": {"show_window": true}})" : R"({})");
    // Accepted before Open, because the constructor decides whether the agreement is shown.
    if (c.accepted)
        Profile().AcceptUserAgreement();
    Open();
    EXPECT_EQ(dynamic_cast<CUserAgreementWindow*>(Modal()) != nullptr, c.pushed);
}

INSTANTIATE_TEST_SUITE_P(Settings, StartAgreementTest,
    testing::Values(AgreementCase{"AskedAndNotAccepted", true, false, true},
        AgreementCase{"AskedAndAccepted", true, true, false}, AgreementCase{"NotAsked", false, false, false}),
    [](const testing::TestParamInfo<AgreementCase>& info) { return std::string(info.param.name); });

TEST_F(StartWindowTest, OnlyTheTextAccountDetachedQueuesItsDialog)
{
    SetDialog("account_detached", R"({"title": "detached"})");
    Open(Value("account_detached"));
    auto* dialog = dynamic_cast<ui::CCommonDialog*>(Modal());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetDescription()["title"].AsString(), "detached");
    CloseWindow();

    // The same word as a member of an object is no match: the parameter must be the text itself.
    Open(Value::FromJson(R"({"reason": "account_detached"})"));
    EXPECT_EQ(Modal(), nullptr);
}

// With the Wi-Fi notice the package preparation waits for its close; a newer client
// stops it.
TEST_F(StartWindowTest, ThePreparationWaitsForTheWifiNotice)
{
    app->progress = &plugin;
    SetMisc("wifi_settings", R"({"check_connection": true})");
    // Connection type 4 brings up the notice here and type 3, used further down, does not.
    Host().connectionType = 4;
    Open();
    auto* notice = dynamic_cast<CWifiConnectionPopup*>(Modal());
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(plugin.prepares, 0);
    CPopupTest::Press(*notice, "ok");
    ASSERT_TRUE(RunUntil([this] { return Modal() == nullptr; }));
    // The counter runs on over the three windows: 0 while the notice is open, 1 after it closes, 2
    // for the window without a notice, and still 2 under the newer client.
    EXPECT_EQ(plugin.prepares, 1);
    CloseWindow();

    // Without the notice at once.
    Host().connectionType = 3;
    Open();
    EXPECT_EQ(Modal(), nullptr);
    EXPECT_EQ(plugin.prepares, 2);
    CloseWindow();

    // Never under a newer client.
    InstallVersions(true);
    Open();
    EXPECT_EQ(plugin.prepares, 2);
}

TEST_F(StartWindowTest, ALoadWindowChildLetsTheProgressGoOnUnderIt)
{
    Profile().SetAutoLogin(true);
    Open(Value::FromJson(R"({"add_child_load_window": true})"));
    auto* load = dynamic_cast<ui::CWindow*>(Modal());
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(load->GetName().GetText(), std::string("load_window"));
    const int before = window->GetLoginButton().GetLastPercent();
    // Twenty frames of 50 ms make one second, the whole prepare_load_time, so the percentage has
    // had time to rise. Unlike the connection dialog, this modal window does not stop the
    // progress.
    for (int frame = 0; frame < 20; ++frame)
        RunFrame(50);
    EXPECT_EQ(Modal(), load);
    EXPECT_GT(window->GetLoginButton().GetLastPercent(), before);
}

TEST_F(StartWindowTest, AnInterruptedLoginIsRetriedAutomatically)
{
    // A mark left by a login that never finished turns auto login on and starts the window on the
    // automatic step, without a press.
    Profile().SetTryLogin(true);
    Open();
    EXPECT_TRUE(Profile().GetAutoLogin());
    EXPECT_EQ(window->GetStep(), CStartWindow::kStepSocialLoginAuto);
}

// A newer client stops the road under the update window, whose button runs the update.
// Once the window is gone nothing reaches it.
TEST_F(StartWindowTest, ANewerClientStopsTheRoadUnderTheUpdateWindow)
{
    // With auto login stored, the road would start by itself. That the step stays unknown and the
    // plug-in gets no Login call is therefore due to the newer client.
    Profile().SetAutoLogin(true);
    InstallVersions(true);
    Open();
    EXPECT_EQ(window->GetStep(), CStartWindow::kStepUnknown);
    EXPECT_EQ(Panel(), CLoginButton::kHidden);
    auto* update = dynamic_cast<CUpdateVersionWindow*>(Modal());
    ASSERT_NE(update, nullptr);
    for (int frame = 0; frame < 5; ++frame)
        RunFrame();
    EXPECT_EQ(window->GetStep(), CStartWindow::kStepUnknown);
    EXPECT_EQ(social.CallCount("Login"), 0);
    CPopupTest::Press(*update, "ok");
    EXPECT_EQ(versions->updates, 1);

    // Set again so that closing has something to clear. If the mark stayed, the next start window
    // would take it for an interrupted login and start the automatic one.
    Profile().SetTryLogin(true);
    CloseWindow();
    EXPECT_FALSE(Profile().GetTryLogin());
    // The version manager calls no one, and events find no window (ASan).
    versions->CheckVersion();
    Value result = MakeEvent("social_login_result");
    result["success"] = true;
    SendEvent(result);
    RunFrame();
}

// No plug-in: the simulated progress of "fake_load_time" seconds, then the game.
TEST_F(StartWindowTest, WithoutADownloaderTheProgressIsSimulated)
{
    Open(Value("login"));
    AnswerServerLogin();
    ASSERT_TRUE(RunUntil([this] { return CountLine("StartWindow ERROR! Downloader does not exist!") > 0; }));
    EXPECT_EQ(CountLine("CFakeProgress::CFakeProgress delay 2000"), 1u);
    // Two seconds of 100 ms frames.
    int frames = 0;
    // The simulated load takes 2000 ms, so 20 frames of 100 ms finish it. The bound of 40 ends the
    // loop when the line never comes, and the count below then fails.
    while (CountLine("CStartWindow::OnCanStartGame 1") == 0 && frames < 40) {
        EXPECT_EQ(CountLine("StartWindow  OpenTutorialLevel"), 0u);
        RunFrame(100);
        ++frames;
    }
    EXPECT_EQ(frames, 20);
    EXPECT_TRUE(window->CanStart());
    // The same frame's step opens the level.
    EXPECT_EQ(CountLine("StartWindow  OpenTutorialLevel"), 1u);
}

TEST_F(StartWindowTest, AnAcceptingDownloaderGetsTheMapPackagesAndStartsTheGameOnItsCall)
{
    // The first progress is complete at once, so the real one starts at 0.1.
    SetMisc("start_sceen_download_settings", R"({"fake_load_time": 2})");
    plugin.busy = true;
    app->progress = &plugin;
    Open(Value("login"));
    AnswerServerLogin();
    for (int frame = 0; frame < 5; ++frame)
        RunFrame();
    EXPECT_EQ(CountLine("StartWindow try download or update packages"), 0u);
    // The five frames before this had no effect because a busy plug-in holds back the download;
    // the first frame after it is free starts it.
    plugin.busy = false;
    RunFrame();
    EXPECT_EQ(CountLine("StartWindow try download or update packages"), 1u);
    const CPackageIdSet packages = GetMapScenePackages();
    // Without this check an empty set would let the size comparison and the loop below pass
    // without testing a package.
    ASSERT_FALSE(packages.empty());
    EXPECT_EQ(plugin.requested.size(), packages.size());
    for (const zj::res::CAssetKey& id : packages)
        EXPECT_EQ(CountLine(std::string("StartWindow try download packages [") + id.GetText() + "]"), 1u);
    EXPECT_EQ(CountLine("CRealProgress::CRealProgress 1"), 1u);
    // The real progress shows the plug-in's figure.
    plugin.progress = 0.5f;
    RunFrame();
    // The download fills the range from 0.1 to 1, so the plug-in's 0.5 becomes 0.1 + 0.5 * 0.9 =
    // 0.55, shown as 55.
    EXPECT_EQ(window->GetLoginButton().GetLastPercent(), 55);
    for (int frame = 0; frame < 5; ++frame)
        RunFrame();
    EXPECT_EQ(CountLine("StartWindow  OpenTutorialLevel"), 0u);
    ASSERT_TRUE(plugin.downloadDone);
    // The game waits for this callback and not for a percentage; the five frames before it ran
    // without opening the level.
    plugin.downloadDone();
    RunFrame();
    EXPECT_EQ(CountLine("CStartWindow::OnCanStartGame 1"), 1u);
    EXPECT_EQ(CountLine("StartWindow  OpenTutorialLevel"), 1u);
    // The preparation ran once for the window.
    EXPECT_EQ(CountLine("StartWindow try download or update packages"), 1u);
}

TEST_F(StartWindowTest, ARefusingDownloaderFallsBackToTheSimulatedProgress)
{
    // The plug-in is present but turns the download down. The load then takes the same 2000 ms as
    // with no plug-in, and the game may still start just once.
    plugin.acceptDownload = false;
    app->progress = &plugin;
    Open(Value("login"));
    AnswerServerLogin();
    ASSERT_TRUE(RunUntil([this] { return CountLine("StartWindow FakeProgress for normal start game") > 0; }));
    EXPECT_EQ(CountLine("CFakeProgress::CFakeProgress delay 2000"), 1u);
    EXPECT_TRUE(RunUntil([this] { return CountLine("StartWindow  OpenTutorialLevel") > 0; }));
    EXPECT_EQ(CountLine("CStartWindow::OnCanStartGame 1"), 1u);
}

// The bar never goes back: the preparing run ends at 0.1 and the download starts there.
TEST_F(StartWindowTest, ThePercentageNeverGoesBackBetweenTheTwoProgresses)
{
    Open(Value("login"));
    std::vector<int> percents;
    AnswerServerLogin();
    // Sixty frames of 50 ms are three seconds, as long as the one second of preparation and the
    // two of simulated loading together, so the last sample has reached 100. Equal neighbours are
    // allowed by the order check; a drop is not.
    for (int frame = 0; frame < 60; ++frame) {
        RunFrame(50);
        percents.push_back(window->GetLoginButton().GetLastPercent());
    }
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_EQ(percents.back(), 100);
}

TEST_F(StartWindowTest, WithoutAPrepareTimeTheFirstProgressIsCompleteAtOnce)
{
    // The preparing run covers the first tenth of the bar. With no prepare time it is complete in
    // the first frame and shows 10; with one second to go through, a single frame still shows 0.
    const struct {
        const char* settings;
        int percent;
    } cases[] = {{R"({"fake_load_time": 2})", 10}, {R"({"prepare_load_time": 1, "fake_load_time": 2})", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        SetMisc("start_sceen_download_settings", c.settings);
        Profile().SetAutoLogin(true);
        Open();
        RunFrame();
        EXPECT_EQ(window->GetLoginButton().GetLastPercent(), c.percent);
        CloseWindow();
    }
}

// Every configured time of the start screen is held to 0 .. 24 h on reading; the fake
// load of a time far below zero is over on the first frame without overflow.
TEST_F(StartWindowTest, TheDownloadSettingsTimesAreHeldToADay)
{
    // The values sit at the edges of 32-bit numbers. -2147484 seconds would be -2147484000 ms,
    // just below the smallest 32-bit value of -2147483648, and 4294967296 is 2 to the power of 32,
    // which cut to 32 bits would be 0. Held to the range, the negative ones become 0 and the large
    // one 24 * 3600 = 86400.
    SetMisc("start_sceen_download_settings",
        R"({"prepare_load_time": -2147483648, "fake_load_time": -2147484, "change_time": 4294967296})");
    EXPECT_EQ(CStartWindow::GetStartDownloadSetting("prepare_load_time"), 0);
    EXPECT_EQ(CStartWindow::GetStartDownloadSetting("fake_load_time"), 0);
    EXPECT_EQ(CStartWindow::GetStartDownloadSetting("change_time"), 86400);
    Profile().SetAutoLogin(true);
    Open();
    RunFrame();
    // The hint timer takes change_time in milliseconds, and 86400000 still fits in a 32-bit int,
    // so the upper limit also keeps this product in range.
    EXPECT_EQ(window->GetLoginButton().GetHintTimer().GetDuration(), 86400 * 1000);
    CloseWindow();
}

// A start window made before the old one goes keeps its version callback: the old one
// clears only its own.
TEST_F(StartWindowTest, AStartWindowReplacingAnotherKeepsItsVersionCallback)
{
    // The version manager starts without a newer client, so neither window opens the update window
    // until the constants change below.
    InstallVersions(false);
    Open();
    // Made while the first window is still alive, so its callback is registered before the first
    // one is destroyed. It never becomes the root; what it shows comes from the callback alone.
    zj::misc::CRefPtr<CStartWindow> next(new CStartWindow(Value()));
    CloseWindow();
    Value dictionaries = server.GetDictionaries();
    // Raises the entry that InstallVersions wrote at index 0. The version manager learns of it in
    // the CheckVersion call below and has to reach the second window.
    dictionaries["constants"][0]["value"] = "9.0.0.0";
    server.SetDictionaries(dictionaries);
    versions->CheckVersion();
    EXPECT_EQ(next->GetLoginButton().GetState(), CLoginButton::kHidden);
    EXPECT_NE(dynamic_cast<CUpdateVersionWindow*>(next->GetModalWindow().get()), nullptr);
    next.reset();
    // Gone too, it left nothing to call.
    versions->CheckVersion();
}

} // namespace
} // namespace game::ui::test
