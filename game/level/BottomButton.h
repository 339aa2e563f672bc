#pragma once

// One buy button of the level's bottom panels: a production animal bought with level
// money, or a booster or booster pet the player owns or buys, with its icon and either its
// price (with the level's discount) or the number owned.
#include "game/level/LevelDiscount.h"
#include "game/ui/Widget.h"

#include <cstdint>
#include <optional>

namespace game::ui {
class CImage;
class CLabel;
} // namespace game::ui

namespace game {

class CBottomButton : public ui::CWidget {
public:
    enum Kind : int32_t { kNone = 0, kAnimal = 1, kBoosterPet = 2, kBooster = 3 };

    // Named "bottom_button", loaded from "game_bottom_button_template", its count hidden.
    CBottomButton();
    // The parts hold plain pointers into the tree: a button is never copied.
    zj::gui::CBaseWidget* Clone() override { return nullptr; }
    // The game widget's load, then the count label "/count" and the icon "button/icon".
    void Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates) override;
    // "pressed" from the child "button" goes up as this button's press; the rest goes up as it is.
    void OnEvent(const char* name, zj::gui::CBaseWidget* sender) override;

    void SetIcon(const zj::core::CKeyString& imageId);
    // A products.config id; one not yet available shows its unlock level instead of a price.
    void SetAnimal(int32_t animalId, bool available);
    // A pets.config id.
    void SetPet(int32_t petId, const LevelDiscount* discount);
    void SetBooster(int32_t boosterId, const LevelDiscount* discount);
    // No item: a disabled button that shows nothing.
    void SetEmpty();
    void SetMoney(int32_t money);
    // The owned count and, while none is owned, the price of the shop's record.
    void RefreshFromShop();
    // Whether the level's discount names this booster or booster pet.
    bool IsDiscounted() const;
    // The price, discount and count parts for the state, and the icon's alpha.
    void UpdatePrice();
    void AddCount(int32_t n);

    int32_t GetKind() const { return m_kind; }
    int32_t GetAnimalId() const { return m_animalId; }
    int32_t GetPetId() const { return m_petId; }
    int32_t GetBoosterId() const { return m_boosterId; }
    int32_t GetCost() const { return m_cost; }
    int32_t GetCount() const { return m_count; }
    ui::CImage* GetIcon() const { return m_icon; }

private:
    void FindParts();
    // The child "button" disabled, with its "disabled" picture when it names one.
    void DisableButton();
    // The discounted price and percent; false when there is no discount for the item.
    bool ShowDiscount();

    int32_t m_kind = kNone;
    int32_t m_animalId = 0;
    int32_t m_petId = 0;
    int32_t m_boosterId = 0;
    int32_t m_cost = 0;
    int32_t m_money = 0;
    int32_t m_count = 0;
    ui::CLabel* m_countLabel = nullptr;
    ui::CImage* m_icon = nullptr;
    std::optional<LevelDiscount> m_discount;
};

} // namespace game
