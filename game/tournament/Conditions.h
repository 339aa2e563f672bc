#pragma once

// The conditions of tournament rewards: a score checkpoint newly reached in a game, a
// count of friends left behind in the friends' leaderboard, and a range of places in the
// global leaderboard. Thresholds read 0 until loaded.
#include <cstdint>
#include <string>

namespace game {
class Value;
}

namespace game::tournament {

struct TournamentResult;

class CRewardConditionBase {
public:
    virtual ~CRewardConditionBase() = default;
    // Reads the thresholds from a "tournaments_prizes" element.
    virtual void Load(const Value& element) = 0;
    virtual bool IsSatisfied(const TournamentResult& result) const = 0;
    // The text of the rules window.
    virtual std::u16string Describe() const = 0;
    virtual int32_t GetKind() const { return m_kind; }
    // This condition's first threshold is smaller than other's; kinds are the caller's to
    // compare first.
    virtual bool IsBefore(const CRewardConditionBase& other) const { return m_threshold < other.m_threshold; }

protected:
    explicit CRewardConditionBase(int32_t kind) : m_kind(kind) {}
    // The threshold in text 1337 with the application's thousands separator.
    std::u16string DescribeThreshold() const;

    int32_t m_kind;
    // The score, the count of friends or the first place.
    int32_t m_threshold = 0;
};

// A score reached in this game and never before.
class CCheckpointCondition : public CRewardConditionBase {
public:
    static constexpr int32_t kKind = 1;
    CCheckpointCondition() : CRewardConditionBase(kKind) {}
    void Load(const Value& element) override;
    bool IsSatisfied(const TournamentResult& result) const override;
    std::u16string Describe() const override { return DescribeThreshold(); }
    int32_t GetScore() const { return m_threshold; }
};

class CFriendsBehindCondition : public CRewardConditionBase {
public:
    static constexpr int32_t kKind = 2;
    CFriendsBehindCondition() : CRewardConditionBase(kKind) {}
    void Load(const Value& element) override;
    bool IsSatisfied(const TournamentResult& result) const override;
    std::u16string Describe() const override { return DescribeThreshold(); }
    int32_t GetCount() const { return m_threshold; }
};

// Places from first to last, both included; 1 is the first place.
class CGlobalLeaderboardCondition : public CRewardConditionBase {
public:
    static constexpr int32_t kKind = 3;
    CGlobalLeaderboardCondition() : CRewardConditionBase(kKind) {}
    void Load(const Value& element) override;
    bool IsSatisfied(const TournamentResult& result) const override;
    // "first-last".
    std::u16string Describe() const override;
    int32_t GetFirstPlace() const { return m_threshold; }
    int32_t GetLastPlace() const { return m_lastPlace; }

private:
    int32_t m_lastPlace = 0;
};

} // namespace game::tournament
