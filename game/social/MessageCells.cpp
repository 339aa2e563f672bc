/*
 * Shows message models as list rows. A cell takes its child widgets from a layout at construction;
 * SetModel then stores a model and runs Refresh, which calls the virtual timer, title and
 * description steps that derived cells replace. Derived cells that override Refresh fill their own
 * icon or count first and then call the base, which ends with the layout pass. Between refreshes,
 * Update advances the model's cooldown and polls for the avatar. Model and cell point at each
 * other, so a cell that lets go of a model clears the model's link, but only while that link still
 * names this cell.
 */
#include "game/social/MessageCells.h"

#include "engine/core/TextConversion.h"
#include "engine/gui/LayoutBox.h"
#include "engine/res/StringsFactory.h"
#include "game/app/GameAccessors.h"
#include "game/app/MessagesManager.h"
#include "game/app/StringsMapping.h"
#include "game/profile/MessageReaders.h"
#include "game/social/AvatarCache.h"
#include "game/social/FitImage.h"
#include "game/social/PresentIcon.h"
#include "game/social/SocialGroup.h"
#include "game/ui/Image.h"
#include "game/ui/TextFormat.h"


namespace game {

namespace {

using zj::res::MakeKey;

// The localised strings of the cells.
constexpr int32_t kUnknownSenderText = 1420;
constexpr int32_t kInvitedText = 1036;
constexpr int32_t kInviteBlockedText = 1034;
constexpr int32_t kSendPresentText = 1429;
constexpr int32_t kCrystalsPresentText = 1466;
constexpr int32_t kLivesPresentText = 1028;
constexpr size_t kNicknameLength = 16;

template <class T>
T* First(const std::vector<T*>& found)
{
    return found.empty() ? nullptr : found.front();
}

zj::gui::CBaseWidget* FirstWidget(const std::string& path, zj::gui::CBaseWidget* root)
{
    return First(FindWidgetsByPath(path, root));
}

// The localised string of the number; "" without strings.
std::u16string LocalString(int32_t number)
{
    zj::res::CStringsFactory* strings = zj::res::GetStringsFactory();
    const char16_t* text = strings ? strings->GetString(number) : nullptr;
    return text ? std::u16string(text) : std::u16string();
}

void SetShown(zj::gui::CBaseWidget* widget, bool shown)
{
    if (widget)
        shown ? ShowWidget(widget) : HideWidget(widget);
}

// Layout texts may hold string references; server and user texts are shown as they are.
void ShowLayoutText(ui::CLabel* label, const std::string& text)
{
    if (!label)
        return;
    label->SetText(zj::core::Utf8ToWide(text));
    label->UpdateAutoScale();
}

void ShowOutsideText(ui::CLabel* label, const std::u16string& text)
{
    if (!label)
        return;
    label->SetTextIfChanged(text);
    label->UpdateAutoScale();
}

bool IsNewsKey(const std::string& text)
{
    return text == "NEWS1" || text == "NEWS2" || text == "NEWS3";
}

// A name of the strings mapping as its id, resolved on first use.
int32_t Resolve(int32_t& id, const char* name)
{
    // A negative id means that the name has not been looked up yet, so a resolved id is returned
    // from then on without another search.
    if (id < 0)
        id = FindStringsMappingId(name);
    return id;
}

} // namespace

void SetWidgetActive(zj::gui::CBaseWidget* widget, bool active)
{
    if (!widget)
        return;
    if (active) {
        ShowWidget(widget);
        EnableWidget(widget);
    } else {
        HideWidget(widget);
        DisableWidget(widget);
    }
}

// ---- the base cell ----

CSendMessageCell::CSendMessageCell(const zj::core::CKeyString& asset) : ui::CWidget(zj::res::EmptyKey(), 0, 0)
{
    LoadFromAsset(asset);
    m_avatar = First(FindImages("/avatar", this));
    m_title = First(FindLabels("/title", this));
    m_description = First(FindLabels("/description", this));
    m_usedIcon = FirstWidget("/used_icon", this);
    m_button = FirstWidget("/button", this);
    m_blockedButton = FirstWidget("/is_blocked_button", this);
    m_content = First(FindGameWidgets("/content", this));
    m_timer = FirstWidget("/timer", this);
    // The label is searched for below the timer, so a layout without the timer leaves it null and
    // the timer texts are skipped.
    if (m_timer)
        m_timerLabel = First(FindLabels("/timer_label", m_timer));
    if (m_avatar) {
        // Cells are reused for other entries, so the loaded picture and size are kept: SetModel
        // puts the picture back, and SetAvatarImage applies the size after changing the image.
        m_defaultAvatar = m_avatar->GetImage();
        const zj::misc::CVector2 size = m_avatar->GetSize();
        m_defaultAvatarWidth = size.x;
        m_defaultAvatarHeight = size.y;
    }
    // Kept because the label's own text loses its placeholder once a number or a name has been
    // filled in.
    if (m_description)
        m_descriptionTemplate = m_description->GetText();
}

CSendMessageCell::~CSendMessageCell()
{
    // The model may have been bound to another cell since; that newer link must survive this cell.
    if (m_model && m_model->GetCell() == this)
        m_model->SetCell(nullptr);
}

void CSendMessageCell::OnEvent(const char* name, zj::gui::CBaseWidget* sender)
{
    ui::CWidget::OnEvent(name, sender);
    zj::gui::CBaseWidget* parent = GetParent();
    if (!name || std::strcmp(name, "pressed") != 0 || !sender || !parent)
        return;
    // The action button is recognised by its name, the blocked one by the pointer found at
    // construction. The cell passes itself as the sender, so that the list can get from the event
    // to the model.
    if (zj::res::KeyText(sender->GetName()) == "button")
        parent->OnEvent("click_message", this);
    else if (m_blockedButton && sender == m_blockedButton)
        parent->OnEvent("click_blocked_message", this);
}

void CSendMessageCell::Update()
{
    ui::CWidget::Update();
    if (!m_model)
        return;
    // Held: the refresh at the cooldown's end may rebind this cell.
    const ModelPtr model = m_model;
    model->Tick();
    // Read from the model and not from m_timerValue, which changes only on a refresh. At 0 the
    // text is left alone; hiding the timer is the work of ShowState.
    if (model->GetCooldown() > 0 && m_timerLabel)
        m_timerLabel->SetTextIfChanged(FormatTime(model->GetCooldown(), false));
    PollAvatar();
}

void CSendMessageCell::PollAvatar()
{
    // Called from Update until the flag is set, which happens at once for an empty address and
    // otherwise when the cache hands over a result. A result without a texture also ends the
    // polling, and the default avatar stays.
    if (m_avatarApplied || !m_model)
        return;
    const std::string& url = m_model->GetAvatarUrl();
    // No address, no picture to wait for.
    if (url.empty()) {
        m_avatarApplied = true;
        return;
    }
    zj::graphics::CImage image;
    if (!TakeAvatarImage(url, image))
        return;
    m_avatarApplied = true;
    if (image.GetTexture())
        SetAvatarImage(image);
}

void CSendMessageCell::SetModel(ModelPtr model)
{
    // A model shown elsewhere now keeps its own cell.
    if (m_model && m_model != model && m_model->GetCell() == this)
        m_model->SetCell(nullptr);
    // With null the method ends here and the widgets keep the former entry's texts and pictures;
    // BindRow hides the cells that lie past the end of the list.
    m_model = std::move(model);
    if (!m_model)
        return;
    // This also happens when the same model is set again, as on a rebind by the list, so the
    // picture is then asked of the cache anew.
    SetAvatarImage(m_defaultAvatar);
    m_avatarApplied = false;
    Refresh();
}

void CSendMessageCell::SetAvatarImage(const zj::graphics::CImage& image)
{
    if (!m_avatar)
        return;
    // The size is applied after the image, so the avatar keeps the room the layout gave it
    // whatever the picture's dimensions are.
    m_avatar->SetImageObject(image);
    m_avatar->SetSize(m_defaultAvatarWidth, m_defaultAvatarHeight);
}

void CSendMessageCell::ShowTimer()
{
    if (m_timerLabel && m_timerValue > 0)
        m_timerLabel->SetTextIfChanged(FormatTime(m_timerValue, false));
}

void CSendMessageCell::SetDescriptionNumber(int32_t number)
{
    if (m_description)
        m_description->SetTextIfChanged(ReplaceNumberLocalized(m_descriptionTemplate, u"%d", number, 0));
}

void CSendMessageCell::UpdateDescription()
{
    if (m_model)
        SetDescriptionNumber(m_model->GetScore());
}

void CSendMessageCell::Refresh()
{
    if (!m_model)
        return;
    // The cooldown is stored first because ShowTimer prints the stored value. The layout pass
    // comes last, when the texts and the visible parts are settled.
    SetTimerValue(m_model->GetCooldown());
    ShowTimer();
    ShowState();
    UpdateTitle();
    UpdateDescription();
    UpdateLayout(true);
}

void CSendMessageCell::ShowState()
{
    // The four states exclude one another, tested in the order own, blocked, used, normal. An
    // entry both blocked and used shows the blocked button without the used mark or timer, and the
    // player's own row shows neither button. The model is not checked here; Refresh has done so.
    const bool own = m_model->IsSelf();
    const bool blocked = !own && m_model->IsBlocked();
    const bool used = !own && !blocked && m_model->IsUsed();
    const bool normal = !own && !blocked && !used;
    SetWidgetActive(m_button, normal);
    SetWidgetActive(m_blockedButton, blocked);
    SetShown(m_usedIcon, used);
    SetShown(m_timer, used && m_model->GetCooldown() > 0);
    const char* back = own ? "user_back" : blocked ? "locked_back" : used ? "used_back" : "normal_back";
    // The layout names the background for the state; an empty property keeps the present one.
    const std::string image = GetProperty(back);
    if (m_content && !image.empty())
        m_content->SetBackground(MakeKey(image));
}

std::unique_ptr<Value> CSendMessageCell::FindModelMessage() const
{
    // The caller owns the result. The search is made anew on each call, so a refresh and the text
    // steps inside it look the message up separately, and each has to cope with null.
    const CMessagesManager* messages = GetMessagesManager();
    return messages && m_model ? messages->FindMessage(m_model->GetMessageId()) : nullptr;
}

void CSendMessageCell::ShowGiftCount(int32_t count)
{
    // Zero writes an empty text instead of returning early, since a reused cell may still show the
    // former entry's count.
    ShowOutsideText(First(FindLabels("/gift_count", this)),
        count != 0 ? ReplaceNumber(u"+%d", u"%d", count, 0) : std::u16string());
}

// ---- the derived cells ----

std::u16string ShortNickname(const std::string& utf8)
{
    // Counts a surrogate pair once and cuts only where the seventeenth code point starts, so a
    // pair is never split. Fifteen letters and one emoji are 17 units but 16 points and come back
    // whole; 20 letters come back as the first 16 and the dots.
    const std::u16string name = zj::core::Utf8ToWide(utf8);
    size_t points = 0;
    for (size_t at = 0; at < name.size(); ++at) {
        // The low half of a pair goes with its high half.
        if (at > 0 && name[at] >= 0xDC00 && name[at] <= 0xDFFF && name[at - 1] >= 0xD800 && name[at - 1] <= 0xDBFF)
            continue;
        if (points == kNicknameLength)
            return name.substr(0, at) + u"...";
        ++points;
    }
    return name;
}

void CRequestSendMessageCell::UpdateTitle()
{
    if (GetModel() && GetModel()->GetFriend())
        ShowOutsideText(m_title, ShortNickname(GetModel()->GetFriend()->GetNickname()));
}

void CSendPresentCell::UpdateDescription()
{
    if (!GetModel() || !GetModel()->GetFriend())
        return;
    // Starts from the text for an entry that cannot be sent now. When it can, a friend with the
    // game installed gets kSendPresentText and another friend the "not_playing_id" text. An id of
    // 0 leaves the description as it is.
    int32_t id = Resolve(m_sentPresentId, "sent_present_id");
    if (GetModel()->CanSend())
        id = GetModel()->GetFriend()->IsGameInstalled() ? kSendPresentText : Resolve(m_notPlayingId, "not_playing_id");
    if (id == 0)
        return;
    SetDescriptionTemplate(LocalString(id));
    ShowOutsideText(m_description, GetDescriptionTemplate());
}

void CInviteSendMessageCell::UpdateDescription()
{
    if (!GetModel())
        return;
    // Used is tested before blocked here, while ShowState tests blocked first: an entry that is
    // both gets the invited text beside the blocked button.
    const int32_t id = GetModel()->IsUsed() ? kInvitedText : GetModel()->IsBlocked() ? kInviteBlockedText : 0;
    if (id == 0)
        return;
    SetDescriptionTemplate(LocalString(id));
    ShowOutsideText(m_description, GetDescriptionTemplate());
}

void CMessengerSendMessageCell::UpdateDescription()
{
    if (!GetModel() || !m_description)
        return;
    const CSendMessageModel::FriendPtr& sender = GetModel()->GetFriend();
    const std::u16string name = sender ? zj::core::Utf8ToWide(sender->GetNickname()) : LocalString(kUnknownSenderText);
    // Filled from the template and not from the label, which lets CMessengerSendPresentCell swap
    // the template and then call this method.
    m_description->SetTextIfChanged(ReplaceTextLocalized(GetDescriptionTemplate(), u"%s", name));
}

CMessengerSendPresentCell::CMessengerSendPresentCell(const zj::core::CKeyString& asset)
    : CMessengerSendMessageCell(asset), m_giftIcon(First(FindImages("/gift_icon", this)))
{
}

void CMessengerSendPresentCell::Refresh()
{
    // Done before the base refresh, whose layout pass then takes in the icon's size and the count.
    // When the message is not found, both stay as they were.
    if (const std::unique_ptr<Value> message = FindModelMessage()) {
        const std::string icon = GetPresentIconImage(profile::GetMessageContentType(*message),
            profile::GetMessageTextNumber(*message), GetProperty("crystal_image_for_gift_icon"),
            GetProperty("live_image_for_gift_icon"));
        if (m_giftIcon)
            FitImage(*m_giftIcon, MakeKey(icon));
        ShowGiftCount(profile::GetMessageData(*message));
    }
    CMessengerSendMessageCell::Refresh();
}

void CMessengerSendPresentCell::UpdateDescription()
{
    if (const std::unique_ptr<Value> message = FindModelMessage()) {
        // Only kinds 1 and 2 replace the template; another kind uses the one in place. The base
        // call then puts the sender's name into it.
        const int32_t kind = profile::GetMessageContentType(*message);
        if (kind == 1)
            SetDescriptionTemplate(LocalString(kCrystalsPresentText));
        else if (kind == 2)
            SetDescriptionTemplate(LocalString(kLivesPresentText));
    }
    CMessengerSendMessageCell::UpdateDescription();
}

CMessengerNewsCell::CMessengerNewsCell(const zj::core::CKeyString& asset)
    : CSendMessageCell(asset), m_giftIcon(First(FindImages("/gift_icon", this)))
{
}

void CMessengerNewsCell::Refresh()
{
    if (const std::unique_ptr<Value> message = FindModelMessage()) {
        // Content type 3 reads the property "image_for_content_type_3", so the layout decides
        // which picture belongs to a type.
        const std::string property =
            "image_for_content_type_" + std::to_string(profile::GetMessageContentType(*message));
        if (m_giftIcon)
            m_giftIcon->SetImage(MakeKey(GetProperty(property)));
        ShowGiftCount(profile::GetMessageData(*message));
    }
    CSendMessageCell::Refresh();
}

void CMessengerNewsCell::UpdateDescription()
{
    const std::unique_ptr<Value> message = FindModelMessage();
    if (!message)
        return;
    const std::u16string text = profile::GetMessageText(*message);
    const std::string key = zj::core::WideToUtf8(text);
    // The message text "NEWS2" acts as a key and reads the property "NEWS2_description".
    if (IsNewsKey(key))
        ShowLayoutText(m_description, GetProperty(key + "_description"));
    else
        ShowOutsideText(m_description, text);
}

void CMessengerNewsCell::UpdateTitle()
{
    const std::unique_ptr<Value> message = FindModelMessage();
    if (!message)
        return;
    const std::string key = zj::core::WideToUtf8(profile::GetMessageText(*message));
    // Free text has no title of its own and borrows that of the first key: "NEWS3" reads
    // "NEWS3_title", while "Hello" reads "NEWS1_title".
    ShowLayoutText(m_title, GetProperty((key == "NEWS2" || key == "NEWS3" ? key : "NEWS1") + "_title"));
}

void CMessengerJoinGroupCell::Refresh()
{
    // The cast gives null for a model of another type; the count is then cleared, as it is for an
    // invitation without a group.
    const auto* invitation = dynamic_cast<const CJoinGroupMessageModel*>(GetModel().get());
    const SocialGroup* group = invitation ? invitation->GetGroup() : nullptr;
    if (GetModel())
        ShowGiftCount(group ? group->GetRewardAmount() : 0);
    CSendMessageCell::Refresh();
}

// ---- the row of several columns ----

CInviteFriendsRow::CInviteFriendsRow() : ui::CWidget(zj::res::EmptyKey(), 0, 0)
{
    LoadFromAsset(MakeKey("invite_friends_row_template"));
}

void CInviteFriendsRow::AddCell(const CellPtr& cell)
{
    if (!cell)
        return;
    // The cell joins both the child list and the layout box, and m_cells fixes its column number.
    // A null cell takes no column.
    AddChild(cell);
    if (const auto box = GetLayoutBox(); box && cell->GetLayoutBox())
        box->AddChildBox(cell->GetLayoutBox());
    m_cells.push_back(cell);
}

CSendMessageCell* CInviteFriendsRow::GetCell(size_t index) const
{
    return index < m_cells.size() ? m_cells[index].get() : nullptr;
}

} // namespace game
