/*
 * Keeps the list of live news and tells listeners about it on Update. New items and states taken
 * from the profile rebuild m_activeNews first, and the unseen count is then taken from that list,
 * so the order of the two matters. The list holds ids only; items and states are looked up again
 * by id when needed. Between deliveries the list stays as it is, while the showable check reads
 * the server time afresh.
 */
#include "game/app/NewsManager.h"

#include "game/app/Events.h"
#include "game/app/GameAccessors.h"
#include "game/app/GameHooks.h"
#include "game/app/api/Server.h"
#include "game/profile/ClientNews.h"
#include "game/profile/Profile.h"

#include <limits>
#include <set>

namespace game {

namespace {

profile::CClientNews* GetNewsSection()
{
    CProfile* profile = GetProfile();
    return profile ? profile->GetNewsClient() : nullptr;
}

// The first element of an array whose "id" is id; null when there is none.
const Value* FindById(const Value& array, int32_t id)
{
    for (const Value& element : array.AsList()) {
        if (element["id"].AsInt() == id)
            return &element;
    }
    return nullptr;
}

// The times come from the server: the end of a window saturates instead of overflowing.
int64_t WindowEnd(int64_t start, int64_t duration)
{
    int64_t end = 0;
    if (!__builtin_add_overflow(start, duration, &end))
        return end;
    // A sum overflows only when both parts have the same sign, so the sign of duration tells the
    // direction: a start 10 below the largest value with a duration of 100 gives the largest
    // value.
    return duration > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

} // namespace

void CNewsManager::Update()
{
    if (!GetNewsSection())
        return;
    const bool newData = TakeNewData(&m_newsItems, &m_newsStates);
    DropExpiredUpdateListeners();
    if (newData) {
        RebuildActiveNews();
        CountUnshown();
    }
    NotifyShowable();
    if (newData)
        NotifyUpdate();
}

void CNewsManager::GetActiveNews(Value& out) const
{
    out = Value(Value::ValueTypeArray);
    for (int32_t newsId : m_activeNews) {
        Value item(Value::ValueTypeObject);
        item["id"] = newsId;
        out[out.Size()] = item;
    }
}

void CNewsManager::MarkShowableNewsShown()
{
    profile::CClientNews* news = GetNewsSection();
    if (!news)
        return;
    // Copied: the hook may change the hooks while it runs.
    const std::function<void(profile::CClientNews&, int32_t)> markShown = GetGameHooks().markNewsShown;
    if (!markShown)
        return;
    // The ids are gathered before the first call, so the hook cannot disturb the walk over
    // m_activeNews or the showable test of later items.
    std::vector<int32_t> showable;
    for (int32_t newsId : m_activeNews) {
        if (IsNewsShowable(newsId))
            showable.push_back(newsId);
    }
    for (int32_t newsId : showable)
        markShown(*news, newsId);
}

bool CNewsManager::IsNewsShowable(int32_t newsId) const
{
    const api::IServer* server = GetServer();
    const Value* item = FindById(m_newsItems, newsId);
    const Value* state = FindById(m_newsStates, newsId);
    if (!server || !item || !state)
        return false;
    const int64_t now = server->GetServerTime();
    const int64_t start = profile::GetNewsStartTime(*item);
    const int64_t end = WindowEnd(start, profile::GetNewsDuration(*item));
    // With start 100 and duration 50 an item is showable from 100 to 149. The active list cannot
    // replace this test: time passes between its rebuilds.
    return start <= now && now < end && !profile::GetNewsShowed(*state);
}

void CNewsManager::RebuildActiveNews()
{
    const api::IServer* server = GetServer();
    if (!server)
        return;
    const int64_t now = server->GetServerTime();
    std::set<int32_t> withState;
    for (const Value& state : m_newsStates.AsList())
        withState.insert(state["id"].AsInt());
    m_activeNews.clear();
    for (const Value& item : m_newsItems.AsList()) {
        const int32_t newsId = item["id"].AsInt();
        if (withState.count(newsId) == 0)
            continue;
        const int64_t start = profile::GetNewsStartTime(item);
        const int64_t duration = profile::GetNewsDuration(item);
        const bool started = start == 0 || start <= now;
        const bool notEnded = duration == 0 || WindowEnd(start, duration) >= now;
        if (started && notEnded)
            m_activeNews.push_back(newsId);
    }
}

void CNewsManager::CountUnshown()
{
    int count = 0;
    for (int32_t newsId : m_activeNews) {
        const Value* state = FindById(m_newsStates, newsId);
        if (state && !profile::GetNewsShowed(*state))
            ++count;
    }
    if (count == m_unshownCount)
        return;
    // Stored before the event goes out, so a listener that asks for the count already gets the new
    // one.
    m_unshownCount = count;
    Value event = MakeEvent("update_news_count");
    EventParam(event, "unshown_count") = count;
    SendEvent(event);
}

void CNewsManager::NotifyShowable() const
{
    for (int32_t newsId : m_activeNews) {
        if (IsNewsShowable(newsId)) {
            // One notice per update is enough, however many items are showable.
            NotifyPending(Value());
            return;
        }
    }
}

} // namespace game
