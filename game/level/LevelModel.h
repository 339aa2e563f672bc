#pragma once

// The models of a level being played, as the profile's sections see them: the level's
// discount and, for a mission, its id. Level play builds on them.
#include "game/level/LevelDiscount.h"
#include "game/level/SceneDataModel.h"

#include <cstdint>
#include <memory>

namespace game {

class CLevelModel : public CSceneDataModel {
public:
    CLevelModel() = default;
    ~CLevelModel() override;

    // Called once by the model's creator before the model is handed to the level scene;
    // level play gives it its work.
    virtual void Start() {}
    // Whether the level screen opens the briefing over the level when it opens.
    void SetShowBriefing(bool show) { m_showBriefing = show; }
    bool ShowsBriefing() const { return m_showBriefing; }

    // The level's discount, or null when it has none.
    const LevelDiscount* GetDiscount() const { return m_discount.get(); }
    void SetDiscount(const LevelDiscount& discount) { m_discount = std::make_unique<LevelDiscount>(discount); }
    void ClearDiscount() { m_discount.reset(); }

private:
    std::unique_ptr<LevelDiscount> m_discount;
    bool m_showBriefing = false;
};

class CMissionLevelModel : public CLevelModel {
public:
    // 1 is the first mission.
    explicit CMissionLevelModel(int32_t missionId) : m_missionId(missionId) {}
    ~CMissionLevelModel() override;

    int32_t GetMissionId() const { return m_missionId; }
    // The model plays the first, tutorial mission.
    void SetFirstLevel(bool first) { m_firstLevel = first; }
    bool IsFirstLevel() const { return m_firstLevel; }

private:
    int32_t m_missionId;
    bool m_firstLevel = false;
};

} // namespace game
