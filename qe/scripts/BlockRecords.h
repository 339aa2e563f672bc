#pragma once

// Views of the kind parts of block records: the fixed fields after the common 108 bytes
// and the variable parts behind them (guid lists, arguments, trees and commands records),
// found by stepping from the fixed part in record order. Records are read in place and
// are either written by the converter or accepted by ValidateScriptDump.
#include "qe/scripts/ScriptDumpFormat.h"

#include <cstdint>

namespace qe::scripts::dump {

// The command record that follows a tree (its size steps over the children).
inline const uint8_t* AfterTree(const uint8_t* tree)
{
    return CCommandRecordView(tree).Next();
}

// The tree of a commands record, or null when its tree flag is 0.
inline const uint8_t* TreeOf(const CCommandsRecordView& commands)
{
    return commands.HasTree() ? commands.Tree() : nullptr;
}

// The first of count commands records from first whose active item has item's text, or null.
const uint8_t* FindCommands(const uint8_t* first, uint32_t count, const zj::core::CKeyString& item);

// "action_block": object, active item, condition and unblock lists, the correct and
// incorrect trees when flagged, then the alternative commands records.
class CActionRecord {
public:
    static constexpr uint32_t kHasCorrect = 1;
    static constexpr uint32_t kHasIncorrect = 2;
    static constexpr uint32_t kIgnoredByHint = 4;

    explicit CActionRecord(const uint8_t* at) : m_at(at) {}
    const zj::core::CKeyString& Object() const { return KeyAt(m_at + 108); }
    const zj::core::CKeyString& ActiveObject() const { return KeyAt(m_at + 204); }
    uint32_t Flags() const { return ReadU32(m_at + 308); }
    uint32_t CommandsCount() const { return ReadU32(m_at + 312); }
    CGuidListView Conditions() const { return CGuidListView(m_at + 316, ReadU32(m_at + 300)); }
    CGuidListView Unblock() const { return CGuidListView(Conditions().End(), ReadU32(m_at + 304)); }
    // Null when the record has none.
    const uint8_t* CorrectTree() const { return (Flags() & kHasCorrect) != 0 ? Unblock().End() : nullptr; }
    const uint8_t* IncorrectTree() const { return (Flags() & kHasIncorrect) != 0 ? AfterCorrect() : nullptr; }
    const uint8_t* FirstCommands() const
    {
        const uint8_t* incorrect = IncorrectTree();
        return incorrect != nullptr ? AfterTree(incorrect) : AfterCorrect();
    }

private:
    const uint8_t* AfterCorrect() const
    {
        const uint8_t* correct = CorrectTree();
        return correct != nullptr ? AfterTree(correct) : Unblock().End();
    }

    const uint8_t* m_at;
};

// "environment_block": object, unblock and block lists, then the commands records.
class CEnvironmentRecord {
public:
    explicit CEnvironmentRecord(const uint8_t* at) : m_at(at) {}
    const zj::core::CKeyString& Object() const { return KeyAt(m_at + 108); }
    uint32_t CommandsCount() const { return ReadU32(m_at + 212); }
    CGuidListView Unblock() const { return CGuidListView(m_at + 216, ReadU32(m_at + 204)); }
    CGuidListView Blocking() const { return CGuidListView(Unblock().End(), ReadU32(m_at + 208)); }
    const uint8_t* FirstCommands() const { return Blocking().End(); }

private:
    const uint8_t* m_at;
};

// "auto_action_block": the tree when flagged, then the unblock list.
class CAutoActionRecord {
public:
    static constexpr uint32_t kHasCommands = 1;

    explicit CAutoActionRecord(const uint8_t* at) : m_at(at) {}
    const uint8_t* Tree() const { return HasTree() ? m_at + 116 : nullptr; }
    CGuidListView Unblock() const
    {
        return CGuidListView(HasTree() ? AfterTree(m_at + 116) : m_at + 116, ReadU32(m_at + 108));
    }

private:
    bool HasTree() const { return (ReadU32(m_at + 112) & kHasCommands) != 0; }

    const uint8_t* m_at;
};

// "scene_block": object, scene, unblock and block lists, the preopen tree when flagged
// and the postopen tree at its stored offset when flagged.
class CSceneBlockRecord {
public:
    static constexpr uint32_t kHasPreopen = 1;
    static constexpr uint32_t kHasPostopen = 2;

    explicit CSceneBlockRecord(const uint8_t* at) : m_at(at) {}
    const zj::core::CKeyString& Object() const { return KeyAt(m_at + 108); }
    std::string_view Scene() const { return KeyTextAt(m_at + 204); }
    uint32_t Flags() const { return ReadU32(m_at + 304); }
    CGuidListView Unblock() const { return CGuidListView(m_at + 316, ReadU32(m_at + 300)); }
    CGuidListView Blocking() const { return CGuidListView(Unblock().End(), ReadU32(m_at + 308)); }
    const uint8_t* PreopenTree() const { return (Flags() & kHasPreopen) != 0 ? Blocking().End() : nullptr; }
    const uint8_t* PostopenTree() const { return (Flags() & kHasPostopen) != 0 ? m_at + ReadU32(m_at + 312) : nullptr; }

private:
    const uint8_t* m_at;
};

// "minigame_block": the minigame name, the arguments, condition and unblock lists, and
// the tree at its stored offset when flagged.
class CMinigameRecord {
public:
    static constexpr uint32_t kHasCommands = 1;
    static constexpr uint32_t kIgnoredByHint = 2;

    explicit CMinigameRecord(const uint8_t* at) : m_at(at) {}
    const zj::core::CKeyString& Minigame() const { return KeyAt(m_at + 108); }
    uint32_t Flags() const { return ReadU32(m_at + 220); }
    uint32_t ArgumentCount() const { return ReadU32(m_at + 216); }
    const uint8_t* Arguments() const { return m_at + 224; }
    CGuidListView Conditions() const
    {
        return CGuidListView(Arguments() + kArgumentSize * ArgumentCount(), ReadU32(m_at + 204));
    }
    CGuidListView Unblock() const { return CGuidListView(Conditions().End(), ReadU32(m_at + 208)); }
    const uint8_t* Tree() const { return (Flags() & kHasCommands) != 0 ? m_at + ReadU32(m_at + 212) : nullptr; }

private:
    const uint8_t* m_at;
};

// "scene_event_block": the unblock list, then the tree when flagged.
class CSceneEventRecord {
public:
    static constexpr uint32_t kHasCommands = 1;
    static constexpr uint32_t kOnOpening = 2;

    explicit CSceneEventRecord(const uint8_t* at) : m_at(at) {}
    uint32_t Flags() const { return ReadU32(m_at + 208); }
    bool OnOpening() const { return (Flags() & kOnOpening) != 0; }
    CGuidListView Unblock() const { return CGuidListView(m_at + 212, ReadU32(m_at + 204)); }
    const uint8_t* Tree() const { return (Flags() & kHasCommands) != 0 ? Unblock().End() : nullptr; }

private:
    const uint8_t* m_at;
};

// "group" and "cycle": unblock and block lists, the cycle's loop list, then the members.
class CMembersRecord {
public:
    CMembersRecord(const uint8_t* at, bool cycle) : m_at(at), m_cycle(cycle) {}
    CGuidListView Unblock() const { return CGuidListView(m_at + FixedSize(), ReadU32(m_at + 108)); }
    CGuidListView Blocking() const { return CGuidListView(Unblock().End(), ReadU32(m_at + 112)); }
    // Empty for a group.
    CGuidListView Loop() const { return CGuidListView(Blocking().End(), m_cycle ? ReadU32(m_at + 116) : 0); }
    CGuidListView Members() const { return CGuidListView(Loop().End(), ReadU32(m_at + (m_cycle ? 120 : 116))); }

private:
    size_t FixedSize() const { return KindFixedSize(m_cycle ? kCycleBlock : kGroupBlock); }

    const uint8_t* m_at;
    bool m_cycle;
};

// "or_block": the inputs list.
inline CGuidListView OrInputs(const uint8_t* at)
{
    return CGuidListView(at + 112, ReadU32(at + 108));
}

// "external_event_block": the arguments, then the unblock list (16-bit counts).
class CExternalEventRecord {
public:
    explicit CExternalEventRecord(const uint8_t* at) : m_at(at) {}
    uint32_t ArgumentCount() const { return ReadU16(m_at + 110); }
    const uint8_t* Arguments() const { return m_at + 112; }
    CGuidListView Unblock() const
    {
        return CGuidListView(Arguments() + kArgumentSize * ArgumentCount(), ReadU16(m_at + 108));
    }

private:
    const uint8_t* m_at;
};

} // namespace qe::scripts::dump
