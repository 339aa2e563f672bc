/*
 * Holds the pixels of a surface as format bytes, BGRA8 texels or both, depending on the store kind
 * given to Init. Lock hands out a pointer into the bytes and remembers the area; Unlock then
 * renews the stamp and, for a sampled store, decodes that area into the texels. One lock may be
 * open at a time, and read-only locks skip both steps.
 */
#include "platform/d3d9/PixelStore.h"

#include <new>

namespace platform::d3d9 {
namespace {
constexpr DWORD kKnownLockFlags = D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK | D3DLOCK_READONLY;

std::atomic<std::uint64_t> g_nextStamp{1};
} // namespace

void CContentStamp::Renew()
{
    // The shared counter hands each call a different value across threads. Relaxed order is enough
    // for that, but it does not make texel writes visible to other threads.
    m_value.store(g_nextStamp.fetch_add(1, std::memory_order_relaxed), std::memory_order_relaxed);
}

bool CPixelStore::Init(D3DFORMAT format, UINT width, UINT height, EStoreKind kind, UINT pitchPadding)
{
    m_format = format;
    m_width = width;
    m_height = height;
    m_kind = kind;
    Touch();
    if (!ComputeLevelLayout(format, width, height, pitchPadding, &m_layout))
        return false;
    try {
        // A target has no bytes and a plain store no texels, so code must check the kind before
        // using either.
        if (kind != EStoreKind::Target)
            m_bytes.assign(m_layout.bytes, 0);
        if (kind != EStoreKind::Plain)
            m_texels.assign(static_cast<size_t>(width) * height, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Zero bytes need not mean zero texels: X8R8G8B8 decodes them to opaque black, so both texel
    // copies start from what the format yields.
    if (kind == EStoreKind::Sampled)
        DecodePixels(format, m_bytes.data(), m_layout.pitch, width, height, 0, 0, width, height, m_texels.data());
    else if (kind == EStoreKind::Target)
        m_texels.assign(m_texels.size(), QuantizeToFormat(format, 0));
    return true;
}

bool CPixelStore::IsRectValid(const RECT& rect) const
{
    // The signed tests come first; they ensure right and bottom are positive before the casts to
    // unsigned.
    if (rect.left < 0 || rect.top < 0 || rect.left >= rect.right || rect.top >= rect.bottom ||
        static_cast<UINT>(rect.right) > m_width || static_cast<UINT>(rect.bottom) > m_height)
        return false;
    if (!GetFormatInfo(m_format).compressed)
        return true;
    // An end off the block grid is accepted only at the level's own edge: with width 6, right may
    // be 4 or 6 but not 5.
    const auto aligned = [](LONG v, UINT size) { return v % 4 == 0 || static_cast<UINT>(v) == size; };
    return rect.left % 4 == 0 && rect.top % 4 == 0 && aligned(rect.right, m_width) && aligned(rect.bottom, m_height);
}

HRESULT CPixelStore::Lock(const RECT* rect, DWORD flags, D3DLOCKED_RECT* locked)
{
    if (!locked || m_kind == EStoreKind::Target || m_locked || (flags & ~kKnownLockFlags) != 0 ||
        ((flags & D3DLOCK_DISCARD) && (flags & D3DLOCK_READONLY)))
        return D3DERR_INVALIDCALL;
    const RECT whole{0, 0, static_cast<LONG>(m_width), static_cast<LONG>(m_height)};
    const RECT area = rect ? *rect : whole;
    if (!IsRectValid(area))
        return D3DERR_INVALIDCALL;
    const SFormatInfo info = GetFormatInfo(m_format);
    size_t offset;
    if (info.compressed)
        offset = static_cast<size_t>(area.top / 4) * m_layout.pitch + static_cast<size_t>(area.left / 4) * info.bytesPerBlock;
    else
        offset = static_cast<size_t>(area.top) * m_layout.pitch + static_cast<size_t>(area.left) * info.bytesPerPixel;
    locked->Pitch = static_cast<INT>(m_layout.pitch);
    locked->pBits = m_bytes.data() + offset;
    m_locked = true;
    m_lockFlags = flags;
    // Discarding gives up the whole level, so Unlock decodes all of it, though pBits still points
    // at the requested corner.
    m_lockRect = (flags & D3DLOCK_DISCARD) ? whole : area;
    return D3D_OK;
}

HRESULT CPixelStore::Unlock()
{
    if (!m_locked)
        return D3DERR_INVALIDCALL;
    m_locked = false;
    // A read-only lock keeps the stamp, so results computed from these texels stay valid.
    if (!(m_lockFlags & D3DLOCK_READONLY))
        Touch();
    if (m_kind == EStoreKind::Sampled && !(m_lockFlags & D3DLOCK_READONLY)) {
        DecodePixels(m_format, m_bytes.data(), m_layout.pitch, m_width, m_height, static_cast<UINT>(m_lockRect.left),
            static_cast<UINT>(m_lockRect.top), static_cast<UINT>(m_lockRect.right), static_cast<UINT>(m_lockRect.bottom),
            m_texels.data());
    }
    return D3D_OK;
}

void CPixelStore::CopyTargetTo(CPixelStore& dest) const
{
    // dest needs byte storage and matching size and format; rows advance by its own pitch, which
    // may include padding.
    dest.Touch();
    for (UINT y = 0; y < m_height; ++y)
        EncodeRow(m_format, m_texels.data() + static_cast<size_t>(y) * m_width, m_width,
            dest.m_bytes.data() + static_cast<size_t>(y) * dest.m_layout.pitch);
}

} // namespace platform::d3d9
