#pragma once

// The rule objects of a farm level: which level is played, the level money, play time,
// score and goals, the star rating of a win and its report to the profile, and the
// pause, result and buy-time windows. The scene, the level screen and the level windows
// share one model through std::shared_ptr and talk to it by the model's events.
#include "engine/core/KeyString.h"
#include "game/app/ScenePackages.h"
#include "game/level/LevelDiscount.h"
#include "game/level/LevelGoal.h"
#include "game/level/SceneDataModel.h"
#include "game/level/StarTimeline.h"
#include "game/profile/LevelInfo.h"

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace game {

namespace ui {
class CWidget;
class CWindow;
} // namespace ui
namespace tutorial {
class CTutorial;
}

class CLevelStatisticsProxy;

// One button of the pause window.
struct BriefingButton {
    // The button's widget name and event name.
    zj::core::CKeyStringStorage<88> name;
    // A string reference such as "$43".
    std::u16string text;
    // The property of the button template naming the image of its "back" child.
    std::string background;
    // 1 shows the button's "fx" child.
    int32_t highlighted = 0;
};

BriefingButton MakeBriefingButton(const char* name, const char16_t* text, const char* background, int32_t highlighted);

// A building placed at the level's start.
struct StartBuilding {
    int32_t type = 0;
    int32_t position = 0;
    int32_t level = 0;
    // The player's upgrade level of the type.
    int32_t playerLevel = 0;
};

using TutorialList = std::list<std::shared_ptr<tutorial::CTutorial>>;

class CLevelModel : public CSceneDataModel, public std::enable_shared_from_this<CLevelModel> {
public:
    // The model's events, sent on its own dispatcher.
    static constexpr int kEventScoreChanged = 4;
    static constexpr int kEventGoalCompleted = 6;

    CLevelModel();
    ~CLevelModel() override;

    // Called once by the model's creator before the model is handed to the level scene.
    virtual void Start();
    // Seconds the level timer starts with.
    virtual float GetLevelDuration() const = 0;
    virtual void CollectResources(CPackageIdSet& packages, CPackageIdSet& animationSets) = 0;
    virtual bool HasCar() const = 0;
    virtual bool HasAirplane() const = 0;
    virtual bool IsAnimalAvailable(int animalType) const = 0;
    // The description's start building of that type, else the player's own level for the
    // car, airplane, depot and well, else 0.
    virtual int GetLevelUpgrade(uint32_t buildingType) const;
    // The player's upgrade level of the building; 0 when the shop has none.
    virtual int GetPlayerUpgrade(int buildingType) const;
    virtual void GetStartBuildings(std::list<StartBuilding>& out) const = 0;
    virtual const std::vector<int>& GetPetIds() const = 0;
    virtual void AddPlayTime(int ms);
    // Never below 0.
    virtual void AddMoney(int delta);
    virtual void CollectDiamond() = 0;
    virtual void AddGoalValue(int goalType, int amount) = 0;
    virtual void SubtractGoalValue(int goalType, int amount) = 0;
    virtual void SetFinished();
    virtual bool IsFinished() const;
    virtual bool AreGoalsComplete() const = 0;
    virtual bool HasOpenSpecialGoal() const = 0;
    // Seconds; 0 when the shop has no such level.
    virtual float GetCarTripTime(int carLevel) const;
    virtual float GetAirplaneFlightTime(int airplaneLevel) const;
    virtual bool IsPastFirstMission() const = 0;
    virtual bool HasStarTimes() const = 0;
    virtual void OfferMoreTime(ui::CWindow* owner, std::function<void(int)> onBought,
                               std::function<void()> onFinish) = 0;
    virtual void ShowWinResult(ui::CWindow* owner) = 0;
    virtual void ShowLoseResult(ui::CWindow* owner) = 0;
    // The owner's music off, the pause sound, and the pause window over the owner.
    virtual void Pause(ui::CWindow* owner);
    virtual void OnLevelLeft() = 0;
    virtual void OnWin(int remainingMs) = 0;
    virtual void OnLose() = 0;
    virtual const zj::core::CKeyString& GetFailEffectId() const = 0;
    virtual bool HasDrops() const = 0;
    // A new widget for one goal; the caller owns it.
    virtual ui::CWidget* CreateGoalWidget(const LevelGoal& goal) = 0;
    virtual bool OnGoalClicked(const LevelGoal& goal);
    virtual void GetBoosterIds(std::vector<int>& out) const = 0;
    // The scene praises a goal completed while others remain.
    virtual bool AnnouncesGoals() const;
    virtual TutorialList& GetAvailableTutorials(TutorialList& out);

    // At most one discount per model, by the description's chance, on a booster or
    // service pet the player has none of.
    void RollBoosterDiscount();
    // Score rises only: deltas of 0 or less, and any once the score is closed, change
    // nothing.
    void AddScore(const int& delta);

    void SetShowBriefing(bool show) { m_showBriefing = show; }
    bool ShowsBriefing() const { return m_showBriefing; }

    // The level's discount, or null when it has none.
    const LevelDiscount* GetDiscount() const { return m_discount.get(); }
    void SetDiscount(const LevelDiscount& discount) { m_discount = std::make_unique<LevelDiscount>(discount); }
    void ClearDiscount() { m_discount.reset(); }

    // Null when the levels section does not describe the level.
    const profile::LevelInfo* GetLevelInfo() const { return m_levelInfo; }
    int GetMoney() const { return m_money; }
    int GetScore() const { return m_score; }
    // Milliseconds of running level time.
    int GetPlayTime() const { return m_playTime; }
    // The transport multiplier in percent.
    int GetMultiplier() const;
    int GetStartGrass() const;
    // Not to be resized after Start: goal widgets point into it.
    std::vector<LevelGoal>& GetGoals() { return m_goals; }
    const std::vector<LevelGoal>& GetGoals() const { return m_goals; }
    std::list<BriefingButton>& GetButtons() { return m_buttons; }
    const std::u16string& GetTitle() const { return m_title; }
    zj::core::CKeyStringStorage<88> GetSceneName() const { return m_sceneName; }
    const std::string& GetStartState() const { return m_startState; }
    std::shared_ptr<CLevelStatisticsProxy>& GetStatistics() { return m_statistics; }
    // The start buildings' positions, in description order.
    std::vector<int> GetBuildingPositions() const;

protected:
    // The shared owner of this model, or null with one log line naming what wanted it:
    // windows hold the model they show.
    std::shared_ptr<CLevelModel> SharedForWindow(const char* what);
    float GetTransportTime(int32_t buildingType, int level) const;

    const profile::LevelInfo* m_levelInfo = nullptr;
    std::unique_ptr<LevelDiscount> m_discount;
    std::shared_ptr<CLevelStatisticsProxy> m_statistics;
    bool m_showBriefing = false;
    zj::core::CKeyStringStorage<88> m_sceneName;
    std::string m_startState;
    int32_t m_money = 0;
    std::vector<LevelGoal> m_goals;
    int32_t m_playTime = 0;
    std::u16string m_title;
    int32_t m_score = 0;
    std::list<BriefingButton> m_buttons;
    bool m_finished = false;
    bool m_scoreClosed = false;
};

class CMissionLevelModel : public CLevelModel {
public:
    // 1 is the first mission.
    explicit CMissionLevelModel(int32_t missionId);
    ~CMissionLevelModel() override;

    void Start() override;
    float GetLevelDuration() const override;
    void CollectResources(CPackageIdSet& packages, CPackageIdSet& animationSets) override;
    bool HasCar() const override { return m_missionId != 1; }
    bool HasAirplane() const override;
    bool IsAnimalAvailable(int animalType) const override;
    void GetStartBuildings(std::list<StartBuilding>& out) const override;
    const std::vector<int>& GetPetIds() const override;
    void CollectDiamond() override;
    void AddGoalValue(int goalType, int amount) override;
    void SubtractGoalValue(int goalType, int amount) override;
    bool AreGoalsComplete() const override;
    bool HasOpenSpecialGoal() const override;
    bool IsPastFirstMission() const override { return m_missionId > 1; }
    bool HasStarTimes() const override { return true; }
    void OfferMoreTime(ui::CWindow* owner, std::function<void(int)> onBought,
                       std::function<void()> onFinish) override;
    void ShowWinResult(ui::CWindow* owner) override;
    void ShowLoseResult(ui::CWindow* owner) override;
    void Pause(ui::CWindow* owner) override;
    void OnLevelLeft() override;
    // Stars from the play time; the result to the profile, leaderboard and statistics.
    void OnWin(int remainingMs) override;
    void OnLose() override;
    const zj::core::CKeyString& GetFailEffectId() const override;
    bool HasDrops() const override { return true; }
    ui::CWidget* CreateGoalWidget(const LevelGoal& goal) override;
    void GetBoosterIds(std::vector<int>& out) const override;
    bool AnnouncesGoals() const override { return true; }
    TutorialList& GetAvailableTutorials(TutorialList& out) override;

    int32_t GetMissionId() const { return m_missionId; }
    int32_t GetInitialPlace() const { return m_initialPlace; }
    bool IsWon() const { return m_won; }
    int32_t GetStars() const { return m_stars; }
    // The remaining milliseconds the win was given.
    int32_t GetRemainingAtWin() const { return m_remainingAtWin; }
    // The stars held before this play; 0 when the mission was never completed.
    int32_t WasCompletedBefore() const { return m_starsBefore; }
    bool IsFirstCompletion() const { return m_starsBefore == 0 && m_stars > 0; }
    const std::list<profile::LevelInfo::StarTime>& GetStarTimes() const { return m_starTimes; }
    int32_t GetStarTimeForStars(int32_t stars) const { return game::GetStarTimeForStars(m_starTimes, stars); }
    // Whether the result window offers the next mission.
    bool CanGoToNextLevel() const;
    // The model plays the first, tutorial mission.
    void SetFirstLevel(bool first) { m_firstLevel = first; }
    bool IsFirstLevel() const { return m_firstLevel; }

private:
    // Tells the promotion plug-in, when there is one.
    static void NotifyPromo(int32_t kind, const Value& value);

    int32_t m_missionId;
    int32_t m_initialPlace = 0;
    std::list<profile::LevelInfo::StarTime> m_starTimes;
    bool m_won = false;
    bool m_firstLevel = false;
    int32_t m_stars = 0;
    bool m_blockerFlagClear = false;
    int32_t m_remainingAtWin = 0;
    int32_t m_starsBefore = 0;
};

} // namespace game
