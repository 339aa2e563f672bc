#pragma once

#include "game/app/api/Event.h"

#include <cstdint>
#include <functional>
#include <string>

namespace game {

// Tells the game when the command server announces a client version newer than the
// running one. The host's instance names the dictionary entry that holds that version.
class CVersionManagerBase : public api::IEvent {
public:
    using NewVersionCallback = std::function<void()>;

    // Registers with the application's event receivers. The check at construction is the
    // derived class's to make (see CheckVersion): here the key would be a pure call.
    CVersionManagerBase();
    CVersionManagerBase(const CVersionManagerBase&) = delete;
    CVersionManagerBase& operator=(const CVersionManagerBase&) = delete;

    void Update() override;
    ~CVersionManagerBase() override;
    // Checks the version again when the server dictionaries were loaded.
    void ReceiveEvent(const Value& event) override;
    // Starts the client update; what that means is the host's.
    virtual void StartUpdate() = 0;
    // The key of the server dictionaries' "constants" entry that holds the newest version.
    virtual std::string GetVersionKey() = 0;

    // Replaces the callback; calls it at once when a newer version is already known. The
    // token names this callback for its owner's reset.
    uint64_t SetNewVersionCallback(NewVersionCallback callback);
    void ResetNewVersionCallback();
    // Clears the callback only while it is the one the token names: an owner going after
    // another has set its own leaves that one in place.
    void ResetNewVersionCallback(uint64_t token);
    // Compares the server's newest version with the client's; on a newer one, sets the
    // flag and calls the callback. A derived class calls it at the end of its constructor,
    // once GetVersionKey is its own.
    void CheckVersion();
    bool IsNewVersionKnown() const { return m_newVersionKnown; }

private:
    NewVersionCallback m_newVersionCallback;
    uint64_t m_callbackToken = 0;
    bool m_newVersionKnown = false;
};

} // namespace game
