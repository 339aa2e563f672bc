#pragma once

#include "qe/scripts/ScriptDumpFormat.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace qe {
class CScene;
class CSceneObject;
class CSceneObjectState;
} // namespace qe

namespace zj::core {
class CKeyString;
}

namespace qe::scripts {

class CSceneScript;

// One node of a scene script, built from its block record (read in place). It waits for
// inputs, the completion of other blocks, and tells its dependents when it completes.
class CBlockBase {
public:
    static constexpr uint32_t kFlagComplete = 1;
    static constexpr uint32_t kFlagBlocked = 2;

    // No flags, no dependents.
    CBlockBase(const uint8_t* record, CSceneScript* context, uint32_t user);
    // Frees the dependents array.
    virtual ~CBlockBase();
    CBlockBase(const CBlockBase&) = delete;
    CBlockBase& operator=(const CBlockBase&) = delete;

    // The virtual operations in slot order.
    // Advances the running command tree, once per frame.
    virtual void Update() = 0;
    // The first look at the block when the set starts.
    virtual void Evaluate() = 0;
    // Re-arms the block.
    virtual void Reset() = 0;
    // Starts the block's reaction.
    virtual void Run() = 0;
    // Appends the input lists of the record: the guids of the blocks whose completion
    // this block is told of.
    virtual void AppendInputLists(std::vector<dump::CGuidListView>* lists) const = 0;
    virtual void OnInputComplete(CBlockBase* block, bool restoring) = 0;
    virtual void Block() = 0;
    virtual void Unblock() = 0;
    // Stores the flags word in the state's "flags".
    virtual void SaveState(CSceneObjectState& state);
    // Takes the flags word back from the state's "flags" and announces nothing; the kinds
    // that re-announce a restored completion add that. Always true.
    virtual bool LoadState(CSceneObjectState& state);

    // Tells every dependent in order, restoring passed on, then logs the completion. A
    // completion announced while this block's previous one is still being announced
    // (a reaction that completes the block again) is dropped with a warning.
    void Complete(bool restoring);
    // Whether block's guid is in one of this block's input lists.
    bool DependsOn(const CBlockBase& block) const;
    // Takes over the dependents, in the order their completions are announced.
    void SetDependents(std::unique_ptr<CBlockBase*[]> dependents, int32_t count);
    int32_t GetDependentCount() const { return m_dependentCount; }
    CBlockBase* GetDependent(int32_t index) const { return m_dependents[index]; }

    // The context's scene; null when the scene script has none.
    CScene* GetScene() const;
    // The text of the record's id.
    std::string_view GetName() const;
    uint64_t GetGuid() const;

    CSceneScript* GetContext() const { return m_context; }
    uint32_t GetUserValue() const { return m_user; }
    const uint8_t* GetRecord() const { return m_record; }
    uint32_t GetFlags() const { return m_flags; }

protected:
    bool HasFlag(uint32_t flag) const { return (m_flags & flag) != 0; }
    void SetFlag(uint32_t flag) { m_flags |= flag; }
    void ClearFlag(uint32_t flag) { m_flags &= ~flag; }
    // LoadState of the kinds that re-announce: the base restore, then a restored
    // completion is announced with restoring true.
    bool LoadStateAndAnnounce(CSceneObjectState& state);
    // Whether object is there and its id (empty without a record) is id.
    static bool IsNamed(const CSceneObject* object, const zj::core::CKeyString& id);
    // The object of the block's scene with the id, or null.
    CSceneObject* FindSceneObject(const zj::core::CKeyString& id) const;
    // A command tree of this block started or ended: forwarded to the scene script.
    void BeginCommand();
    void EndCommand();

    uint32_t m_flags = 0;

private:
    std::unique_ptr<CBlockBase*[]> m_dependents;
    int32_t m_dependentCount = 0;
    CSceneScript* m_context;
    uint32_t m_user;
    const uint8_t* m_record;
    bool m_completing = false;
};

} // namespace qe::scripts
