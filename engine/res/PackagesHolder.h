#pragma once

#include "engine/res/HeldPackages.h"
#include "engine/res/KeyStringValue.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace zj::core {
class CTimeManager;
}

namespace zj::res {

// The owner of the packages one object needs (the second base of windows and scenes):
// it names the package ids it wants, loads them at once or over several frames while the
// resource manager polls it, keeps them loaded while it lives and gives them back when
// it is destroyed or told to release them. Ids that are not registered are reported and
// skipped; nothing in this system lets an id arrive later, so none ever waits.
class CPackagesHolder {
public:
    CPackagesHolder() = default;
    // Leaves the resource manager's sets at once, then gives the packages back.
    virtual ~CPackagesHolder();
    CPackagesHolder(const CPackagesHolder&) = delete;
    CPackagesHolder& operator=(const CPackagesHolder&) = delete;

    // Replaces the wanted ids by those of text (separated by spaces).
    void SetPackageIds(std::string_view text);
    // Appends each id of text that is not wanted yet; when one was appended the packages
    // are requested. Returns whether one was.
    bool AddPackageIds(std::string_view text);
    // Loads the loadable ids into a new held list (the old one is given back first, so
    // packages in both stay loaded); asynchronous loading is finished by the resource
    // manager's updates, synchronous loading at once.
    void LoadPackages(bool asynchronous);
    // Finishes every pending load now.
    void FinishLoading();
    // Gives every held package back.
    void ReleasePackages();
    // true: request the packages; false: retry the waiting ones (the resource manager's
    // poll).
    void Update(bool request);
    // All wanted ids when none waits or is missing, else the ones that are neither.
    std::vector<CAssetKey> GetLoadableIds() const;

    // Sorts the wanted ids into registered, waiting and missing, reloads when packages
    // are held, and checks whether all are loaded.
    void RequestPackages();
    // At most once per retry interval of game time: loads the waiting ids that arrived.
    void RetryWaitingPackages();
    // Leaves the resource manager's polling once nothing waits and all held are loaded.
    void CheckDone();

    // Whether a held list exists.
    bool HoldsPackages() const { return m_held != nullptr; }
    bool IsAllLoaded() const { return m_allLoaded; }
    const std::vector<CAssetKey>& GetWantedIds() const { return m_wanted; }
    const std::vector<CAssetKey>& GetWaitingIds() const { return m_waiting; }
    const std::vector<CAssetKey>& GetMissingIds() const { return m_missing; }
    const CHolderList& GetHeldList() const { return m_held; }

    // Milliseconds of game time between two retries; 0 retries on every poll.
    void SetRetryInterval(int32_t milliseconds) { m_retryInterval = milliseconds; }
    int32_t GetRetryInterval() const { return m_retryInterval; }
    // The game time the retries follow; null (the default) is the process's time manager.
    void SetTimeManager(const zj::core::CTimeManager* time) { m_time = time; }

protected:
    virtual void OnLoadStarted(bool asynchronous);
    virtual void OnReleased();
    virtual void OnLoaded();
    virtual void OnAllArrived();
    virtual void OnTracked();
    virtual void OnUntracked();

private:
    friend class CResourceManager;

    // all loaded = every held package that still exists is loaded; dead ones are logged.
    void CheckAllLoaded();
    // Finishes the pending work of every held package; dead ones are logged.
    void CompleteHeldPackages();
    int32_t GameTime() const;

    std::vector<CAssetKey> m_wanted;
    std::vector<CAssetKey> m_waiting;
    std::vector<CAssetKey> m_missing;
    CHolderList m_held;
    int32_t m_retryInterval = 0;
    int32_t m_lastRetry = 0;
    bool m_allLoaded = false;
    const zj::core::CTimeManager* m_time = nullptr;
};

} // namespace zj::res
