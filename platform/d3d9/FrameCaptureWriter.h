#pragma once

// Writes the calls of one frame in the capture format (CaptureFormat.h) while a test or
// benchmark asks for it: from the request to the next present. States are written
// before a draw only when they changed, textures once by the hash of their content as
// it is at the draw, and each target with its content when the capture first names it.
#include "platform/d3d9/DeviceStates.h"
#include "platform/d3d9/DrawPipeline.h"
#include "platform/d3d9/CaptureFormat.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace platform::d3d9 {

class CFrameCaptureWriter {
public:
    // Starts a capture of a frame with that back buffer, dropping any unfinished one.
    void Begin(const CPixelStore& backBuffer);
    bool IsOn() const { return m_on; }

    void OnClear(const CPixelStore& target, DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour);
    // The vertices as the pipeline takes them; program: a pixel program was bound.
    void OnDraw(const SDrawSetup& setup, bool program, D3DPRIMITIVETYPE type, UINT primitiveCount,
        const std::vector<SVertex>& vertices);
    // The frame is complete.
    void OnPresent();

    // The finished capture; false (with the reason) when none finished or it failed.
    bool Take(std::vector<std::uint8_t>* bytes, std::string* error);

private:
    void BeginRecord(capture::ERecord kind);
    void EndRecord();
    void NameTarget(const CPixelStore& target);
    std::uint64_t AddTexture(const CPixelStore& store);
    void Fail(const std::string& reason);

    bool m_on = false;
    bool m_done = false;
    std::string m_error;
    capture::CByteWriter m_out;
    std::size_t m_recordStart = 0;
    std::uint32_t m_records = 0;
    std::set<std::uint64_t> m_textures;
    std::map<const CPixelStore*, std::uint32_t> m_targets; // the back buffer is 0
    std::set<std::uint32_t> m_named;                         // targets whose content was written
    const CPixelStore* m_target = nullptr;
    std::vector<std::uint32_t> m_states;
    std::vector<std::uint64_t> m_bound;
};

} // namespace platform::d3d9
