#pragma once

// The undo history of an edit field: text states with the position of the current one.
// Pushing after an undo drops the states that could have been redone; the oldest state
// is dropped once more than the limit are held, so at most limit + 1 states remain.
#include <cstdint>
#include <deque>
#include <string>

namespace zj::gui {

class CEditHistory {
public:
    static constexpr uint32_t kDefaultLimit = 40;

    // Nothing when the state equals the current one.
    void Push(const std::u16string& state);
    bool CanUndo() const { return !m_states.empty() && m_position > 1; }
    bool CanRedo() const { return m_position < m_states.size(); }
    // The state before the current one, which becomes current. Only when CanUndo.
    const std::u16string& Undo();
    // The state after the current one, which becomes current. Only when CanRedo.
    const std::u16string& Redo();
    void Clear();

    size_t GetCount() const { return m_states.size(); }
    // The number of states up to and including the current one.
    uint32_t GetPosition() const { return m_position; }

private:
    std::deque<std::u16string> m_states;
    uint32_t m_position = 0;
    uint32_t m_limit = kDefaultLimit;
};

} // namespace zj::gui
