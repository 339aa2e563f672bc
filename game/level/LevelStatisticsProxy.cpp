/*
 * Passes a level's results and booster or pet uses on to the statistics plug-in. Each report asks
 * for the plug-in anew at the moment of the call and nothing is queued, so one made before Init is
 * dropped, not sent later.
 */
#include "game/level/LevelStatisticsProxy.h"

#include "game/app/GameAccessors.h"
#include "game/app/api/Statistics.h"

namespace game {

namespace {

// The plug-in while reporting is on, else null.
api::IStatistics* Plugin(bool enabled)
{
    return enabled ? GetStatistics() : nullptr;
}

} // namespace

CLevelStatisticsProxy::~CLevelStatisticsProxy() = default;

void CLevelStatisticsProxy::Init(int levelId)
{
    m_enabled = true;
    m_levelId = levelId;
}

void CLevelStatisticsProxy::ReportStageStatistics(int stars)
{
    if (api::IStatistics* statistics = Plugin(m_enabled))
        statistics->OnStage(m_levelId, stars);
}

void CLevelStatisticsProxy::ReportBoosterUse(int boosterId, int extra)
{
    // extra shrinks to a flag here: 0 gives false, 1 or -1 gives true.
    if (api::IStatistics* statistics = Plugin(m_enabled))
        statistics->OnBoosterUse(m_levelId, boosterId, extra != 0);
}

void CLevelStatisticsProxy::ReportPetUse(int petId, int extra)
{
    if (api::IStatistics* statistics = Plugin(m_enabled))
        statistics->OnBoosterPackUse(m_levelId, petId, extra != 0);
}

} // namespace game
