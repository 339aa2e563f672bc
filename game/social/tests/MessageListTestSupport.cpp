/*
 * Fills the layouts, pictures and strings in the constructor, then brings up an application logged
 * in on a scripted social network, so that message cells and lists can be driven frame by frame.
 * SetUp makes the cache directory first, since MakeApplication hands its path to the host, and
 * sets the server time, dictionaries and friends before the profile loads and the manager logs in.
 * Cells and lists made for a test hang under holder until TearDown. Frames shares m_lastModal
 * between calls, so a window that stays open is reported once. TearDown drains windows and
 * children before the base takes the application down.
 */
#include "MessageListTestSupport.h"

#include "engine/core/TextConversion.h"
#include "engine/res/KeyStringValue.h"
#include "game/app/GameAccessors.h"
#include "game/app/GameHooks.h"
#include "game/app/StringsMapping.h"
#include "game/app/WindowsManager.h"
#include "game/profile/ClientMessages.h"
#include "game/social/AvatarCache.h"
#include "game/social/MessageDialogs.h"
#include "game/social/tests/SocialConfigFixture.h"
#include "game/ui/InfoPopups.h"
#include "game/ui/tests/DialogTestSupport.h"

#include <filesystem>
#include <stdlib.h>
#include <typeinfo>

namespace game::test {

namespace {

// Five friends: a used for 1000 more seconds, b and d free, c refusing messages, e free
// with a picture of its own.
const char kFriends[] = R"([
  {"user_id": "a", "game_id": 1, "game_install": true, "nickname": "Alice", "profile_image_url": "http://h/a",
   "supported_device": true},
  {"user_id": "b", "game_id": 2, "game_install": true, "nickname": "Bob", "profile_image_url": "http://h/b",
   "supported_device": true},
  {"user_id": "c", "game_id": 3, "game_install": false, "nickname": "Carl", "message_blocked": true},
  {"user_id": "d", "game_id": 4, "game_install": true, "nickname": "Dora", "supported_device": true},
  {"user_id": "e", "game_id": 5, "game_install": false, "nickname": "Eve", "profile_image_url": "http://h/e"}])";

// Every part a cell looks for, placed apart so that the content's centre shows its back.
std::string CellLayout(const std::string& id, const std::string& description = "Score %d", bool withTimer = true)
{
    // Without the timer both the widget and its label are missing, as one string, so a cell never
    // finds a label whose parent is gone.
    const std::string timer = withTimer ? "<widget id='timer' abs_pos='true' x='140' y='45' width='50' height='15'>"
        "<label id='timer_label' text='' width='50' height='15'/></widget>" : "";
    // The centre is (100, 30): right of the avatar, which ends at x 45, left of button_check_box,
    // which starts at x 120, below the title, which ends at y 15, and above the description, which
    // starts at y 45. A part moved over that point would hide the back colour there.
    return "<widget id='" + id + "' width='200' height='60'>"
        "<properties user_back='back_user' locked_back='back_locked' used_back='back_used' normal_back='back_normal'"
        " crystal_image_for_gift_icon='crystal' live_image_for_gift_icon='live' image_for_content_type_3='icon_big'"
        " NEWS1_title='NEWS1_title' NEWS2_title='NEWS2_title' NEWS3_title='NEWS3_title'"
        " NEWS1_description='NEWS1_description' NEWS2_description='NEWS2_description'"
        " NEWS3_description='NEWS3_description'/>"
        "<widget id='content' abs_pos='true' width='200' height='60'/>"
        "<image id='avatar' abs_pos='true' image='avatar_default' x='5' y='10' width='40' height='40'/>"
        "<label id='title' abs_pos='true' text='' x='50' y='0' width='90' height='15'/>"
        "<label id='description' abs_pos='true' text='" + description + "' x='50' y='45' width='90' height='15'/>"
        "<image id='used_icon' abs_pos='true' image='kit_red' x='150' y='0' width='10' height='10' hidden='true'/>"
        "<button id='button' abs_pos='true' x='170' y='30' width='20' height='20'/>"
        "<button id='is_blocked_button' abs_pos='true' x='170' y='5' width='20' height='20'/>"
        + timer +
        "<checkbox id='checkbox' abs_pos='true' x='145' y='20' width='20' height='20'/>"
        "<button id='button_check_box' abs_pos='true' x='120' y='20' width='20' height='20'/>"
        "<label id='place' abs_pos='true' text='#%d' x='0' y='0' width='20' height='10'/>"
        "<image id='gift_icon' abs_pos='true' image='kit_red' x='160' y='10' width='32' height='32'/>"
        "<label id='gift_count' abs_pos='true' text='' x='160' y='45' width='30' height='15'/>"
        "</widget>";
}

// The list fills the container; the send button lies below it, outside its box.
std::string ListLayout(const std::string& id, const std::string& kind, const std::string& columns)
{
    // The kind becomes the tag name, so it has to be a widget class the loader knows, and columns
    // is pasted in as raw attribute text. The table ends at y 240, which leaves
    // select_all_checkbox at y 250 inside the container's 300.
    return "<widget id='" + id + "' width='600' height='400'>"
        "<" + kind + " id='container' width='600' height='300' " + columns + ">"
        "<table_infinite_widget id='friend_list' abs_pos='true' width='600' height='240'/>"
        "<button id='send_message' abs_pos='true' x='0' y='310' width='60' height='24'>"
        "<properties enable_state='kit_green' diasable_state='kit_blue'/></button>"
        "<checkbox id='select_all_checkbox' abs_pos='true' x='100' y='250' width='20' height='20'/>"
        "</" + kind + "></widget>";
}

const char* const kCellTemplates[] = {"messenger_item_join_social_group", "messenger_item_join_game_group",
    "messenger_item_open_presents", "messenger_item_request_live", "messenger_item_request_key",
    "messenger_item_answer_live", "messenger_item_answer_key", "messenger_item_news", "messenger_item_present",
    "ask_lives_cell_template", "ask_keys_cell_template", "send_present_cell_template", "send_lives_cell_template",
    "invite_friends_cell_template"};

const char kMiscConfigWithHost[] = R"({"config": {"wifi_settings": {"check_connection": false},
  "user_agreement_settings": {}, "map_blocker_settings": {
    "default": {"enabled": true}, "nokeys": {"enabled": false}, "keys": {"enabled": true}}}})";

// The colour constants carry no alpha, so it is set to full here; 0x102030 becomes 0xFF102030.
// Without it the pictures would be transparent.
uint32_t Solid(uint32_t rgb)
{
    return 0xFF000000u | rgb;
}

} // namespace

// A null widget counts as not shown, so a missing part fails an expectation instead of crashing.
// The widget's own flag alone is read: a part inside a hidden parent still counts as shown.
bool Shown(const zj::gui::CBaseWidget* widget)
{
    return widget && (widget->GetFlags() & zj::gui::CBaseWidget::kHidden) == 0;
}

// As in Shown, null gives false, so a false result means either disabled or missing.
bool Enabled(const zj::gui::CBaseWidget* widget)
{
    return widget && (widget->GetFlags() & zj::gui::CBaseWidget::kDisabled) == 0;
}

// A content that is missing or is not a CWidget gives "(no content)", which can't be mistaken for
// the empty id of a content that has no picture.
std::string Back(const CSendMessageCell& cell)
{
    const auto* content = dynamic_cast<const ui::CWidget*>(cell.GetContent());
    return content ? ui::test::PictureOf(content->GetBackground()) : std::string("(no content)");
}

// Everything here is in place before SetUp runs, so the application finds the layouts and pictures
// from its start.
CMessageListTest::CMessageListTest()
{
    // The key and the layout's own id are the same text, so a cell template is found under the
    // name it carries.
    for (const char* id : kCellTemplates)
        popupLayouts[id] = CellLayout(id);
    // Replaces two of the layouts stored just above, so this loop has to come second. Their
    // description is a format for a name, "From %s", where the others take a number, "Score %d".
    for (const char* id : {"messenger_item_request_live", "messenger_item_present"})
        popupLayouts[id] = CellLayout(id, "From %s");
    popupLayouts["no_timer_cell"] = CellLayout("no_timer_cell", "Score %d", false);
    // A cell with none of the parts.
    popupLayouts["bare_cell"] = "<widget id='bare_cell' width='200' height='60'/>";
    popupLayouts["invite_friends_row_template"] = "<widget id='invite_friends_row_template' width='600' height='60'/>";
    // The two kinds of list with no column count given, beside the grids below, which give one.
    popupLayouts["multi_list"] = ListLayout("multi_list", "multi_select_widget", "");
    popupLayouts["single_list"] = ListLayout("single_list", "single_select_widget", "");
    // Column counts from the usual to the unusable: 3, then 0, -2 and the text "x". The attribute
    // is spelled coumns_count here and in the grids that follow, and has to match the name the
    // list reads.
    popupLayouts["grid_3"] = ListLayout("grid_3", "multi_select_widget", "coumns_count='3'");
    popupLayouts["grid_0"] = ListLayout("grid_0", "multi_select_widget", "coumns_count='0'");
    popupLayouts["grid_negative"] = ListLayout("grid_negative", "single_select_widget", "coumns_count='-2'");
    popupLayouts["grid_text"] = ListLayout("grid_text", "multi_select_widget", "coumns_count='x'");
    // Pairs the ids named in the cell's properties with a colour for each state, so that the pixel
    // at a cell's centre tells which back was chosen. The pictures are 200 by 60, the size of a
    // cell.
    const std::pair<const char*, uint32_t> backs[] = {{"back_user", kUserBack}, {"back_locked", kLockedBack},
        {"back_used", kUsedBack}, {"back_normal", kNormalBack}};
    for (const auto& [id, rgb] : backs) {
        // Computed outside the lambda and captured by value, because the loop's own variables are
        // gone once the iteration ends.
        const uint32_t colour = Solid(rgb);
        AddImage(id, 200, 60, [colour](int, int) { return colour; });
    }
    AddImage("avatar_default", 40, 40, [](int, int) { return Solid(kDefaultAvatar); });
    AddImage("icon_big", 64, 32, [](int, int) { return Solid(0x00FFFF); });
    AddImage("crystal", 16, 16, [](int, int) { return Solid(0xFF00FF); });
    AddImage("live", 16, 16, [](int, int) { return Solid(0xFFFF00); });
    AddImage("booster_icon", 64, 32, [](int, int) { return Solid(0x808080); });
    // 1500 and 1501 are the ids that the network's string mapping in SetUp points to; changing one
    // side alone would leave that mapping without a text.
    AddStrings({{1034, "Refuses invitations"}, {1036, "Invited"}, {1420, "Someone"}, {1429, "Send a present"},
        {1466, "Crystals from %s"}, {1028, "Lives from %s"}, {1500, "Not playing"}, {1501, "Present sent"}});
}

void CMessageListTest::SetUp()
{
    // The binary's first parse of these files stays for the process: it holds what the
    // profile and messages tests of this binary need as well as what the popups' host does.
    PrimeProjectConfig("misc.config", kMiscConfigWithHost);
    PrimeSocialConfig();
    // The cache is shared by the whole process, so an avatar fetched by an earlier test would
    // otherwise be there before this one asks for it.
    AvatarCache::Clear();
    // mkdtemp writes the final name over the six X characters in place, so it needs a writable
    // string that ends in them.
    std::string cache = (std::filesystem::temp_directory_path() / "message-cache-XXXXXX").string();
    ASSERT_NE(mkdtemp(cache.data()), nullptr);
    // Set once the directory exists, so TearDown removes nothing when mkdtemp failed, and set
    // before the base SetUp, so the host gets the real path.
    m_cache = cache;
    CStartRoadTest::SetUp();
    WriteProjectFile("boosters.config", R"({"list": [{"id": 2, "icon_image": "booster_icon"}]})");
    SetNetwork("xj");
    CStringsMapping::GetInstance().Load(
        "xj", Value::FromJson(R"({"not_playing_id": {"*": 1500}, "sent_present_id": {"*": 1501}})"));
    MiscSection("wifi_settings") = Value::FromJson(R"({"check_connection": false})");
    MiscSection("check_gift_daily_quota") = Value::FromJson(R"({"xj": {"give_live": false}})");
    // Must come before LoadProfile, because the profile takes its server time from the server's
    // answer; the assertion after the load checks it.
    server.SetServerTime(kNow);
    server.SetDictionaries(Value::FromJson(R"({"constants": [{"key": "send_heart_delay", "value": 3600},
        {"key": "ask_heart_delay", "value": 3600}, {"key": "send_present_delay", "value": 3600}]})"));
    social.network = "xj";
    social.userInfo = Value::FromJson(R"({"user_id": "me", "nickname": "Ann"})");
    social.friendsInfo = Value::FromJson(kFriends);
    LoadProfile("");
    ASSERT_EQ(GetUserProfileInfo()->serverTime, kNow);
    ASSERT_TRUE(Manager().Login(false));
    // The login and friends results wait in the scripted network until its Update hands them over.
    // The manager's own Update follows, and the count of five shows that the list has arrived.
    for (int result = 0; result < 3; ++result)
        social.Update();
    Manager().Update();
    ASSERT_EQ(Manager().GetNetworkFriends().size(), 5u);
    // Stores 10000 + 1000 - 3600 = 7400 as the last send, so that 7400 + 3600 - 10000 leaves 1000
    // seconds.
    SetLifeCooldown("a", 1000);
    holder = zj::misc::CRefPtr<ui::test::CRecordingParent>(new ui::test::CRecordingParent());
    root->AddChild(holder);
    GetGameHooks().makeSendMessageErrorWindow = [this](int32_t error) -> ui::CWindow* {
        return new CRecordingWindow("error " + std::to_string(error), record);
    };
    // Lets the application settle. Windows that open in these frames are dealt with here and their
    // names dropped, so they don't turn up in a test's first call.
    Frames(2);
}

// Runs even when an assertion ended SetUp early, hence the checks on app, the windows manager,
// holder and the cache path. The drain stops after ten frames, so a window that refuses to close
// can't hang the run.
void CMessageListTest::TearDown()
{
    // Windows still queued would outlive the pictures they show.
    for (int frame = 0; frame < 10 && app && GetWindowsManager() && !GetWindowsManager()->IsEmpty(); ++frame)
        RunFrame();
    if (holder)
        holder->RemoveAllChildren(false);
    holder.reset();
    m_lastModal.reset();
    CStartRoadTest::TearDown();
    AvatarCache::Clear();
    if (!m_cache.empty())
        std::filesystem::remove_all(m_cache);
}

// The host keeps a pointer to the fixture's served, so downloads are answered by that object and
// it has to outlive the host.
std::unique_ptr<CTestGameApplication> CMessageListTest::MakeApplication()
{
    std::unique_ptr<CTestGameApplication> host = CStartRoadTest::MakeApplication();
    host->downloadFile = &served;
    host->cachePath = zj::core::Utf8ToWide(m_cache);
    return host;
}

// Hands out the manager's own record, not a copy, so changes made through it are seen by the
// models. An unknown id marks the test as failed but doesn't stop it, and null comes back.
CSendMessageModel::FriendPtr CMessageListTest::Friend(const std::string& id)
{
    for (const CSendMessageModel::FriendPtr& user : Manager().GetNetworkFriends())
        if (user->identity["user_id"].AsString() == id)
            return user;
    ADD_FAILURE() << "no friend " << id;
    return nullptr;
}

// Works back from the wanted rest to the time of the last send. Zero or less means the cooldown is
// over: -100 stores 6300, which is 100 seconds past. The id has to be a friend's, as the record is
// used unchecked.
void CMessageListTest::SetLifeCooldown(const std::string& id, int32_t seconds)
{
    Friend(id)->info["last_heart_sent_time"] = static_cast<int>(kNow + seconds - kHeartDelay);
}

// listJson is the whole array with its brackets; it is wrapped in the object form of a server
// answer and goes through the real response handler.
void CMessageListTest::ReceiveMessages(const std::string& listJson)
{
    GetMessagesClient()->ProcessResponse(profile::CClientMessages::kListCommand, Value(),
        Value::FromJson("{\"list\": " + listJson + "}"));
}

// The layout failure is an EXPECT because an ASSERT can't be used in a function that returns a
// value. The holder keeps the list alive after the local reference goes, so the returned pointer
// is good until holder's children are removed.
CMessageModelScrollContainer* CMessageListTest::MakeList(const std::string& layout)
{
    zj::misc::CRefPtr<ui::CWidget> list(new ui::CWidget(zj::res::EmptyKey(), 0, 0));
    EXPECT_TRUE(list->LoadFromAsset(zj::res::MakeKey(layout))) << layout;
    holder->AddChild(list);
    const std::vector<CMessageModelScrollContainer*> found = FindMessageContainers("/container", list.get());
    return found.empty() ? nullptr : found.front();
}

// Looks at the root's modal window after each frame, so at most one name is added per frame. A
// window already seen is skipped, and the wait window and the confirmation stay open for the test
// to act on.
std::vector<std::string> CMessageListTest::Frames(int count)
{
    std::vector<std::string> opened;
    for (int frame = 0; frame < count; ++frame) {
        RunFrame();
        zj::gui::CBaseWindow* modal = RootModal();
        if (!modal || modal == m_lastModal.get())
            continue;
        // Remembered before the window is closed below; the reference keeps its address from being
        // reused.
        m_lastModal = modal;
        if (dynamic_cast<CWaitWindow*>(modal)) {
            opened.push_back("wait");
            continue;
        }
        if (dynamic_cast<CSendMessageConfirmationDialog*>(modal)) {
            opened.push_back("confirm");
            continue;
        }
        if (dynamic_cast<CMessageSentNotificationPopup*>(modal))
            opened.push_back("sent");
        else if (dynamic_cast<CSendingIsBlockedDialog*>(modal))
            opened.push_back("blocked");
        else if (dynamic_cast<CRecordingWindow*>(modal))
            opened.push_back("error");
        else
            opened.push_back(typeid(*modal).name());
        root->CloseModal();
    }
    return opened;
}

// Calls the parent directly, with no pointer position and no look at the widget's flags, so a
// hidden or disabled part can be pressed too. A widget without a parent does nothing.
void CMessageListTest::PressPart(zj::gui::CBaseWidget& widget)
{
    if (zj::gui::CBaseWidget* parent = widget.GetParent())
        parent->OnEvent("pressed", &widget);
}

// Null when no widget has that name, which Shown and Enabled accept. The parameter hides the
// fixture's own root.
zj::gui::CBaseWidget* CMessageListTest::Part(zj::gui::CBaseWidget& root, const std::string& name)
{
    const std::vector<zj::gui::CBaseWidget*> found = FindWidgetsByPath("/" + name, &root);
    return found.empty() ? nullptr : found.front();
}

} // namespace game::test
