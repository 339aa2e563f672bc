#pragma once

// A command server plug-in for tests: it records every command and request it accepts and
// answers or fails the one the test picks. Callbacks run only from Update, in the order the
// requests were made, so a test decides on which frame each answer arrives.
#include "game/app/Value.h"
#include "game/app/api/Server.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace game::profile {
class CProtocol;
}

namespace game::test {

class CRecordingServer : public api::IServer {
public:
    class CStatus : public Status {
    public:
        explicit CStatus(Value request) : m_request(std::move(request)) {}
        Value GetRequest() const override { return m_request; }
        Value GetResponse() const override { return m_response; }
        int32_t GetState() const override { return m_state; }

    private:
        friend class CRecordingServer;
        Value m_request;
        Value m_response;
        int32_t m_state = StateInFlight;
    };

    // One accepted command (isCommand, no URL) or request.
    struct SSent {
        bool isCommand = false;
        std::string url;
        bool post = false;
        std::string queryName;
        Value data;
        Callback callback;
        std::shared_ptr<CStatus> status;
    };

    void Update() override;
    bool IsReady() const override { return m_ready; }
    std::string GetDictionariesVersion() const override { return m_dictionariesVersion; }
    std::string GetDictionariesTime() const override { return m_dictionariesTime; }
    const Value& GetDictionaries() const override { return m_dictionaries; }
    int64_t GetServerTime() const override { return m_serverTime; }
    // Refused while SetRefuseCommands(true): an empty status, nothing recorded.
    std::shared_ptr<Status> SendCommand(const Value& data, Callback callback) override;
    // An empty URL gives an empty status and records nothing.
    std::shared_ptr<Status> SendRequest(const std::string& url, bool post, const std::string& queryName,
                                        const Value& data, Callback callback) override;

    void SetReady(bool ready) { m_ready = ready; }
    void SetDictionariesVersion(std::string tag) { m_dictionariesVersion = std::move(tag); }
    void SetDictionariesTime(std::string time) { m_dictionariesTime = std::move(time); }
    void SetDictionaries(Value dictionaries) { m_dictionaries = std::move(dictionaries); }
    void SetServerTime(int64_t seconds) { m_serverTime = seconds; }
    void SetRefuseCommands(bool refuse) { m_refuseCommands = refuse; }
    // Every later command of that number is answered with response on the next Update, as
    // a server that is always there answers it.
    void SetStandingAnswer(int command, Value response) { m_standingAnswers[command] = std::move(response); }

    size_t GetSentCount() const { return m_sent.size(); }
    // In the order they were made.
    const SSent& GetSent(size_t index) const { return m_sent.at(index); }

    // The next Update gives the response to entry index and calls its callback. False for
    // an entry that was already answered or failed.
    bool Answer(size_t index, Value response);
    bool Fail(size_t index, Value response = Value());

private:
    struct SPending {
        size_t index;
        int32_t state;
        Value response;
    };

    bool Settle(size_t index, int32_t state, Value response);

    std::vector<SSent> m_sent;
    std::vector<bool> m_settled;
    std::vector<SPending> m_due;
    bool m_ready = false;
    std::string m_dictionariesVersion;
    std::string m_dictionariesTime;
    Value m_dictionaries;
    int64_t m_serverTime = 0;
    bool m_refuseCommands = false;
    std::map<int, Value> m_standingAnswers;
};

// Flushes the protocol's deferred commands and gives those of the batch it sent, as
// "<cmd> <data>", answering the batch with an empty success; none when nothing was queued.
std::vector<std::string> TakeQueuedCommands(CRecordingServer& server, profile::CProtocol& protocol);

} // namespace game::test
