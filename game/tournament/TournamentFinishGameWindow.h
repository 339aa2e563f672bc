#pragma once

// The end of a tournament game: the score counts up through the checkpoints of the
// tournament, and each checkpoint reached in this game hands out its prizes in a window
// of its own; beside it, how many friends the player left behind.
#include "engine/core/KeyString.h"
#include "game/tournament/Prizes.h"
#include "game/ui/Widget.h"
#include "game/ui/Window.h"

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

namespace zj::gui {
class CClipWidget;
}

namespace game {

class CDynamicCounterWidget;
namespace ui {
class CImage;
}
namespace tournament {
class CRewardBunch;
struct PrizeSet;
}

// A checkpoint mark of the finish window ("checkpoint_slot"): its score, an open or a
// completed back.
class CTournamentCheckpointSlot : public ui::CWidget {
public:
    CTournamentCheckpointSlot(const zj::core::CKeyString& name, int32_t layer, uint32_t eventMask);

    // The base load, then "no_arrow", the backs and icon of the properties, and the
    // element's "icon".
    void Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates) override;
    void SetScore(int32_t score, bool completed);
    void MarkCompleted();
    int32_t GetScore() const { return m_score; }

private:
    zj::core::CKeyStringStorage<88> m_openBack;
    zj::core::CKeyStringStorage<88> m_completedBack;
    zj::core::CKeyStringStorage<88> m_icon;
    ui::CImage* m_back = nullptr;
    int32_t m_score = 0;
};

// The prizes of one checkpoint, shown one icon at a time; "get_button" shows the next and,
// after the last, closes.
class CTournamentScoreRewardWindow : public ui::CWindow {
public:
    explicit CTournamentScoreRewardWindow(const tournament::PrizeSet& set);

    void ShowNext();
    void OnEvent(const char* name, zj::gui::CBaseWidget* sender) override;

    size_t GetItemsLeft() const { return m_items.size(); }

private:
    std::list<tournament::PrizeIcon> m_items;
    zj::gui::CClipWidget* m_itemAnimation = nullptr;
    std::u16string m_countText;
};

class CTournamentFinishGameWindow : public ui::CWindow {
public:
    enum State : int32_t { kIdle = 0, kCounting = 1, kPausing = 2 };

    CTournamentFinishGameWindow(int32_t score, std::shared_ptr<tournament::CRewardBunch> result);
    // Reward windows still open no longer call back.
    ~CTournamentFinishGameWindow() override;

    // Counts to the next queued checkpoint, or at last to the score.
    void NextReward();
    // The counter's arrival, the pause before a reward window, and the friends' count.
    void Update() override;
    // Shows the friends left behind once their leaderboard is stored; asks for it once.
    void WaitFriends();
    // "close_button" and "finish" lead to the map; the score table and the rules open over
    // this window.
    void OnEvent(const char* name, zj::gui::CBaseWidget* sender) override;
    // As "close_button"; handled.
    bool OnBackKey() override;

    int32_t GetState() const { return m_state; }
    int32_t GetRunId() const { return m_runId; }
    bool IsWaitingForFriends() const { return m_waitingFriends; }
    const std::vector<CTournamentCheckpointSlot*>& GetCheckpoints() const { return m_checkpoints; }

private:
    void LeaveToMap();
    void SetupCheckpoints();
    void QueueSets();
    void ShowReward();

    int32_t m_runId = -1;
    int32_t m_levelId = 0;
    int32_t m_score;
    CDynamicCounterWidget* m_counter = nullptr;
    std::shared_ptr<tournament::CRewardBunch> m_result;
    std::list<const tournament::PrizeSet*> m_pendingSets;
    const tournament::PrizeSet* m_currentSet = nullptr;
    std::vector<CTournamentCheckpointSlot*> m_checkpoints;
    int32_t m_state = kIdle;
    float m_pause = 0;
    bool m_waitingFriends = false;
    // Dropped first in the destructor: a reward window closing later finds it gone.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace game
