#pragma once

// The settings built into the program (made by CMake from its cache variables).
namespace updater {

extern const char kDefaultUpdateService[];
extern const char kDefaultPublisherKey[];

} // namespace updater
