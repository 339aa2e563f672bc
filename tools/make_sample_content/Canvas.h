#pragma once

// A picture being drawn: premultiplied RGBA in floats, painted through coverage masks
// with flat colours or linear gradients, and written out as straight RGBA bytes.
#include "tools/make_sample_content/Geometry.h"
#include "tools/make_sample_content/Rasterizer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zj::tools::sample {

// Straight (not premultiplied) colour, each channel 0..1.
struct CColour {
    float r = 0, g = 0, b = 0, a = 1;
};

// "#rrggbb" or "#rrggbbaa"; false for any other text.
bool ParseColour(const std::string& text, CColour* colour);

struct CGradientStop {
    double at = 0;
    CColour colour;
};

// A flat colour, or a linear gradient from one point to another through its stops
// (held at the end colours beyond them).
struct CPaint {
    bool gradient = false;
    CColour colour;
    CPoint from, to;
    std::vector<CGradientStop> stops;

    CColour At(double x, double y) const;
    // The paint as seen through transform (a gradient's ends move with the shape).
    CPaint Transformed(const CAffine& transform) const;
};

// Changes applied to a finished frame: brightness multiplies the colour, saturation
// blends it with its grey (0 grey, 1 unchanged), alpha multiplies the opacity.
struct CAdjustment {
    float brightness = 1;
    float saturation = 1;
    float alpha = 1;
};

class CCanvas {
public:
    CCanvas(int width, int height);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // Paint over the picture through the mask, times opacity (source over).
    void Paint(const CMask& mask, const CPaint& paint, float opacity);
    // Another picture of the same size painted over this one through the mask (source over).
    void Composite(const CCanvas& layer, const CMask& mask, float opacity);
    void Adjust(const CAdjustment& adjustment);
    // Copies other into this picture with its top left corner at (x, y).
    void Place(const CCanvas& other, int x, int y);
    // Straight RGBA bytes, row by row.
    std::vector<uint8_t> ToRgba() const;

private:
    static constexpr int kBleedPasses = 3;
    template <typename PaintPixel>
    void ForEachCovered(const CMask& mask, float opacity, PaintPixel paint);
    void BleedIntoClear(std::vector<uint8_t>& bytes) const;

    int m_width;
    int m_height;
    std::vector<float> m_pixels; // premultiplied r, g, b, a
};

} // namespace zj::tools::sample
