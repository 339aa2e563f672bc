/*
 * Records clears and draws as commands and later replays them in order, once for each horizontal
 * band. Commands refer to rectangles and vertices by index into shared arrays, and to states by
 * pointer into copies the queue owns. Flush sets the band count, readies a pipeline for each band,
 * runs RunBand for each and ends in Drop, which returns the references AddDraw took. While bands
 * run they share the command arrays, which Draw just reads.
 */
#include "platform/d3d9/DrawQueue.h"

#include "platform/d3d9/BandExecutor.h"
#include "platform/d3d9/TestSettings.h"

#include <algorithm>
#include <cstring>

namespace platform::d3d9 {

CDrawQueue::~CDrawQueue()
{
    // Undrawn commands are discarded here, but the references they hold on textures and programs
    // still have to be given back.
    Drop();
}

void CDrawQueue::AddClear(CPixelStore& target, const std::vector<SClipRect>& rects, std::uint32_t value)
{
    // The queue has one target for all its commands: RunBand takes the height from it and clears
    // write to its texels. A caller must flush before it queues work for another target.
    m_target = &target;
    SCommand command{};
    command.clear = true;
    command.value = value;
    // An index, not a pointer, because appending later rectangles may move the array.
    command.firstRect = m_rects.size();
    command.rects = rects.size();
    m_rects.insert(m_rects.end(), rects.begin(), rects.end());
    m_commands.push_back(command);
}

void CDrawQueue::AddDraw(const SDrawSetup& setup, CSoftTexture* const textures[kStageCount], CSoftPixelShader* program,
    D3DPRIMITIVETYPE type, UINT primitiveCount, const std::vector<SVertex>& vertices)
{
    m_target = setup.target;
    // A draw shares the states of the one before when they did not change.
    // The copies are kept from frame to frame, so that a frame allocates none.
    if (m_usedStates == 0 || std::memcmp(m_states[m_usedStates - 1].get(), setup.states, sizeof(SDeviceStates)) != 0) {
        // The vector holds pointers, so its growth moves those and not the states, and earlier
        // commands keep valid addresses.
        if (m_usedStates == m_states.size())
            m_states.push_back(std::make_unique<SDeviceStates>());
        *m_states[m_usedStates++] = *setup.states;
    }
    // One reference per stage and draw: a texture used by ten draws is listed ten times and
    // released ten times.
    for (UINT i = 0; i < kStageCount; ++i) {
        if (textures[i]) {
            textures[i]->AddInternalRef();
            m_heldTextures.push_back(textures[i]);
        }
    }
    if (program) {
        program->AddInternalRef();
        m_heldPrograms.push_back(program);
        m_hasProgram = true;
    }
    SCommand command{};
    command.setup = setup;
    // The caller's states may change before the flush, so the command points at the queue's copy
    // instead.
    command.setup.states = m_states[m_usedStates - 1].get();
    command.type = type;
    command.primitives = primitiveCount;
    command.firstVertex = m_vertices.size();
    m_vertices.insert(m_vertices.end(), vertices.begin(), vertices.end());
    m_commands.push_back(command);
}

// Every command in order, clipped to rows [top, bottom).
void CDrawQueue::Draw(CDrawPipeline& pipeline, std::int32_t top, std::int32_t bottom) const
{
    const auto width = static_cast<size_t>(m_target->GetWidth());
    std::uint32_t* texels = m_target->GetTargetTexels();
    for (const SCommand& command : m_commands) {
        if (command.clear) {
            for (size_t i = command.firstRect; i < command.firstRect + command.rects; ++i) {
                const SClipRect& r = m_rects[i];
                // The overlap of rectangle and band: rows 10 to 50 in a band of 0 to 30 fill rows
                // 10 to 29, and without overlap the loop does not run.
                for (std::int32_t y = std::max(r.top, top); y < std::min(r.bottom, bottom); ++y)
                    std::fill_n(texels + static_cast<size_t>(y) * width + r.left, r.right - r.left, command.value);
            }
            continue;
        }
        pipeline.SetRows(top, bottom);
        pipeline.Begin(command.setup);
        pipeline.Draw(command.type, m_vertices.data() + command.firstVertex, command.primitives);
    }
}

void CDrawQueue::RunBand(void* self, UINT band)
{
    auto* queue = static_cast<CDrawQueue*>(self);
    const auto height = static_cast<std::int64_t>(queue->m_target->GetHeight());
    // A band ends at the same quotient where the next begins, so rows are neither skipped nor
    // drawn twice: 10 rows in 3 bands give 0 to 3, 3 to 6 and 6 to 10.
    const auto top = static_cast<std::int32_t>(height * band / queue->m_bands);
    const auto bottom = static_cast<std::int32_t>(height * (band + 1) / queue->m_bands);
    queue->Draw(*queue->m_pipelines[band], top, bottom);
}

void CDrawQueue::Flush()
{
    if (m_commands.empty())
        return;
    // A pixel program keeps its own working state, so its draws stay on one thread.
    IBandExecutor* executor = GetBandExecutor();
    m_bands = m_hasProgram || !executor ? 1 : GetBandCount(m_target->GetHeight());
    while (m_pipelines.size() < m_bands)
        m_pipelines.push_back(std::make_unique<CDrawPipeline>());
    // Each band keeps the triangles of its own rows; pipelines of bands no longer drawn keep none.
    const size_t keep = GetTestSettings().keepSpans ? kSpanCacheBytes / m_bands : 0;
    for (size_t band = 0; band < m_pipelines.size(); ++band)
        m_pipelines[band]->StartBatch(band < m_bands ? keep : 0);
    if (m_bands == 1)
        RunBand(this, 0);
    else
        executor->RunBands(m_bands, &CDrawQueue::RunBand, this);
    // The workers must be finished by now, since this clears the arrays they read.
    Drop();
}

void CDrawQueue::Drop()
{
    m_commands.clear();
    m_vertices.clear();
    m_rects.clear();
    m_usedStates = 0;
    m_target = nullptr;
    m_hasProgram = false;
    // Released last: a release may free the object.
    std::vector<CSoftTexture*> textures;
    std::vector<CSoftPixelShader*> programs;
    // The members are emptied before the first release, so a release that leads back to the queue
    // finds nothing left to drop.
    textures.swap(m_heldTextures);
    programs.swap(m_heldPrograms);
    for (CSoftTexture* texture : textures)
        texture->ReleaseInternalRef();
    for (CSoftPixelShader* program : programs)
        program->ReleaseInternalRef();
}

} // namespace platform::d3d9
