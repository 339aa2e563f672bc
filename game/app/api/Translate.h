#pragma once

#include "game/app/api/Plugin.h"

#include <cstdint>
#include <string>

namespace game::api {

// The translations plug-in: texts by numeric id.
class ITranslate : public IPlugin {
public:
    // True until the first answer has been handled.
    virtual bool IsLoading() const = 0;
    virtual bool HasText(int32_t id) const = 0;
    // The stored text, or one shared empty text when the id is unknown.
    virtual const std::u16string& GetText(int32_t id) const = 0;
    // True when a request was made.
    virtual bool RequestTranslations() = 0;
};

} // namespace game::api
