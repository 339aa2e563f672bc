#pragma once

#include "integration/TranslateOrvane.h"

namespace integration {

// The host's translations plug-in: asks the command server plug-in for the texts of the
// application's locale.
class CTranslate : public game::api::extended::CTranslateOrvane {
public:
    // False when the application has no command server plug-in of this host's kind.
    bool RequestTranslations() override;
};

} // namespace integration
