/*
 * Gives the briefing window tests their surroundings: templates, configuration files, pictures, a
 * recording audio manager, a cache directory for avatars, and helpers that fill the shop, the
 * friends and the leaderboards. The constructor fills the layouts and SetUp writes the files and
 * hands them to the popup fixture it builds on, so a derived test can change the members in
 * between. The helpers for single tests then change the running game's state or send it events.
 * The free functions at the end read pictures, texts and flags back from widgets.
 */
#include "BriefingTestSupport.h"

#include "engine/core/TextConversion.h"
#include "engine/gui/LabelWidget.h"
#include "engine/res/KeyStringValue.h"
#include "game/app/Events.h"
#include "game/app/GameAccessors.h"
#include "game/app/GameHooks.h"
#include "game/app/Value.h"
#include "game/profile/ClientShop.h"
#include "game/social/AvatarCache.h"
#include "game/social/tests/LeaderboardRecords.h"
#include "game/ui/Image.h"
#include "game/ui/WidgetPath.h"
#include "game/ui/tests/DialogTestSupport.h"

#include <filesystem>
#include <stdlib.h>

namespace game::test {

namespace {

// Every picture the layouts and the configuration name, 4 x 4 white.
const char* const kPictures[] = {"px", "egg_goal", "start_back", "locked_back", "complete_back", "incomplete_back",
    "normal_back", "empty_back", "orange_back_for_goals", "podlogka_golubaia", "back_2", "medal_gold",
    "booster_2_icon", "pet_5_icon", "star", "well_1", "well_2", "well_3", "car_1", "car_2", "dairy_1", "milk_icon",
    "box_icon", "bucket_icon"};

// The cell nests its parts: the goal's image lies in the circle and the circle in the back. A
// lookup has to search the depth, as the direct children do not include them.
const char* const kGoalCellTemplate =
    "<widget id='game_level_target_item_template' width='60' height='30'>"
    "<properties start_back='start_back' locked_back='locked_back' complete_back='complete_back' "
    "incomplete_back='incomplete_back'/>"
    "<image id='back' image='px' width='60' height='30'>"
    "<image id='white_goal_circle' image='px' width='20' height='20'>"
    "<widget id='cross' width='4' height='4'/><widget id='tick' width='4' height='4'/>"
    "<image id='goal_image' image='px' width='10' height='10'/></image>"
    "<label id='value' text='' width='40' height='10'/></image></widget>";

const char* const kButtonTemplate = "<button id='briefing_common_button' width='60' height='24'>"
                                    "<properties green_back='kit_green' blue_back='kit_blue'/>"
                                    "<image id='back' image='px' width='60' height='24'/>"
                                    "<widget id='fx' width='4' height='4'/>"
                                    "<label id='label' text='' width='50' height='20'/></button>";

// The counter's text goes into the attribute as it is, so it must not hold a single quote or
// markup. SetUp passes boosterCounterText, which lets a test give the label a text of its own.
std::string BoosterCellTemplate(const std::string& counterText)
{
    return "<button id='briefing_buf_pet_item_template' width='40' height='40'>"
           "<properties locked_back='locked_back' normal_back='normal_back' empty_back='empty_back'/>"
           "<image id='back' image='px' width='40' height='40'/>"
           "<image id='booster_animal_image' image='px' width='20' height='20'/>"
           "<widget id='button_light' width='4' height='4' hidden='true'/>"
           "<button id='plus_btn' width='8' height='8'/>"
           "<label id='counter' text='" + counterText + "' width='30' height='10'/></button>";
}

// The properties are put in as ready markup right after the window's opening tag; an empty string
// gives a window without any. All goal cells share the id "goal", so a path finds as many as were
// asked for, in order.
std::string BriefingWindow(const std::string& id, const std::string& properties, int goalCells)
{
    std::string cells;
    for (int i = 0; i < goalCells; ++i)
        cells += "<game_goal_cell id='goal'/>";
    return "<window id='" + id + "' width='400' height='300' orient='vertical'>" + properties +
        "<widget id='panel_1' width='100' height='50'/>"
        "<widget id='level_info' orient='horizontal'>" + cells + "</widget>"
        "<widget id='booster_buttons'><booster_cell id='booster_animal'/></widget>"
        "<widget id='buttons' orient='horizontal' height='24'/></window>";
}

// Four cells with one id and a place text that holds %d, so that each cell can show its own
// number.
std::string FriendsPanel()
{
    std::string cells;
    for (int i = 0; i < 4; ++i)
        cells += "<briefing_player_cell id='player' place='Place %d'/>";
    return "<widget id='friends_panel' width='200' height='100' orient='vertical'>" + cells + "</widget>";
}

// The texts hold %d and %s where the popup puts in the count and the name, and the service_info
// part names its two pictures by properties.
const char* const kQuickBuyContent =
    "<widget id='confirm_quick_buy_popup' width='200' height='150'>"
    "<label id='count' text='x%d' width='30' height='10'/>"
    "<label id='amount' text='0' width='30' height='10'/>"
    "<label id='text' text='Buy %s' width='100' height='10'/>"
    "<image id='icon' image='px' width='10' height='10'/>"
    "<image id='product_icon' image='px' width='10' height='10'/>"
    "<widget id='service_info'><properties box_icon='box_icon' bucket_icon='bucket_icon'/></widget>"
    "<widget id='bullets' orient='horizontal' width='50' height='10'/>"
    "<button id='buy' width='20' height='20'/><button id='cancel' width='20' height='20'/></widget>";

// Builds the entry from a record with the members of a server's answer, so it is read the same way
// as a real one.
CSocialManager::SocialInfo User(const std::string& id, const std::string& nickname, const std::string& avatar)
{
    Value record(Value::ValueTypeObject);
    record["user_id"] = id;
    record["nickname"] = nickname;
    record["profile_image_url"] = avatar;
    return CSocialManager::SocialInfo(record, 0);
}

} // namespace

// The layouts are set here and not in SetUp, so that the constructor of a derived test can replace
// one before SetUp uses it.
CBriefingTest::CBriefingTest()
{
    playerSlotTemplate = "<widget id='briefing_player_slot_template' width='200' height='20'>"
                         "<image id='back' image='px' width='200' height='20'/>"
                         "<image id='medal' image='px' width='8' height='8'/>"
                         "<image id='avatar' image='px' width='8' height='8'/>"
                         "<label id='user_name' text='' width='60' height='10'/>"
                         "<label id='user_time' text='' width='60' height='10'/>"
                         "<label id='place' text='#%d' width='30' height='10'/>"
                         "<widget id='waiting' width='4' height='4'/></widget>";
    popupLayouts["friends_panel"] = FriendsPanel();
    popupLayouts["confirm_quick_buy_popup"] = kQuickBuyContent;
    popupLayouts["briefing_common_button"] = kButtonTemplate;
    // Three windows that differ in one thing at a time: a gap of 12 between the buttons, no gap
    // property, and a single goal cell where the others have three.
    popupLayouts["briefing_gap"] = BriefingWindow("briefing_gap", "<properties buttons_gap='12'/>", 3);
    popupLayouts["briefing_no_gap"] = BriefingWindow("briefing_no_gap", "", 3);
    popupLayouts["briefing_one_cell"] = BriefingWindow("briefing_one_cell", "", 1);
    // The cell has an empty medal and a back of its own, to show what the attributes given in a
    // layout do.
    popupLayouts["player_cell_window"] =
        "<window id='player_cell_window' width='200' height='40'>"
        "<briefing_player_cell id='player' medal='' back='back_2' place='P%d'/></window>";
    popupLayouts["level_stars_target"] = "<widget id='level_stars_target' width='30' height='10'/>";
    popupLayouts["booster_buttons"] = "<widget id='booster_buttons' width='30' height='10'/>";
}

// The order matters: the cache directory and the project files have to be there before the base's
// SetUp, and the audio manager replaces the one in use only after it.
void CBriefingTest::SetUp()
{
    // The avatar cache is shared by the whole process. It is emptied here and in TearDown, so no
    // test sees the pictures of another.
    AvatarCache::Clear();
    std::string cache = (std::filesystem::temp_directory_path() / "briefing-cache-XXXXXX").string();
    // mkdtemp writes the real name over the six X in place, so the path is stored only after the
    // call. If it fails, m_cache stays empty and TearDown removes nothing.
    ASSERT_NE(mkdtemp(cache.data()), nullptr);
    m_cache = cache;
    for (const char* id : kPictures)
        AddImage(id, 4, 4, [](int, int) { return 0xFFFFFFFFu; });
    AddTestFont();
    AddStrings({{43, "Finish"}, {1272, "Play"}, {900, "Collect %d eggs"}, {901, "Feed the cows"}});
    // Goal 5 has a text with a count and goal 6 one without, which gives the tests both kinds of
    // caption.
    WriteProjectFile("goals.config",
        R"({"list": [{"id": 5, "icon": "egg_goal", "text": 900}, {"id": 6, "icon": "egg_goal", "text": 901}]})");
    WriteProjectFile("boosters.config", R"({"list": [{"id": 2, "icon_image": "booster_2_icon"}]})");
    WriteProjectFile("pets.config", R"({"list": [{"id": 5, "icon": "pet_5_icon"}]})");
    // The lists of icons have three, two and one entries in these files, one picture for each
    // level of a building or car.
    WriteProjectFile("outbuildings.config",
        R"({"list": [{"id": 2, "name": "Well", "icons": ["well_1", "well_2", "well_3"]}]})");
    WriteProjectFile("transport.config", R"({"list": [{"id": 1, "name": "Car", "icons": ["car_1", "car_2"]}]})");
    WriteProjectFile("houses.config", R"({"list": [{"id": 3, "name": "Dairy", "icons": ["dairy_1"]}]})");
    WriteProjectFile("products.config", R"({"list": [{"id": 7, "shop_icon": "milk_icon"}]})");
    WriteProjectFile("sound.config", R"({"config": {"play_button_sound": "snd_play"}})");
    // The last moment at which a change of boosterCounterText or playerSlotTemplate has an effect,
    // as the asset is put together from them here.
    AddLayouts("game_briefing", "<GUI>" + std::string(kGoalCellTemplate) + BoosterCellTemplate(boosterCounterText) +
        playerSlotTemplate + "</GUI>");
    ui::test::CPopupTest::SetUp();
    // A failed ASSERT in the base only leaves the base's SetUp. Without this check the setup would
    // go on with a half-made application.
    ASSERT_FALSE(HasFatalFailure());
    audio = std::make_unique<zj::misc::anim::test::CRecordingAudioManager>();
}

void CBriefingTest::TearDown()
{
    // The audio manager goes first, in the reverse order of SetUp, while the application is still
    // there.
    audio.reset();
    ui::test::CPopupTest::TearDown();
    AvatarCache::Clear();
    std::error_code ignored;
    // With an empty path there is no directory to remove. The error code keeps a failed removal
    // from throwing out of TearDown.
    if (!m_cache.empty())
        std::filesystem::remove_all(m_cache, ignored);
}

// Takes the popup tests' application and adds the downloads and the cache. The host gets the
// address of served, a member, so the fixture has to outlive it. The path is copied, so m_cache
// must be set before this runs.
std::unique_ptr<CTestGameApplication> CBriefingTest::MakeApplication()
{
    std::unique_ptr<CTestGameApplication> host = ui::test::CPopupTest::MakeApplication();
    host->downloadFile = &served;
    host->cachePath = std::u16string(m_cache.begin(), m_cache.end());
    return host;
}

// Replaces the hooks that open other windows, so that a test sees which one was asked for without
// its real content. The hooks keep this fixture's pointer and must not be called once it is gone.
void CBriefingTest::RecordWindowEntries()
{
    CGameHooks& hooks = GetGameHooks();
    // Each call adds one entry to hookCalls and one to made, so the same index in both belongs to
    // the same call. The entry is the call as text with its argument, such as makeNoStarsPopup(3).
    const auto window = [this](const std::string& call) -> ui::CWindow* {
        hookCalls.push_back(call);
        made.push_back(new CRecordingWindow(call, windowLog));
        return made.back();
    };
    hooks.makeNoStarsPopup = [window](int32_t count) {
        return window("makeNoStarsPopup(" + std::to_string(count) + ")");
    };
    hooks.makeNoDiamondsPopup = [window](int32_t count) {
        return window("makeNoDiamondsPopup(" + std::to_string(count) + ")");
    };
    hooks.makeMoreLivesPopup = [window] { return window("makeMoreLivesPopup()"); };
    hooks.makeMoreLivesRegenerationPopup = [window] { return window("makeMoreLivesRegenerationPopup()"); };
    hooks.makeAskLivesWindow = [window] { return window("makeAskLivesWindow()"); };
}

// The id is the key of one of the layouts set in the constructor, or of one that the test added.
zj::misc::CRefPtr<ui::CWindow> CBriefingTest::OpenLayout(const std::string& id)
{
    return zj::misc::CRefPtr<ui::CWindow>(new ui::CWindow(zj::res::MakeKey(id)));
}

// The ASSERTs only leave this function. A test that depends on the shop has to check
// HasFatalFailure after the call if it must stop.
void CBriefingTest::ReadShop(const std::string& dictionariesJson)
{
    profile::CClientShop* shop = GetShopClient();
    ASSERT_NE(shop, nullptr);
    ASSERT_TRUE(shop->ReadDictionaries(Value::FromJson(dictionariesJson)));
}

void CBriefingTest::SetPlayerAndFriends(const std::vector<std::string>& friendNames, const std::string& avatarOfFirst)
{
    *Social().GetPlayerInfo() = User("P", "P", "");
    // Each name serves as id and nickname both, and only the first friend gets the avatar. The
    // friends are added to the list and not put in place of it, so a second call makes it longer.
    for (size_t i = 0; i < friendNames.size(); ++i)
        Social().GetNetworkFriends().push_back(
            std::make_shared<CSocialManager::SocialInfo>(User(friendNames[i], friendNames[i], i == 0 ? avatarOfFirst : "")));
}

// The records are stored before the event goes out, because a listener reads them while it handles
// the event. The level in the event has to be the one they are stored under.
void CBriefingTest::DeliverLeaderboard(int level, const std::vector<std::string>& entries)
{
    social.loggedIn = true;
    social.levelLeaderboards[level] = LeaderboardRecords(entries);
    SendEvent(Value::FromJson(
        R"({"id": "social_leaderboard_updated", "level_leaderboard": true, "level": )" + std::to_string(level) + "}"));
}

// The directory comes from the build as a macro, so the tests do not depend on the directory they
// are started in.
std::string SocialTestPicture(const std::string& name)
{
    return std::string(ZJ_SOCIAL_TEST_DATA) + "/" + name;
}

// Takes the first match anywhere below the root. For ids used more than once, such as "goal" or
// "player", that is the first cell only.
zj::gui::CBaseWidget* Part(zj::gui::CBaseWidget& root, const std::string& name)
{
    const std::vector<zj::gui::CBaseWidget*> found = FindWidgetsByPath("/" + name, &root);
    return found.empty() ? nullptr : found.front();
}

// A missing part and a part that is no image both reach PictureOf as null.
std::string PictureOfPart(zj::gui::CBaseWidget& root, const std::string& name)
{
    return ui::test::PictureOf(dynamic_cast<ui::CImage*>(Part(root, name)));
}

// The text for a null or a widget of another type differs from an empty label's, so a failed
// comparison shows which of them it was.
std::string TextOf(const zj::gui::CBaseWidget* label)
{
    const auto* typed = dynamic_cast<const zj::gui::CLabelWidget*>(label);
    return typed ? zj::core::WideToUtf8(typed->GetText()) : std::string("<no label>");
}

// A null widget reads as not hidden, so a test that expects false here should first make sure that
// the widget was found.
bool IsHiddenWidget(const zj::gui::CBaseWidget* widget)
{
    return widget && (widget->GetFlags() & 1u) != 0;
}

} // namespace game::test
