#pragma once

// The start screen, the scene window of scene type 2.
namespace game {

class CStartWindow {
public:
    // The map for a player who has passed level 1, otherwise the first level, for which a
    // life is spent first. True when a scene was requested; without a life nothing is.
    static bool OpenMapOrTutorial();
};

} // namespace game
