/*
 * Prerequisites are made by the factory from child elements and judge a level model, so they need
 * no running level. Start conditions are trigger groups instead: they need a context and go
 * through the same helpers as the waits of a step. The subject prerequisites turn a name into an
 * id at load and compare it later with the player's level data or the level's first buildings.
 */
#include "game/tutorial/Prerequisites.h"

#include "engine/core/SettingsGroup.h"
#include "engine/res/KeyStringValue.h"
#include "game/app/ConfigManager.h"
#include "game/app/GameAccessors.h"
#include "game/level/LevelModel.h"
#include "game/profile/ClientInfo.h"
#include "game/profile/ClientLevels.h"
#include "game/tutorial/NameTables.h"
#include "game/tutorial/TutorialFactory.h"

#include <list>

namespace game::tutorial {

namespace {
const zj::core::CKeyStringStorage<88> kHouseKey("house");
const zj::core::CKeyStringStorage<88> kBoosterKey("booster");
const zj::core::CKeyStringStorage<88> kTransportKey("transport");
const zj::core::CKeyStringStorage<88> kIdKey("id");
const zj::core::CKeyStringStorage<88> kValueKey("value");
} // namespace

void CTutorialPrerequisites::Load(const zj::core::CSettingsGroup& element)
{
    for (const zj::core::CSettingsGroup* child = element.GetFirstChild(); child; child = child->GetNextSibling()) {
        if (child->GetName().GetLength() == 0)
            continue;
        // Only made objects are stored, so Check can call each one without a null test. An element
        // that yields nothing drops out and the others decide alone.
        if (auto made = CreateAndLoad(GetPrerequisiteFactory(), "prerequisite", *child))
            m_prerequisites.push_back(std::move(made));
    }
}

bool CTutorialPrerequisites::Check(const CMissionLevelModel& level) const
{
    for (const auto& prerequisite : m_prerequisites) {
        if (!prerequisite->Check(level))
            return false;
    }
    return true;
}

void CTutorialStartContitions::Load(const zj::core::CSettingsGroup& element)
{
    for (const zj::core::CSettingsGroup* child = element.GetFirstChild(); child; child = child->GetNextSibling()) {
        // Each "condition" becomes one group. With two conditions of two triggers each, one
        // trigger from each condition has to fire; both from the same one are not enough.
        if (zj::res::KeyText(child->GetName()) != "condition")
            continue;
        m_groups.push_back(std::make_unique<CTriggerGroup>());
        LoadTriggerGroup(*child, *m_groups.back());
    }
}

bool CTutorialStartContitions::Check(CContext& context) { return CheckTriggerGroups(m_groups, m_started, context); }

// Also clears m_started, so the next Check arms the groups again.
void CTutorialStartContitions::Reset() { StopTriggerGroups(m_groups, m_started); }

namespace prq {

void CSubjectPrerequisite::Load(const zj::core::CSettingsGroup& element)
{
    // The kind is set even when the name is unknown; the id is then 0.
    if (element.HasAttribute(kHouseKey)) {
        m_kind = kHouse;
        m_houseId = HouseIdFromName(element.GetAttribute(kHouseKey));
    } else if (element.HasAttribute(kBoosterKey)) {
        m_kind = kBooster;
        const std::string& name = element.GetAttribute(kBoosterKey);
        m_boosterId = BoosterIdFromName(name);
        // A name outside the booster table is taken as an animal. m_boosterId stays 0, and
        // CMeetFirstTime relies on that to choose the booster pet lookup.
        if (m_boosterId == 0)
            m_boosterPetId = PetIdToBoosterPetId(AnimalIdFromName(name));
    } else if (element.HasAttribute(kTransportKey)) {
        m_kind = kTransport;
        m_transportId = TransportIdFromName(element.GetAttribute(kTransportKey));
    }
}

bool CMeetFirstTime::Check(const CMissionLevelModel& level)
{
    const profile::CClientLevels* levels = GetLevelsClient();
    if (!levels)
        return false;
    int32_t first = 0;
    switch (m_kind) {
    case kHouse:
        first = levels->GetFirstMissionOfHouse(m_houseId);
        break;
    case kBooster:
        first = m_boosterId != 0 ? levels->GetFirstMissionOfAccelerator(m_boosterId)
                                 : levels->GetFirstMissionOfBoosterPet(m_boosterPetId);
        break;
    case kTransport:
        // Transports have no lookup of their own here: the id is first turned into a building type
        // and then asked for like a house.
        first = levels->GetFirstMissionOfHouse(TransportIdToBuildingType(m_transportId));
        break;
    default:
        return false;
    }
    return first == level.GetMissionId();
}

bool CContains::Check(const CMissionLevelModel& level)
{
    // A booster or transport subject never matches, as only buildings are compared.
    if (m_kind != kHouse)
        return false;
    std::list<StartBuilding> buildings;
    level.GetStartBuildings(buildings);
    for (const StartBuilding& building : buildings) {
        if (building.type == m_houseId)
            return true;
    }
    return false;
}

void CFlag::Load(const zj::core::CSettingsGroup& element)
{
    m_id = element.GetAttribute(kIdKey);
    m_value = element.GetAttribute(kValueKey) == "true";
}

bool CFlag::Check(const CMissionLevelModel& level)
{
    if (m_id != "grass_tutorial_allowed")
        return false;
    const profile::CClientInfo* info = GetInfoClient();
    const int32_t max = info ? info->GetMaxGrassTutorialLevel() : 0;
    const int32_t mission = level.GetMissionId();
    // Without a positive limit, and on mission 1, the answer is false whichever value the script
    // asks for.
    if (max <= 0 || mission == 1)
        return false;
    // With a limit of 5, mission 3 passes for "true" and mission 6 for any other value.
    return (mission <= max) == m_value;
}

bool CLevelUncompleted::Check(const CMissionLevelModel& level) { return !level.WasCompletedBefore(); }

} // namespace prq

} // namespace game::tutorial
