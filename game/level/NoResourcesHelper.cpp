/*
 * Turns shortage events into popup windows. The constructor enters the helper in the application's
 * receiver list and the destructor takes it out; in between, ReceiveEvent has MakeWindowFor pick a
 * hook by the event's id and hands the result to the windows manager.
 */
#include "game/level/NoResourcesHelper.h"

#include "game/app/ApplicationLink.h"
#include "game/app/EventReceiverList.h"
#include "game/app/GameAccessors.h"
#include "game/app/GameHooks.h"
#include "game/app/Value.h"
#include "game/app/WindowsManager.h"
#include "game/ui/Window.h"

#include <string>

namespace game {

namespace {

// Looked up afresh for both adding and removing, because the link or its list may be gone by the
// time the helper is destroyed.
CEventReceiverList* LinkedReceivers()
{
    const CApplicationLink* link = GetApplicationLink();
    return link ? link->receivers : nullptr;
}

template <class... Args>
ui::CWindow* Make(const std::function<ui::CWindow*(Args...)>& entry, Args... args)
{
    // Calling an empty std::function would throw, so an unset hook yields no window instead.
    return entry ? entry(args...) : nullptr;
}

bool LivesBelowMaximum()
{
    // Without a profile the answer is no, which selects the plain popup.
    const profile::CClientInfo::UserProfileInfo* info = GetUserProfileInfo();
    return info && info->lives < info->maxLives;
}

// The window for the event's id from its entry; null for other ids or an empty entry.
ui::CWindow* MakeWindowFor(const Value& event)
{
    const CGameHooks& hooks = GetGameHooks();
    const std::string& id = event["id"].AsString();
    if (id == "no_stars")
        return Make(hooks.makeNoStarsPopup, static_cast<int32_t>(event["count"].AsInt()));
    if (id == "no_diamonds")
        return Make(hooks.makeNoDiamondsPopup, static_cast<int32_t>(event["count"].AsInt()));
    // With 3 of 5 lives the regeneration popup opens; with 5 of 5 the other one.
    if (id == "no_more_lives")
        return Make(LivesBelowMaximum() ? hooks.makeMoreLivesRegenerationPopup : hooks.makeMoreLivesPopup);
    if (id == "ask_lives")
        return Make(hooks.makeAskLivesWindow);
    return nullptr;
}

} // namespace

CNoResourcesHelper::CNoResourcesHelper()
{
    if (CEventReceiverList* receivers = LinkedReceivers())
        receivers->Add(this);
}

CNoResourcesHelper::~CNoResourcesHelper()
{
    if (CEventReceiverList* receivers = LinkedReceivers())
        receivers->Remove(this);
}

void CNoResourcesHelper::ReceiveEvent(const Value& event)
{
    // Owned from here, so a window nobody queues is freed.
    const zj::misc::CRefPtr<ui::CWindow> window(MakeWindowFor(event));
    if (!window)
        return;
    if (CWindowsManager* windows = GetWindowsManager())
        windows->EnqueueWindow(window.get());
}

} // namespace game
