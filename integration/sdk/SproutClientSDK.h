#pragma once

#include "integration/sdk/SproutClientSDKInAppBilling.h"
#include "integration/sdk/SproutClientSDKUserInfo.h"
#include "integration/sdk/SproutWrapperRPC.h"

#include <json/value.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvane {

// The client of the SDK wrapper, the outside process that answers the platform's
// user-information and billing calls on a local ZeroMQ socket. Its port comes from a
// small file in the program's folder. A poll thread asks the billing service for new
// purchase data every period and hands each record to the listeners, on that thread.
//
// The wrapper is often missing (a developer machine runs none), so exchanges are bounded
// and the client remembers whether the last one failed: while the wrapper is
// unreachable, calls of other threads fail at once and only the poll thread probes.
class SproutClientSDK {
public:
    using PurchaseData = SproutClientSDKInAppBilling::PurchaseData;
    using PurchaseDataListener = std::function<void(const PurchaseData&)>;
    using ListenerHandle = uint64_t;

    static constexpr int kDefaultPort = 5555;

    struct Options {
        std::string portFile = "OrvaneSDKData.bin"; // relative: the current folder
        int timeoutMs = 1000;                       // bound of each send, receive and lock wait
        int pollPeriodMs = 200;                     // sleep after each poll
    };

    // The process's client, made on the first call with the default options and
    // destroyed at program end.
    static SproutClientSDK& Instance();

    explicit SproutClientSDK(Options options);
    // Stops and joins the poll thread (an exchange in progress ends within its bound),
    // then closes the transport.
    ~SproutClientSDK();
    SproutClientSDK(const SproutClientSDK&) = delete;
    SproutClientSDK& operator=(const SproutClientSDK&) = delete;

    // One remote call; true when the wrapper answered with a JSON object, then in *result.
    bool Call(const std::string& className, const std::string& method, const Json::Value& params,
              Json::Value* result);

    // Listeners are called in the order added. Removal returns only once no call of that
    // listener runs (unless it is the poll thread's own call, a listener removing
    // itself); listeners may add and remove listeners from inside their call.
    ListenerHandle AddPurchaseDataListener(PurchaseDataListener listener);
    void RemovePurchaseDataListener(ListenerHandle handle);

    SproutClientSDKUserInfo& GetUserInfo() { return m_userInfo; }
    SproutClientSDKInAppBilling& GetInAppBilling() { return m_billing; }

    bool HasTransport() const { return m_transport != nullptr; }
    // False after a failed exchange, true again after a successful one.
    bool IsReachable() const { return m_reachable.load(); }
    int GetPort() const { return m_port; }

    // The port written in the file as decimal text, or kDefaultPort when the file is
    // missing or holds no 32-bit number, or holds -1.
    static int ReadPortFile(const std::string& path);

private:
    struct Listener {
        ListenerHandle handle = 0;
        std::shared_ptr<PurchaseDataListener> call;
    };

    void PollLoop();
    void Poll();
    void Deliver(const std::vector<PurchaseData>& records);
    bool IsListening(ListenerHandle handle) const;
    bool OnPollThread() const { return std::this_thread::get_id() == m_pollThreadId.load(); }

    const Options m_options;
    SproutClientSDKUserInfo m_userInfo;
    SproutClientSDKInAppBilling m_billing;
    int m_port;
    std::unique_ptr<SproutWrapperRPC> m_transport;
    std::atomic<bool> m_reachable{true};

    mutable std::mutex m_listenerMutex;
    std::condition_variable m_deliveryDone;
    std::vector<Listener> m_listeners;
    ListenerHandle m_nextHandle = 1;
    ListenerHandle m_delivering = 0; // the listener whose call runs, or 0

    std::mutex m_stopMutex;
    std::condition_variable m_stopWake;
    bool m_stop = false;
    std::atomic<std::thread::id> m_pollThreadId{};
    std::thread m_pollThread;
};

} // namespace orvane
