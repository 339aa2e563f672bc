/*
 * Runs remote calls to the wrapper over one transport and feeds purchase records to listeners from
 * a background thread. Call takes turns through the transport's lock and keeps in m_reachable
 * whether the last exchange was answered; once that is false, only a call on the poll thread can
 * turn it back on. Poll passes the records it reads to Deliver, which works through a copy of the
 * listener list. m_listenerMutex guards the listeners and m_stopMutex the stop flag.
 */
#include "integration/sdk/SproutClientSDK.h"

#include "integration/sdk/SdkMessages.h"
#include "integration/sdk/SproutWrapperRPCZeroMQ.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace orvane {

namespace {

const char kBillingClass[] = "SproutClientSDKInAppBilling";

} // namespace

SproutClientSDK& SproutClientSDK::Instance()
{
    static SproutClientSDK client{Options()};
    return client;
}

int SproutClientSDK::ReadPortFile(const std::string& path)
{
    long port = -1;
    if (std::FILE* file = std::fopen(path.c_str(), "r")) {
        char text[64];
        // One byte is kept back for the terminator, so at most 63 are read.
        const size_t length = std::fread(text, 1, sizeof(text) - 1, file);
        std::fclose(file);
        text[length] = '\0';
        char* end = nullptr;
        errno = 0;
        const long number = std::strtol(text, &end, 10);
        // Text without digits leaves end at the start, and errno catches a number too big for
        // long. The range test keeps the later cast to int exact. A file holding "5600" and a line
        // feed gives 5600, as strtol stops at the first non-digit.
        if (end != text && errno == 0 && number >= std::numeric_limits<int32_t>::min()
            && number <= std::numeric_limits<int32_t>::max())
            port = number;
    }
    return port == -1 ? kDefaultPort : static_cast<int>(port);
}

SproutClientSDK::SproutClientSDK(Options options)
    : m_options(std::move(options)), m_userInfo(*this), m_billing(*this), m_port(ReadPortFile(m_options.portFile)),
      m_transport(std::make_unique<SproutWrapperRPCZeroMQ>(m_port, m_options.timeoutMs))
{
    // Started in the body, once all members are initialised, because the loop uses the mutexes,
    // the flags and the transport straight away.
    m_pollThread = std::thread([this] { PollLoop(); });
}

SproutClientSDK::~SproutClientSDK()
{
    {
        // Set under the mutex so the change cannot slip in between the poll thread's test of
        // m_stop and its going to sleep, which would lose the wake-up.
        std::lock_guard<std::mutex> lock(m_stopMutex);
        m_stop = true;
    }
    m_stopWake.notify_all();
    if (m_pollThread.joinable() && m_pollThread.get_id() != std::this_thread::get_id())
        m_pollThread.join();
    m_transport.reset();
}

bool SproutClientSDK::Call(const std::string& className, const std::string& method, const Json::Value& params,
                           Json::Value* result)
{
    if (!m_transport)
        return false;
    // This also covers calls that a listener makes from inside its callback.
    const bool probing = OnPollThread();
    if (!probing && !m_reachable.load())
        return false;
    const std::string request = WriteRequest(className, method, params);
    // A lock that cannot be had in time leaves m_reachable alone, since a busy transport says
    // nothing about the wrapper.
    if (!m_transport->Lock(std::chrono::milliseconds(m_options.timeoutMs)))
        return false;
    // The exchange that held the lock may just have found the wrapper gone.
    if (!probing && !m_reachable.load()) {
        m_transport->Unlock();
        return false;
    }
    std::unique_ptr<char[]> reply;
    uint32_t replyLength = 0;
    // The extra byte is the terminator of c_str(), which ends the request on the wire.
    const bool answered =
        m_transport->Exchange(request.c_str(), static_cast<uint32_t>(request.size() + 1), &reply, &replyLength);
    // Stored before Unlock so that the next thread to get the lock sees it in its second check. A
    // reply that ParseReply refuses still counts as reachable, though the call returns false.
    m_reachable.store(answered);
    m_transport->Unlock();
    return answered && ParseReply(reply.get(), replyLength, result);
}

SproutClientSDK::ListenerHandle SproutClientSDK::AddPurchaseDataListener(PurchaseDataListener listener)
{
    std::lock_guard<std::mutex> lock(m_listenerMutex);
    const ListenerHandle handle = m_nextHandle++;
    // The callable is shared, so the copy of the list in Deliver keeps it alive even if it is
    // removed while running.
    m_listeners.push_back({handle, std::make_shared<PurchaseDataListener>(std::move(listener))});
    return handle;
}

void SproutClientSDK::RemovePurchaseDataListener(ListenerHandle handle)
{
    std::unique_lock<std::mutex> lock(m_listenerMutex);
    m_listeners.erase(std::remove_if(m_listeners.begin(), m_listeners.end(),
                                     [handle](const Listener& listener) { return listener.handle == handle; }),
                      m_listeners.end());
    // The entry is already erased, so only a call now running matters. The wait releases
    // m_listenerMutex, which Deliver needs to clear m_delivering; on the poll thread it would wait
    // for a call that cannot end before this returns.
    if (!OnPollThread())
        m_deliveryDone.wait(lock, [&] { return m_delivering != handle; });
}

// The caller must hold m_listenerMutex.
bool SproutClientSDK::IsListening(ListenerHandle handle) const
{
    return std::any_of(m_listeners.begin(), m_listeners.end(),
                       [handle](const Listener& listener) { return listener.handle == handle; });
}

void SproutClientSDK::PollLoop()
{
    m_pollThreadId.store(std::this_thread::get_id());
    std::unique_lock<std::mutex> lock(m_stopMutex);
    while (!m_stop) {
        // Released while polling, so the destructor can set m_stop without waiting for an
        // exchange.
        lock.unlock();
        Poll();
        lock.lock();
        m_stopWake.wait_for(lock, std::chrono::milliseconds(m_options.pollPeriodMs), [this] { return m_stop; });
    }
}

void SproutClientSDK::Poll()
{
    Json::Value reply;
    if (!HasTransport() || !Call(kBillingClass, "Update", Json::Value(), &reply))
        return;
    Deliver(SproutClientSDKInAppBilling::ReadPurchaseData(reply));
}

void SproutClientSDK::Deliver(const std::vector<PurchaseData>& records)
{
    if (records.empty())
        return;
    std::vector<Listener> listeners;
    {
        // A listener added during the delivery is not in this copy and starts with the next batch.
        std::lock_guard<std::mutex> lock(m_listenerMutex);
        listeners = m_listeners;
    }
    // Every listener gets a record before the next record goes out; one removed in the
    // meantime gets nothing more.
    for (const PurchaseData& record : records) {
        for (const Listener& listener : listeners) {
            {
                // Checking and marking under one lock means a removal either prevents the call or
                // sees m_delivering and waits for it. The call itself runs unlocked, so it may
                // change the list.
                std::lock_guard<std::mutex> lock(m_listenerMutex);
                if (!IsListening(listener.handle))
                    continue;
                m_delivering = listener.handle;
            }
            (*listener.call)(record);
            {
                std::lock_guard<std::mutex> lock(m_listenerMutex);
                m_delivering = 0;
            }
            m_deliveryDone.notify_all();
        }
    }
}

} // namespace orvane
