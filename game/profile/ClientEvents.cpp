/*
 * Feeds server notices to the game and pays out what they carry. A timer in Update asks for the
 * newest message id; ProcessResponse compares the answer with the stored id and, if it differs,
 * asks for the message list, whose answer replaces m_events. Later Update calls walk that list and
 * hand each open event to the listeners, confirm it once one takes it, and pass its rewards to the
 * shop and info sections. The walk calls outside code that may replace the list under it, so both
 * loops compare m_generation after such a call.
 */
#include "game/profile/ClientEvents.h"

#include "engine/core/Log.h"
#include "game/app/ClientDataManager.h"
#include "game/app/ConfigManager.h"
#include "game/app/GameAccessors.h"
#include "game/profile/ClientInfo.h"
#include "game/profile/ClientShop.h"

#include <cmath>

namespace game::profile {
namespace {

constexpr int kDefaultPollMs = 60000;
// The service pets of the two animal rewards.
constexpr int32_t kFirstPetId = 6;
constexpr int32_t kSecondPetId = 5;

// Event ids are text to the server; a numeric one is its decimal text, so that the
// confirmation names the event the server listed.
std::string EventId(const Value& id)
{
    // A text id passes unchanged, the integer 42 becomes "42", and a type not listed here gives an
    // empty id. An event with an empty id stays in the list, but Update does not offer it.
    switch (id.GetType()) {
    case Value::ValueTypeString: return id.AsString();
    case Value::ValueTypeInt:
    case Value::ValueTypeInt64: return std::to_string(id.AsInt64());
    case Value::ValueTypeFloat: {
        const double number = id.AsFloat();
        // Below 2^53, about 9.007e15, a double holds whole numbers exactly and the cast cannot
        // overflow. So 7.0 becomes "7", while 7.5, infinity and NaN give an empty id.
        if (std::isfinite(number) && number == std::floor(number) && std::fabs(number) < 9.0e15)
            return std::to_string(static_cast<int64_t>(number));
        return std::string();
    }
    default: return std::string();
    }
}

} // namespace

int ReadPollInterval(const char* key, const char* section)
{
    const int interval = GetProjectConfig("misc.config")["config"]["events"][key].AsInt();
    if (interval > 0)
        return interval;
    zj::core::GetLog().Write("events", 2, "%s: no poll interval, %d ms used", section, kDefaultPollMs);
    return kDefaultPollMs;
}

CClientEvents::RewardInfo CClientEvents::RewardInfo::Load(const Value& element)
{
    // The braces fill the fields in declaration order; id and amount share a type, so swapping
    // them in the struct would still compile and mix them up.
    return {element["type"].AsString(), element["id"].AsInt(), element["amount"].AsInt()};
}

Value CClientEvents::RewardInfo::ToValue() const
{
    Value value(Value::ValueTypeObject);
    value["type"] = type;
    value["id"] = id;
    value["amount"] = amount;
    return value;
}

std::list<CClientEvents::RewardInfo> CClientEvents::LoadRewards(const Value& rewards)
{
    std::list<RewardInfo> loaded;
    for (const Value& element : rewards.AsList())
        loaded.push_back(RewardInfo::Load(element));
    return loaded;
}

void CClientEvents::EventInfo::Load(const Value& event)
{
    id = EventId(event["id"]);
    message = event["message"].AsString();
    action = event["additional"]["action"].AsString();
    rewards = LoadRewards(event["additional"]["reward"]);
    timestamp = event["timestamp"].AsInt();
    received = event["received"].AsBool();
}

// Rebuilds the nested shape that Load reads, with action and rewards under "additional", so that
// listeners see the server's layout.
Value CClientEvents::EventInfo::ToValue() const
{
    Value value(Value::ValueTypeObject);
    value["id"] = id;
    value["message"] = message;
    Value& additional = value["additional"] = Value(Value::ValueTypeObject);
    additional["action"] = action;
    Value& list = additional["reward"] = Value(Value::ValueTypeArray);
    // Writing one past the last index grows the array by one, which keeps the rewards in order.
    for (const RewardInfo& reward : rewards)
        list[list.Size()] = reward.ToValue();
    value["timestamp"] = timestamp;
    value["received"] = received;
    return value;
}

// m_interval is declared before m_timer and so is initialised first; the timer depends on that
// order.
CClientEvents::CClientEvents(CProtocol* protocol)
    : CClientBase(protocol)
    , m_interval(ReadPollInterval("request_last_message_id_milliseconds_timeout", "CClientEvents"))
    , m_timer(m_interval)
{
}

// With the stored id emptied, the next id that is not empty counts as new and the list is fetched
// again. Raising the generation stops a walk whose listener caused the reset.
void CClientEvents::Reset()
{
    m_timer.Reset();
    m_lastMessageId.clear();
    m_events.clear();
    ++m_generation;
}

void CClientEvents::AddListener(const std::shared_ptr<Listener>& listener)
{
    m_listeners.push_back(listener);
}

void CClientEvents::Update()
{
    if (m_timer.Tick()) {
        RequestLastMessageId();
        m_timer.Reset();
    }
    DropExpired(m_listeners);
    // Over copies: a listener may add listeners, release itself or replace the events.
    const std::vector<std::weak_ptr<Listener>> listeners = m_listeners;
    const uint64_t generation = m_generation;
    for (EventInfo& event : m_events) {
        if (!event.received && !event.id.empty())
            Offer(event, listeners);
        // When the list was replaced, event refers to a destroyed element and the loop's iterator
        // is invalid, so the walk must end before either is used.
        if (m_generation != generation)
            return;
    }
}

void CClientEvents::Offer(EventInfo& event, const std::vector<std::weak_ptr<Listener>>& listeners)
{
    const uint64_t generation = m_generation;
    for (const std::weak_ptr<Listener>& weak : listeners) {
        const std::shared_ptr<Listener> listener = LockCallable(weak);
        if (!listener)
            continue;
        // The listener gets a copy of the event, and the generation is checked before event is
        // touched again.
        const bool taken = (*listener)(event.ToValue());
        if (m_generation != generation)
            return;
        if (!taken)
            continue;
        Value ids(Value::ValueTypeArray);
        ids[0] = event.id;
        // Rewards depend on the confirmation being queued. If it is not, the next listener is
        // tried, and an event that nobody completes is offered again on the next Update.
        if (!ConfirmEvents(ids))
            continue;
        event.received = true;
        GrantRewards(event.rewards);
        return;
    }
}

// Both sections are needed before the first reward is granted, so a list is not paid out in part.
// Unknown reward types are skipped.
void CClientEvents::GrantRewards(const std::list<RewardInfo>& rewards)
{
    CClientShop* shop = GetShopClient();
    CClientInfo* info = GetInfoClient();
    if (!shop || !info)
        return;
    for (const RewardInfo& reward : rewards) {
        if (reward.type == "accelerator") {
            shop->ChangeBoosterCount(reward.id, reward.amount);
        } else if (reward.type == "animal") {
            // Reward id 1 gives pet 6 and id 2 gives pet 5; other ids give nothing.
            if (reward.id == 1)
                shop->ChangeServicePetCount(kFirstPetId, reward.amount);
            else if (reward.id == 2)
                shop->ChangeServicePetCount(kSecondPetId, reward.amount);
        } else if (reward.type == "crystals") {
            info->AddCurrency(CClientInfo::kDiamonds, reward.amount, true);
        } else if (reward.type == "life") {
            info->AddLives(reward.amount);
        } else if (reward.type == "star") {
            // The last argument has no effect here, as AddCurrency reads it only for diamonds.
            info->AddCurrency(CClientInfo::kStars, reward.amount, false);
        }
    }
}

void CClientEvents::RequestLastMessageId()
{
    RequestPart("last_message");
}

void CClientEvents::RequestMessages()
{
    RequestPart("messages");
}

bool CClientEvents::ConfirmEvents(const Value& ids)
{
    if (!HasUserId())
        return false;
    Value data(Value::ValueTypeObject);
    data["ids"] = ids;
    return SendDeferred(kConfirmCommand, data, 0);
}

void CClientEvents::ProcessResponse(int command, const Value& requestData, const Value& answer)
{
    // The profile answer is checked for a newest id too, so the first list need not wait for the
    // timer.
    if (command == 2) {
        CheckLastMessageId(answer);
        return;
    }
    if (command != kProfilePartCommand)
        return;
    const std::string& part = requestData["part"].AsString();
    if (part == "last_message") {
        CheckLastMessageId(answer);
    } else if (part == "messages" && answer["messages"].GetType() == Value::ValueTypeArray) {
        // Only an array gets here, so a malformed answer leaves the current events in place.
        // Clearing destroys elements that Update may be walking, hence the new generation.
        m_events.clear();
        ++m_generation;
        for (const Value& element : answer["messages"].AsList()) {
            m_events.emplace_back();
            m_events.back().Load(element);
        }
    }
}

// With "7" stored, another "7" does nothing, while "8" requests the list and is stored. A null id
// never counts as seen, so it requests the list each time.
void CClientEvents::CheckLastMessageId(const Value& answer)
{
    const Value& id = answer["last_message_id"];
    if (id.GetType() != Value::ValueTypeNull && id.AsString() == m_lastMessageId)
        return;
    RequestMessages();
    m_lastMessageId = id.AsString();
}

} // namespace game::profile
