/*
 * Takes a test build of the game application through construction, Init, frame updates,
 * activation, screen mode changes and shutdown, and checks what each stage leaves behind. The
 * fixture installs a scripted window back end before an application exists, and destroys the
 * application before taking that back end away. A test builds the application, plugs fakes into
 * its public members and, where the engine is needed, runs Init. Results are read from the
 * application's debug lines, from record vectors shared by several fakes, and from process-wide
 * state such as the hooks and the splash flag, which the fixture resets around every test.
 */
#include "GameTestSupport.h"

#include "engine/core/AppSettings.h"
#include "engine/core/TimeManager.h"
#include "engine/core/tests/SteppedTime.h"
#include "engine/graphics/Renderer.h"
#include "engine/gui/CursorManager.h"
#include "engine/gui/WidgetManager.h"
#include "engine/res/KeyStringValue.h"
#include "engine/res/ResourceManager.h"
#include "engine/res/StringsFactory.h"
#include "game/app/ConfigManager.h"
#include "game/app/Events.h"
#include "game/app/GameAccessors.h"
#include "game/app/GameHooks.h"
#include "game/app/SceneManager.h"
#include "game/app/StringsMapping.h"
#include "game/app/WindowsManager.h"
#include "game/app/api/PromoPlugin.h"
#include "game/app/api/testing/ScriptedSocial.h"
#include "game/app/api/Social.h"
#include "game/app/api/Translate.h"
#include "game/app/api/testing/FakeProgressPlugin.h"
#include "game/app/api/testing/RecordingServer.h"
#include "game/app/testing/TestGameApplication.h"
#include "game/tutorial/TutorialRegistry.h"
#include "platform/msgbox/MessageBox.h"
#include "platform/window/ScriptedWindowBackend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace game {
namespace {

namespace fs = std::filesystem;
using test::CRecordingReceiver;
using test::CTestGameApplication;

// Counts activations only; the other callbacks are empty, so nothing else can move the count.
class CRecordingPromo : public api::IPromoPlugin {
public:
    void Update() override {}
    void OnActivated() override { ++activations; }
    void OnMapEntered() override {}
    void OnSocialLogin() override {}
    int activations = 0;
};


// Answers from a public map, so the test decides for each id whether the plug-in has a text.
class CCountingTranslate : public api::ITranslate {
public:
    void Update() override {}
    bool IsLoading() const override { return false; }
    bool HasText(int32_t id) const override { return texts.count(id) != 0; }
    // Returns a reference, so a miss must refer to something that outlives the call; that is what
    // m_empty is for.
    const std::u16string& GetText(int32_t id) const override
    {
        const auto found = texts.find(id);
        return found != texts.end() ? found->second : m_empty;
    }
    bool RequestTranslations() override { return false; }

    std::map<int32_t, std::u16string> texts;

private:
    std::u16string m_empty;
};

class CRecordingMessageBoxes : public platform::msgbox::IMessageBoxBackend {
public:
    // Joins caption and text with a bar, so that one string comparison covers both and their
    // order. It answers at once, so no test waits for a user.
    int Show(const std::string& text, const std::string& caption, unsigned) override
    {
        shown.push_back(caption + "|" + text);
        return platform::msgbox::kMessageBoxResultOk;
    }
    std::vector<std::string> shown;
};

// extra goes on the settings element.
void WriteSettings(const std::string& extra)
{
    // The extra text lands inside the element, just before it closes, so it must consist of
    // complete attributes.
    test::WriteFile(test::ProgramFolder(), "game.xml",
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<settings company=\"Co\" product=\"Farm\" version=\"100\" " + extra +
            "/>\n");
    // Settings already read from the earlier file are dropped, so that the next reader sees the
    // new one.
    zj::core::DestroyAppSettings();
}

class GameApplicationTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Must come before any test body calls Create, because the application is built over the
        // installed back end.
        platform::window::SetWindowBackend(&backend);
        GetGameHooks() = CGameHooks();
        g_splash_shown_flag = false;
    }

    void TearDown() override
    {
        // The application goes first, while its back end is still installed. The back end is a
        // member of this fixture, so it must be uninstalled below before the fixture dies.
        app.reset();
        GetGameHooks() = CGameHooks();
        g_splash_shown_flag = false;
        // The mapping is one instance for the process, and Init gives it a network name in some
        // tests, so it is loaded anew here.
        CStringsMapping::GetInstance().Load(std::string());
        platform::window::SetWindowBackend(nullptr);
        // Puts the plain settings back after tests that added attributes, as the separator cases
        // do.
        WriteSettings("");
    }

    void Create() { app = std::make_unique<CTestGameApplication>(); }
    void CreateAndInit()
    {
        Create();
        // A fatal assertion returns from this helper only; the calling test body still runs on
        // after a failed Init.
        ASSERT_TRUE(app->Init());
    }
    // Compares whole lines, so a line that merely contains the text does not count.
    bool HasLine(const std::string& line) const
    {
        return std::find(app->debugLines.begin(), app->debugLines.end(), line) != app->debugLines.end();
    }

    // Members are destroyed in reverse order: the time manager and the back end outlive the
    // application even if it was not reset before.
    zj::test::CScopedTimeManager time;
    platform::window::CScriptedWindowBackend backend;
    std::unique_ptr<CTestGameApplication> app;
};

// The engine builds the managers before the application pointer is set; the quests and
// news managers exist by then, the profile and the others come after it.
TEST_F(GameApplicationTest, InstanceIsSetDuringConstructionAndClearedByDestruction)
{
    // Without an application the free accessors answer null or an empty name, so callers may ask
    // at any time.
    EXPECT_EQ(CGameApplication::GetInstance(), nullptr);
    EXPECT_EQ(GetProfile(), nullptr);
    EXPECT_EQ(GetSocialNetworkName(), "");
    Create();
    EXPECT_EQ(CGameApplication::GetInstance(), app.get());
    EXPECT_NE(app->GetQuestsManager(), nullptr);
    EXPECT_NE(app->GetNewsManager(), nullptr);
    EXPECT_EQ(GetProfile(), app->GetProfile());
    EXPECT_EQ(GetSceneManager(), app->GetSceneManager());
    EXPECT_NE(GetSocialManager(), nullptr);
    EXPECT_NE(app->GetWaitingHandler(), nullptr);
    // The messages manager is still missing after construction; it exists once Init has run.
    EXPECT_EQ(app->GetMessagesManager(), nullptr);
    app.reset();
    EXPECT_EQ(CGameApplication::GetInstance(), nullptr);
    EXPECT_EQ(GetApplicationLink(), nullptr);
}

// The attribute is the complete text handed to WriteSettings, name and quotes included; an empty
// text leaves the attribute out.
struct SSeparatorCase {
    const char* attribute;
    char16_t expected;
};

class ThousandSeparatorTest : public GameApplicationTest, public testing::WithParamInterface<SSeparatorCase> {};

TEST_P(ThousandSeparatorTest, ComesFromTheSettingsGroup)
{
    WriteSettings(GetParam().attribute);
    Create();
    // No Init is needed: the separator can be read as soon as the application is built.
    EXPECT_EQ(app->GetThousandSeparator(), GetParam().expected);
}

// Only the first character of the decoded value counts: the bytes C2 A0 followed by x give U+00A0,
// and the x is dropped. An empty attribute and an absent one both fall back to a plain space.
INSTANTIATE_TEST_SUITE_P(Settings, ThousandSeparatorTest,
    testing::Values(SSeparatorCase{"thousand_separator=\".\"", u'.'}, SSeparatorCase{"thousand_separator=\"\"", u' '},
        SSeparatorCase{"", u' '}, SSeparatorCase{"thousand_separator=\"\xC2\xA0x\"", u'\u00A0'}));

TEST_F(GameApplicationTest, FailingEngineInitStopsBeforeAnyGameStep)
{
    Create();
    // Makes the engine's part of Init fail, so the checks below show that none of the game's own
    // steps ran before it.
    app->GetShell().prepare = false;
    // The registry outlives single tests, so an instance left by an earlier one is forgotten
    // first; otherwise HasInstance would say nothing about this Init.
    tutorial::CTutorialRegistry::ForgetInstanceForTests();
    EXPECT_FALSE(app->Init());
    EXPECT_FALSE(tutorial::CTutorialRegistry::HasInstance());
    EXPECT_TRUE(app->debugLines.empty());
    EXPECT_EQ(GetAppClock(), nullptr);
    EXPECT_EQ(zj::core::GetTimeManager().FindClock(zj::core::CKeyStringStorage<24>("app")), nullptr);
    // False although no plug-in was set: the answer becomes true only when a completed Init has
    // found the slot empty.
    EXPECT_FALSE(app->HasNoProgressPlugin());
}

TEST_F(GameApplicationTest, InitLogsCallsTheHooksInOrderAndMakesTheClock)
{
    Create();
    std::vector<std::string> calls;
    CGameHooks& hooks = GetGameHooks();
    tutorial::CTutorialRegistry::ForgetInstanceForTests();
    // One hook call proves two orders at once. It adds "tutorials" only if the registry already
    // exists, and its second entry tells whether GameInit had been logged by then.
    hooks.initWindowNameList = [&] {
        if (tutorial::CTutorialRegistry::HasInstance())
            calls.push_back("tutorials");
        calls.push_back(HasLine("CGameApplication::GameInit") ? "window names in GameInit" : "window names");
    };
    // The accented letter checks the conversion to UTF-8: U+00E9 must appear in the log as the
    // bytes C3 A9.
    app->settingsPath = u"s\u00e9ttings";
    ASSERT_TRUE(app->Init());
    EXPECT_EQ(calls,
        (std::vector<std::string>{"tutorials", "window names in GameInit"}));
    const std::vector<std::string> expected = {"Client version: 1.2.3.4", "Setting path: s\xC3\xA9ttings",
        "Cache path: cache", "Use locale: \"ko\"", "CGameApplication::GameInit"};
    // Only the relative order of the expected lines matters; other lines may stand between them.
    // The first occurrence of each is taken.
    std::vector<size_t> positions;
    for (const std::string& line : expected) {
        const auto found = std::find(app->debugLines.begin(), app->debugLines.end(), line);
        ASSERT_NE(found, app->debugLines.end()) << line;
        positions.push_back(static_cast<size_t>(found - app->debugLines.begin()));
    }
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    ASSERT_NE(GetAppClock(), nullptr);
    // The accessor and the time manager must hand out the same clock, registered under the key
    // "app".
    EXPECT_EQ(zj::core::GetTimeManager().FindClock(zj::core::CKeyStringStorage<24>("app")), GetAppClock());
    EXPECT_TRUE(zj::gui::CCursorManager::Instance().IsSoftwareCursor());
    EXPECT_NE(app->GetMessagesManager(), nullptr);
    EXPECT_TRUE(app->GetRenderer().IsKeepAspect());
}

TEST_F(GameApplicationTest, WithoutProgressPluginNothingIsPending)
{
    CreateAndInit();
    EXPECT_TRUE(app->HasNoProgressPlugin());
    EXPECT_FALSE(app->HasPendingContentUpdate());
    EXPECT_FALSE(app->IsStartMode5());
    EXPECT_FALSE(app->IsStartMode2Or3());
    EXPECT_FALSE(app->IsStartMode3());
}

TEST_F(GameApplicationTest, ProgressPluginHearsOfTheEndOfGameInitOnce)
{
    std::vector<std::string> record;
    test::CFakeProgressPlugin progress;
    progress.record = &record;
    Create();
    // Set before Init, because the GameInit inside it is what notifies the plug-in.
    app->progress = &progress;
    ASSERT_TRUE(app->Init());
    EXPECT_EQ(record, std::vector<std::string>{"OnGameInitialized"});
    EXPECT_FALSE(app->HasNoProgressPlugin());
    // Calling GameInit again by hand must not notify the plug-in a second time, so the record
    // keeps its single entry.
    app->GameInit();
    EXPECT_EQ(record, std::vector<std::string>{"OnGameInitialized"});
}

// One network name and what Init must derive from it: the requested scene, its parameters as JSON
// text and the value of g_splash_shown_flag.
struct SFirstSceneCase {
    const char* network; // null: no social plug-in
    int scene;
    const char* params;
    bool splashSkipped;
};

class FirstSceneTest : public GameApplicationTest, public testing::WithParamInterface<SFirstSceneCase> {};

TEST_P(FirstSceneTest, FollowsTheNetworkName)
{
    std::unique_ptr<test::CScriptedSocial> social;
    Create();
    if (GetParam().network) {
        social = std::make_unique<test::CScriptedSocial>(GetParam().network);
        // The plug-in must be in its slot before Init, which reads the network name to choose the
        // first scene.
        app->social = social.get();
    }
    ASSERT_TRUE(app->Init());
    const CSceneManager& scenes = *app->GetSceneManager();
    EXPECT_EQ(scenes.GetRequestedScene(), GetParam().scene);
    // Init only requests the scene; the current one is still 0 when it returns.
    EXPECT_EQ(scenes.GetCurrentScene(), 0);
    EXPECT_EQ(scenes.GetSceneParams().ToString(), GetParam().params);
    EXPECT_EQ(g_splash_shown_flag, GetParam().splashSkipped);
    EXPECT_TRUE(HasLine("CSceneManager::SwitchToScene SceneType " + std::to_string(GetParam().scene)));
    if (GetParam().network) {
        EXPECT_EQ(CStringsMapping::GetInstance().GetNetworkName(), GetParam().network);
    }
}

// "pqm" and "facebook" go straight to scene 2 and set the flag, but only "pqm" passes a parameter;
// "facebook" passes an empty object, not null. Another name, an empty name and a missing plug-in
// all lead to scene 1 with null parameters and the flag unset.
INSTANTIATE_TEST_SUITE_P(Networks, FirstSceneTest,
    testing::Values(SFirstSceneCase{"pqm", 2, "{\"add_child_load_window\":true}", true},
        SFirstSceneCase{"facebook", 2, "{}", true}, SFirstSceneCase{"xj", 1, "null", false},
        SFirstSceneCase{"", 1, "null", false}, SFirstSceneCase{nullptr, 1, "null", false}));

TEST_F(GameApplicationTest, GameInitRunsOnce)
{
    CreateAndInit();
    const size_t lines = app->debugLines.size();
    // Scene 4 differs from the one Init asked for, so a GameInit that ran its body again would
    // show by overwriting the request.
    app->GetSceneManager()->SwitchToScene(4, Value());
    app->GameInit();
    // The one extra line is the scene manager's own for the switch to 4; the second GameInit logs
    // nothing.
    EXPECT_EQ(app->debugLines.size(), lines + 1);
    EXPECT_EQ(app->GetSceneManager()->GetRequestedScene(), 4);
}

// One frame's order: the managers, "game_start" (first frame only), the receivers'
// updates, then the seven plug-in slots read before any plug-in update, then the quests
// and news managers, whose first data each read the server slot. The profile's protocol, updated first,
// reads the server slot once and keeps the plug-in.
TEST_F(GameApplicationTest, FrameUpdatesInOrder)
{
    std::vector<std::string> record;
    test::CFakeProgressPlugin progress;
    progress.record = &record;
    test::CRecordingServer server;
    CreateAndInit();
    // No scene is pending, so the scene manager's busy test reads no plug-in slot.
    app->GetSceneManager()->SwitchToScene(0, Value());
    app->progress = &progress;
    app->server = &server;
    CRecordingReceiver first("first", record);
    CRecordingReceiver second("second", record);
    // The root window is set and the widget manager updated once, so that the root is in place
    // before the queued window is shown during the frame.
    app->SetRootWindow(zj::gui::CWindowPtr(new zj::gui::CBaseWindow()));
    app->GetWidgetManager().Update();
    app->GetWindowsManager()->EnqueueWindow(new test::CRecordingWindow("queued", record));
    // Switched on last, so that slot reads made during the preparation stay out of the record.
    app->slotReads = &record;
    app->Update();
    // The fakes, the receivers, the window and the slot reads all write to one vector, so the
    // comparison fixes their order against each other. Of the plug-ins only the progress one
    // records its update, hence a single update line after the seven reads.
    const std::vector<std::string> expected = {"server read", "queued shown", "first game_start", "second game_start", "first update", "second update",
        "server read", "download read", "purchase read", "social read", "translate read", "progress read",
        "version read", "progress update", "server read", "server read", "progress read"};
    EXPECT_EQ(record, expected);
    record.clear();
    app->Update();
    // The second frame starts with the receivers: no window is queued, "game_start" is over, and
    // the profile's protocol kept its server plug-in, so the leading "server read" is gone too.
    EXPECT_EQ(record.front(), "first update");
    EXPECT_EQ(std::count(record.begin(), record.end(), "first game_start"), 0);
    // The record is a local, while the application lives until TearDown; later slot reads must not
    // write to a vector that is gone.
    app->slotReads = nullptr;
}

TEST_F(GameApplicationTest, ActivationIsAnnouncedAndReachesThePromotionPluginWhenActive)
{
    CRecordingPromo promo;
    CreateAndInit();
    app->promo = &promo;
    struct CActivations : api::IEvent {
        void Update() override {}
        void ReceiveEvent(const Value& event) override
        {
            // Receivers get every announced event, so others are filtered out by their id.
            if (event["id"].AsString() == "application_activate")
                seen.push_back(event["activated"].AsBool());
        }
        std::vector<bool> seen;
    } receiver;
    app->AddEventReceiver(&receiver);
    app->OnActivate(true);
    app->OnActivate(false);
    // The receiver is a local and must leave the application's list before it goes out of scope.
    app->RemoveEventReceiver(&receiver);
    EXPECT_EQ(receiver.seen, (std::vector<bool>{true, false}));
    // Both calls were announced, but only the one with true reached the plug-in.
    EXPECT_EQ(promo.activations, 1);
}

TEST_F(GameApplicationTest, CloseFlagsTheRootRemoved)
{
    CreateAndInit();
    // The test's own pointer keeps the window alive, so its flags can still be read after OnClose.
    zj::gui::CWindowPtr root(new zj::gui::CBaseWindow());
    app->SetRootWindow(root);
    app->GetWidgetManager().Update();
    ASSERT_EQ(app->GetRootWidget(), root);
    app->OnClose();
    // Masks one bit, so other flags set on the window do not matter.
    EXPECT_EQ(root->GetFlags() & 8u, 8u);
    EXPECT_TRUE(HasLine("BEGIN CGameApplication::OnClose"));
}

TEST_F(GameApplicationTest, ShutdownReleasesTheConfigurationStoreBeforeTheEngine)
{
    CreateAndInit();
    CConfigManager* store = CConfigManager::GetInstance();
    ASSERT_NE(store, nullptr);
    app->Shutdown();
    EXPECT_TRUE(HasLine("BEGIN CGameApplication::Shutdown"));
    EXPECT_TRUE(app->IsShutDown());
    // Asking again after Shutdown yields a store once more, so the test has to release that one
    // itself.
    CConfigManager* again = CConfigManager::GetInstance();
    EXPECT_NE(again, nullptr);
    CConfigManager::Release();
}

struct SScreenCase {
    uint32_t width;
    uint32_t height;
    uint32_t sourceWidth; // 0: the source size stays as it was
};

class SourceResolutionTest : public GameApplicationTest, public testing::WithParamInterface<SScreenCase> {};

TEST_P(SourceResolutionTest, FollowsTheAspect)
{
    Create();
    // A size that no case produces, so an untouched source size can be told from a computed one.
    app->GetRenderer().SetSourceSize(100, 200);
    app->OnScreenModeChanged(false, true, GetParam().width, GetParam().height);
    if (GetParam().sourceWidth == 0) {
        EXPECT_EQ(app->GetRenderer().GetSourceWidth(), 100u);
        EXPECT_EQ(app->GetRenderer().GetSourceHeight(), 200u);
        // A rejected size is not logged either.
        EXPECT_TRUE(app->debugLines.empty());
        return;
    }
    EXPECT_EQ(app->GetRenderer().GetSourceWidth(), GetParam().sourceWidth);
    EXPECT_EQ(app->GetRenderer().GetSourceHeight(), 1536u);
    EXPECT_TRUE(HasLine("Source resolution is: " + std::to_string(GetParam().sourceWidth) + "x1536"));
}

// The source height is fixed at 1536 and the width follows the screen's aspect, rounded down: 1280
// by 720 gives 1536 * 1280 / 720 = 2730.67, so 2730, and 1024 by 768 gives exactly 2048. A zero
// width or height has no usable aspect and changes nothing.
INSTANTIATE_TEST_SUITE_P(Sizes, SourceResolutionTest,
    testing::Values(SScreenCase{1280, 720, 2730}, SScreenCase{1024, 768, 2048}, SScreenCase{1280, 0, 0},
        SScreenCase{0, 720, 0}));

// The engine answers the mode change with the client size it made, which sets the source
// size again; what is checked here is what ApplyScreenMode asks for.
TEST_F(GameApplicationTest, WindowedModeTakesTheProfileSizeAndSetsAMissingSourceSize)
{
    CreateAndInit();
    // Init asks for one mode, with the profile's size. Its aspect again gives 1536 * 1600 / 900 =
    // 2730.67, cut to 2730.
    EXPECT_EQ(app->screenModes, std::vector<std::string>{"0 1 1600x900"});
    EXPECT_TRUE(HasLine("Source resolution is: 2730x1536"));
    EXPECT_EQ(app->GetRenderer().GetSourceHeight(), 1536u);
    app->debugLines.clear();
    app->ApplyScreenMode(true);
    // With true the request carries 0 by 0 in place of the profile's size.
    EXPECT_EQ(app->screenModes.back(), "1 1 0x0");
}

TEST_F(GameApplicationTest, ErrorMessageShowsItsTextUnchanged)
{
    CRecordingMessageBoxes boxes;
    platform::msgbox::IMessageBoxBackend* previous = platform::msgbox::SetMessageBoxBackend(&boxes);
    Create();
    // The percent signs would be expanded if the text were used as a format string; they must
    // arrive as they are. The caption's U+00F6 becomes the bytes C3 B6.
    app->ShowErrorMessage(u"Err\u00f6r", u"100%s %d done");
    // The recording back end is a local, so the previous one is put back before the test ends.
    platform::msgbox::SetMessageBoxBackend(previous);
    EXPECT_EQ(boxes.shown, std::vector<std::string>{"Err\xC3\xB6r|100%s %d done"});
}

// Whether a plug-in is set, whether it knows text 7, and the text a lookup must then return.
struct STranslateCase {
    bool plugin;
    bool hasText;
    const char16_t* expected;
};

// Live content with the strings table "texts", whose text 7 is "table text".
class TranslateSourceTest : public GameApplicationTest, public testing::WithParamInterface<STranslateCase> {
protected:
    // Writes the chain that leads to text 7: the profiles file makes "xj" current, the collection
    // lists "texts", its descriptor maps profile "xj" to a strings file, and that file holds the
    // text. A name changed in one file must change in the others.
    void SetUp() override
    {
        GameApplicationTest::SetUp();
        const std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
        const fs::path folder = test::ProgramFolder();
        test::WriteFile(folder, "project/assetprofiles.xml",
            xml + "<Profiles current_profile=\"xj\"><profile name=\"xj\" reference=\"\"/></Profiles>");
        test::WriteFile(folder, "assets/main.col/collection.xml", xml + "<collection id=\"main\"><res id=\"texts\"/></collection>");
        test::WriteFile(folder, "assets/main.col/texts.xml",
            xml + "<Strings id=\"texts\"><profile id=\"xj\" file=\"texts.strings.xml\"></profile></Strings>");
        test::WriteFile(folder, "assets/main.col/texts.strings.xml", xml + "<strings><s id=\"7\">table text</s></strings>");
    }
    void TearDown() override
    {
        // The base goes first, so that the application is gone before its content files are
        // deleted. The folders are then removed to leave other tests without live content.
        GameApplicationTest::TearDown();
        std::error_code ignored;
        fs::remove_all(test::ProgramFolder() / "assets", ignored);
        fs::remove_all(test::ProgramFolder() / "project", ignored);
    }
};

TEST_P(TranslateSourceTest, AsksThePluginFirst)
{
    CCountingTranslate translate;
    if (GetParam().hasText)
        translate.texts[7] = u"plug-in text";
    // Create is not used here, because the profile name must match the "xj" in the written files.
    app = std::make_unique<CTestGameApplication>(zj::core::CKeyStringStorage<88>("xj"), true);
    if (GetParam().plugin)
        app->translate = &translate;
    // The table has to be loaded for the cases that fall back to it; without it they would have no
    // text 7 to find.
    ASSERT_EQ(zj::res::GetResourceManager()->LoadAsset(zj::res::MakeKey("texts")), zj::core::kResultOk);
    zj::res::CStringsFactory* strings = zj::res::GetStringsFactory();
    ASSERT_NE(strings, nullptr);
    const char16_t* text = strings->GetString(7);
    // Checked before the string is built from it, since a string cannot be made from a null
    // pointer.
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(text), GetParam().expected);
}

// The plug-in wins only if it has the text. One that lacks it gives way to the table, just as an
// empty slot does.
INSTANTIATE_TEST_SUITE_P(Sources, TranslateSourceTest,
    testing::Values(STranslateCase{true, true, u"plug-in text"}, STranslateCase{true, false, u"table text"},
        STranslateCase{false, false, u"table text"}));

} // namespace
} // namespace game
