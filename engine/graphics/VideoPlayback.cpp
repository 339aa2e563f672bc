/*
 * Holds what WebM videos share in playback: the clock, the pixel buffers, the surface with its
 * texture, and the one decoding task that may be pending. Update only moves m_time; Draw passes it
 * to Advance, which is where a new picture is brought up. HandleEnd wraps or ends the time, and
 * BringStreamTo moves a stream to it. Because a pool task may be decoding meanwhile, the code
 * settles that task before it touches the pixels or reports the access to an observer.
 */
#include "engine/graphics/VideoPlayback.h"

#include "engine/core/TimeManager.h"
#include "engine/graphics/GraphicsFactory.h"
#include "engine/graphics/Renderer.h"
#include "engine/graphics/Surface.h"
#include "engine/graphics/Texture.h"
#include "engine/res/ImageAssetDesc.h"

#include <atomic>
#include <cstdio>
#include <new>

namespace zj::graphics {

namespace {

// Atomic so that the observer can be set and read from different threads without a lock.
std::atomic<IVideoAccessObserver*> g_observer{nullptr};

constexpr CColor kOpaqueWhite(0xFFFFFFFFu);

} // namespace

void SetVideoAccessObserver(IVideoAccessObserver* observer)
{
    g_observer.store(observer);
}

IVideoAccessObserver* GetVideoAccessObserver()
{
    return g_observer.load();
}

CVideoPlayback::CVideoPlayback()
{
    m_pool = zj::mt::CThreadPool::GetInstance();
    // Settled once at construction: a pool started later does not make this video asynchronous.
    // PrepareBuffers uses it to decide whether a second buffer is needed.
    m_async = m_pool != nullptr && m_pool->IsStarted();
}

CVideoPlayback::~CVideoPlayback() = default;

uint32_t CVideoPlayback::GetDuration() const
{
    return static_cast<uint32_t>(StreamDuration());
}

void CVideoPlayback::Update()
{
    if (!m_loaded || m_pauseCount != 0)
        return;
    const int32_t delta = zj::core::GetTimeManager().GetLastDelta();
    // Zero and negative deltas are skipped; a negative one would wrap when cast to unsigned and
    // throw the time far ahead.
    if (delta > 0)
        m_time += static_cast<uint32_t>(delta);
}

void CVideoPlayback::Seek(uint32_t ms)
{
    // The limit holds for looping videos too: a time at or past the duration is ignored, not
    // wrapped.
    if (!m_loaded || static_cast<int64_t>(ms) >= StreamDuration())
        return;
    m_time = ms;
    // The old frame intervals must be forgotten before Advance, which would otherwise judge the
    // new time by frames from the old position.
    ResetIntervals();
    m_ended = false;
    Advance(ms);
}

void CVideoPlayback::Draw(CRenderer& renderer, float x, float y, float width, float height, const CColor& color)
{
    if (!m_loaded || m_texture == nullptr)
        return;
    // The texture budget may have dropped the device texture of a still picture; the
    // shown picture is kept, so it is written again.
    if (m_surface->PeekTexture() == nullptr) {
        // A pending task is waited for but not cancelled, and m_pending is kept, so its decoded
        // frame is not thrown away here.
        WaitForPending();
        WriteSurface();
    }
    // A paused video skips this and draws the picture it already has.
    if (m_pauseCount == 0)
        Advance(m_time);
    // Only negative sizes are replaced; a width or height of 0 is passed on as it is.
    if (width < 0)
        width = static_cast<float>(m_width);
    if (height < 0)
        height = static_cast<float>(m_height);
    renderer.DrawImageFrame(m_texture.get(), CRectF{x, y, width, height}, 0, color);
}

void CVideoPlayback::DrawSized(CRenderer& renderer, float x, float y, float width, float height)
{
    Draw(renderer, x, y, width, height, kOpaqueWhite);
}

void CVideoPlayback::DrawAt(CRenderer& renderer, float x, float y)
{
    // The negative sizes make Draw use the video's own width and height.
    Draw(renderer, x, y, -1, -1, kOpaqueWhite);
}

bool CVideoPlayback::PrepareBuffers(int64_t width, int64_t height)
{
    // The sizes arrive as 64-bit values and are checked before they are narrowed to 16 and 32 bits
    // below.
    if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF ||
        !zj::res::IsSurfaceSizeSupported(static_cast<uint32_t>(width), static_cast<uint32_t>(height)))
        return false;
    // The surface first: it is refused for sizes the device cannot take, before any
    // memory is committed for a size read from the file.
    if (m_surface == nullptr && !MakeSurface(static_cast<uint16_t>(width), static_cast<uint16_t>(height)))
        return false;
    m_width = static_cast<uint32_t>(width);
    m_height = static_cast<uint32_t>(height);
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    try {
        m_pixels.assign(bytes, 0);
        if (m_async)
            m_aheadPixels.assign(bytes, 0);
    } catch (const std::bad_alloc&) {
        // The first buffer may have been allocated before the second failed, so both are dropped.
        ReleaseBuffers();
        std::printf("can't allocate buffer\n");
        std::fflush(stdout);
        return false;
    }
    return true;
}

bool CVideoPlayback::MakeSurface(uint16_t width, uint16_t height)
{
    zj::res::CGraphicsFactory* factory = zj::res::GetGraphicsFactory();
    CSurface* surface = factory != nullptr ? factory->CreateSurface(width, height, false, PixelFormatBGRA8) : nullptr;
    if (surface == nullptr)
        return false;
    // Restorable: the budget may unload it, since the next frame (or Draw) refills it.
    surface->SetFlags(static_cast<uint8_t>(surface->GetFlags() | CSurface::kFlagRestorable));
    const int32_t rect[4] = {0, 0, width, height};
    m_texture = std::make_shared<CTexture>(surface, zj::res::MakeImageDescForSurface(*surface, rect), nullptr);
    // A plain pointer is enough here: the texture holds a use count on the surface, so m_surface
    // is valid as long as m_texture is.
    m_surface = surface;
    return true;
}

void CVideoPlayback::ReleaseBuffers()
{
    // Assigning an empty vector gives the memory back, whereas clear() would keep the capacity.
    m_pixels = std::vector<uint8_t>();
    m_aheadPixels = std::vector<uint8_t>();
}

void CVideoPlayback::WriteSurface()
{
    if (m_surface == nullptr || m_pixels.empty())
        return;
    NoteMainAccess();
    m_surface->SetPixels(m_pixels.data());
}

// Answers whether there is still a picture to show at *t, and may change *t. With looping on and a
// duration of 5000, a time of 12300 becomes 2300.
bool CVideoPlayback::HandleEnd(int64_t* t)
{
    const int64_t duration = StreamDuration();
    if (*t < duration)
        return true;
    // A looping video of no duration cannot wrap: it ends like a non-looping one.
    if (!m_looping || duration <= 0) {
        m_ended = true;
        return false;
    }
    *t %= duration;
    // The clock is wrapped along with *t, so Update goes on from the new position, and the
    // intervals from before the wrap are dropped.
    m_time = static_cast<uint32_t>(*t);
    ResetIntervals();
    return true;
}

bool CVideoPlayback::CancelAndWait()
{
    if (m_pending == zj::mt::CThreadPool::kNoTask)
        return false;
    m_pool->CancelTask(m_pending);
    // A cancelled task may already be running and using the buffers, so the wait is needed as
    // well.
    m_pool->WaitForTask(m_pending);
    m_pending = zj::mt::CThreadPool::kNoTask;
    if (IVideoAccessObserver* observer = GetVideoAccessObserver())
        observer->OnTaskSettled(this);
    return true;
}

bool CVideoPlayback::WaitForPending()
{
    if (m_pending == zj::mt::CThreadPool::kNoTask)
        return false;
    m_pool->WaitForTask(m_pending);
    if (IVideoAccessObserver* observer = GetVideoAccessObserver())
        observer->OnTaskSettled(this);
    return true;
}

void CVideoPlayback::Enqueue(zj::mt::CThreadPool::CTask* task)
{
    // Announced before the task is queued, since a pool thread may start it at once. If the pool
    // refuses it, the settled call below balances this one.
    if (IVideoAccessObserver* observer = GetVideoAccessObserver())
        observer->OnTaskQueued(this);
    m_pending = m_pool->Enqueue(task);
    if (m_pending == zj::mt::CThreadPool::kNoTask) {
        if (IVideoAccessObserver* observer = GetVideoAccessObserver())
            observer->OnTaskSettled(this);
    }
}

void CVideoPlayback::NoteMainAccess() const
{
    if (IVideoAccessObserver* observer = GetVideoAccessObserver())
        observer->OnMainAccess(this);
}

// Takes the cheapest way to the frame at t: nothing if the cursor's frame covers it, one decode if
// the next frame does, else a seek. With 40 ms frames and the cursor at 80, t = 125 falls in the
// next frame and is decoded directly, while 300 or 10 needs a seek.
void CVideoPlayback::BringStreamTo(CWebMStream& stream, int64_t t)
{
    NoteMainAccess();
    CWebMBlockCursor& cursor = *stream.GetCursor();
    if (cursor.Covers(t))
        return;
    SFrameInterval next;
    cursor.Peek(&next.time, &next.duration);
    if (next.Covers(t))
        stream.DecodeNext();
    else
        stream.Seek(t);
}

} // namespace zj::graphics
