/*
 * Load turns names into ids and holds numbers within bounds; Execute hands the results to the
 * level or to the context. The commands that use the level directly do nothing when there is none.
 * CAddMoneyFor alone looks up its number when it runs, so it pays the price the shop holds at that
 * moment.
 */
#include "game/tutorial/ResourceCommands.h"

#include "engine/core/SettingsGroup.h"
#include "game/app/ConfigManager.h"
#include "game/app/GameAccessors.h"
#include "game/profile/ClientShop.h"
#include "game/tutorial/Attributes.h"
#include "game/tutorial/Context.h"
#include "game/tutorial/NameTables.h"

namespace game::tutorial::cmd {

void CAddMoney::Execute(CContext& context)
{
    if (ITutorialLevel* level = context.GetLevel())
        level->ChangeMoney(m_value);
}

void CAddMoneyFor::Load(const zj::core::CSettingsGroup& element)
{
    // "product" wins over "action". With neither, the kind stays kNone and Execute gives nothing.
    if (element.HasAttribute(AttributeKey("product"))) {
        m_kind = kProduct;
        m_productId = ProductIdFromName(ReadText(element, "product"));
    } else if (ReadText(element, "action") == "fill_well") {
        m_kind = kFillWell;
    }
}

// Every failed lookup (no shop, unknown product, no well entry) gives 0, which Execute takes as
// nothing to pay out.
int32_t CAddMoneyFor::Amount() const
{
    profile::CClientShop* shop = GetShopClient();
    if (!shop)
        return 0;
    if (m_kind == kProduct) {
        const profile::ShopProduct* product = shop->FindProduct(m_productId);
        return product ? product->priceBuy : 0;
    }
    if (m_kind == kFillWell) {
        // The level's well was loaded at the shop's level of it.
        const profile::ShopBuilding* well = shop->GetUpgradeLevels(profile::CClientShop::kWell);
        // Only a well level carries a fill price. The cast turns a missing entry, or one of
        // another kind, into null and so into a price of 0.
        const auto* entry =
            well ? dynamic_cast<const profile::WellLevel*>(profile::FindUpgradeLevel(well->levels, well->level)) : nullptr;
        return entry ? entry->fillPrice : 0;
    }
    return 0;
}

void CAddMoneyFor::Execute(CContext& context)
{
    ITutorialLevel* level = context.GetLevel();
    if (!level || m_kind == kNone)
        return;
    const int32_t amount = Amount();
    if (amount > 0)
        level->ChangeMoney(amount);
}

void CAddToStorage::Load(const zj::core::CSettingsGroup& element)
{
    m_productId = ProductIdFromName(ReadText(element, "type"));
    // A missing count becomes 0, and Execute then leaves the depot alone.
    m_count = ReadBounded(element, "count", 0, 0, kCountLimit);
}

void CAddToStorage::Execute(CContext& context)
{
    ITutorialLevel* level = context.GetLevel();
    if (level && m_count >= 1)
        level->AddGoods(m_productId, m_count);
}

void CAddBooster::Load(const zj::core::CSettingsGroup& element)
{
    const std::string name = ReadText(element, "type");
    m_boosterId = BoosterIdFromName(name);
    // The animal lookup runs only when the name is no booster, so the two ids are never both set
    // and Execute can choose by m_boosterId alone.
    m_boosterPetId = m_boosterId == 0 ? PetIdToBoosterPetId(AnimalIdFromName(name)) : 0;
    m_count = ReadBounded(element, "count", 1, 0, kCountLimit);
}

void CAddBooster::Execute(CContext& context)
{
    if (m_boosterId != 0)
        context.AddBoosters(m_boosterId, m_count);
    else
        context.AddBoosterPets(m_boosterPetId, m_count);
}

void CSetWater::Load(const zj::core::CSettingsGroup& element) { m_value = ReadFloat(element, "value", 0.0f); }

void CSetWater::Execute(CContext& context)
{
    ITutorialLevel* level = context.GetLevel();
    if (level && m_value == 0.0f)
        level->ClearWater();
}

void CFillWell::Execute(CContext& context)
{
    if (ITutorialLevel* level = context.GetLevel())
        level->FillWell();
}

void CInfiniteWater::Execute(CContext& context)
{
    if (ITutorialLevel* level = context.GetLevel())
        level->SetInfiniteWater(m_value);
}

void CTimeRemains::Execute(CContext& context) { context.SetTimeRemains(m_value); }

void CCarTravelTime::Execute(CContext& context) { context.SetCarTravelTime(m_value); }

void CHouseTimeRemains::Load(const zj::core::CSettingsGroup& element)
{
    m_houseId = HouseIdFromName(ReadText(element, "target"));
    // The upper bound keeps the later conversion in range: 86400 seconds times 1000 is 86,400,000,
    // which fits in 32 bits.
    m_seconds = ReadBounded(element, "value", 0.0f, 0.0f, static_cast<float>(kSecondsLimit));
}

void CHouseTimeRemains::Execute(CContext& context) { context.SetHouseTimeRemains(m_houseId, m_seconds); }

} // namespace game::tutorial::cmd
