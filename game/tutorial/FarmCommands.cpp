/*
 * Tutorial script commands that set up and steer a farm level: buildings, animals, products, grass
 * and a few rule switches. Where a command has a Load here, it turns the settings element into
 * ids, numbers and flags, and Execute later applies them to the context it is given. Some go
 * through the context's level operations, others straight to the level port, which is null off a
 * level and so is checked first. Positions stay unresolved until Execute, because resolving them
 * needs the level.
 */
#include "game/tutorial/FarmCommands.h"

#include "engine/core/SettingsGroup.h"
#include "game/tutorial/Context.h"
#include "game/tutorial/NameTables.h"

#include <algorithm>
#include <cmath>

namespace game::tutorial::cmd {

namespace {
constexpr int32_t kWellType = 103;
} // namespace

void CCreateHouse::Load(const zj::core::CSettingsGroup& element)
{
    m_type = HouseIdFromName(ReadText(element, "type"));
    m_place = ReadInt(element, "position", 0);
    m_level = ReadInt(element, "level", 0);
    // The maximum is never below the starting level: level 3 without max_level gives 3, level 1
    // with max_level 4 gives 4.
    m_maxLevel = std::max(ReadInt(element, "max_level", 0), m_level);
    m_water = ReadFloat(element, "water", 0.0f);
}

void CCreateHouse::Execute(CContext& context)
{
    context.CreateHouse(m_type, m_place, m_level, m_maxLevel);
    ITutorialLevel* level = context.GetLevel();
    // Only a zero water value, also the default, empties a well, and only after it has been
    // created; a nonzero value leaves its water alone.
    if (level && m_type == kWellType && m_water == 0.0f)
        level->ClearWater();
}

void CCreatePet::Load(const zj::core::CSettingsGroup& element)
{
    m_animalId = AnimalIdFromName(ReadText(element, "type"));
    // Negative means no hunger was given, so Execute leaves the new animal's own value; 0 is a
    // real setting and is applied.
    m_hunger = ReadFloat(element, "hunger", -1.0f);
}

void CCreatePet::Execute(CContext& context)
{
    qe::CSceneObject* animal = context.CreatePet(m_animalId);
    ITutorialLevel* level = context.GetLevel();
    if (animal && level && m_hunger >= 0.0f)
        level->SetHungerFraction(animal, m_hunger);
}

void CCreateProduct::Load(const zj::core::CSettingsGroup& element)
{
    m_productId = ProductIdFromName(ReadText(element, "type"));
    m_position = ReadPosition(element, "position");
}

void CCreateProduct::Execute(CContext& context)
{
    if (ITutorialLevel* level = context.GetLevel())
        level->CreateLyingProduct(m_productId, ResolvePosition(m_position, *level));
}

void CPlantGrass::Load(const zj::core::CSettingsGroup& element)
{
    // Any other mode, or none, takes the PlantGrass branch, where the volume is not used.
    m_single = ReadText(element, "mode") == "single";
    m_position = ReadPosition(element, "position");
    if (m_position.kind == Position::kNone)
        m_position.kind = Position::kRandom;
    m_volume = CutToWhole(ReadFloat(element, "volume", 0.0f));
}

void CPlantGrass::Execute(CContext& context)
{
    ITutorialLevel* level = context.GetLevel();
    // A tuft of size 0 would be no grass.
    if (!level || (m_single && m_volume < 1))
        return;
    const CVector2 point = ResolvePosition(m_position, *level);
    // Truncation goes toward zero: (12.7, -3.5) becomes (12, -3).
    const CVector2 whole{std::trunc(point.x), std::trunc(point.y)};
    if (m_single)
        level->AddGrass(whole, m_volume);
    else
        level->PlantGrass(whole, true);
}

void CRemoveGrass::Execute(CContext& context)
{
    if (ITutorialLevel* level = context.GetLevel())
        level->RemoveAllGrass();
}

void CGrassPriority::Load(const zj::core::CSettingsGroup& element) { m_enabled = ReadFlag(element, "enabled"); }

void CGrassPriority::Execute(CContext& context)
{
    if (ITutorialLevel* level = context.GetLevel())
        level->SetGrassPriority(m_enabled);
}

void COpenPlace::Load(const zj::core::CSettingsGroup& element) { m_place = ReadInt(element, "position", 0); }

void COpenPlace::Execute(CContext& context)
{
    // Opening a place means hiding the glade that covers it.
    if (ITutorialLevel* level = context.GetLevel())
        level->SetGladeHidden(m_place, true);
}

void CLockHouse::Load(const zj::core::CSettingsGroup& element)
{
    m_type = HouseIdFromName(ReadText(element, "type"));
    m_lock = ReadFlag(element, "lock", true);
}

void CLockHouse::Execute(CContext& context) { context.LockHouse(m_type, m_lock); }

void CPetProduce::Execute(CContext& context) { context.ProducePets(); }

void CPetCanProduce::Execute(CContext& context)
{
    if (ITutorialLevel* level = context.GetLevel())
        level->SetPetsCanProduce(m_value);
}

void CPetHunger::Load(const zj::core::CSettingsGroup& element)
{
    m_animalId = AnimalIdFromName(ReadText(element, "type"));
    // Unlike the hunger of CCreatePet, a missing value is not skipped: 0 is applied.
    m_fraction = ReadFloat(element, "value", 0.0f);
}

void CPetHunger::Execute(CContext& context) { context.SetPetHunger(m_animalId, m_fraction); }

void CEnemyCanEscape::Execute(CContext& context) { context.SetEnemyCanEscape(m_value); }

void CDropCrystals::Execute(CContext& context) { context.SetDropCrystals(m_value); }

} // namespace game::tutorial::cmd
