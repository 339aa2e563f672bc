#pragma once

// What the ZeroMQ session tests share: peers on the test's own context, a handler that
// records what it is given, a clock the test moves and can hold, and a log sink that can
// be waited on.

#include "gemkplatform/src/common/Logger.h"
#include "netlib/src/IZmqCallbacksHandler.h"
#include "netlib/src/IZmqSession.h"

#include <zmq.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace netlib::testing {

// Long enough for anything a test waits for; reaching it means a hang.
constexpr std::chrono::seconds kZmqHangGuard{20};

using Frames = std::vector<std::string>;

Frames ToFrames(const ZmqMessage& message);
ZmqMessage ToMessage(const Frames& frames);

// A socket of the test, bound to 127.0.0.1 on an ephemeral port.
class CZmqPeer {
public:
    // Bound to the endpoint given, or to an ephemeral port of 127.0.0.1.
    CZmqPeer(::zmq::context_t& context, int type, const std::string& endpoint = "tcp://127.0.0.1:*");
    ~CZmqPeer();

    const std::string& Endpoint() const { return m_Endpoint; }
    void Send(const Frames& frames);
    // The next whole message; fails the test and gives nothing after the hang guard.
    Frames Receive();
    // The next message that is not a keep-alive ping (after a routing identity, if any).
    Frames ReceiveSkippingPings(bool routed);
    bool HasMessage();

private:
    ::zmq::socket_t m_Socket;
    std::string m_Endpoint;
};

// One callback, as the recording handler saw it.
struct SCallback {
    enum Kind { Status, Reserved, Message };
    Kind kind;
    int32_t value = 0; // the status or the reserved value
    Frames frames;
    std::thread::id thread;
};

class CRecordingZmqHandler : public IZmqCallbacksHandler {
public:
    void OnStatus(const ZmqStatus& status, IZmqSession* session) override;
    void OnReservedEvent(const int32_t& value, IZmqSession* session) override;
    void OnMessage(const ZmqMessage& message, IZmqSession* session) override;

    // Waits until `count` callbacks have come; false after the hang guard.
    bool WaitFor(size_t count);
    // Waits until the callbacks so far (never none) satisfy `done`; false after the hang guard.
    bool WaitUntil(const std::function<bool(const std::vector<SCallback>&)>& done);
    std::vector<SCallback> Callbacks() const;

    // Runs in each callback, after it was recorded, on the delivering thread.
    std::function<void(const SCallback&, IZmqSession*)> reaction;

private:
    void Record(SCallback callback, IZmqSession* session);

    mutable std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::vector<SCallback> m_Callbacks;
};

// A session clock that the test sets. While held, every read waits until the test grants
// it, so that the test can step the worker through its passes.
class CTestClock {
public:
    explicit CTestClock(int64_t now) : m_Now(now) {}

    int64_t Read();
    void Set(int64_t now);
    // Reads asked for so far (the one waiting included).
    uint64_t Requests() const;
    // Waits until `count` reads have been asked for; false after the hang guard.
    bool WaitForRequests(uint64_t count);
    // Waits until `passes` more reads have been made after the call: a worker that reads
    // the clock once a pass has then finished a pass that saw the current value.
    bool WaitForReads(uint64_t passes);
    void Hold();
    void Grant(uint64_t reads);
    // Lets every read through from now on.
    void Open();

private:
    mutable std::mutex m_Mutex;
    std::condition_variable m_Changed;
    int64_t m_Now;
    uint64_t m_Requests = 0;
    uint64_t m_Granted = 0;
    bool m_Held = false;
};

// A sink that counts the records containing a text, and lets the test wait for them.
class CWaitingSink : public gemk::log::Sink {
public:
    explicit CWaitingSink(std::string text) : m_Text(std::move(text)) {}
    void Write(const gemk::log::Record& record, const std::string& text) override;
    bool WaitFor(size_t count);
    size_t Count() const;

private:
    const std::string m_Text;
    mutable std::mutex m_Mutex;
    std::condition_variable m_Changed;
    size_t m_Count = 0;
};

// Attaches a waiting sink for its own lifetime.
class CWaitingCapture {
public:
    CWaitingCapture(uint32_t mask, std::string text);
    ~CWaitingCapture();
    CWaitingCapture(const CWaitingCapture&) = delete;
    CWaitingCapture& operator=(const CWaitingCapture&) = delete;
    CWaitingSink& Sink() { return *m_Sink; }

private:
    std::shared_ptr<CWaitingSink> m_Sink;
};

} // namespace netlib::testing
