#pragma once

// The pixels of one surface or texture level. Lockable stores keep the bytes in their
// own format; a sampled store also keeps the BGRA8 copy that sampling reads, renewed
// on unlock; a render target keeps BGRA8 texels only, already rounded to the
// precision of its format.
#include "platform/d3d9/D3D9Types.h"
#include "platform/d3d9/PixelFormat.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace platform::d3d9 {

enum class EStoreKind { Target, Sampled, Plain };

// A content stamp, atomic because the bands of a target renew it at once; a copy takes
// a stamp of its own.
class CContentStamp {
public:
    CContentStamp() { Renew(); }
    CContentStamp(const CContentStamp&) { Renew(); }
    CContentStamp& operator=(const CContentStamp&)
    {
        Renew();
        return *this;
    }
    std::uint64_t Get() const { return m_value.load(std::memory_order_relaxed); }
    void Renew();

private:
    std::atomic<std::uint64_t> m_value{0};
};

class CPixelStore {
public:
    // False when the memory is not available.
    bool Init(D3DFORMAT format, UINT width, UINT height, EStoreKind kind, UINT pitchPadding);

    D3DFORMAT GetFormat() const { return m_format; }
    UINT GetWidth() const { return m_width; }
    UINT GetHeight() const { return m_height; }
    EStoreKind GetKind() const { return m_kind; }
    bool IsLocked() const { return m_locked; }

    HRESULT Lock(const RECT* rect, DWORD flags, D3DLOCKED_RECT* locked);
    HRESULT Unlock();

    // BGRA8 texels, GetWidth() per row: the sampled copy or the target itself. Asking
    // for the target's texels counts as writing them.
    const std::uint32_t* GetTexels() const { return m_texels.data(); }
    std::uint32_t* GetTargetTexels()
    {
        Touch();
        return m_texels.data();
    }

    // Changes whenever the texels may have changed, and is never the same for two stores
    // or two contents of one store: what was computed from texels of one stamp holds
    // while the stamp stays.
    std::uint64_t GetStamp() const { return m_stamp.Get(); }

    // Writes this target's texels into a plain store of the same size and format.
    void CopyTargetTo(CPixelStore& dest) const;

private:
    bool IsRectValid(const RECT& rect) const;
    void Touch() { m_stamp.Renew(); }

    D3DFORMAT m_format = D3DFMT_UNKNOWN;
    UINT m_width = 0;
    UINT m_height = 0;
    EStoreKind m_kind = EStoreKind::Plain;
    SLevelLayout m_layout{};
    std::vector<BYTE> m_bytes;
    std::vector<std::uint32_t> m_texels;
    bool m_locked = false;
    DWORD m_lockFlags = 0;
    RECT m_lockRect{};
    CContentStamp m_stamp;
};

} // namespace platform::d3d9
