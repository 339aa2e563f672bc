/*
 * Turns a list of package ids into loaded packages kept through one shared list, m_held. A request
 * sorts out the ids that are not registered, and a load builds a fresh held list from those not
 * marked waiting or missing. The load is completed on the spot or left to the resource manager,
 * which tracks the holder meanwhile. m_allLoaded follows the states of the held packages, and
 * CheckDone uses it to end the tracking. Resetting m_held is what gives the packages back.
 */
#include "engine/res/PackagesHolder.h"

#include "engine/core/Log.h"
#include "engine/core/TimeManager.h"
#include "engine/res/Package.h"
#include "engine/res/ResourceManager.h"

#include <algorithm>

namespace zj::res {

namespace {

bool Holds(const std::vector<CAssetKey>& ids, const zj::core::CKeyString& id)
{
    return std::any_of(ids.begin(), ids.end(), [&](const CAssetKey& held) { return held.Equals(kNarrow, id); });
}

// A package the manager lists in state kStateNoData counts as not registered.
bool IsRegistered(const CResourceManager& manager, const zj::core::CKeyString& id)
{
    const auto found = manager.FindPackage(id, false);
    return found != manager.GetPackages().end() && (*found)->GetState() != CPackage::kStateNoData;
}

} // namespace

CPackagesHolder::~CPackagesHolder()
{
    // The derived parts are already destroyed here, so a hook called during this step runs the
    // empty version of this class, not an override.
    if (CResourceManager* manager = GetResourceManager())
        manager->ForgetHolder(this, true);
    m_held.reset();
}

void CPackagesHolder::SetPackageIds(std::string_view text)
{
    m_wanted.clear();
    AddPackageIds(text);
}

bool CPackagesHolder::AddPackageIds(std::string_view text)
{
    bool appended = false;
    // With two spaces between a and b (size 4), at takes the values 0, 2, 3 and 5; the piece at 2
    // is empty and fails the length test. The bound includes size because a trailing space leads
    // there, where substr still gives a valid empty piece.
    for (size_t at = 0; at <= text.size();) {
        size_t space = text.find(' ', at);
        if (space == std::string_view::npos)
            space = text.size();
        const CAssetKey id = MakeKey(text.substr(at, space - at));
        if (id.GetLength() != 0 && !Holds(m_wanted, id)) {
            m_wanted.push_back(id);
            appended = true;
        }
        at = space + 1;
    }
    if (appended)
        RequestPackages();
    return appended;
}

void CPackagesHolder::RequestPackages()
{
    m_waiting.clear();
    m_missing.clear();
    // The interval now counts from game time 0, so the next poll retries at once unless the game
    // time is still below the interval.
    m_lastRetry = 0;
    const CResourceManager* manager = GetResourceManager();
    for (const CAssetKey& id : m_wanted) {
        if (manager != nullptr && IsRegistered(*manager, id))
            continue;
        // No package source is installed, so an id that is not registered never arrives.
        zj::core::GetLog().Write("res", 3, "Can not find package '%s'", id.GetText());
        m_missing.push_back(id);
    }
    if (m_held != nullptr)
        LoadPackages(true);
    // The reload above left m_allLoaded false; if every package turns out to be loaded already,
    // the holder can leave the polling straight away.
    CheckAllLoaded();
    CheckDone();
}

std::vector<CAssetKey> CPackagesHolder::GetLoadableIds() const
{
    if (m_waiting.empty() && m_missing.empty())
        return m_wanted;
    std::vector<CAssetKey> loadable;
    for (const CAssetKey& id : m_wanted) {
        if (!Holds(m_waiting, id) && !Holds(m_missing, id))
            loadable.push_back(id);
    }
    return loadable;
}

void CPackagesHolder::LoadPackages(bool asynchronous)
{
    m_allLoaded = false;
    // The old list goes first, so packages wanted again are loaded again before any of
    // their assets was unloaded, which cancels their unloading.
    m_held.reset();
    m_held = std::make_shared<CHeldPackages>();
    LoadPackageIds(GetLoadableIds(), m_held.get());
    OnLoadStarted(asynchronous);
    if (asynchronous) {
        if (CResourceManager* manager = GetResourceManager())
            manager->TrackHolder(this);
        return;
    }
    CompleteHeldPackages();
    m_allLoaded = true;
    OnLoaded();
}

void CPackagesHolder::FinishLoading()
{
    // With nothing held this is a full synchronous load, so a call after ReleasePackages loads the
    // packages again.
    if (m_held == nullptr) {
        LoadPackages(false);
        return;
    }
    CompleteHeldPackages();
    m_allLoaded = true;
    OnLoaded();
    CheckDone();
}

void CPackagesHolder::ReleasePackages()
{
    // The hook runs before the list is dropped, so an override can still reach the held packages.
    // It also runs when nothing was held.
    OnReleased();
    m_held.reset();
    m_allLoaded = false;
    CheckDone();
}

void CPackagesHolder::Update(bool request)
{
    if (request)
        RequestPackages();
    else
        RetryWaitingPackages();
}

void CPackagesHolder::RetryWaitingPackages()
{
    const int32_t now = GameTime();
    // With an interval of 500 and the last retry at 1200, polls before 1700 end here and do not
    // look at the load states either.
    if (now < m_lastRetry + m_retryInterval)
        return;
    m_lastRetry = now;
    CResourceManager* manager = GetResourceManager();
    if (manager != nullptr && !m_waiting.empty()) {
        std::vector<CAssetKey> stillWaiting;
        for (const CAssetKey& id : m_waiting) {
            if (IsRegistered(*manager, id) && m_held != nullptr)
                manager->LoadPackage(id, m_held.get());
            else
                stillWaiting.push_back(id);
        }
        m_waiting = std::move(stillWaiting);
        if (m_waiting.empty())
            OnAllArrived();
    }
    CheckAllLoaded();
    CheckDone();
}

void CPackagesHolder::CheckDone()
{
    // Without a held list m_allLoaded does not matter: there is nothing to finish, so the holder
    // leaves the polling too.
    if (!m_waiting.empty() || (m_held != nullptr && !m_allLoaded))
        return;
    if (CResourceManager* manager = GetResourceManager())
        manager->ForgetHolder(this, false);
}

void CPackagesHolder::CheckAllLoaded()
{
    if (m_held == nullptr) {
        m_allLoaded = false;
        return;
    }
    // Dead packages do not hold the flag back, and an empty list counts as all loaded.
    bool allLoaded = true;
    for (const std::weak_ptr<CPackage>& held : m_held->GetPackages()) {
        const std::shared_ptr<CPackage> package = held.lock();
        if (package == nullptr)
            LogDeadPackage();
        else if (package->GetState() != CPackage::kStateLoaded)
            allLoaded = false;
    }
    m_allLoaded = allLoaded;
    // OnLoaded runs on each check that finds everything loaded, not just on the first, so
    // overrides have to cope with repeated calls.
    if (m_allLoaded)
        OnLoaded();
}

void CPackagesHolder::CompleteHeldPackages()
{
    // The qualified name is needed because the member of the same name hides the free function.
    // m_held must not be null.
    zj::res::CompleteHeldPackages(*m_held);
}

int32_t CPackagesHolder::GameTime() const
{
    return m_time != nullptr ? m_time->GetTime() : zj::core::GetTimeManager().GetTime();
}

void CPackagesHolder::OnLoadStarted(bool)
{
}

void CPackagesHolder::OnReleased()
{
}

void CPackagesHolder::OnLoaded()
{
}

void CPackagesHolder::OnAllArrived()
{
}

void CPackagesHolder::OnTracked()
{
}

void CPackagesHolder::OnUntracked()
{
}

} // namespace zj::res
