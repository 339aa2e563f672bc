#pragma once

// A record of everything the batch does during one captured frame (texture and blend
// changes, every draw call with all its vertices), written as a text report at the
// end of that frame.
#include "engine/fs/Path.h"
#include "engine/graphics/RenderTypes.h"

#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace zj::graphics {

class CSurface;

// The local time the report is named after; tests give their own.
using LocalTimeSource = std::function<std::tm()>;
std::tm CurrentLocalTime();

class CRenderSnapshot {
public:
    // One surface drawn with in the frame, in order of first appearance; null stands
    // for "no texture". Size and name are taken when it first appears.
    struct CUsedSurface {
        const CSurface* surface;
        int32_t width;
        int32_t height;
        std::string name;
        uint32_t videoMemory;
        uint32_t textureChanges;
        uint32_t verticesPushed;
        float pixelsRendered;
        float texelsFetched;
    };

    void OnTextureChange(const CSurface* surface);
    void OnBlendChange(int32_t mode);
    void OnAlphaBlendChange(int32_t mode);
    void OnFlush(int32_t kind, const CRenderVertex* vertices, uint32_t count);

    // Writes the report into folder under the name made from localTime; false, with
    // nothing written, when there is no folder or the file cannot be opened.
    bool Write(const zj::fs::CPath& folder, const std::tm& localTime) const;
    // "render_snapshot_at_" and the 24-character local time with ':' and ' ' made '_'.
    static std::string MakeFileName(const std::tm& localTime);

    const std::vector<CUsedSurface>& GetUsedSurfaces() const { return m_used; }
    const std::vector<std::string>& GetRenderLog() const { return m_log; }
    uint32_t GetTotalTextureChanges() const { return m_textureChanges; }
    uint32_t GetTotalBlendChanges() const { return m_blendChanges; }
    uint32_t GetTotalVideoMemory() const { return m_videoMemory; }
    uint32_t GetTotalTriangles() const { return m_triangles; }
    uint32_t GetSubOptimalChanges() const { return m_subOptimalChanges; }
    float GetTotalPixels() const { return m_pixels; }
    float GetTotalTexels() const { return m_texels; }

private:
    void AddLine(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void AddTriangleAreas(const CRenderVertex* vertices, uint32_t count);
    std::string FormatReport() const;

    std::vector<CUsedSurface> m_used;
    uint32_t m_textureChanges = 0;
    uint32_t m_blendChanges = 0;
    uint32_t m_videoMemory = 0;
    uint32_t m_triangles = 0;
    uint32_t m_subOptimalChanges = 0;
    float m_pixels = 0;
    float m_texels = 0;
    int32_t m_current = -1;
    std::vector<std::string> m_log;
};

} // namespace zj::graphics
