/*
 * Maps integer kinds to maker functions through two fixed tables, one for prizes and one for
 * conditions. The constructor fills the tables, and each create call looks up its kind with
 * MakerAt and runs the function found there. A new class needs an entry in the constructor and a
 * kKind below the size of its table.
 */
#include "game/tournament/RewardFactory.h"

namespace game::tournament {

namespace {

template <typename Base, typename Made>
std::unique_ptr<Base> Make()
{
    return std::make_unique<Made>();
}

// The maker at kind, or null for a kind outside the table.
template <typename Maker, size_t N>
Maker MakerAt(const std::array<Maker, N>& makers, int32_t kind)
{
    // With seven makers, kinds 0 to 6 are looked up, while -1 and 7 give null without touching the
    // table.
    return kind >= 0 && static_cast<size_t>(kind) < N ? makers[static_cast<size_t>(kind)] : nullptr;
}

} // namespace

RewardFactory& RewardFactory::GetInstance()
{
    static RewardFactory* const instance = new RewardFactory();
    return *instance;
}

RewardFactory::RewardFactory()
{
    // A kind with no line here stays null, because the tables start out value-initialised.
    m_prizeMakers[CCrystalsPrize::kKind] = &Make<IPrize, CCrystalsPrize>;
    m_prizeMakers[CLivesPrize::kKind] = &Make<IPrize, CLivesPrize>;
    m_prizeMakers[CBoostersPrize::kKind] = &Make<IPrize, CBoostersPrize>;
    m_prizeMakers[CAnimalsPrize::kKind] = &Make<IPrize, CAnimalsPrize>;
    m_prizeMakers[CStickerPrize::kKind] = &Make<IPrize, CStickerPrize>;
    m_conditionMakers[CCheckpointCondition::kKind] = &Make<CRewardConditionBase, CCheckpointCondition>;
    m_conditionMakers[CFriendsBehindCondition::kKind] = &Make<CRewardConditionBase, CFriendsBehindCondition>;
    m_conditionMakers[CGlobalLeaderboardCondition::kKind] = &Make<CRewardConditionBase, CGlobalLeaderboardCondition>;
}

std::unique_ptr<IPrize> RewardFactory::CreatePrize(const PrizeRecord& record) const
{
    const PrizeMaker maker = MakerAt(m_prizeMakers, record.type);
    if (!maker)
        return nullptr;
    std::unique_ptr<IPrize> prize = maker();
    prize->Init(record);
    return prize;
}

std::unique_ptr<CRewardConditionBase> RewardFactory::CreateCondition(int32_t kind) const
{
    const ConditionMaker maker = MakerAt(m_conditionMakers, kind);
    return maker ? maker() : nullptr;
}

} // namespace game::tournament
