#pragma once

// The store of the game's tuning: thirteen JSON files under "project/" loaded at once
// when the store is first asked for, with typed lookups into them, and a cache of any
// other project file by name. Files come through the default file access list, so one in
// the shared data folder wins over the working folder's. Main thread only.
#include "engine/core/KeyString.h"
#include "game/app/Value.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace game {

class CConfigManager {
public:
    // The store, made and loaded on the first call.
    static CConfigManager* GetInstance();
    // Destroys the store; the next GetInstance loads the files again.
    static void Release();

    CConfigManager();
    ~CConfigManager();
    CConfigManager(const CConfigManager&) = delete;
    CConfigManager& operator=(const CConfigManager&) = delete;

    // The parsed file, or null: an unreadable file is logged, an unparsable one is not.
    static Value LoadConfig(const std::u16string& path);

    // The first element of config's "list" whose "id" (read as an int) is id, else notFound.
    const Value& FindById(const Value& config, int id) const;
    const Value& GetGoal(int id) const { return FindById(m_goals, id); }
    const Value& GetProduct(int id) const { return FindById(m_products, id); }
    const Value& GetProductsSettings() const { return m_products["config"]; }
    const Value& GetPet(int id) const { return FindById(m_pets, id); }
    const Value& GetPetsSettings() const { return m_pets["config"]; }
    const Value& GetTransport(int id) const { return FindById(m_transport, id); }
    const Value& GetOutbuilding(int id) const { return FindById(m_outbuildings, id); }
    const Value& GetHouse(int type) const { return FindById(m_houses, type); }
    const Value& GetHousesSettings() const { return m_houses["config"]; }
    const Value& GetSoundSettings() const { return m_sound["config"]; }
    const Value& GetMiscSettings() const { return m_misc["config"]; }
    const Value& GetMapSettings() const { return m_map["config"]; }
    const Value& GetBooster(const int& id) const { return FindById(m_boosters, id); }
    const Value& GetScale9Images() const { return m_scale9["images"]; }
    // The entries of tournament.config "bonus", not its top-level "list".
    const Value& GetTournamentBonus(int id) const { return FindById(m_tournament["bonus"], id); }

private:
    Value m_notFound;
    Value m_goals;
    Value m_products;
    Value m_pets;
    Value m_transport;
    Value m_outbuildings;
    Value m_productions; // loaded with the others; nothing looks into it
    Value m_houses;
    Value m_sound;
    Value m_misc;
    Value m_map;
    Value m_boosters;
    Value m_scale9;
    Value m_tournament;
};

// Conversions between the configuration's id spaces; 0 for any other input.
int PetIdToBoosterPetId(int petId);
int BoosterPetIdToPetId(int boosterPetId);
int TransportIdToBuildingType(int transportId);
int BuildingTypeToTransportId(int buildingType);
int BuildingTypeToOutbuildingId(int buildingType);
// A level aim type (6..27) to the tournament's scoring code.
int TournamentAimCode(int aimType);

// The icon of a prize: kind 3 a booster's "icon_image", kind 4 a helper animal's "icon",
// kinds 1, 2, 5 and 6 the "icon" of tournament.config "prizes"; empty otherwise.
zj::core::CKeyStringStorage<88> GetPrizeIconName(int kind, int id);

// The parsed file "project/" + name, read once and kept for the run (null when it does
// not parse). A file that cannot be read gives the shared null Value and is tried again
// on the next call.
Value& GetProjectConfig(const std::string& name);

// The text of a file found through the default access list; false when none maps it or it
// is longer than maxBytes, which is checked before anything is copied.
bool ReadProjectFile(const std::u16string& path, std::string* text, size_t maxBytes = SIZE_MAX);

} // namespace game
