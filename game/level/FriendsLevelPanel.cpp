/*
 * Shows the best results of one mission in a row of player cells. The panel registers a listener
 * with the social manager and sets its cells waiting; a leaderboard notification then sorts a
 * local copy of the board, passes entries to the cells through Set and empties the cells left
 * over. Set only stores the avatar URL, and the cell's Update asks for the picture until an answer
 * comes. Load must run before Set, because it finds the parts and takes the place template and
 * avatar size.
 */
#include "game/level/FriendsLevelPanel.h"

#include "engine/core/SettingsGroup.h"
#include "engine/core/TextConversion.h"
#include "engine/graphics/Image.h"
#include "engine/res/KeyStringValue.h"
#include "game/app/GameAccessors.h"
#include "game/app/TextHelpers.h"
#include "game/level/GameBriefingBase.h"
#include "game/social/AvatarCache.h"
#include "game/social/SocialManager.h"
#include "game/ui/Image.h"
#include "game/ui/Label.h"
#include "game/ui/TextFormat.h"
#include "game/ui/WidgetPath.h"

#include <algorithm>

namespace game {

namespace {

using zj::res::MakeKey;

constexpr char kWaitingBack[] = "orange_back_for_goals";
constexpr char kPlayerBack[] = "podlogka_golubaia";
constexpr char kFriendBack[] = "back_2";
constexpr char kCellsPath[] = "/player";

template <class T>
T* First(const std::vector<T*>& found)
{
    return found.empty() ? nullptr : found.front();
}

} // namespace

// ---- Player cell -------------------------------------------------------------------------

CBriefingPlayerCell::CBriefingPlayerCell(const zj::core::CKeyString& name, int32_t layer, uint32_t eventMask)
    : ui::CWidget(name, layer, eventMask)
{
    SetTemplateSource("game_briefing", "briefing_player_slot_template", "widget");
}

void CBriefingPlayerCell::Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates)
{
    ui::CWidget::Load(node, templates);
    m_avatar = First(FindImages("/avatar", this));
    ui::CImage* medal = First(FindImages("/medal", this));
    m_back = First(FindImages("/back", this));
    m_userName = First(FindLabels("/user_name", this));
    m_userTime = First(FindLabels("/user_time", this));
    m_place = First(FindLabels("/place", this));
    // With a part missing, the pointers already found stay set, but the place template, avatar
    // size and layout pass are skipped. Set and Update therefore test the pointers they use.
    if (!m_avatar || !medal || !m_back || !m_userName || !m_userTime || !m_place)
        return;
    // An absent attribute leaves the template's medal as it is, while one present but empty hides
    // it.
    if (node.HasAttribute(MakeKey("medal"))) {
        if (const std::string& image = node.GetAttribute(MakeKey("medal")); !image.empty())
            medal->SetImage(MakeKey(image));
        else
            HideWidget(medal);
    }
    if (node.HasAttribute(MakeKey("place")))
        m_place->SetText(zj::core::Utf8ToWide(node.GetAttribute(MakeKey("place"))));
    m_placeTemplate = m_place->GetText();
    if (node.HasAttribute(MakeKey("back")))
        m_back->SetImage(MakeKey(node.GetAttribute(MakeKey("back"))));
    // Kept because Update applies this size again after putting the loaded picture in, so a
    // picture of other dimensions still takes the layout's box.
    m_avatarWidth = m_avatar->GetSize().x;
    m_avatarHeight = m_avatar->GetSize().y;
    UpdateLayout(true);
    ArrangeLayout(true);
}

void CBriefingPlayerCell::Update()
{
    ui::CWidget::Update();
    // True from the start, so a cell that was not given a URL asks for nothing.
    if (m_avatarLoaded)
        return;
    zj::graphics::CImage image;
    if (!TakeAvatarImage(m_avatarUrl, image))
        return;
    // Set before the texture test: an answer without a texture also ends the polling, and the
    // widget keeps the picture it has.
    m_avatarLoaded = true;
    if (!m_avatar || !image.GetTexture())
        return;
    m_avatar->SetImageObject(image);
    m_avatar->SetSize(m_avatarWidth, m_avatarHeight);
}

void CBriefingPlayerCell::SetBack(const char* imageId)
{
    if (m_back)
        m_back->SetImage(MakeKey(imageId));
}

void CBriefingPlayerCell::Set(const std::u16string& name, int32_t timeMs, const std::string& avatarUrl,
    const std::string& backImage, const int& place)
{
    m_avatarUrl = avatarUrl;
    m_avatarLoaded = m_avatarUrl.empty();
    if (m_userName) {
        // Another user's text: shown literally, never expanded as a string reference.
        m_userName->SetTextIfChanged(name);
        m_userName->UpdateAutoScale();
    }
    if (m_userTime)
        m_userTime->SetTextIfChanged(FormatTimeMs(timeMs, true));
    SetBack(backImage.c_str());
    if (m_place)
        m_place->SetTextIfChanged(ReplaceNumber(m_placeTemplate, u"%d", place, 0));
    for (const char* part : {"medal", "avatar", "user_name", "user_time"})
        ShowChild(part, true);
    HideChild("waiting", true);
}

void CBriefingPlayerCell::SetWaiting()
{
    for (const char* part : {"medal", "avatar", "user_name", "user_time"})
        HideChild(part, true);
    SetBack(kWaitingBack);
}

void CBriefingPlayerCell::SetEmpty()
{
    // SetWaiting does not touch "waiting", so hiding it here still holds after the call below.
    HideChild("waiting", true);
    SetWaiting();
}

// ---- Panel -------------------------------------------------------------------------------

CFriendsLevelPanel::CFriendsLevelPanel(const int& missionId)
    : ui::CWidget(MakeKey("friends_panel"), 0, 0), m_missionId(missionId)
{
    SetNameFromLayout(false);
    LoadFromAsset(MakeKey("friends_panel"));
    if (CSocialManager* social = GetSocialManager()) {
        // Held here, weakly by the manager: dropping it in the destructor ends the calls.
        // Level listeners are called with the received flag set.
        m_listener = std::make_shared<LeaderboardListener>();
        m_listener->function = [this](const bool& received, const unsigned& level) {
            return OnLeaderboard(received, level);
        };
        social->AddLevelLeaderboardListener(m_listener);
    }
    for (CBriefingPlayerCell* cell : FindBriefingPlayerCells(kCellsPath, this))
        cell->SetWaiting();
}

CFriendsLevelPanel::~CFriendsLevelPanel()
{
    // Dropped in the body, while the panel is still whole: the callback captures this and searches
    // the panel's children.
    m_listener.reset();
}

// The level number is ignored: a notification for any level reads the board of m_missionId again.
// The early returns leave the cells as they were.
bool CFriendsLevelPanel::OnLeaderboard(const bool& received, const unsigned&)
{
    CSocialManager* social = GetSocialManager();
    if (!received || !GetGameApplication() || !social)
        return false;
    CSocialManager::SocialInfoList board = social->GetLevelLeaderboard(m_missionId);
    if (board.empty())
        return false;
    if (board.size() >= 2)
        std::stable_sort(board.begin(), board.end(), LessByScore);

    const std::vector<CBriefingPlayerCell*> cells = FindBriefingPlayerCells(kCellsPath, this);
    const size_t count = cells.size();
    const CSocialManager::SocialInfoList top = CSocialManager::GetTopScored(board, static_cast<int>(count));
    const CSocialManager::SocialInfoPtr player = social->FindPlayerEntry(board);
    // Zero stands both for no player entry and for a player without a result; neither reserves the
    // last cell.
    const int32_t playerValue = player ? CSocialManager::FindUserValue(board, *player) : 0;

    bool considered = false;
    bool playerShown = false;
    size_t next = 0;
    // With 5 cells and the player eighth, j = 4 shows the player instead of the fifth entry. Had
    // the player been third, playerShown would be true by then and the fifth entry would stay.
    for (size_t j = 0; j < count && j < top.size(); ++j) {
        // The last cell is kept for the player who is not among the best and has a result.
        const bool reserved = j + 1 == count && !playerShown && player && playerValue != 0;
        const CSocialManager::SocialInfo& entry = reserved ? *player : *top[j];
        considered = true;
        const int32_t value = CSocialManager::FindUserValue(board, entry);
        // An entry without a result takes no cell. Since next advances only on a fill, the filled
        // cells stay together at the front.
        if (value == 0)
            continue;
        // This compares top[j], not entry, so the reserved case needs its own test below to get
        // the player's back.
        const bool isPlayer = player && player->IsSameUser(*top[j]);
        cells[next++]->Set(zj::core::Utf8ToWide(social->GetUserNickname(entry)), value,
            social->GetAvatarUrl(entry), isPlayer || reserved ? kPlayerBack : kFriendBack, static_cast<int>(j + 1));
        playerShown = playerShown || isPlayer;
    }
    for (size_t k = next; k < count; ++k)
        cells[k]->SetEmpty();
    UpdateLayout(true);
    ArrangeLayout(true);
    return considered;
}

} // namespace game
