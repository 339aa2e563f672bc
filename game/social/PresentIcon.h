#pragma once

// The picture that stands for a present or a reward of one kind.
#include <cstdint>
#include <string>

namespace game {

// Kind 1 crystals and 2 lives give the pictures named by the caller; 3 the booster's
// "icon_image"; 4 the "icon" of the pet whose booster id is id. Any other kind, and an id
// the configuration does not know, gives "".
std::string GetPresentIconImage(int32_t kind, int32_t id, const std::string& crystalImage,
    const std::string& liveImage);

} // namespace game
