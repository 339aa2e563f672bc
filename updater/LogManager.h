#pragma once

#include "updater/LogRecord.h"
#include "updater/LogSource.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace updater {

class ISproutLogListener;

// Owns the record queue, the registered listeners and the thread that hands each
// record to every listener. The queue lock and the listener lock are never held
// together.
class SproutLogManager {
public:
    // The process's manager, made on the first call; its teardown at exit stops it.
    static SproutLogManager& Instance();

    // The program uses Instance(); a separate manager serves a test of its own.
    SproutLogManager();
    ~SproutLogManager();
    SproutLogManager(const SproutLogManager&) = delete;
    SproutLogManager& operator=(const SproutLogManager&) = delete;

    // The source "General", for code outside any source object.
    const SproutLogSource& GeneralSource() const { return m_general; }

    // A listener is registered once; it leaves in its destructor.
    void AddListener(ISproutLogListener* listener);
    void RemoveListener(ISproutLogListener* listener);

    // Appends a record; after Stop records are dropped.
    void Enqueue(std::unique_ptr<SproutLogRecord> record);

    // Returns once every record queued before the call has reached the listeners.
    // Must not be called from a listener.
    void Flush();

    // Hands every queued record to the listeners still registered and ends the
    // dispatch thread. Idempotent.
    void Stop();

private:
    void Dispatch();
    void Deliver(const SproutLogRecord& record);

    SproutLogSource m_general;

    std::mutex m_queueLock;
    std::condition_variable m_queueChanged;     // the dispatch thread waits on it
    std::condition_variable m_deliveredChanged; // Flush waits on it
    std::deque<std::unique_ptr<SproutLogRecord>> m_queue;
    uint64_t m_queued = 0;    // records ever appended
    uint64_t m_delivered = 0; // records handed to the listeners
    bool m_stopping = false;
    bool m_stopped = false;

    std::mutex m_listenerLock;
    std::set<ISproutLogListener*> m_listeners; // ordered by pointer

    std::mutex m_stopLock;   // serialises Stop
    std::thread m_thread;
    std::thread::id m_dispatchId;
};

} // namespace updater
