/*
 * Carries log records from the threads that log to the registered listeners, on one thread of its
 * own. Enqueue appends under the queue lock; Dispatch takes records in order and delivers them
 * outside that lock, so slow listeners do not hold up logging. Counts of queued and delivered
 * records let Flush wait for a point in the queue. Stop refuses new records and lets the thread
 * empty the queue before joining it.
 */
#include "updater/LogManager.h"

#include "updater/LogListener.h"

namespace updater {

SproutLogManager& SproutLogManager::Instance()
{
    static SproutLogManager manager;
    return manager;
}

SproutLogManager::SproutLogManager() : m_general("General", this)
{
    // Started in the constructor body, when all members exist, because Dispatch uses the locks and
    // the queue at once.
    m_thread = std::thread([this] { Dispatch(); });
    m_dispatchId = m_thread.get_id();
}

SproutLogManager::~SproutLogManager()
{
    Stop();
    // Torn down from a listener (the process exits there): the thread cannot be joined.
    if (m_thread.joinable())
        m_thread.detach();
    std::lock_guard<std::mutex> lock(m_listenerLock);
    for (ISproutLogListener* listener : m_listeners) {
        SproutLogManager* self = this;
        listener->m_manager.compare_exchange_strong(self, nullptr);
    }
    m_listeners.clear();
}

void SproutLogManager::AddListener(ISproutLogListener* listener)
{
    if (listener == nullptr)
        return;
    SproutLogManager* previous = listener->m_manager.load();
    // Done before this manager's lock is taken, so the listener locks of two managers are not held
    // together.
    if (previous != nullptr && previous != this)
        previous->RemoveListener(listener);
    std::lock_guard<std::mutex> lock(m_listenerLock);
    m_listeners.insert(listener);
    listener->m_manager = this;
}

void SproutLogManager::RemoveListener(ISproutLogListener* listener)
{
    // Deliver holds this lock during OnRecord, so once it is taken here no call to the listener is
    // still running. The mutex is not recursive, so OnRecord must not add or remove listeners.
    std::lock_guard<std::mutex> lock(m_listenerLock);
    m_listeners.erase(listener);
    SproutLogManager* self = this;
    // Clears the pointer only if it names this manager; a listener registered with another one
    // keeps its link.
    listener->m_manager.compare_exchange_strong(self, nullptr);
}

void SproutLogManager::Enqueue(std::unique_ptr<SproutLogRecord> record)
{
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        if (m_stopping)
            return;
        m_queue.push_back(std::move(record));
        ++m_queued;
    }
    m_queueChanged.notify_one();
}

void SproutLogManager::Flush()
{
    if (std::this_thread::get_id() == m_dispatchId)
        return;
    std::unique_lock<std::mutex> lock(m_queueLock);
    // Fixed at the call, so later records do not prolong the wait: with 5 queued and 3 delivered,
    // two more deliveries end it.
    const uint64_t target = m_queued;
    m_deliveredChanged.wait(lock, [&] { return m_delivered >= target || m_stopped; });
}

void SproutLogManager::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        m_stopping = true;
    }
    m_queueChanged.notify_all();
    // A listener that stops the manager cannot wait for its own thread.
    if (std::this_thread::get_id() == m_dispatchId)
        return;
    // A second caller waits here until the first has joined the thread, then finds nothing to
    // join.
    std::lock_guard<std::mutex> stopGuard(m_stopLock);
    if (m_thread.joinable())
        m_thread.join();
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        m_stopped = true;
    }
    m_deliveredChanged.notify_all();
}

void SproutLogManager::Dispatch()
{
    for (;;) {
        std::unique_ptr<SproutLogRecord> record;
        {
            std::unique_lock<std::mutex> lock(m_queueLock);
            m_queueChanged.wait(lock, [&] { return !m_queue.empty() || m_stopping; });
            if (m_queue.empty())
                return; // stopping, and everything queued is written
            record = std::move(m_queue.front());
            m_queue.pop_front();
        }
        Deliver(*record);
        {
            std::lock_guard<std::mutex> lock(m_queueLock);
            // Counted after Deliver, so Flush cannot return while a listener is still handling the
            // record.
            ++m_delivered;
        }
        m_deliveredChanged.notify_all();
    }
}

void SproutLogManager::Deliver(const SproutLogRecord& record)
{
    std::lock_guard<std::mutex> lock(m_listenerLock);
    for (ISproutLogListener* listener : m_listeners)
        listener->OnRecord(record);
}

} // namespace updater
