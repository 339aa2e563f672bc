#pragma once

// The bases of the commands that act once and are finished at once. A command keeps only
// what its Load read; Execute changes nothing in it, so after a Reset it runs again with
// the same effect.
#include "game/tutorial/TutorialInterfaces.h"

#include <cstdint>
#include <limits>

namespace game::tutorial {

class CSimpleCommand : public ICommand {
public:
    bool IsFinished() override { return true; }
    void Reset() override {}
};

class CEmptyCommand : public CSimpleCommand {
public:
    void Load(const zj::core::CSettingsGroup&) override {}
};

// "value" as a whole number, 0 by default; a derived command may hold it within bounds.
class CIntValueCommand : public CSimpleCommand {
public:
    CIntValueCommand() = default;
    void Load(const zj::core::CSettingsGroup& element) override;

protected:
    CIntValueCommand(int32_t lo, int32_t hi) : m_lo(lo), m_hi(hi) {}

    int32_t m_value = 0;

private:
    int32_t m_lo = std::numeric_limits<int32_t>::min();
    int32_t m_hi = std::numeric_limits<int32_t>::max();
};

// "value" as a flag, false by default.
class CBoolValueCommand : public CSimpleCommand {
public:
    void Load(const zj::core::CSettingsGroup& element) override;

protected:
    bool m_value = false;
};

} // namespace game::tutorial
