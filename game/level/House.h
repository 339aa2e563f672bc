#pragma once

// A production house on one of the level's building places.
#include "game/app/Value.h"
#include "game/level/FarmBuilding.h"

namespace game {

class CHouse : public CFarmBuilding {
public:
    explicit CHouse(qe::CScene& scene);
    ~CHouse() override;
    std::unique_ptr<qe::CSceneObject> Clone() const override;
    int32_t GetUpgradeType() const override { return m_type; }

    // The production state (5 producing); 0 until the house's own rules set it.
    virtual int32_t GetState() const { return 0; }
    // Ends a running production at once.
    virtual void FinishProduction() {}

    void LoadConfig(int32_t type, const Value& config, CGameWindow* window, CGameScene* scene, int32_t slot,
        int32_t level, int32_t maxLevel);

    int32_t GetHouseType() const { return m_type; }
    int32_t GetSlot() const { return m_slot; }
    const Value& GetConfig() const { return m_config; }

protected:
    CHouse(const CHouse& other);

    Value m_config;
    int32_t m_type = 0;
    int32_t m_slot = 0;
};

// The house of the type cloned from the prototype its "houses.config" entry's "game"
// names, configured and added to the qe scene; null without the entry or the prototype.
CHouse* CreateHouse(qe::CScene& sceneObjects, CGameWindow* window, CGameScene* scene, int32_t type, int32_t slot,
    int32_t level, int32_t maxLevel);

} // namespace game
