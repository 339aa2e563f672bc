#pragma once

// The well whose water the grass field is planted with: one share of water per planting,
// refilled for money step by step once empty, and a building with levels that change the
// share and the refill price.
#include "game/level/FarmBuilding.h"

namespace qe {
class CAreaObject;
}

namespace game {

namespace profile {
struct WellLevel;
}

class CArrowPointer;
class CWellProgressBar;

class CWell : public CFarmBuilding {
public:
    explicit CWell(qe::CScene& scene);
    ~CWell() override;
    // The "area" child's shape; false without it.
    bool HitTest(const platform::POINT& point) override;
    std::unique_ptr<qe::CSceneObject> Clone() const override;
    // Refills an empty well; every tap is taken.
    bool OnTouch(const platform::POINT& point) override;
    void StartLanding() override;
    void OnLanded() override;
    int32_t GetUpgradeType() const override { return 103; }
    // The level's share of water and refill price, its image, the HUD's price and the
    // upgrade control; a level the shop has no (usable) record of changes the level alone.
    void SetLevel(int32_t level) override;
    // One fill step's end: more water, and the next step until the well is full.
    virtual void OnFillStep();

    void LoadConfig(CGameWindow* window, CGameScene* scene, int32_t level, int32_t maxLevel);
    // One planting's water; false while filling, before landing, or once empty (with
    // the arrow and the hint sound when the field could take more grass).
    bool UseWater();
    // The next fill step, timed by one run of the image's animation.
    void StartFill();
    // Full at once; a running fill step is dropped.
    void FillNow();
    // Empty without a word: no event, no icons.
    void ClearWater();
    bool IsEmpty() const { return m_water == 0.0f && !m_fillAction; }
    void SetBarValue(float amount);

    float GetWater() const { return m_water; }
    float GetMaxVolume() const { return m_maxVolume; }
    float GetWaterPerUse() const { return m_waterPerUse; }
    float GetFillStep() const { return m_fillStep; }
    int32_t GetFillPrice() const { return m_fillPrice; }
    bool IsFilling() const { return static_cast<bool>(m_fillAction); }
    CWellProgressBar* GetProgressBar() const { return m_progressBar; }
    CArrowPointer* GetArrow() const { return m_arrow; }

protected:
    CWell(const CWell& other);

private:
    static void OnFillStepFinished(CActionClient* client);
    void ShowHudMoney(bool shown);

    float m_waterPerUse = 20.0f;
    int32_t m_fillPrice = 19;
    float m_maxVolume = 100.0f;
    float m_water = 100.0f;
    // A full well in one step unless configured.
    float m_fillStep = 100.0f;
    CArrowPointer* m_arrow = nullptr;
    qe::actions::CActionPtr m_fillAction;
    CWellProgressBar* m_progressBar = nullptr;
    qe::CAreaObject* m_area = nullptr;
};

// The shop's record of the well level; one without plantings counts as missing.
const profile::WellLevel* FindWellLevel(int32_t level);
// The scene's group "well" as the well; null without it.
CWell* FindWell(qe::CScene* scene);
// The object's lock flag is clear.
bool IsTouchable(const CGameObject* object);

} // namespace game
