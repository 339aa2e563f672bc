#pragma once

// The reference counting of the device's objects and the part of a device that its
// objects share, so that they stay valid after the device is gone.
#include "platform/d3d9/CallRecorder.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace platform::d3d9 {

class CSoftTexture;

struct SDeviceShared {
    CCallRecorder recorder;
    // Textures in the default pool, which a reset requires the caller to have released.
    std::vector<CSoftTexture*> defaultPoolTextures;
    // Draws what the device has queued, before anything reads or changes pixels it uses.
    std::function<void()> flushDraws;

    void FlushDraws() const
    {
        if (flushDraws)
            flushDraws();
    }

    void Forget(CSoftTexture* texture)
    {
        defaultPoolTextures.erase(std::remove(defaultPoolTextures.begin(), defaultPoolTextures.end(), texture),
            defaultPoolTextures.end());
    }
};

// Two counts: the caller's, which AddRef and Release answer, and the device's own
// bindings. The object is freed when both are 0.
template <class TInterface>
class CRefCounted : public TInterface {
public:
    ULONG AddRef() override { return ++m_external; }

    ULONG Release() override
    {
        if (m_external == 0)
            return 0;
        const ULONG left = --m_external;
        if (left == 0 && m_internal == 0)
            delete this;
        return left;
    }

    virtual void AddInternalRef() { ++m_internal; }

    virtual void ReleaseInternalRef()
    {
        if (--m_internal == 0 && m_external == 0)
            delete this;
    }

    virtual ULONG GetExternalCount() const { return m_external; }

protected:
    CRefCounted() = default;
    CRefCounted(const CRefCounted&) = delete;
    CRefCounted& operator=(const CRefCounted&) = delete;

private:
    ULONG m_external = 1;
    ULONG m_internal = 0;
};

// A device binding: holds an internal reference to what it points to.
template <class T>
class CBinding {
public:
    CBinding() = default;
    CBinding(const CBinding&) = delete;
    CBinding& operator=(const CBinding&) = delete;
    ~CBinding() { Set(nullptr); }

    void Set(T* object)
    {
        if (object)
            object->AddInternalRef();
        T* old = m_object;
        m_object = object;
        if (old)
            old->ReleaseInternalRef();
    }

    T* Get() const { return m_object; }

private:
    T* m_object = nullptr;
};

} // namespace platform::d3d9
