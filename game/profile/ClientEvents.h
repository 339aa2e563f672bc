#pragma once

// The profile's events section: notices from the server with a message, an action and
// rewards. It polls for the newest event's id, fetches the list when that id changes,
// offers every event not yet received to the game's listeners, and once one takes it,
// confirms it to the server and grants its rewards.
#include "game/app/DtTimer.h"
#include "game/profile/ClientBase.h"

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace game::profile {

// The poll interval of a section in milliseconds, "misc.config" "config" "events" key;
// a missing or non-positive value would poll every frame, so it becomes a minute.
int ReadPollInterval(const char* key, const char* section);

class CClientEvents : public CClientBase {
public:
    static constexpr int kConfirmCommand = 158;

    struct RewardInfo {
        // "accelerator", "animal", "crystals", "life" or "star".
        std::string type;
        int32_t id = 0;
        int32_t amount = 0;

        static RewardInfo Load(const Value& element);
        Value ToValue() const;
    };
    // The rewards of an array in order.
    static std::list<RewardInfo> LoadRewards(const Value& rewards);

    struct EventInfo {
        std::string id;
        std::string message;
        std::string action;
        std::list<RewardInfo> rewards;
        int32_t timestamp = 0;
        bool received = false;

        void Load(const Value& event);
        Value ToValue() const;
    };

    // Answers whether it took the event.
    using Listener = std::function<bool(const Value&)>;

    explicit CClientEvents(CProtocol* protocol);

    void Update() override;
    void ProcessResponse(int command, const Value& requestData, const Value& answer) override;
    // The listeners stay.
    void Reset() override;

    // Kept weakly: a listener goes when its owner releases it.
    void AddListener(const std::shared_ptr<Listener>& listener);
    void RequestLastMessageId();
    void RequestMessages();
    // Command 158 for the ids; whether it was queued.
    bool ConfirmEvents(const Value& ids);
    const std::list<EventInfo>& GetEvents() const { return m_events; }

private:
    void CheckLastMessageId(const Value& answer);
    // Offers the event to the listeners until one takes it and it is confirmed.
    void Offer(EventInfo& event, const std::vector<std::weak_ptr<Listener>>& listeners);
    static void GrantRewards(const std::list<RewardInfo>& rewards);

    int m_interval;
    helpers::CIntervalTimer m_timer;
    std::string m_lastMessageId;
    std::list<EventInfo> m_events;
    // Raised whenever the events are replaced, so that a walk over them stops.
    uint64_t m_generation = 0;
    std::vector<std::weak_ptr<Listener>> m_listeners;
};

} // namespace game::profile
