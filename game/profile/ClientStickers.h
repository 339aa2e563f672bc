#pragma once

// The profile's sticker album: the groups (album pages) and stickers of
// "project/stickers.config", each sticker's chance and score from the server dictionary
// "stickers", the player's counts from the profile answer, and the friends and global
// sticker leaderboards (command 21). Server sticker ids are one above the configuration's.
// Main thread only.
#include "engine/core/KeyString.h"
#include "game/profile/ClientBase.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>

namespace game::profile {

class CClientStickers : public CClientBase {
public:
    static constexpr int kLeaderboardCommand = 21;

    struct StickerGroup;

    struct Sticker {
        int32_t id = 0;
        zj::core::CKeyStringStorage<88> image;
        int32_t chance = 0;
        int32_t score = 0;
        int32_t count = 0;
        bool changed = false;
        StickerGroup* group = nullptr;
    };

    struct StickerGroup {
        // Configuration order; each sticker is owned here.
        std::list<std::unique_ptr<Sticker>> stickers;
        std::string title;
        int32_t id = 0;
        bool flag = false;
    };

    // One leaderboard entry; the tournament leaderboard store keeps these too.
    struct LeaderboardInfo {
        int32_t userId = 0;
        int32_t score = 0;
        int32_t position = 0;
        std::string socialId;
        std::string nick;
    };
    using Leaderboard = std::list<std::shared_ptr<LeaderboardInfo>>;

    explicit CClientStickers(CProtocol* protocol);
    ~CClientStickers() override;

    void Update() override;
    void ProcessResponse(int command, const Value& requestData, const Value& answer) override;
    void Reset() override;

    // Configuration ids; null when unknown.
    Sticker* FindSticker(int32_t id);
    StickerGroup* FindGroup(int32_t id);
    const std::map<int32_t, Sticker*>& GetStickers() const { return m_stickers; }
    const std::map<int32_t, StickerGroup*>& GetGroups() const { return m_groups; }

    // The sum of count x score.
    int32_t GetTotalScore() const;
    // A sticker id drawn by chance, or -1 when no sticker has a chance.
    int32_t RollSticker() const;
    int32_t GetTotalChance() const { return m_totalChance; }
    void AddStickers(int32_t id, int32_t count);
    void MarkGroupSeen(int32_t groupId);
    void SetPromoShown() { m_promoShown = true; }
    bool IsPromoShown() const { return m_promoShown; }
    bool HasChangedStickers() const { return m_someChanged; }
    bool IsFlagSet(int32_t mask) const { return (mask & m_flags) > 0; }
    void ClearFlags(int32_t mask) { m_flags &= ~mask; }

    // With cheats on, the fake rating hook fills the lists first.
    const Leaderboard& GetGlobalLeaderboard();
    const Leaderboard& GetFriendsLeaderboard();
    // Writable lists, for the fake rating.
    Leaderboard& GlobalLeaderboard() { return m_globalLeaderboard; }
    Leaderboard& FriendsLeaderboard() { return m_friendsLeaderboard; }
    // A limit of -1 asks for the whole list. True when the command was accepted.
    bool RequestGlobalLeaderboard(int32_t limit);
    bool RequestFriendsLeaderboard(int32_t limit);

    void LoadConfig();
    // From the command server plug-in's dictionaries, once they are an object.
    void LoadDictionaries();
    // The chances and scores of the dictionary "stickers".
    void ReadDictionaries(const Value& dictionaries);
    void UpdateChangedFlag();

private:
    void ApplyProfile(const Value& answer);
    void ClearAlbum();
    // The cheat panel's made-up rating, written into both lists while cheats are on.
    void FillFakeRatingWithCheats();
    bool SendLeaderboardRequest(bool friends, int32_t limit);

    // Every group read, so that a sticker whose group lost its id to a later one still
    // points to a live group.
    std::list<std::unique_ptr<StickerGroup>> m_ownedGroups;
    std::map<int32_t, StickerGroup*> m_groups;
    std::map<int32_t, Sticker*> m_stickers;
    bool m_promoShown = false;
    bool m_someChanged = false;
    int32_t m_flags = 0;
    Leaderboard m_friendsLeaderboard;
    Leaderboard m_globalLeaderboard;
    bool m_globalReceived = false;
    bool m_friendsReceived = false;
    bool m_dictionaryNeeded = true;
    int32_t m_totalChance = 0;
};

// One entry of a leaderboard answer's "list".
CClientStickers::LeaderboardInfo ReadStickerLeaderboard(const Value& entry);

} // namespace game::profile
