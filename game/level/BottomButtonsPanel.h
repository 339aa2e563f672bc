#pragma once

// The level screen's sliding panels of buy buttons along the bottom edge: a strip
// ("content") of bottom buttons that slides in from the screen edge when opened and out
// when closed, in the time of the "show" and "hide" effects for a slide across its width.
#include "game/app/Value.h"
#include "game/level/BottomButton.h"
#include "game/ui/Widget.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace game::fx::tween {
class Tweener;
}

namespace game {

struct BottomPanelEffect {
    float delay = 0; // ms
    float time = 200; // ms for a slide across the full width
    short easing = 4; // quad
    short mode = 0;
};

struct BottomPanelEffects {
    BottomPanelEffect show{0, 200, 4, 1};
    BottomPanelEffect hide{0, 200, 4, 0};
};

// The defaults, each of "show" and "hide" that is an object replacing its effect: "delay" and
// "time" in seconds, "transition" and "equation" by name; a missing member reads as 0.
BottomPanelEffects ReadBottomPanelEffects(const Value& section);
// The program run's pair, read from effects.config "level_bottom_panel" on the first call.
BottomPanelEffects& GetBottomPanelEffects();

class CBottomButtonsPanel : public ui::CWidget {
public:
    using PressCallback = std::function<void(const CBottomButton*)>;

    struct AnimalEntry {
        int32_t animalId = 0;
        bool available = false;
    };
    // Type 0 empty, 1 a booster id, 2 a pets.config id.
    struct BoosterPetEntry {
        int32_t type = 0;
        int32_t id = 0;
    };

    CBottomButtonsPanel(const zj::core::CKeyString& name, int32_t layer, uint32_t eventMask);
    ~CBottomButtonsPanel() override;
    // The buttons and the content are held by plain pointers: a panel is never copied.
    zj::gui::CBaseWidget* Clone() override { return nullptr; }
    // The alignment, paddings, content, corner anchors and cost icon; the content closed.
    void Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates) override;
    // The slide advances with the application clock.
    void Update() override;
    // A button's press goes to the callback; nothing goes on to the parent.
    void OnEvent(const char* name, zj::gui::CBaseWidget* sender) override;

    CBottomButton* AddButton();
    void SetAnimalButtons(const std::vector<AnimalEntry>& entries);
    void SetBoosterPetButtons(const std::vector<BoosterPetEntry>& entries, const LevelDiscount* discount);
    // The content packed to the screen edge with its paddings, the panel as wide as it, and
    // the content at the point of the open state.
    void Layout();
    void Open();
    void Close();
    // Moves the content's x to the target's in the effect's time for the share of the width.
    void Slide(const zj::misc::CVector2& target, const BottomPanelEffect& effect);
    void SetMoney(int32_t money);
    void RefreshFromShop();
    // The booster pet button of that booster pet id's pet, or null.
    CBottomButton* FindPetButton(int32_t boosterPetId) const;
    CBottomButton* FindBoosterButton(int32_t boosterId) const;
    void SetPressCallback(PressCallback callback) { m_onPress = std::move(callback); }
    void SetClosable(bool closable) { m_closable = closable; }

    bool IsOpen() const { return m_open; }
    bool IsClosable() const { return m_closable; }
    bool IsRightAligned() const { return m_rightAligned; }
    ui::CWidget* GetContent() const { return m_content; }
    float GetWidth() const { return m_width; }
    const zj::misc::CVector2& GetCurrentPoint() const { return m_current; }
    zj::misc::CVector2 GetClosedPoint() const;
    const std::vector<CBottomButton*>& GetButtons() const { return m_buttons; }
    int32_t GetPaddingFront() const { return m_paddingFront; }
    int32_t GetPaddingBack() const { return m_paddingBack; }

private:
    void PlaceContent();

    bool m_rightAligned = true;
    bool m_open = false;
    bool m_closable = true;
    ui::CWidget* m_content = nullptr;
    zj::misc::CVector2 m_current{0, 0};
    float m_width = 0;
    std::shared_ptr<fx::tween::Tweener> m_tweener;
    PressCallback m_onPress;
    int32_t m_paddingFront = 0;
    int32_t m_paddingBack = 0;
    std::vector<CBottomButton*> m_buttons;
    zj::res::CAssetKey m_costIcon;
};

// "bottom_buttons_panel".
class CNormalBottomButtonsPanel : public CBottomButtonsPanel {
public:
    CNormalBottomButtonsPanel(const zj::core::CKeyString& name, int32_t layer, uint32_t eventMask);
};

// "wide_bottom_buttons_panel".
class CWideBottomButtonsPanel : public CBottomButtonsPanel {
public:
    CWideBottomButtonsPanel(const zj::core::CKeyString& name, int32_t layer, uint32_t eventMask);
};

// The normal panels among the path query's results, in the order found, each once.
std::vector<CNormalBottomButtonsPanel*> FindNormalBottomButtonsPanels(
    const std::string& path, zj::gui::CBaseWidget* root);

} // namespace game
