/*
 * Runs the offer from countdown to a single answer. The constructor fills the bar, the option
 * buttons and the video offer, and Show sets the bar running towards 0. A purchase or a watched
 * video ends in Accept; the finish button, the back key and the timeout end in Decline. Both set
 * m_answered, which makes later answers do nothing. ShowModal and CloseModal hold and resume the
 * bar around a window on top.
 */
#include "game/ui/BuyLevelTimeWindow.h"

#include "game/app/GameAccessors.h"
#include "game/app/GameHooks.h"
#include "game/app/api/Statistics.h"
#include "game/map/VideoOfferWidget.h"
#include "game/profile/ClientInfo.h"
#include "game/profile/ClientShop.h"
#include "game/profile/ShopRecords.h"
#include "game/ui/Button.h"
#include "game/ui/Label.h"
#include "game/ui/ProgressBar.h"
#include "game/ui/TextFormat.h"
#include "game/ui/WidgetPath.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace game {

namespace {
const zj::core::CKeyStringStorage<88> kTemplate("buy_time_dialog");
constexpr uint32_t kRemovedFlag = 8;

bool SenderIs(zj::gui::CBaseWidget* sender, const char* name)
{
    return sender && std::strcmp(sender->GetName().GetText(), name) == 0;
}
} // namespace

CBuyLevelTimeWindow::CBuyLevelTimeWindow(int32_t missionId, int32_t option1Seconds, int32_t option2Seconds,
                                         std::function<void()> onFinish, std::function<void(int)> onBought)
    : ui::CWindow(kTemplate), m_missionId(missionId), m_option1Seconds(option1Seconds),
      m_option2Seconds(option2Seconds), m_onFinish(std::move(onFinish)), m_onBought(std::move(onBought))
{
    // Null when the child is missing or of another type; the window then works without a countdown
    // and never times out by itself.
    m_bar = dynamic_cast<CTimeProgressBar*>(FindChild(zj::res::MakeKey("progress"), true).get());
    if (m_bar) {
        const profile::CClientShop* shop = GetShopClient();
        const float duration = shop ? static_cast<float>(shop->GetLevelTimeDuration()) : 0.f;
        // The bar starts full: a duration of 10 gives maximum 10 and value 10. Without a shop both
        // are 0.
        m_bar->SetMaxValue(duration);
        m_bar->SetValue(duration);
    }
    game::FindLabel(this, "/progress_label", m_countdownLabel);
    UpdateCountdownLabel();
    // The last argument is the offer's id in the shop and must match the button, since both the
    // price shown and the purchase are looked up by it.
    SetupOption("button_1_star", option1Seconds, 1);
    SetupOption("button_2_star", option2Seconds, 2);
    HideAndDisableChildByPath(this, "close_button", true);
    const std::vector<CVideoOfferWidget*> offers = FindVideoOfferWidgets("/video_offer", this);
    if (!offers.empty()) {
        m_videoOffer = offers.front();
        const profile::CClientInfo* info = GetInfoClient();
        // The callback is set only when offers are shown; otherwise the flag is added and the
        // widget's other flags are kept. A watched video is worth option 1's seconds.
        if (info && info->IsShowOffers())
            m_videoOffer->SetCallback([this, option1Seconds] { OnVideoWatched(option1Seconds); });
        else
            m_videoOffer->SetFlags(m_videoOffer->GetFlags() | kRemovedFlag);
    }
    UpdateLayout(true);
    ArrangeLayout(true);
}

CBuyLevelTimeWindow::~CBuyLevelTimeWindow() = default;

void CBuyLevelTimeWindow::SetupOption(const char* childName, int32_t seconds, int32_t optionId)
{
    zj::gui::CBaseWidget* option = FindChild(zj::res::MakeKey(childName), true).get();
    // A layout without this option is accepted; the window just has one choice fewer.
    if (!option)
        return;
    ui::CLabel* time = nullptr;
    game::FindLabel(option, "time", time);
    if (time)
        time->SetText(FormatTime(seconds, true));
    ui::CLabel* cost = nullptr;
    game::FindLabel(option, "cost", cost);
    if (cost) {
        profile::CClientShop* shop = GetShopClient();
        const profile::BuyTimeOffer* offer = shop ? shop->FindBuyTimeOffer(optionId) : nullptr;
        // Server text never becomes a format: the price is a number.
        cost->SetText(FormatNumberWithSeparator(offer ? offer->price : 0, u' '));
    }
    // Laid out again after the texts are set, because their widths may have changed.
    option->UpdateLayout(true);
    option->ArrangeLayout(true);
    if (auto* button = dynamic_cast<ui::CButton*>(option))
        button->SetOnPress([this, seconds, optionId] { BuyOption(seconds, optionId); });
}

void CBuyLevelTimeWindow::Show()
{
    ui::CWindow::Show();
    RestartCountdown();
}

void CBuyLevelTimeWindow::ShowModal(const zj::gui::CWindowPtr& window)
{
    ui::CWindow::ShowModal(window);
    FreezeCountdown();
}

void CBuyLevelTimeWindow::CloseModal()
{
    ui::CWindow::CloseModal();
    // After an answer, or while the window is closing, the bar must not get a new timeout
    // callback.
    if (!m_answered && !IsClosing())
        RestartCountdown();
}

void CBuyLevelTimeWindow::Update()
{
    ui::CWindow::Update();
    UpdateCountdownLabel();
}

void CBuyLevelTimeWindow::UpdateCountdownLabel()
{
    if (!m_countdownLabel || !m_bar)
        return;
    // Halves round up: 4.5 shows 5 and 4.4 shows 4. The label can thus read 0 for the last moment
    // before the bar runs out.
    m_shownSeconds = static_cast<int32_t>(std::floor(m_bar->GetValue() + 0.5f));
    m_countdownLabel->SetNumber(m_shownSeconds, 0);
    m_countdownLabel->UpdateAutoScale();
    UpdateLayout(true);
    ArrangeLayout(true);
}

void CBuyLevelTimeWindow::OnEvent(const char* name, zj::gui::CBaseWidget* sender)
{
    // Option buttons send "pressed" as well, but they work through their own callbacks, so their
    // names are ignored here.
    if (name && std::strcmp(name, "pressed") == 0 && (SenderIs(sender, "finish") || SenderIs(sender, "close_button")))
        Decline();
}

bool CBuyLevelTimeWindow::OnBackKey()
{
    Decline();
    return true;
}

bool CBuyLevelTimeWindow::Purchase(int32_t optionId)
{
    profile::CClientShop* shop = GetShopClient();
    profile::CClientInfo* info = GetInfoClient();
    if (!shop || !info)
        return false;
    const profile::BuyTimeOffer* offer = shop->FindBuyTimeOffer(optionId);
    if (!offer)
        return false;
    // The popup is given the missing amount, not the price: a price of 50 with 30 in hand asks for
    // 20. Opening it through ShowModal also holds the countdown.
    if (!info->CanAfford(profile::CClientInfo::kDiamonds, offer->price, false)) {
        const int32_t crystals = info->GetUserProfileInfo().diamonds;
        const auto& makePopup = GetGameHooks().makeNoDiamondsPopup;
        if (ui::CWindow* popup = makePopup ? makePopup(offer->price - crystals) : nullptr)
            ShowModal(zj::gui::CWindowPtr(popup));
        return false;
    }
    return shop->BuyLevelTime(optionId, m_missionId);
}

void CBuyLevelTimeWindow::BuyOption(int32_t seconds, int32_t optionId)
{
    // Guards the purchase itself and not just the answer: a second press after an accepted one
    // must not spend crystals again.
    if (m_answered || IsClosing())
        return;
    if (!Purchase(optionId)) {
        // Held until a window shown over this one closes.
        FreezeCountdown();
        return;
    }
    if (m_onBought)
        Accept(seconds);
}

void CBuyLevelTimeWindow::OnVideoWatched(int32_t seconds)
{
    // Tested before the statistics call, so a video that ends after the window was answered is not
    // counted.
    if (m_answered || IsClosing())
        return;
    if (api::IStatistics* statistics = GetStatistics())
        statistics->OnVideoOfferStageTime();
    if (m_onBought)
        Accept(seconds);
}

void CBuyLevelTimeWindow::OnTimeOut()
{
    Decline();
}

void CBuyLevelTimeWindow::FreezeCountdown()
{
    // Starting towards the value the bar already has keeps it in place, and the empty callback
    // replaces the timeout, so the hold cannot decline for the player.
    if (m_bar)
        m_bar->Start(m_bar->GetValue(), {});
}

void CBuyLevelTimeWindow::RestartCountdown()
{
    // Runs from the present value, not from the full duration: a bar held at 7 goes on from 7 to
    // 0.
    if (m_bar)
        m_bar->Start(0, [this] { OnTimeOut(); });
}

void CBuyLevelTimeWindow::Decline()
{
    if (m_answered || IsClosing())
        return;
    // The callback may end the level and drop the last outside reference to this window.
    const zj::misc::CRefPtr<CBuyLevelTimeWindow> self(this);
    // Moved to a local so that it can run after the members are cleared. The explicit null is
    // needed because a moved-from std::function has an unspecified value.
    std::function<void()> onFinish = std::move(m_onFinish);
    m_onFinish = nullptr;
    m_onBought = nullptr;
    // Set before OnBack and the callback, so that anything they trigger finds the window answered
    // and cannot answer it again.
    m_answered = true;
    OnBack();
    if (onFinish)
        onFinish();
}

void CBuyLevelTimeWindow::Accept(int32_t seconds)
{
    if (m_answered || IsClosing())
        return;
    // As in Decline, the callback may release the window, so a reference is held to the end.
    const zj::misc::CRefPtr<CBuyLevelTimeWindow> self(this);
    std::function<void(int)> onBought = std::move(m_onBought);
    m_onBought = nullptr;
    m_onFinish = nullptr;
    m_answered = true;
    // The window is closed first, so the callback that receives the seconds already runs with the
    // offer out of the way.
    OnBack();
    if (onBought)
        onBought(seconds);
}

} // namespace game
