#pragma once

#include <cstddef>
#include <iterator>
#include <list>

namespace zj::fs {

// Logs that a pool of the named record type ran dry (channel "StaticElementContainer").
void WarnNoFreeElement(const char* typeName);

// A pool of preallocated records in two lists, free and used, so that taking and
// giving back a record does not allocate while the pool lasts. Addresses are stable.
template <typename T>
class StaticElementContainer {
public:
    StaticElementContainer(std::size_t count, const char* typeName) : m_typeName(typeName) { Resize(count); }

    // The first free record, moved to the front of the used list. An empty pool
    // warns and grows by one record.
    T* Take()
    {
        if (m_free.empty()) {
            WarnNoFreeElement(m_typeName);
            m_free.emplace_back();
        }
        m_used.splice(m_used.begin(), m_free, m_free.begin());
        return &m_used.front();
    }

    // Moves a used record to the end of the free list; any other address is ignored.
    void Give(T* element)
    {
        for (auto it = m_used.begin(); it != m_used.end(); ++it) {
            if (&*it == element) {
                m_free.splice(m_free.end(), m_used, it);
                return;
            }
        }
    }

    // Adds fresh records to, or drops records from the end of, the free list until it holds count.
    void Resize(std::size_t count)
    {
        while (m_free.size() < count)
            m_free.emplace_back();
        while (m_free.size() > count)
            m_free.pop_back();
    }

    // The first used record for which predicate holds, or null.
    template <typename Predicate>
    T* FindUsed(Predicate predicate)
    {
        for (T& element : m_used) {
            if (predicate(element))
                return &element;
        }
        return nullptr;
    }

    std::size_t GetFreeCount() const { return m_free.size(); }
    std::size_t GetUsedCount() const { return m_used.size(); }

private:
    const char* m_typeName;
    std::list<T> m_free;
    std::list<T> m_used;
};

} // namespace zj::fs
