#include "tools/make_sample_content/Canvas.h"

#include <algorithm>
#include <cmath>

namespace zj::tools::sample {

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

CColour Mix(const CColour& a, const CColour& b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

uint8_t ToByte(float value) { return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f)); }

} // namespace

bool ParseColour(const std::string& text, CColour* colour)
{
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#')
        return false;
    float channels[4] = {0, 0, 0, 1};
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        const int high = HexDigit(text[i + 1]);
        const int low = HexDigit(text[i + 2]);
        if (high < 0 || low < 0)
            return false;
        channels[i / 2] = static_cast<float>(high * 16 + low) / 255.0f;
    }
    *colour = {channels[0], channels[1], channels[2], channels[3]};
    return true;
}

CColour CPaint::At(double x, double y) const
{
    if (!gradient || stops.empty())
        return colour;
    const double dx = to.x - from.x;
    const double dy = to.y - from.y;
    const double length = dx * dx + dy * dy;
    const double t = length > 0 ? ((x - from.x) * dx + (y - from.y) * dy) / length : 0;
    if (t <= stops.front().at)
        return stops.front().colour;
    for (size_t i = 1; i < stops.size(); ++i) {
        if (t <= stops[i].at) {
            const double span = stops[i].at - stops[i - 1].at;
            const float local = span > 0 ? static_cast<float>((t - stops[i - 1].at) / span) : 1.0f;
            return Mix(stops[i - 1].colour, stops[i].colour, local);
        }
    }
    return stops.back().colour;
}

CPaint CPaint::Transformed(const CAffine& transform) const
{
    CPaint out = *this;
    out.from = transform.Apply(from);
    out.to = transform.Apply(to);
    return out;
}

CCanvas::CCanvas(int width, int height)
    : m_width(width), m_height(height), m_pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0.0f)
{
}

// Calls paint(x, y, coverage, pixel offset) for every pixel the mask covers, opacity
// included.
template <typename PaintPixel>
void CCanvas::ForEachCovered(const CMask& mask, float opacity, PaintPixel paint)
{
    for (int y = mask.minY; y <= mask.maxY; ++y) {
        for (int x = mask.minX; x <= mask.maxX; ++x) {
            const float coverage = mask.At(x, y) * opacity;
            if (coverage > 0)
                paint(x, y, coverage, (static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x)) * 4);
        }
    }
}

void CCanvas::Paint(const CMask& mask, const CPaint& paint, float opacity)
{
    if (mask.Empty())
        return;
    ForEachCovered(mask, opacity, [&](int x, int y, float coverage, size_t at) {
        // Colours are taken at pixel centres.
        const CColour colour = paint.At(x + 0.5, y + 0.5);
        const float a = std::min(1.0f, coverage * colour.a);
        float* pixel = &m_pixels[at];
        pixel[0] = colour.r * a + pixel[0] * (1 - a);
        pixel[1] = colour.g * a + pixel[1] * (1 - a);
        pixel[2] = colour.b * a + pixel[2] * (1 - a);
        pixel[3] = a + pixel[3] * (1 - a);
    });
}

void CCanvas::Composite(const CCanvas& layer, const CMask& mask, float opacity)
{
    if (mask.Empty() || layer.m_width != m_width || layer.m_height != m_height)
        return;
    ForEachCovered(mask, opacity, [&](int, int, float coverage, size_t at) {
        const float* from = &layer.m_pixels[at];
        float* to = &m_pixels[at];
        const float a = from[3] * coverage;
        for (int c = 0; c < 3; ++c)
            to[c] = from[c] * coverage + to[c] * (1 - a);
        to[3] = a + to[3] * (1 - a);
    });
}

void CCanvas::Adjust(const CAdjustment& adjustment)
{
    for (size_t i = 0; i < m_pixels.size(); i += 4) {
        float* pixel = &m_pixels[i];
        // Premultiplied values stay premultiplied under these linear changes.
        const float grey = 0.299f * pixel[0] + 0.587f * pixel[1] + 0.114f * pixel[2];
        for (int c = 0; c < 3; ++c) {
            const float saturated = grey + (pixel[c] - grey) * adjustment.saturation;
            pixel[c] = std::min(saturated * adjustment.brightness, pixel[3]) * adjustment.alpha;
        }
        pixel[3] *= adjustment.alpha;
    }
}

void CCanvas::Place(const CCanvas& other, int x, int y)
{
    for (int row = 0; row < other.m_height; ++row) {
        const int target = y + row;
        if (target < 0 || target >= m_height)
            continue;
        for (int column = 0; column < other.m_width; ++column) {
            const int tx = x + column;
            if (tx < 0 || tx >= m_width)
                continue;
            const float* from = &other.m_pixels[(static_cast<size_t>(row) * static_cast<size_t>(other.m_width) +
                                                 static_cast<size_t>(column)) * 4];
            float* to = &m_pixels[(static_cast<size_t>(target) * static_cast<size_t>(m_width) + static_cast<size_t>(tx)) * 4];
            std::copy(from, from + 4, to);
        }
    }
}

std::vector<uint8_t> CCanvas::ToRgba() const
{
    std::vector<uint8_t> bytes(m_pixels.size());
    for (size_t i = 0; i < m_pixels.size(); i += 4) {
        const float a = m_pixels[i + 3];
        for (int c = 0; c < 3; ++c)
            bytes[i + static_cast<size_t>(c)] = a > 0 ? ToByte(m_pixels[i + static_cast<size_t>(c)] / a) : 0;
        bytes[i + 3] = ToByte(a);
    }
    BleedIntoClear(bytes);
    return bytes;
}

void CCanvas::BleedIntoClear(std::vector<uint8_t>& bytes) const
{
    // Filtered drawing mixes a clear pixel's colour into the edge beside it: clear pixels
    // near a shape take the colour of their coloured neighbours, so edges keep their hue.
    std::vector<uint8_t> known(bytes.size() / 4);
    for (size_t i = 0; i < known.size(); ++i)
        known[i] = bytes[i * 4 + 3] != 0;
    for (int pass = 0; pass < kBleedPasses; ++pass) {
        std::vector<uint8_t> next = known;
        for (int y = 0; y < m_height; ++y) {
            for (int x = 0; x < m_width; ++x) {
                const size_t index = static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x);
                if (known[index])
                    continue;
                int sum[3] = {0, 0, 0};
                int count = 0;
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx;
                        const int ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= m_width || ny >= m_height)
                            continue;
                        const size_t near = static_cast<size_t>(ny) * static_cast<size_t>(m_width) + static_cast<size_t>(nx);
                        if (!known[near])
                            continue;
                        for (int c = 0; c < 3; ++c)
                            sum[c] += bytes[near * 4 + static_cast<size_t>(c)];
                        ++count;
                    }
                }
                if (count == 0)
                    continue;
                for (int c = 0; c < 3; ++c)
                    bytes[index * 4 + static_cast<size_t>(c)] = static_cast<uint8_t>(sum[c] / count);
                next[index] = 1;
            }
        }
        known.swap(next);
    }
}

} // namespace zj::tools::sample
