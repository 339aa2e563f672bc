/*
 * Picks the picture name for a present, either from the caller's arguments or from the
 * configuration entry of the booster or pet.
 */
#include "game/social/PresentIcon.h"

#include "game/app/ConfigManager.h"

namespace game {

namespace {

constexpr int32_t kCrystals = 1;
constexpr int32_t kLives = 2;
constexpr int32_t kBooster = 3;
constexpr int32_t kPet = 4;

// The text member of a configuration entry; "" when it is missing or no text.
std::string TextMember(const Value& entry, const char* key)
{
    // The type is tested before the text is read, so callers need not check the entry first.
    const Value& member = entry[key];
    return member.GetType() == Value::ValueTypeString ? member.AsString() : std::string();
}

} // namespace

std::string GetPresentIconImage(int32_t kind, int32_t id, const std::string& crystalImage,
    const std::string& liveImage)
{
    switch (kind) {
    case kCrystals: return crystalImage;
    case kLives: return liveImage;
    case kBooster: return TextMember(CConfigManager::GetInstance()->GetBooster(id), "icon_image");
    // Here id is a booster id, so it is converted before the pet lookup.
    case kPet: return TextMember(CConfigManager::GetInstance()->GetPet(BoosterPetIdToPetId(id)), "icon");
    default: return std::string();
    }
}

} // namespace game
