#pragma once

// A production house on one of the level's glade slots. At level 0 the slot shows the
// building plate; a bought house falls onto the slot, takes one batch of each input out of
// the depot on a tap, produces for its level's time and throws its output onto the field.
#include "game/app/Value.h"
#include "game/level/FarmBuilding.h"
#include "game/profile/ShopRecords.h"

#include <cstdint>

namespace qe {
class CClipObject;
}

namespace game {

class CSceneProgressBar;
class CUpgradeButton;

class CHouse : public CFarmBuilding {
public:
    enum State : int32_t { kNew = 0, kGlade = 1, kLanding = 2, kIdle = 3, kTakingInputs = 4, kProducing = 5 };

    explicit CHouse(qe::CScene& scene);
    ~CHouse() override;
    // Nothing without a scene; else the depth update and the production clock.
    void Update() override;
    bool HitTest(const platform::POINT& point) override;
    std::unique_ptr<qe::CSceneObject> Clone() const override;
    bool OnTouch(const platform::POINT& point) override;
    // The house twice, the second time under blend mode 2.
    void Draw(zj::graphics::CRenderer& renderer) override;
    void StartLanding() override;
    void OnLanded() override;
    void Lock() override;
    void Unlock() override;
    // The HUD's "upgrade_house_button_<slot>", bound to the house and shown when found.
    virtual void CreateUpgradeButton();

    // CUpgrade: buying at the glade's point; nothing at or past the maximum level.
    void Upgrade() override;
    void ApplyUpgrade() override;
    // The price of level + 1 below the maximum level (level 1's at level 0); else 0.
    int32_t GetUpgradePrice() const override;
    int32_t GetUpgradeType() const override { return m_type; }

    void LoadConfig(int32_t type, const Value& config, CGameWindow* window, CGameScene* scene, int32_t slot,
        int32_t level, int32_t maxLevel);
    void SetLevel(int32_t level) override;
    void SetIdle();
    // One batch of each input from the depot; false when not idle or an input is missing.
    bool TakeInputs();
    void StartProduction();
    // elapsed = ms, never more than the total.
    void SetProgress(uint32_t ms);
    // The cycle ends on the next frame. Virtual, as is GetState, for the scene's boosters.
    virtual void FinishProduction();
    void SetTimeRemaining(float seconds);
    void ShowDoubleEffect();
    // The production's length in ms at the level's multiplier, within 0..2^31 - 1.
    int32_t GetTotalTime() const;

    // The configuration's "id".
    int32_t GetId() const { return m_config["id"].AsInt(); }
    virtual int32_t GetState() const { return m_state; }
    int32_t GetHouseType() const { return m_type; }
    int32_t GetSlot() const { return m_slot; }
    int32_t GetBatch() const { return m_batch; }
    uint32_t GetElapsed() const { return m_elapsed; }
    const Value& GetConfig() const { return m_config; }
    const profile::HouseLevel& GetRecord() const { return m_record; }
    qe::CImageObject* GetLevelImage() const { return m_levelImage; }
    CUpgradeButton* GetPlate() const { return m_plate; }
    CUpgradeWidget* GetUpgradeWidget() const { return m_upgradeWidget; }
    CSceneProgressBar* GetProgressBar() const { return m_progressBar; }
    qe::CClipObject* GetDoubleEffect() const { return m_doubleEffect; }

protected:
    CHouse(const CHouse& other);

private:
    void OnBoardLanded();
    static void OnBoardFallFinished(CActionClient* client);
    static void OnInputsArrived(CActionClient* client);
    // The glade entry of the slot in the houses' settings.
    Value GetGlade() const;
    // The built house's point of the slot.
    zj::misc::CVector2 GetBuiltPosition() const;
    bool IsLockedHouse() const { return (GetFlags() & kFlagNoTouch) != 0; }
    // Shown and enabled (shown only while the house is not locked), or hidden and disabled.
    void ShowButtonUnlessLocked();
    void ShowMissingInput(int32_t productId, int32_t index, int32_t inputs);
    void StartFlights(int32_t batch);
    void FinishCycle();
    void ThrowProduct(int32_t k);
    int32_t Now() const;

    int32_t m_type = 0;
    Value m_config;
    int32_t m_state = kNew;
    profile::HouseLevel m_record;
    int32_t m_slot = 0;
    int32_t m_batch = 0;
    int32_t m_lastClock = 0;
    qe::CClipObject* m_doubleEffect = nullptr;
    CUpgradeButton* m_plate = nullptr;
    uint32_t m_elapsed = 0;
    CSceneProgressBar* m_progressBar = nullptr;
};

// The float members "x" and "y".
zj::misc::CVector2 ReadPoint(const Value& point);
// A copy of the first element whose "id" reads as id; a null value when none does.
Value FindElementById(const Value& array, int32_t id);
// The shop's record of the house type's level; zero numbers and empty lists without one.
profile::HouseLevel GetHouseLevelRecord(int32_t type, int32_t level);

// The house of the type cloned from the prototype its "houses.config" entry's "game"
// names, configured and added to the qe scene; null without the entry or the prototype.
CHouse* CreateHouse(qe::CScene& sceneObjects, CGameWindow* window, CGameScene* scene, int32_t type, int32_t slot,
    int32_t level, int32_t maxLevel);

} // namespace game
