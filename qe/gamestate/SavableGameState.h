#pragma once

#include "qe/gamestate/Savable.h"

#include <vector>

namespace gamestate {

// A group of savables saved as one JSON object, one member per child named by the
// child's id. The children are not owned: they register themselves and leave when they
// are destroyed. A group destroyed first only detaches them.
class CSavableGameState : public CSavableNode {
public:
    // Registers with parent (null: none).
    CSavableGameState(ISavable* parent, const zj::core::CKeyString& id);
    ~CSavableGameState() override;

    // Null changes nothing; anything but null or an object fails. Each member goes to the
    // first child of its name not loaded yet; "savable_id" goes to none.
    bool Load(const Json::Value& value) override;
    // An object of the children's members; of two children with one id the later wins.
    void Save(Json::Value& out) override;
    // Appends the child once (by pointer).
    void Add(ISavable* child) override;
    // Takes the child out, keeping the order of the others.
    void Remove(ISavable* child) override;

    const std::vector<ISavable*>& GetChildren() const { return m_children; }

private:
    std::vector<ISavable*> m_children;
};

} // namespace gamestate
