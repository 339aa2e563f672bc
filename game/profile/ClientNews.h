#pragma once

// The profile's news section: the news items of the server's dictionaries joined with the
// player's seen marks from the profile answer, handed to the news manager through four
// functions, and the seen marks told to the server. The readers below take one news item
// or news state as the news manager holds them.
#include "engine/core/KeyString.h"
#include "game/profile/ClientBase.h"
#include "game/profile/ClientDataProviders.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace game {
struct CGameHooks;
}

namespace game::profile {

// An image id as a news item holds it.
using NewsImageId = zj::core::CKeyStringStorage<248>;

class CClientNews : public CClientBase {
public:
    static constexpr int kMarkShownCommand = 152;

    struct NewsInfo {
        // The actions of an item's button, which the news window gives meaning to.
        enum ActionsTypes : int32_t {};

        int32_t id = 0;
        int32_t type = 0;
        int32_t duration = 0;
        int32_t startTime = 0;
        std::vector<std::string> strings;
        std::vector<std::unique_ptr<NewsImageId>> images;
        bool status = false;
        int32_t action = 0;

        // A dictionary element; anything but an object leaves the record cleared.
        void Load(const Value& element);
        Value ToValue() const;
    };

    struct NewsStatus {
        int32_t id = 0;
        bool showed = false;

        void Load(const Value& element);
        Value ToValue() const;
    };

    explicit CClientNews(CProtocol* protocol);

    void Update() override;
    void ProcessResponse(int command, const Value& requestData, const Value& answer) override;
    void Reset() override;

    // Tells the server that the player has seen the item (command 152); nothing for an
    // unknown item.
    void MarkShown(int32_t newsId);
    // The item or its status as objects; null for an unknown id.
    Value GetNews(int32_t newsId) const;
    Value GetNewsStatus(int32_t newsId) const;

    bool HasChanges() const { return m_changed; }
    void ClearChanges() { m_changed = false; }
    // Every item or status, ascending id.
    Value GetAllNews() const;
    Value GetAllStatuses() const;

private:
    std::map<int32_t, NewsInfo> m_news;
    std::map<int32_t, NewsStatus> m_statuses;
    bool m_dictionaryLoaded = false;
    bool m_changed = true;
    ClientDataProviders m_providers;
};

// The news manager marks items seen through the section; a hook already set (a test's
// recorder) stays.
void RegisterNewsHook(CGameHooks& hooks);

// An item's "start_time" and "duration", server seconds.
int64_t GetNewsStartTime(const Value& news);
int64_t GetNewsDuration(const Value& news);
// A state's "showed": whether the player has seen the item.
bool GetNewsShowed(const Value& state);
int32_t GetNewsAction(const Value& news);
// "strings"[index] when the item has exactly a title and a description, else empty.
std::string GetNewsString(const Value& news, int index);
// For the types that show texts (1 and 3), else empty.
std::string GetNewsTitle(const Value& news);
std::string GetNewsDescription(const Value& news);
// "images"[index] when the item has exactly one image, else empty.
NewsImageId GetNewsImageAt(const Value& news, int index);
// For the types that show an image (1, 2 and 3), else empty.
NewsImageId GetNewsImage(const Value& news);
// Only type 3 has an action button.
bool HasNewsButton(const Value& news);

} // namespace game::profile
