#pragma once

// The level's channel to the usage-statistics plug-in: the stage result and every booster
// and service pet use, under the level's id. Silent until the model's start enables it,
// and without a statistics plug-in.
#include <cstdint>

namespace game {

class CLevelStatisticsProxy {
public:
    CLevelStatisticsProxy() = default;
    virtual ~CLevelStatisticsProxy();

    // Reporting on, under that level id.
    void Init(int levelId);
    // The stars of a win, 0 for a loss.
    void ReportStageStatistics(int stars);
    void ReportBoosterUse(int boosterId, int extra);
    void ReportPetUse(int petId, int extra);

    bool IsEnabled() const { return m_enabled; }
    int32_t GetLevelId() const { return m_levelId; }

private:
    bool m_enabled = false;
    int32_t m_levelId = 0;
};

} // namespace game
