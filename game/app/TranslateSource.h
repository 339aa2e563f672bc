#pragma once

// The strings factory's first source of localised texts: the translation plug-in's text
// for an id, or null to let the factory's own tables answer. The text stays valid while
// the plug-in keeps it.
#include "engine/res/StringsFactory.h"

namespace game {

class CTranslateSource : public zj::res::IExtStringsSource {
public:
    const char16_t* GetString(int32_t number) override;
};

} // namespace game
