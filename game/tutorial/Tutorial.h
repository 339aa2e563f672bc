#pragma once

// One tutorial script that a level can run.

namespace game::tutorial {

class CTutorial {
public:
    CTutorial() = default;
    virtual ~CTutorial() = default;
    CTutorial(const CTutorial&) = delete;
    CTutorial& operator=(const CTutorial&) = delete;
};

} // namespace game::tutorial
