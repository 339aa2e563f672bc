#pragma once

// The intrusive reference count of widgets, windows, widget effects and timed actions.
// The count is 32 bits wide (nothing stores it), so no number of holders wraps it.
#include <boost/intrusive_ptr.hpp>

#include <cstdint>

namespace zj::misc {

class CRefCountedObj {
public:
    CRefCountedObj() = default;
    // A copy is a new object: it starts without holders.
    CRefCountedObj(const CRefCountedObj&) : m_refCount(0) {}
    CRefCountedObj& operator=(const CRefCountedObj&) { return *this; }
    virtual ~CRefCountedObj() = default;

    void AddRef() { ++m_refCount; }
    // Releasing the last reference deletes the object.
    void Release()
    {
        if (--m_refCount == 0)
            delete this;
    }
    uint32_t GetRefCount() const { return m_refCount; }

private:
    uint32_t m_refCount = 0;
};

inline void intrusive_ptr_add_ref(CRefCountedObj* object)
{
    object->AddRef();
}

inline void intrusive_ptr_release(CRefCountedObj* object)
{
    object->Release();
}

// A holder of one reference; assigning takes the new reference before it releases the old.
template <class T>
using CRefPtr = boost::intrusive_ptr<T>;

} // namespace zj::misc
