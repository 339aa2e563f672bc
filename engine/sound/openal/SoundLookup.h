#pragma once

#include "engine/core/KeyString.h"

#include <functional>

namespace zj::sound {

class CSoundType;

// The table of loaded sound types, as the audio manager needs it. The sounds factory
// implements it and installs it while it exists.
class ISoundLookup {
public:
    // Receives one entry; false ends the walk.
    using Visitor = std::function<bool(const zj::core::CKeyString& id, CSoundType& type)>;

    virtual ~ISoundLookup() = default;

    // The sound type of id, loading its asset when needed; null when there is none.
    virtual CSoundType* GetSound(const zj::core::CKeyString& id) = 0;
    // Hands visit every (id, type) of the table in key order.
    virtual void VisitSounds(const Visitor& visit) = 0;
};

// Null while no sounds factory exists: then every id is unknown.
void SetSoundLookup(ISoundLookup* lookup);
ISoundLookup* GetSoundLookup();

} // namespace zj::sound
