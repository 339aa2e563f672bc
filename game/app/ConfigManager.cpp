/*
 * Loads the project's JSON config files and looks up their elements by id. There are two stores:
 * the CConfigManager singleton reads a fixed set of files when first asked for and keeps them
 * until Release, while GetProjectConfig reads a file by name on first request and caches it
 * separately. Small tables translate between related id ranges, and GetPrizeIconName draws on both
 * stores.
 */
#include "game/app/ConfigManager.h"

#include "engine/core/Log.h"
#include "engine/core/TextConversion.h"
#include "engine/fs/DataBlock.h"
#include "engine/fs/FileAccessList.h"

#include <algorithm>
#include <map>

namespace game {

namespace {

CConfigManager* g_instance = nullptr;

// The first element with the id wins. The result points into config, so it must not outlive that
// list.
const Value* FindInList(const Value& config, int id)
{
    for (const Value& element : config["list"].AsList()) {
        if (element["id"].AsInt() == id)
            return &element;
    }
    return nullptr;
}

struct CIdPair {
    int from;
    int to;
};

// 0 stands for no match, so no table may use it as a target.
template <size_t N>
int Convert(const CIdPair (&pairs)[N], int from)
{
    for (const CIdPair& pair : pairs) {
        if (pair.from == from)
            return pair.to;
    }
    return 0;
}

} // namespace

// On failure *text is untouched. An empty file succeeds but leaves *text untouched too, so callers
// should pass in an empty string.
bool ReadProjectFile(const std::u16string& path, std::string* text, size_t maxBytes)
{
    zj::fs::CDataBlock block;
    if (!zj::fs::GetDefaultFileAccessList().MapFile(zj::fs::CPath(path), &block))
        return false;
    const bool fits = block.size <= maxBytes;
    if (fits && block.size > 0)
        text->assign(reinterpret_cast<const char*>(block.data), block.size);
    zj::fs::CDataBlock::Release(&block);
    return fits;
}

CConfigManager* CConfigManager::GetInstance()
{
    if (g_instance == nullptr)
        new CConfigManager(); // registers itself before loading
    return g_instance;
}

void CConfigManager::Release()
{
    // The destructor clears g_instance, so a later GetInstance loads the files afresh.
    delete g_instance;
}

CConfigManager::CConfigManager()
{
    g_instance = this;
    m_goals = LoadConfig(u"project/goals.config");
    m_products = LoadConfig(u"project/products.config");
    m_pets = LoadConfig(u"project/pets.config");
    m_transport = LoadConfig(u"project/transport.config");
    m_outbuildings = LoadConfig(u"project/outbuildings.config");
    m_productions = LoadConfig(u"project/productions.config");
    m_houses = LoadConfig(u"project/houses.config");
    m_sound = LoadConfig(u"project/sound.config");
    m_misc = LoadConfig(u"project/misc.config");
    m_map = LoadConfig(u"project/map.config");
    m_boosters = LoadConfig(u"project/boosters.config");
    m_scale9 = LoadConfig(u"project/scale9.config");
    m_tournament = LoadConfig(u"project/tournament.config");
}

CConfigManager::~CConfigManager()
{
    if (g_instance == this)
        g_instance = nullptr;
}

Value CConfigManager::LoadConfig(const std::u16string& path)
{
    std::string text;
    if (ReadProjectFile(path, &text))
        return Value::FromJson(text);
    std::u16string shown = path;
    std::replace(shown.begin(), shown.end(), u'\\', u'/');
    zj::core::GetLog().Write("constants", 3, "Can't load config: %s", zj::core::WideToUtf8(shown).c_str());
    return Value();
}

// Falls back to the m_notFound member instead of null, so callers can index the result without a
// test.
const Value& CConfigManager::FindById(const Value& config, int id) const
{
    const Value* found = FindInList(config, id);
    return found != nullptr ? *found : m_notFound;
}

int PetIdToBoosterPetId(int petId)
{
    // Mirrors the table in BoosterPetIdToPetId (pet 5 gives 2, and 2 gives 5 back), so change both
    // together.
    static const CIdPair pairs[] = {{5, 2}, {6, 1}};
    return Convert(pairs, petId);
}

int BoosterPetIdToPetId(int boosterPetId)
{
    static const CIdPair pairs[] = {{1, 6}, {2, 5}};
    return Convert(pairs, boosterPetId);
}

int TransportIdToBuildingType(int transportId)
{
    static const CIdPair pairs[] = {{1, 100}, {2, 101}};
    return Convert(pairs, transportId);
}

int BuildingTypeToTransportId(int buildingType)
{
    static const CIdPair pairs[] = {{100, 1}, {101, 2}};
    return Convert(pairs, buildingType);
}

int BuildingTypeToOutbuildingId(int buildingType)
{
    static const CIdPair pairs[] = {{102, 1}, {103, 2}};
    return Convert(pairs, buildingType);
}

int TournamentAimCode(int aimType)
{
    // Aims 6 to 27 each have an entry, though not in a steady step: 21 gives 27 but 22 gives 13.
    static const CIdPair pairs[] = {{6, 9}, {7, 10}, {8, 11}, {9, 12}, {10, 14}, {11, 15}, {12, 16}, {13, 17},
        {14, 19}, {15, 20}, {16, 21}, {17, 22}, {18, 24}, {19, 25}, {20, 26}, {21, 27}, {22, 13}, {23, 18},
        {24, 28}, {25, 23}, {26, 7}, {27, 8}};
    return Convert(pairs, aimType);
}

// Kind 3 looks up a booster by id; kind 4 translates id first, so 1 becomes pet 6. Kinds 1, 2, 5
// and 6 find the prize by kind and ignore id. An unknown kind or unlisted prize gives an empty
// name.
zj::core::CKeyStringStorage<88> GetPrizeIconName(int kind, int id)
{
    const std::string* icon = nullptr;
    switch (kind) {
    case 3:
        icon = &CConfigManager::GetInstance()->GetBooster(id)["icon_image"].AsString();
        break;
    case 4:
        icon = &CConfigManager::GetInstance()->GetPet(BoosterPetIdToPetId(id))["icon"].AsString();
        break;
    case 1:
    case 2:
    case 5:
    case 6: {
        // Read only: a lookup through the writable cache entry would insert members.
        const Value& tournament = GetProjectConfig("tournament.config");
        if (const Value* prize = FindInList(tournament["prizes"], kind))
            icon = &(*prize)["icon"].AsString();
        break;
    }
    default:
        break;
    }
    zj::core::CKeyStringStorage<88> name;
    name.Assign(zj::core::CKeyString::kNarrow, icon != nullptr ? icon->c_str() : "");
    return name;
}

// Map entries do not move when others are added, so the reference stays valid; writing through it
// changes what later callers get.
Value& GetProjectConfig(const std::string& name)
{
    static std::map<std::string, Value> cache;
    const auto found = cache.find(name);
    if (found != cache.end())
        return found->second;
    std::string text;
    // A failed read is not cached, so the next call tries the file again.
    if (!ReadProjectFile(u"project/" + zj::core::Utf8ToWide(name), &text))
        return Value::SharedNull();
    return cache.emplace(name, Value::FromJson(text)).first->second;
}

} // namespace game
