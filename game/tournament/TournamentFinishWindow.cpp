/*
 * Shows one reward and hands it over to the tournament client. The constructor fills the slots
 * from the prize records, then plays a sound and notifies the counter plug-in, skipping either
 * when its service is absent. Both ways out, the close button and the back key, end in Claim,
 * where m_claimed lets only the first call through.
 */
#include "game/tournament/TournamentFinishWindow.h"

#include "engine/core/BaseAudioManager.h"
#include "engine/res/KeyStringValue.h"
#include "engine/core/SettingsGroup.h"
#include "game/app/ConfigManager.h"
#include "game/app/GameAccessors.h"
#include "game/app/GameApplication.h"
#include "game/app/api/CounterPlugin.h"
#include "game/profile/ClientTournament.h"
#include "game/tournament/RewardBunch.h"
#include "game/tournament/WindowParts.h"
#include "game/ui/Image.h"
#include "game/ui/Widget.h"
#include "game/ui/Label.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace game {

namespace {

using tournament::FirstOf;
using tournament::SetChildShown;
using zj::res::MakeKey;

// What the counter plug-in hears when a tournament reward is shown.
constexpr int32_t kCountKind = 3;
constexpr int32_t kCountAmount = 1;

void PlayResultsSound()
{
    constexpr int32_t keep = zj::sound::CBaseAudioManager::kKeepTypeValue;
    if (zj::sound::CBaseAudioManager* audio = zj::sound::GetAudioManager())
        audio->Play(MakeKey("tournament_results_sound"), keep, keep, keep, keep, keep);
}

} // namespace

CTournamentFinishWindow::CTournamentFinishWindow(std::shared_ptr<tournament::CRewardBunch> reward)
    : ui::CWindow(MakeKey("tournament_finish")), m_reward(std::move(reward))
{
    const std::vector<ui::CWidget*> slots = FindGameWidgets("/slot", this);
    // A bunch may hold no set, and a set more prizes than the layout has slots.
    if (m_reward && !m_reward->GetPrizeSets().empty()) {
        const tournament::PrizeSet& first = m_reward->GetPrizeSets().front();
        size_t index = 0;
        // Stops at whichever runs out first. Five prizes and three slots fill three slots; two
        // prizes leave the third slot as the layout has it.
        for (auto entry = first.entries.begin(); entry != first.entries.end() && index < slots.size(); ++entry) {
            if (entry->first)
                SetupSlot(*slots[index], *entry->first);
            // Advances even past a null record, so each later prize keeps the slot of its own
            // position.
            ++index;
        }
    }
    PlayResultsSound();
    CGameApplication* application = GetGameApplication();
    if (api::ICounterPlugin* counter = application ? application->GetCounterPlugin() : nullptr)
        counter->Count(kCountKind, kCountAmount);
}

void CTournamentFinishWindow::SetupSlot(zj::gui::CBaseWidget& slot, const tournament::PrizeRecord& record)
{
    SetChildShown(&slot, "disabled_content", false);
    SetChildShown(&slot, "content_block", true);
    if (ui::CImage* icon = FirstOf(FindImages("/icon", &slot)))
        icon->SetImage(GetPrizeIconName(record.type, record.data));
    ui::CLabel* count = FirstOf(FindLabels("/count", &slot));
    if (!count)
        return;
    // A zero amount leaves the icon alone in the slot, with no number beside it.
    if (record.val == 0) {
        HideWidget(count);
        return;
    }
    count->ReplaceNumberInText(u"%d", record.val, 0);
    count->UpdateAutoScale();
}

void CTournamentFinishWindow::OnEvent(const char* name, zj::gui::CBaseWidget* sender)
{
    ui::CWindow::OnEvent(name, sender);
    if (name && std::strcmp(name, "pressed") == 0 && sender && zj::res::KeyText(sender->GetName()) == "close_button")
        Claim();
}

bool CTournamentFinishWindow::OnBackKey()
{
    // The back key does not pass through OnEvent, so closing and claiming are both done here.
    Close(true);
    Claim();
    return true;
}

void CTournamentFinishWindow::Claim()
{
    if (m_claimed)
        return;
    // Set before the call, so a second press, or the back key after a press, cannot claim the
    // reward again.
    m_claimed = true;
    if (profile::CClientTournament* section = GetTournamentClient())
        section->ClaimReward(m_reward);
}

} // namespace game
