#pragma once

#include "engine/core/KeyString.h"

#include <json/value.h>

#include <cstdint>

namespace gamestate {

// The id of a savable: a width-1 key string of capacity 88 (a 96-byte record). It names
// the member the savable is saved under in its parent's JSON object.
using CSavableId = zj::core::CKeyStringStorage<88>;

// A node of the savable game state: it saves itself into a JSON value and loads itself back.
class ISavable {
public:
    virtual ~ISavable() = default;
    // False when the value has the wrong shape for the node.
    virtual bool Load(const Json::Value& value) = 0;
    virtual void Save(Json::Value& out) = 0;
    virtual void SetId(const zj::core::CKeyString& id) = 0;
    virtual const zj::core::CKeyString& GetId() const = 0;
    // Registration of children; leaves ignore both.
    virtual void Add(ISavable* child) = 0;
    virtual void Remove(ISavable* child) = 0;
};

// What leaves and groups share: the id and the parent they are registered with. A node
// registers itself at construction and unregisters at destruction; a parent destroyed
// first detaches its children, which then have no parent to leave.
class CSavableNode : public ISavable {
public:
    CSavableNode(const CSavableNode&) = delete;
    CSavableNode& operator=(const CSavableNode&) = delete;

    void SetId(const zj::core::CKeyString& id) override;
    const zj::core::CKeyString& GetId() const override { return m_id; }
    ISavable* GetParent() const { return m_parent; }
    // Forgets the parent without telling it (the parent is going away).
    void DetachFromParent() { m_parent = nullptr; }

protected:
    // Registers with parent (null: none).
    CSavableNode(ISavable* parent, const zj::core::CKeyString& id);
    ~CSavableNode() override;

private:
    CSavableId m_id;
    ISavable* m_parent;
};

// A leaf holding one number of type T (int32_t, float or int64_t), 0 at construction.
template <class T>
class CSavable : public CSavableNode {
public:
    CSavable(ISavable* parent, const zj::core::CKeyString& id) : CSavableNode(parent, id) {}

    // Any number or boolean, converted to T; values outside T's range saturate and NaN
    // gives 0. Anything else gives 0. Always true.
    bool Load(const Json::Value& value) override;
    void Save(Json::Value& out) override;
    void Add(ISavable*) override {}
    void Remove(ISavable*) override {}

    T Get() const { return m_value; }
    void Set(T value) { m_value = value; }
    operator T() const { return m_value; }
    CSavable& operator=(T value)
    {
        m_value = value;
        return *this;
    }

private:
    T m_value = 0;
};

extern template class CSavable<int32_t>;
extern template class CSavable<float>;
extern template class CSavable<int64_t>;

} // namespace gamestate
