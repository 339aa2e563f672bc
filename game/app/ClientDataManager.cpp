#include "game/app/ClientDataManager.h"

namespace game {

namespace {

// The function when its owner still holds it and it is not empty.
template <typename F>
std::shared_ptr<F> LockCallable(const std::weak_ptr<F>& weak)
{
    std::shared_ptr<F> function = weak.lock();
    return function && *function ? function : nullptr;
}

// Each listener is locked just for its own call, so one released by an earlier listener
// is skipped; by index, since a listener may add another (reached in the same pass).
template <typename F, typename... Args>
void CallAll(const std::vector<std::weak_ptr<F>>& listeners, const Args&... args)
{
    for (size_t i = 0; i < listeners.size(); ++i) {
        if (const std::shared_ptr<F> function = LockCallable(listeners[i]))
            (*function)(args...);
    }
}

} // namespace

void IClientDataManager::SetHasNewDataQuery(const std::shared_ptr<HasNewDataQuery>& query)
{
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

void IClientDataManager::NotifyPending(const Value& item) const
{
    CallAll(m_pendingListeners, item);
}

void IClientDataManager::NotifyUpdate() const
{
    CallAll(m_updateListeners);
}

} // namespace game
