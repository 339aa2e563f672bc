#pragma once

// The depot where collected products and caged enemies are kept, in boxes of one product
// each; its level gives the number of boxes. It shows up to nine of them, each with the
// product's icon and a fill bar, as scene objects cloned from its own images.
#include "engine/core/Geometry.h"
#include "game/app/Value.h"
#include "game/level/FarmBuilding.h"
#include "game/level/ProductStack.h"

#include <cstdint>
#include <vector>

namespace game {

class CArrowPointer;

class CDepot : public CFarmBuilding {
public:
    explicit CDepot(qe::CScene& scene);
    ~CDepot() override;
    std::unique_ptr<qe::CSceneObject> Clone() const override;
    int32_t GetUpgradeType() const override { return 102; }

    // The plain group test and move: the depot's images share one anchor.
    bool HitTest(const platform::POINT& point) override;
    void SetPosition(float x, float y) override;
    // Taken with a scene and its window: opens the car dialog, or points at the car away.
    bool OnTouch(const platform::POINT& point) override;
    void StartLanding() override;
    void OnLanded() override;
    // The level's image and the shop's box count for it, then the boxes again.
    void SetLevel(int32_t level) override;

    // The scene's group "depot".
    static CDepot* FindDepot(qe::CScene* scene);
    void Setup(CGameWindow* window, CGameScene* scene, int32_t level, int32_t maxLevel);

    // Units of the product in the boxes.
    int32_t GetCount(int32_t productId) const;
    // One stack per box, in the order the boxes were opened.
    const std::vector<ProductStack>& GetStorage() const { return m_storage; }
    // What the player sees, one stack per product (counts may be 0 or below).
    const std::vector<ProductStack>& GetDisplay() const { return m_display; }
    // Whether n more units fit into the product's boxes and the free ones.
    virtual bool CanStore(int32_t productId, int32_t count);
    // StoreGoods with the product's own goal.
    int32_t StoreProduct(int32_t productId, int32_t count);
    // All n units or none (0, and the full depot's arrow); shown as each one arrives.
    int32_t StoreGoods(int32_t productId, int32_t goalType, int32_t count);
    // Stored and shown at once, counted for the product's goal.
    void AddGoods(int32_t productId, int32_t count);
    // A flying unit reached the depot.
    virtual void OnProductArrived(int32_t productId);
    // Takes at most count units out; the units taken.
    virtual int32_t TakeGoods(int32_t productId, int32_t count);

    int32_t GetCapacity() const { return m_capacity; }
    CArrowPointer* GetArrow() const { return m_arrow; }
    const std::vector<zj::misc::CVector2>& GetBoxSlots() const { return m_boxSlots; }
    // The objects of the last box refresh still in the scene.
    std::vector<qe::CSceneObject*> GetShownObjects() const;
    // Builds the shown boxes again from the display list.
    void RefreshBoxes();

protected:
    CDepot(const CDepot& other);

private:
    void AddToStorage(const ProductStack& stack, bool updateDisplay);
    void RemoveFromStorage(const ProductStack& stack);
    void AddToDisplay(int32_t productId, int32_t count);
    void RemoveFromDisplay(int32_t productId, int32_t count);
    // Box, icon and fill bar of one slot for remaining units of the stack.
    void ShowBox(size_t slot, const ProductStack& stack, int32_t remaining);
    // A shown clone of the depot's child image at the depth, added to the scene.
    qe::CSceneObject* AddShownClone(const zj::core::CKeyString& id, float depth);
    void ShowFullArrow();
    static ProductStack MakeStack(int32_t productId, int32_t count);

    int32_t m_capacity = 0;
    std::vector<ProductStack> m_storage;
    std::vector<ProductStack> m_display;
    std::vector<qe::CObjectHandle> m_shown;
    CArrowPointer* m_arrow = nullptr;
    int32_t m_rows = 3;
    int32_t m_columns = 3;
    std::vector<zj::misc::CVector2> m_boxSlots;
    zj::misc::CVector2 m_fillBarSize{0, 0};
    Value m_config;
};

// The product's "goal" in the products configuration.
int32_t GetProductGoal(int32_t productId);

} // namespace game
