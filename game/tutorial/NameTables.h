#pragma once

// Names that tutorial scripts use for the game's things, to their ids; 0 when unknown.
#include <string>

namespace game::tutorial {

int BoosterIdFromName(const std::string& name);
int HouseIdFromName(const std::string& name);
int AnimalIdFromName(const std::string& name);
int ProductIdFromName(const std::string& name);
int TransportIdFromName(const std::string& name);

} // namespace game::tutorial
