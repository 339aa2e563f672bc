#pragma once

// The news that is live now. The profile's news section hands it the news items (each
// with a start time and a duration in server seconds) and the player's news states
// (whether each was seen); from them it keeps the list of active items, counts those the
// player has not seen and announces that count as the application event
// "update_news_count" {"unshown_count"}. While an active item is showable (running now
// and not seen), the pending listeners hear of it every update. Main thread only.
#include "game/app/ClientDataManager.h"
#include "game/app/Value.h"

#include <cstdint>
#include <vector>

namespace game {

class INewsManager : public IClientDataManager {
public:
    void Update() override = 0;
    ~INewsManager() override = default;

    // out becomes an array of {"id"}, one per active item, in item order.
    virtual void GetActiveNews(Value& out) const = 0;
    // The last count of active items the player has not seen.
    virtual int GetUnshownCount() const = 0;
    // Has every showable active item marked seen through the news section.
    virtual void MarkShowableNewsShown() = 0;
    virtual int GetActiveNewsCount() const = 0;
};

class CNewsManager : public INewsManager {
public:
    // Takes new data (rebuilding the active list and the count), then tells the pending
    // listeners while anything is showable, and the update listeners of new data. Nothing
    // without an application, a profile or a news section.
    void Update() override;

    void GetActiveNews(Value& out) const override;
    int GetUnshownCount() const override { return m_unshownCount; }
    void MarkShowableNewsShown() override;
    int GetActiveNewsCount() const override { return static_cast<int>(m_activeNews.size()); }

    // Running at the server time (start <= now < start + duration) and not seen; false
    // without the command server plug-in or for an item without a state.
    bool IsNewsShowable(int32_t newsId) const;

private:
    // The active list: items with a state whose time window (either end 0 for open)
    // holds the server time. Nothing without the command server plug-in.
    void RebuildActiveNews();
    void CountUnshown();
    void NotifyShowable() const;

    Value m_newsItems;
    Value m_newsStates;
    std::vector<int32_t> m_activeNews;
    int m_unshownCount = 0;
};

} // namespace game
