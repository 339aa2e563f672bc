/*
 * Records texture, blend and draw events and turns them into a text report. A texture event
 * selects or adds an entry in the list of used surfaces, and the vertices flushed afterwards are
 * charged to that entry, so the texture change has to arrive before the draw it applies to.
 * Alongside the entries, the events feed running totals and a log kept in order of arrival.
 * Nothing reaches the disk until Write, which formats totals, surface table and log without
 * changing the record. No method clears the counters, so a new capture needs a new object.
 */
#include "engine/graphics/RenderSnapshot.h"

#include "engine/core/TextConversion.h"
#include "engine/graphics/Surface.h"
#include "engine/res/ImageAssetDesc.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>

namespace zj::graphics {

namespace {

// This table and the two below are indexed with the value minus 1, so their order has to follow
// the enums, whose first value is 1.
const char* const kBlendNames[] = {"BlendNone", "BlendNormal", "BlendAdditive"};
const char* const kAlphaBlendNames[] = {
    "AlphaBlendFollowRGB", "AlphaBlendNone", "AlphaBlendNormal", "AlphaBlendAdditive"};
const char* const kKindNames[] = {
    "PointList", "LineList", "LineStrip", "TriangleList", "TriangleStrip", "RenderTriangleFan"};

const char* const kDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Float totals printed as integers; out-of-range values are held at the bounds.
uint32_t TruncateUnsigned(double value)
{
    // Written as a negated comparison so that NaN, which fails every comparison, gives 0 as well;
    // casting NaN or an out-of-range value would be undefined.
    if (!(value > 0))
        return 0;
    return value >= 4294967295.0 ? std::numeric_limits<uint32_t>::max() : static_cast<uint32_t>(value);
}

int32_t TruncateSigned(double value)
{
    // NaN also lands in this branch, and value != value, true only for NaN, tells it apart from a
    // value that is really too low.
    if (!(value > -2147483648.0))
        return value != value ? 0 : std::numeric_limits<int32_t>::min();
    return value >= 2147483647.0 ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(value);
}

double Length(double ax, double ay, double bx, double by) { return std::hypot(bx - ax, by - ay); }

// Heron's formula; rounding can make the product slightly negative for a triangle
// without area, which is held at 0.
float TriangleArea(double ax, double ay, double bx, double by, double cx, double cy)
{
    const double a = Length(ax, ay, bx, by);
    const double b = Length(bx, by, cx, cy);
    const double c = Length(cx, cy, ax, ay);
    // Half the perimeter: sides 3, 4 and 5 give s = 6, a product of 6 * 3 * 2 * 1 = 36 and an area
    // of 6.
    const double s = (a + b + c) / 2;
    const double product = s * (s - a) * (s - b) * (s - c);
    return static_cast<float>(std::sqrt(std::max(product, 0.0)));
}

// The text is copied into the entry at first appearance. Null gets a label of its own, and a
// surface without a description gets an empty name.
const char* SurfaceName(const CSurface* surface)
{
    if (surface == nullptr)
        return "zero texture";
    const zj::res::CImageAssetDesc* desc = surface->GetDescription();
    return desc != nullptr ? desc->GetFile(0).GetText() : "";
}

std::string FormatV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

std::string FormatV(const char* format, va_list args)
{
    // vsnprintf cuts longer text to 511 characters plus the terminator, so a very long file name
    // shortens its line instead of overrunning the buffer.
    char buffer[512];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    return buffer;
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = FormatV(format, args);
    va_end(args);
    return text;
}

} // namespace

std::tm CurrentLocalTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

void CRenderSnapshot::OnTextureChange(const CSurface* surface)
{
    // Entries are matched by surface pointer, not by name; null is a valid key and gets one entry
    // like any other.
    auto found = std::find_if(m_used.begin(), m_used.end(), [&](const CUsedSurface& used) { return used.surface == surface; });
    if (found == m_used.end()) {
        const uint32_t bytes = surface != nullptr ? surface->GetTextureBytes() : 0;
        m_used.push_back({surface, surface != nullptr ? surface->GetWidth() : 0, surface != nullptr ? surface->GetHeight() : 0,
            SurfaceName(surface), bytes, 0, 0, 0, 0});
        // Added only on first appearance, so a surface bound many times counts its memory once.
        m_videoMemory += bytes;
        // push_back may have moved the storage and invalidated found, so it is taken again from
        // the new end.
        found = m_used.end() - 1;
    }
    // Kept as an index because a pointer would dangle when the vector grows.
    m_current = static_cast<int32_t>(found - m_used.begin());
    // The first change to a surface is needed; each later one counts as sub-optimal. The sequence
    // A, B, A gives three changes, one of them sub-optimal.
    if (++found->textureChanges > 1)
        ++m_subOptimalChanges;
    AddLine("texture change: #%d(%dx%d): %s", m_current + 1, found->width, found->height, found->name.c_str());
    ++m_textureChanges;
}

void CRenderSnapshot::OnBlendChange(int32_t mode)
{
    // A value outside the table is left out of the log but still counted below.
    if (mode >= BlendNone && mode <= BlendAdditive)
        AddLine("blend mode change: %s", kBlendNames[mode - 1]);
    ++m_blendChanges;
}

void CRenderSnapshot::OnAlphaBlendChange(int32_t mode)
{
    if (mode >= AlphaBlendFollowRGB && mode <= AlphaBlendAdditive)
        AddLine("alpha-blend mode change: %s", kAlphaBlendNames[mode - 1]);
    // Shares the counter with OnBlendChange, so the report gives one total for both kinds.
    ++m_blendChanges;
}

void CRenderSnapshot::OnFlush(int32_t kind, const CRenderVertex* vertices, uint32_t count)
{
    if (kind >= PrimitivePointList && kind <= PrimitiveTriangleFan)
        AddLine("push a %s with %u vertices:", kKindNames[kind - 1], count);
    // Before the first texture change m_current is -1; the vertices then appear in the log but
    // belong to no surface.
    if (m_current >= 0)
        m_used[m_current].verticesPushed += count;
    // Only triangle lists add to the triangle, pixel and texel totals; strips and fans are logged
    // by vertex alone.
    if (kind == PrimitiveTriangleList)
        AddTriangleAreas(vertices, count);
    for (uint32_t i = 0; i < count; ++i) {
        const CRenderVertex& v = vertices[i];
        // Marks the vertex that opens a new triangle or line. In the other kinds primitives share
        // vertices or are single points, so none is marked.
        const bool first = (kind == PrimitiveTriangleList && i % 3 == 0) || (kind == PrimitiveLineList && i % 2 == 0);
        // The colour is unpacked with alpha in the top byte: 0x80FF0000 prints a=128 r=255 g=0
        // b=0.
        AddLine("%sx=%6.1f y=%6.1f u=%2.2f v=%2.2f a=%3d r=%3d g=%3d b=%3d", first ? "    >" : "     ",
            static_cast<double>(v.x), static_cast<double>(v.y), static_cast<double>(v.u), static_cast<double>(v.v),
            static_cast<int>(v.diffuse >> 24), static_cast<int>((v.diffuse >> 16) & 0xFF),
            static_cast<int>((v.diffuse >> 8) & 0xFF), static_cast<int>(v.diffuse & 0xFF));
    }
}

void CRenderSnapshot::AddTriangleAreas(const CRenderVertex* vertices, uint32_t count)
{
    // Only whole triangles count: 7 vertices give 2, and the loop below ignores the last vertex in
    // the same way.
    m_triangles += count / 3;
    CUsedSurface* current = m_current >= 0 ? &m_used[m_current] : nullptr;
    for (uint32_t t = 0; t + 3 <= count; t += 3) {
        const CRenderVertex* v = vertices + t;
        const float pixels = TriangleArea(v[0].x, v[0].y, v[1].x, v[1].y, v[2].x, v[2].y);
        m_pixels += pixels;
        // The frame total has already been raised, so it can exceed the sum over the surfaces.
        if (current == nullptr)
            continue;
        current->pixelsRendered += pixels;
        // Without a surface there is no size to scale u and v by, so only pixels are counted.
        if (current->surface == nullptr)
            continue;
        const double w = current->width;
        const double h = current->height;
        // The same area formula in texel space: a triangle with u, v corners (0,0), (1,0), (0,1)
        // on a 64x32 surface covers 1024 texels.
        const float texels = TriangleArea(v[0].u * w, v[0].v * h, v[1].u * w, v[1].v * h, v[2].u * w, v[2].v * h);
        m_texels += texels;
        current->texelsFetched += texels;
    }
}

std::string CRenderSnapshot::MakeFileName(const std::tm& localTime)
{
    // An index outside the name tables falls back to the first name, which keeps the array access
    // in range.
    const int day = localTime.tm_wday >= 0 && localTime.tm_wday < 7 ? localTime.tm_wday : 0;
    const int month = localTime.tm_mon >= 0 && localTime.tm_mon < 12 ? localTime.tm_mon : 0;
    // The day is padded to three columns, so a single-digit day leaves two spaces and later two
    // underscores: "Jan  3" becomes "Jan__3".
    std::string stamp = Format("%.3s %.3s%3d %.2d:%.2d:%.2d %d", kDayNames[day], kMonthNames[month], localTime.tm_mday,
        localTime.tm_hour, localTime.tm_min, localTime.tm_sec, 1900 + localTime.tm_year);
    std::replace(stamp.begin(), stamp.end(), ':', '_');
    std::replace(stamp.begin(), stamp.end(), ' ', '_');
    return "render_snapshot_at_" + stamp;
}

bool CRenderSnapshot::Write(const zj::fs::CPath& folder, const std::tm& localTime) const
{
    if (folder.IsEmpty())
        return false;
    std::string path = zj::core::ToUtf8(folder);
    // Trailing separators go so that exactly one is added below; a folder of just "/" becomes
    // empty here and gets its slash back.
    while (!path.empty() && (path.back() == '/' || path.back() == '\\'))
        path.pop_back();
    path += "/" + MakeFileName(localTime);
    std::replace(path.begin(), path.end(), '\\', '/');
    // Mode "w" replaces an existing file, which happens when two reports for one folder carry the
    // same second.
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr)
        return false;
    const std::string report = FormatReport();
    std::fwrite(report.data(), 1, report.size(), file);
    std::fclose(file);
    return true;
}

std::string CRenderSnapshot::FormatReport() const
{
    std::string out;
    const auto line = [&out](const std::string& text) { out += text + "\n"; };
    line("General statistics:");
    line(Format("Total video memory used to draw this frame: %d bytes", static_cast<int>(m_videoMemory)));
    line(Format("Total texture state changes occurs: %d", static_cast<int>(m_textureChanges)));
    line(Format("Total texture blend state changes occurs: %d", static_cast<int>(m_blendChanges)));
    line(Format("Total triangles drawn: %d", static_cast<int>(m_triangles)));
    line(Format("Total sub-optimal texture changes (non-batching): %d", static_cast<int>(m_subOptimalChanges)));
    line(Format("Total pixels rasterized: %d", TruncateSigned(m_pixels)));
    line(Format("Total texels fetched: %d", TruncateSigned(m_texels)));
    line("");
    for (const char* text : {"Used surfaces list:", "# - order of appearance", "sx - texture dimension, width",
             "sy - texture dimension, height", "vmem - texture size in video memory",
             "tc - amount of texture state changes to this texture", "vp - amount of vertices pushed with this texture",
             "pr - total pixels rendered with this texture", "tf - total texels fetched from this texture",
             "bf - total bytes fetched from this texture",
             "  #,   sx,   sy,    vmem, tc,     vp,     pr,     tf,      bf, bf/vmem, filename"})
        line(text);
    for (size_t i = 0; i < m_used.size(); ++i) {
        const CUsedSurface& used = m_used[i];
        // Multiplied as double, so large dimensions cannot overflow an int.
        const double texels = static_cast<double>(used.width) * used.height;
        // Texels fetched times the average bytes per texel: 8192 bytes for 64x32 and 1024 texels
        // fetched give 8192 * 1024 / 2048 = 4096. A surface without area would divide by zero and
        // gets 0.
        const uint32_t bytesFetched =
            used.surface != nullptr && texels > 0 ? TruncateUnsigned(used.videoMemory * static_cast<double>(used.texelsFetched) / texels)
                                                  : 0;
        // How often the surface's memory was read over: 4096 of 8192 bytes gives 0.50, and values
        // above 1 mean texels were fetched repeatedly.
        const double perByte = used.surface != nullptr && used.videoMemory != 0 ? static_cast<double>(bytesFetched) / used.videoMemory : 0;
        // The field widths match the heading line above; change both together. The number is the
        // index plus 1, the same one the texture change lines in the log use.
        line(Format("%3d, %4d, %4d, %7d, %2d, %6u, %6u, %6u, %7u, %7.2f, %s", static_cast<int>(i + 1), used.width,
            used.height, static_cast<int>(used.videoMemory), static_cast<int>(used.textureChanges), used.verticesPushed,
            TruncateUnsigned(used.pixelsRendered), TruncateUnsigned(used.texelsFetched), bytesFetched, perByte,
            used.name.c_str()));
    }
    line("");
    line("Render log:");
    for (const std::string& text : m_log)
        line(text);
    line("End of render log.");
    return out;
}

void CRenderSnapshot::AddLine(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    m_log.push_back(FormatV(format, args));
    va_end(args);
}

} // namespace zj::graphics
