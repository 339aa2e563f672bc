#pragma once

// The two small cells of the level's briefing, pause and result windows. A goal cell shows
// one goal: its icon, its text with the target, and after play whether it was reached. A
// booster cell shows a booster or booster pet before a level with the owned count. Both
// take their background images from the cell's "properties", so the layout decides which
// image serves which state; every child may be missing.
#include "game/ui/Button.h"
#include "game/ui/Widget.h"

#include <cstdint>
#include <string>

namespace game {

struct LevelGoal;
class Value;

namespace ui {
class CImage;
class CLabel;
} // namespace ui

class CGoalCell : public ui::CWidget {
public:
    CGoalCell(const zj::core::CKeyString& name, int32_t layer, uint32_t eventMask);

    // The briefing form: the goal type's icon and text with the target, the start back,
    // no marks. Nothing without the strings factory.
    void SetGoal(int32_t goalType, int32_t target);
    // The circle and the text hidden: a slot without a goal.
    void Clear();
    // The pause and result form: with a text the start back and no marks, without one the
    // complete or incomplete back and mark; no goal gives the locked back with nothing in
    // the circle. Nothing without the strings factory.
    void SetLevelGoal(const LevelGoal* goal, const char* text);
    // The property naming the back image for that goal and text.
    const char* GetBackPropertyName(const LevelGoal* goal, const char* text) const;
};

class CBoosterPetCell : public ui::CButton {
public:
    enum Kind : int32_t {
        kNone = 0,
        kBooster = 1,
        kPet = 2,
    };

    CBoosterPetCell(const zj::core::CKeyString& name, int32_t layer, uint32_t eventMask);

    // The button's load, then the counter label with its format and the item image.
    void Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates) override;

    void SetBooster(int32_t boosterId);
    void SetPet(int32_t petId);
    // The owned count of the item from the shop section again.
    void Refresh();
    void SetCount(int32_t count);
    // An item the player cannot use yet: the locked back, no counter, disabled.
    void SetLocked();

    int32_t GetKind() const { return m_kind; }
    int32_t GetId() const { return m_id; }

private:
    // The item with its image, then its count.
    void SetItem(int32_t kind, int32_t id, const std::string& icon);
    // The normal or the empty back; the light goes on with the normal one.
    void SetBackState(bool normal);

    int32_t m_kind = kNone;
    int32_t m_id = 0;
    ui::CLabel* m_counter = nullptr;
    // The counter's text at load when it holds "%d", else empty.
    std::u16string m_counterFormat;
    ui::CImage* m_image = nullptr;
};

// The goal type's text from the strings factory with its first "%d" replaced by the
// target; empty without the factory or the string.
std::u16string GoalText(const Value& goalConfig, int32_t target);

} // namespace game
