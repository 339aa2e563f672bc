#pragma once

// The base of the game-side managers (quests, news) to which a client section of the
// server profile hands its data. The section owns the functions through std::shared_ptr;
// the manager keeps weak copies only, so a function whose owner let it go is skipped as
// if it had never been registered.
#include "game/app/Value.h"
#include "game/app/api/Plugin.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace game {

// A registered function when its owner still holds it and it is not empty.
template <typename F>
std::shared_ptr<F> LockCallable(const std::weak_ptr<F>& weak)
{
    std::shared_ptr<F> function = weak.lock();
    return function && *function ? function : nullptr;
}

// Forgets the registrations whose owners released their functions.
template <typename F>
void DropExpired(std::vector<std::weak_ptr<F>>& entries)
{
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                      [](const std::weak_ptr<F>& entry) { return entry.expired(); }),
        entries.end());
}

class IClientDataManager : public api::IPlugin {
public:
    using HasNewDataQuery = std::function<bool()>;
    using AcknowledgeCall = std::function<void()>;
    using DataGetter = std::function<Value()>;
    using PendingListener = std::function<void(const Value&)>;
    using UpdateListener = std::function<void()>;

    void Update() override = 0;
    ~IClientDataManager() override = default;

    // The setters replace the previous function, the adders append.
    virtual void SetHasNewDataQuery(const std::shared_ptr<HasNewDataQuery>& query);
    virtual void SetAcknowledgeCall(const std::shared_ptr<AcknowledgeCall>& call);
    virtual void SetFirstDataGetter(const std::shared_ptr<DataGetter>& getter);
    virtual void SetSecondDataGetter(const std::shared_ptr<DataGetter>& getter);
    virtual void AddPendingListener(const std::shared_ptr<PendingListener>& listener);
    virtual void AddUpdateListener(const std::shared_ptr<UpdateListener>& listener);

    // The update listeners kept, released ones included until they are dropped.
    size_t GetUpdateListenerCount() const { return m_updateListeners.size(); }

protected:
    // What the derived managers call. Each locks its function for the call, so the owner
    // cannot free it meanwhile; a released (or empty) function is skipped.
    // False, and *hasNew untouched, when no query is registered.
    bool QueryHasNewData(bool* hasNew) const;
    void Acknowledge() const;
    // False, and *data untouched, when no getter is registered.
    bool GetFirstData(Value* data) const;
    bool GetSecondData(Value* data) const;
    // When the query answers true: the getters' data into *first and *second (each only
    // when registered), then the acknowledge call; answers whether there was new data.
    bool TakeNewData(Value* first, Value* second) const;
    // Each walks the listeners registered when it starts: one added meanwhile is first
    // called by the next walk.
    void NotifyPending(const Value& item) const;
    void NotifyUpdate() const;
    // Forgets the update listeners whose owners released them.
    void DropExpiredUpdateListeners();

private:
    std::weak_ptr<HasNewDataQuery> m_hasNewDataQuery;
    std::weak_ptr<AcknowledgeCall> m_acknowledgeCall;
    std::weak_ptr<DataGetter> m_firstDataGetter;
    std::weak_ptr<DataGetter> m_secondDataGetter;
    std::vector<std::weak_ptr<PendingListener>> m_pendingListeners;
    std::vector<std::weak_ptr<UpdateListener>> m_updateListeners;
};

} // namespace game
