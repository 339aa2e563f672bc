#pragma once

#include "game/app/Value.h"
#include "game/app/api/Plugin.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace game::api {

// The command server plug-in: the server dictionaries, the server clock, protocol commands
// and plain requests. Completion callbacks run on the main thread, from Update.
class IServer : public IPlugin {
public:
    // One command or request, shared by the plug-in and whoever waits for it.
    class Status {
    public:
        // The codes are compared by callers, so the numbering is fixed.
        enum State : int32_t {
            StateAnswered = 0,
            StateFailed = 1,
            StateWaiting = 2,
            StateInFlight = 3,
        };

        virtual ~Status() = default;
        // The request data as it was sent.
        virtual Value GetRequest() const = 0;
        // The parsed answer.
        virtual Value GetResponse() const = 0;
        // One of State.
        virtual int32_t GetState() const = 0;
    };

    using Callback = std::function<void(const std::shared_ptr<Status>&)>;

    // True once the server dictionaries are loaded.
    virtual bool IsReady() const = 0;
    // The tag of the loaded dictionaries.
    virtual std::string GetDictionariesVersion() const = 0;
    // The dictionaries' update time text.
    virtual std::string GetDictionariesTime() const = 0;
    // The dictionaries object; the shared null value before they are loaded.
    virtual const Value& GetDictionaries() const = 0;
    // The server's clock in seconds.
    virtual int64_t GetServerTime() const = 0;
    // Sends one protocol command; empty when it was not accepted.
    virtual std::shared_ptr<Status> SendCommand(const Value& data, Callback callback) = 0;
    // Queues one request; empty for an empty URL.
    virtual std::shared_ptr<Status> SendRequest(const std::string& url, bool post, const std::string& queryName,
                                                const Value& data, Callback callback) = 0;
};

} // namespace game::api
