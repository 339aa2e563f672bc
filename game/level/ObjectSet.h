#pragma once

// The level scene's sets of farm objects by role. A set is walked in the order in which
// its members first joined any of the scene's sets (a scene-wide number kept while the
// object belongs to at least one set), so that walks and ties are reproducible.
#include "qe/SceneObject.h"

#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

namespace game {

class CSetOrder {
public:
    // The object's number: new on its first join, the same while it stays in some set.
    uint64_t Join(const qe::CSceneObject* object);
    // One set fewer; the number goes with the last one.
    void Leave(const qe::CSceneObject* object);
    size_t GetTrackedCount() const { return m_entries.size(); }

private:
    struct CEntry {
        uint64_t number;
        int32_t sets;
    };
    std::unordered_map<const qe::CSceneObject*, CEntry> m_entries;
    uint64_t m_next = 0;
};

template <class T>
class CObjectSet {
public:
    explicit CObjectSet(CSetOrder& order) : m_order(&order) {}
    CObjectSet(const CObjectSet&) = delete;
    CObjectSet& operator=(const CObjectSet&) = delete;
    ~CObjectSet() { Clear(); }

    // False for null or a member.
    bool Insert(T* object)
    {
        if (object == nullptr || m_index.count(object) != 0)
            return false;
        const uint64_t number = m_order->Join(object);
        m_index.emplace(object, number);
        m_items.emplace(number, object);
        return true;
    }
    // False when it was no member.
    bool Erase(const T* object)
    {
        const auto found = m_index.find(object);
        if (found == m_index.end())
            return false;
        m_items.erase(found->second);
        m_index.erase(found);
        m_order->Leave(object);
        return true;
    }
    bool Contains(const T* object) const { return object != nullptr && m_index.count(object) != 0; }
    size_t Size() const { return m_items.size(); }
    bool Empty() const { return m_items.empty(); }
    // The members in set order: a copy to walk while members may leave.
    std::vector<T*> Snapshot() const
    {
        std::vector<T*> members;
        members.reserve(m_items.size());
        for (const auto& entry : m_items)
            members.push_back(entry.second);
        return members;
    }
    void Clear()
    {
        for (const auto& entry : m_items)
            m_order->Leave(entry.second);
        m_items.clear();
        m_index.clear();
    }

private:
    std::map<uint64_t, T*> m_items;
    std::unordered_map<const T*, uint64_t> m_index;
    CSetOrder* m_order;
};

} // namespace game
