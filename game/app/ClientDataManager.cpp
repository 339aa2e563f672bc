/*
 * Keeps weak references to functions that a data owner supplies, and calls each through a lock
 * taken for that call. TakeNewData strings the single functions together: ask, fetch both values,
 * acknowledge. The listeners sit in two lists and are called in the order they were added.
 */
#include "game/app/ClientDataManager.h"

namespace game {

namespace {

// Walks a copy, so a listener that adds another cannot move the vector under the walk;
// each is locked just for its own call, so one released by an earlier listener is skipped.
template <typename F, typename... Args>
void CallAll(const std::vector<std::weak_ptr<F>>& listeners, const Args&... args)
{
    const std::vector<std::weak_ptr<F>> snapshot = listeners;
    for (const std::weak_ptr<F>& listener : snapshot) {
        if (const std::shared_ptr<F> function = LockCallable(listener))
            (*function)(args...);
    }
}

} // namespace

void IClientDataManager::SetHasNewDataQuery(const std::shared_ptr<HasNewDataQuery>& query)
{
    // A null pointer stored here locks to null later, so passing one unregisters the query.
    m_hasNewDataQuery = query;
}

void IClientDataManager::SetAcknowledgeCall(const std::shared_ptr<AcknowledgeCall>& call)
{
    m_acknowledgeCall = call;
}

void IClientDataManager::SetFirstDataGetter(const std::shared_ptr<DataGetter>& getter)
{
    m_firstDataGetter = getter;
}

void IClientDataManager::SetSecondDataGetter(const std::shared_ptr<DataGetter>& getter)
{
    m_secondDataGetter = getter;
}

void IClientDataManager::AddPendingListener(const std::shared_ptr<PendingListener>& listener)
{
    // Duplicates are not filtered: a listener added twice is called twice for each item.
    m_pendingListeners.push_back(listener);
}

void IClientDataManager::AddUpdateListener(const std::shared_ptr<UpdateListener>& listener)
{
    m_updateListeners.push_back(listener);
}

bool IClientDataManager::QueryHasNewData(bool* hasNew) const
{
    const std::shared_ptr<HasNewDataQuery> query = LockCallable(m_hasNewDataQuery);
    if (!query)
        return false;
    *hasNew = (*query)();
    return true;
}

void IClientDataManager::Acknowledge() const
{
    if (const std::shared_ptr<AcknowledgeCall> call = LockCallable(m_acknowledgeCall))
        (*call)();
}

bool IClientDataManager::GetFirstData(Value* data) const
{
    const std::shared_ptr<DataGetter> getter = LockCallable(m_firstDataGetter);
    if (!getter)
        return false;
    *data = (*getter)();
    return true;
}

bool IClientDataManager::GetSecondData(Value* data) const
{
    const std::shared_ptr<DataGetter> getter = LockCallable(m_secondDataGetter);
    if (!getter)
        return false;
    *data = (*getter)();
    return true;
}

bool IClientDataManager::TakeNewData(Value* first, Value* second) const
{
    bool hasNew = false;
    // A missing query and one that answers false end alike: neither output is written and nothing
    // is acknowledged.
    if (!QueryHasNewData(&hasNew) || !hasNew)
        return false;
    GetFirstData(first);
    GetSecondData(second);
    // Comes last, so the owner hears of it after both getters have run. A missing getter does not
    // prevent it; that output then keeps the caller's value.
    Acknowledge();
    return true;
}

void IClientDataManager::NotifyPending(const Value& item) const
{
    CallAll(m_pendingListeners, item);
}

void IClientDataManager::NotifyUpdate() const
{
    CallAll(m_updateListeners);
}

void IClientDataManager::DropExpiredUpdateListeners()
{
    // Erasing here cannot disturb a notification in progress, since CallAll walks its own copy.
    DropExpired(m_updateListeners);
}

} // namespace game
