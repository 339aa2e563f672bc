/*
 * Keeps goods in a limited number of boxes and draws them as cloned images. Two lists carry the
 * state: m_storage has one stack per box and decides what fits, while m_display has one stack per
 * product and decides what is drawn. StoreGoods changes only the storage and OnProductArrived lets
 * the display catch up unit by unit; AddGoods and TakeGoods change both at once. Each change of
 * the display ends in RefreshBoxes, which throws the old clones away and builds new ones. Setup
 * has to run first, since it reads the configuration, the slot positions and the capacity these
 * steps use.
 */
#include "game/level/Depot.h"

#include "game/app/ConfigManager.h"
#include "game/app/GameAccessors.h"
#include "game/level/Car.h"
#include "game/level/GameScene.h"
#include "game/level/SceneWidgets.h"
#include "game/profile/ClientShop.h"
#include "qe/ImageObject.h"
#include "qe/Scene.h"

#include <algorithm>
#include <string>

namespace game {

namespace {

constexpr int32_t kOutbuildingDepot = 1;
constexpr int32_t kCarDialogEvent = 3;

// Slots count from 0 but the image ids from 1: slot 0 is "box_1".
zj::core::CKeyStringStorage<88> BoxId(size_t slot) { return zj::res::MakeKey("box_" + std::to_string(slot + 1)); }

const profile::ShopProduct* FindShopProduct(int32_t productId)
{
    profile::CClientShop* shop = GetShopClient();
    return shop != nullptr ? shop->FindProduct(productId) : nullptr;
}

} // namespace

int32_t GetProductGoal(int32_t productId)
{
    return CConfigManager::GetInstance()->GetProduct(productId)["goal"].AsInt();
}

CDepot::CDepot(qe::CScene& scene) : CFarmBuilding(scene)
{
}

// A copy keeps the configuration and the goods; what Setup and the box refresh bound in
// the scene and the HUD is the original's.
CDepot::CDepot(const CDepot& other)
    : CFarmBuilding(other), m_capacity(other.m_capacity), m_storage(other.m_storage), m_display(other.m_display),
      m_rows(other.m_rows), m_columns(other.m_columns), m_boxSlots(other.m_boxSlots),
      m_fillBarSize(other.m_fillBarSize), m_config(other.m_config)
{
}

// The shown objects are the scene's and go with it.
CDepot::~CDepot() = default;

std::unique_ptr<qe::CSceneObject> CDepot::Clone() const
{
    return std::unique_ptr<qe::CSceneObject>(new CDepot(*this));
}

CDepot* CDepot::FindDepot(qe::CScene* scene)
{
    return scene != nullptr ? dynamic_cast<CDepot*>(scene->GetGroupObject(zj::res::MakeKey("depot"))) : nullptr;
}

bool CDepot::HitTest(const platform::POINT& point) { return qe::CGroupObject::HitTest(point); }
void CDepot::SetPosition(float x, float y) { qe::CGroupObject::SetPosition(x, y); }

// The configuration, the slot positions and the bar size are read before SetLevel, because
// SetLevel ends in RefreshBoxes, which draws with all three.
void CDepot::Setup(CGameWindow* window, CGameScene* scene, int32_t level, int32_t maxLevel)
{
    Keep(window, scene, level, maxLevel);
    m_config = CConfigManager::GetInstance()->GetOutbuilding(kOutbuildingDepot);
    m_fallingSpeed = m_config["falling_speed"].AsFloat() / 1000.0f;
    BindUpgradeWidget("upgrade_depot_button");
    m_boxSlots.clear();
    qe::CImageObject* slot = nullptr;
    // Stops at the first id without an image, so a gap in the numbering hides the boxes behind it.
    for (size_t n = 0; TryGetImageChild(BoxId(n), &slot); ++n)
        m_boxSlots.push_back(slot->GetPosition());
    qe::CImageObject* fill = GetImageChild(zj::res::MakeKey("progress"));
    m_fillBarSize = fill != nullptr ? fill->GetSize() : zj::misc::CVector2{0, 0};
    SetLevel(level);
    m_arrow = dynamic_cast<CArrowPointer*>(GetImageChild(zj::res::MakeKey("depot_arrow")));
    if (m_arrow != nullptr)
        m_arrow->SetScene(scene);
    // The level's image stays hidden until StartLanding clears the flag.
    if (m_levelImage != nullptr)
        m_levelImage->AddFlags(kFlagHidden);
    ShowUpgradeWidget(false);
}

void CDepot::SetLevel(int32_t level)
{
    ShowLevel(level);
    profile::CClientShop* shop = GetShopClient();
    const profile::DepotLevel* record = shop != nullptr ? shop->FindDepotLevel(level) : nullptr;
    // Without a record for the level no new box can be opened; only the room left in boxes already
    // open counts.
    m_capacity = record != nullptr ? record->count : 0;
    RefreshBoxes();
}

void CDepot::StartLanding()
{
    // The fall ends at the child named after the depot's own id, such as "depot_01" for the id
    // "depot", or at the depot's own position if there is none.
    qe::CImageObject* first = GetImageChild(zj::res::MakeKey(std::string(zj::res::KeyText(GetId())) + "_01"));
    const zj::misc::CVector2 to = first != nullptr ? first->GetPosition() : GetPosition();
    CGameObject::StartLanding();
    StartFall(to);
    ClearFlags(kFlagHidden);
    Lock();
    if (m_levelImage != nullptr)
        m_levelImage->ClearFlags(kFlagHidden);
}

void CDepot::OnLanded()
{
    CGameObject::OnLanded();
    FinishFall();
    // ShowBox derives its depths from the depot's z, so the boxes are built again once the fall is
    // finished.
    RefreshBoxes();
    FireLanded();
}

bool CDepot::OnTouch(const platform::POINT&)
{
    if (m_gameScene == nullptr || m_gameScene->GetGameWindow() == nullptr)
        return false;
    CCar* car = m_gameScene->GetCar();
    // The touch counts as taken even when nothing happens, as with a locked car here or with all
    // goals complete below.
    if (car == nullptr || car->HasFlag(kFlagNoTouch))
        return true;
    if (car->IsOnTrip()) {
        car->ShowArrow();
        PlayConfigSound(CConfigManager::GetInstance()->GetSoundSettings()["action_fail"]);
    } else if (!m_gameScene->AreGoalsComplete()) {
        m_gameScene->SendEvent(kCarDialogEvent);
    }
    return true;
}

// Counts the storage, not the display, so units still flying to the depot are included.
int32_t CDepot::GetCount(int32_t productId) const
{
    int32_t count = 0;
    for (const ProductStack& box : m_storage) {
        if (box.GetId() == productId)
            count += box.count;
    }
    return count;
}

bool CDepot::CanStore(int32_t productId, int32_t count)
{
    // Without the shop's record, or with a box that holds nothing, there is no room.
    const profile::ShopProduct* record = FindShopProduct(productId);
    if (record == nullptr || record->boxCapacity <= 0)
        return false;
    // Sums in 64 bits, so that many boxes or a large box capacity cannot overflow the comparison
    // below.
    int64_t free = 0;
    int64_t boxes = 0;
    for (const ProductStack& box : m_storage) {
        ++boxes;
        if (box.GetId() == productId)
            free += box.boxCapacity - box.count;
    }
    if (count <= free)
        return true;
    // What the open boxes cannot take must fit into unopened ones. With 9 boxes allowed, 8 open,
    // 10 units per box and 4 units free, 14 units fit (1 * 10 >= 10) and 15 do not. If more boxes
    // are open than the level allows, the left side is negative and the answer is no.
    return (static_cast<int64_t>(m_capacity) - boxes) * record->boxCapacity >= count - free;
}

int32_t CDepot::StoreProduct(int32_t productId, int32_t count)
{
    return StoreGoods(productId, GetProductGoal(productId), count);
}

int32_t CDepot::StoreGoods(int32_t productId, int32_t goalType, int32_t count)
{
    if (count <= 0)
        return 0;
    if (!CanStore(productId, count)) {
        ShowFullArrow();
        return 0;
    }
    // The display is left alone: the units are already stored and counted for the goal, but each
    // is drawn only when OnProductArrived reports it.
    AddToStorage(MakeStack(productId, count), false);
    if (m_gameScene != nullptr)
        m_gameScene->UpdateGoal(goalType, count);
    return count;
}

void CDepot::AddGoods(int32_t productId, int32_t count)
{
    // Unlike StoreGoods, a delivery that does not fit is dropped without showing the arrow.
    if (count <= 0 || !CanStore(productId, count))
        return;
    AddToStorage(MakeStack(productId, count), true);
    if (m_gameScene != nullptr)
        m_gameScene->UpdateGoal(GetProductGoal(productId), count);
}

void CDepot::OnProductArrived(int32_t productId)
{
    // Only the display grows here; StoreGoods has already put the unit into a box, and storing it
    // again would count it twice.
    AddToDisplay(productId, 1);
    if (m_gameScene != nullptr)
        m_gameScene->FireSceneEvent("product stored", Value(static_cast<int>(productId)));
}

int32_t CDepot::TakeGoods(int32_t productId, int32_t count)
{
    const int32_t have = GetCount(productId);
    if (count <= 0 || have <= 0)
        return 0;
    // A request for more than there is takes what there is: 5 asked with 3 held gives 3.
    // RemoveFromStorage relies on this limit, as it lowers the display by the full count it is
    // given.
    const int32_t taken = std::min(count, have);
    RemoveFromStorage(MakeStack(productId, taken));
    if (m_gameScene != nullptr) {
        m_gameScene->ReduceGoal(GetProductGoal(productId), taken);
        Value removed(Value::ValueTypeObject);
        removed["type"] = Value(static_cast<int>(productId));
        removed["count"] = Value(static_cast<int>(taken));
        m_gameScene->FireSceneEvent("product removed", removed);
    }
    return taken;
}

ProductStack CDepot::MakeStack(int32_t productId, int32_t count)
{
    ProductStack stack(count);
    stack.SetProduct(productId);
    return stack;
}

// Tops up the product's open boxes, then opens new ones. With 10 units per box and boxes of 7 and
// 10, adding 15 fills the first with 3 and opens boxes of 10 and 2. It does not check m_capacity
// itself, so callers ask CanStore first.
void CDepot::AddToStorage(const ProductStack& stack, bool updateDisplay)
{
    if (updateDisplay)
        AddToDisplay(stack.GetId(), stack.count);
    const int32_t capacity = stack.boxCapacity;
    int32_t remaining = stack.count;
    for (ProductStack& box : m_storage) {
        if (remaining <= 0)
            break;
        if (box.GetId() != stack.GetId())
            continue;
        if (box.count + remaining <= capacity) {
            box.count += remaining;
            remaining = 0;
        } else if (box.count < capacity) {
            remaining -= capacity - box.count;
            box.count = capacity;
        }
    }
    // A box that holds nothing would never take the rest.
    while (remaining > 0 && capacity > 0) {
        ProductStack box = stack;
        box.count = std::min(remaining, capacity);
        remaining -= box.count;
        m_storage.push_back(std::move(box));
    }
}

void CDepot::RemoveFromStorage(const ProductStack& stack)
{
    int32_t remaining = stack.count;
    // Goes from the newest box to the oldest, so an erase does not shift boxes still to be
    // visited. Taking 5 from boxes of 10, 10 and 2 erases the last and leaves 10 and 7.
    for (size_t i = m_storage.size(); i-- > 0 && remaining > 0;) {
        ProductStack& box = m_storage[i];
        if (box.GetId() != stack.GetId())
            continue;
        // A box with exactly the remaining count goes to the other branch and is erased, because
        // even an empty stack would occupy one of the level's boxes.
        if (box.count > remaining) {
            box.count -= remaining;
            remaining = 0;
        } else {
            remaining -= box.count;
            m_storage.erase(m_storage.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    RemoveFromDisplay(stack.GetId(), stack.count);
}

void CDepot::AddToDisplay(int32_t productId, int32_t count)
{
    const auto entry = std::find_if(
        m_display.begin(), m_display.end(), [productId](const ProductStack& shown) { return shown.GetId() == productId; });
    if (entry != m_display.end())
        entry->count += count;
    else
        m_display.push_back(MakeStack(productId, count));
    RefreshBoxes();
}

void CDepot::RemoveFromDisplay(int32_t productId, int32_t count)
{
    // Units may be taken while still in flight, before the display knows them. The entry then goes
    // below zero and later arrivals make up for it: 3 stored, 2 taken before any arrives gives -2,
    // and after three arrivals 1, the same as the storage.
    const auto entry = std::find_if(m_display.rbegin(), m_display.rend(),
        [productId](const ProductStack& shown) { return shown.GetId() == productId; });
    if (entry != m_display.rend())
        entry->count -= count;
    else
        m_display.push_back(MakeStack(productId, -count));
    RefreshBoxes();
}

std::vector<qe::CSceneObject*> CDepot::GetShownObjects() const
{
    std::vector<qe::CSceneObject*> shown;
    for (const qe::CObjectHandle& handle : m_shown) {
        if (qe::CSceneObject* object = handle.Get())
            shown.push_back(object);
    }
    return shown;
}

// The old clones are removed before m_shown is cleared, as its handles are the depot's only way to
// find them.
void CDepot::RefreshBoxes()
{
    for (qe::CSceneObject* object : GetShownObjects())
        GetScene().RemoveObject(object);
    m_shown.clear();
    // Server records and the configuration only select among the slots there are.
    const size_t slots = std::min({static_cast<size_t>(std::max(m_rows * m_columns, 0)), m_boxSlots.size(),
        m_config["boxes_center"].AsList().size()});
    size_t slot = 0;
    for (const ProductStack& entry : m_display) {
        const int32_t capacity = entry.boxCapacity;
        // A capacity of 0 would never lower the remaining count and one product would fill all the
        // slots left.
        if (capacity <= 0)
            continue;
        // Each pass passes on what is left, not what is in the box: 23 units at 10 per box call
        // ShowBox with 23, 13 and 3. Entries at 0 or below draw nothing, and goods beyond the last
        // slot are not drawn.
        for (int32_t remaining = entry.count; remaining >= 1 && slot < slots; remaining -= capacity)
            ShowBox(slot++, entry, remaining);
    }
}

void CDepot::ShowBox(size_t slot, const ProductStack& stack, int32_t remaining)
{
    const float depth = GetZ();
    const auto at = static_cast<float>(slot);
    const Value& center = m_config["boxes_center"][static_cast<int>(slot)];
    const zj::misc::CVector2 middle{center["x"].AsFloat(), center["y"].AsFloat()};
    // The last box of a row of three lies beneath its left neighbour.
    const float boxDepth = slot % 3 == 2 ? depth + at - 1 : depth + at + 1;
    if (qe::CSceneObject* box = AddShownClone(BoxId(slot), boxDepth))
        box->SetPosition(m_boxSlots[slot].x, m_boxSlots[slot].y);
    // Within a slot the bar lies above the box and the icon above the bar: slot 0 uses depths +1,
    // +2 and +3.
    if (qe::CSceneObject* icon = AddShownClone(stack.GetGameIcon(), depth + at + 3))
        icon->SetPosition(middle.x, middle.y);
    if (qe::CSceneObject* bar = AddShownClone(zj::res::MakeKey("progress"), depth + at + 2)) {
        const float share =
            remaining < stack.boxCapacity ? static_cast<float>(remaining) / static_cast<float>(stack.boxCapacity) : 1.0f;
        const zj::misc::CVector2 size = bar->GetSize();
        // Positions are centres, so a shorter bar has to move down to keep its lower edge. With 3
        // of 10 units and a height of 60 the bar is 18 high and sits 21 below the middle, its
        // lower edge at 30 like that of a full one.
        const float height = size.y * share;
        bar->SetSize(size.x, height);
        // Filled from the bottom of the slot.
        bar->SetPosition(middle.x, middle.y + m_fillBarSize.y / 2 - height / 2);
    }
}

qe::CSceneObject* CDepot::AddShownClone(const zj::core::CKeyString& id, float depth)
{
    qe::CImageObject* image = GetImageChild(id);
    if (image == nullptr)
        return nullptr;
    // The scene gets the raw pointer through AddObject; m_shown holds only handles, which
    // GetShownObjects checks before use.
    qe::CSceneObject* clone = image->Clone().release();
    clone->SetZ(depth);
    clone->ClearFlags(kHiddenFlags);
    GetScene().AddObject(clone);
    m_shown.emplace_back(clone);
    return clone;
}

void CDepot::ShowFullArrow()
{
    if (m_arrow == nullptr)
        return;
    m_arrow->Show(true);
    if (m_levelImage != nullptr) {
        const zj::misc::CVector2 at = m_levelImage->GetPosition();
        const zj::misc::CVector2 size = m_levelImage->GetSize();
        // The upper right corner of the level's image, whose position is its centre: at 100, 200
        // with a size of 40 by 60 the arrow goes to 120, 170.
        m_arrow->SetPosition(at.x + size.x / 2, at.y - size.y / 2);
    }
}

} // namespace game
