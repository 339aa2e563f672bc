#pragma once

namespace qe {

// The owner of a level (the game's scene controllers): the level's scripts call its
// first operation through CLevel::NotifyOwner.
class CSavableState {
public:
    // The game's implementations answer false.
    virtual bool ReservedQuery() = 0;
    virtual ~CSavableState() = default;
};

} // namespace qe
