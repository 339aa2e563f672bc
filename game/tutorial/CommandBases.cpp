/*
 * Loads the "value" attribute for commands that act once, clamping numbers to the bounds set at
 * construction.
 */
#include "game/tutorial/CommandBases.h"

#include "game/tutorial/Attributes.h"

namespace game::tutorial {

void CIntValueCommand::Load(const zj::core::CSettingsGroup& element)
{
    m_value = ReadBounded(element, "value", 0, m_lo, m_hi);
}

void CBoolValueCommand::Load(const zj::core::CSettingsGroup& element) { m_value = ReadFlag(element, "value"); }

} // namespace game::tutorial
