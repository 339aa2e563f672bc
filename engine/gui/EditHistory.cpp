/*
 * Keeps text states in a deque where m_position is one past the current state. Undo and Redo just
 * move that index, and Push cuts off what lies after it before it appends the new state.
 */
#include "engine/gui/EditHistory.h"

namespace zj::gui {

void CEditHistory::Push(const std::u16string& state)
{
    if (!m_states.empty() && m_position > 0 && m_states[m_position - 1] == state)
        return;
    if (m_states.size() > m_limit) {
        m_states.pop_front();
        if (m_position > 0)
            --m_position;
    }
    m_states.erase(m_states.begin() + m_position, m_states.end());
    m_states.push_back(state);
    m_position = static_cast<uint32_t>(m_states.size());
}

const std::u16string& CEditHistory::Undo()
{
    --m_position;
    return m_states[m_position - 1];
}

const std::u16string& CEditHistory::Redo()
{
    return m_states[m_position++];
}

void CEditHistory::Clear()
{
    m_states.clear();
    m_position = 0;
}

} // namespace zj::gui
