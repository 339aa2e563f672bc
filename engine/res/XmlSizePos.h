/*
 * Holds a 16-bit size and a 16-bit position that are plain values and XML handlers at once. An
 * owner can keep them as members and hand an element to them, and their OnAttribute fills the
 * fields; code can also build, copy and compare them without XML.
 */
#pragma once

#include "engine/res/XmlSelfLoadedData.h"

#include <cstdint>

namespace zj::res {

// A size read from the attributes "width" and "height".
class CXmlSize : public CXmlSelfLoadedData {
public:
    CXmlSize() = default;
    CXmlSize(uint16_t w, uint16_t h) : width(w), height(h) {}
    CXmlSize(const CXmlSize&) = default;
    CXmlSize& operator=(const CXmlSize&) = default;

    bool OnAttribute(XmlElementStack stack, int depth, std::string_view name, std::string_view value,
                     bool utf8) override;

    // One zero side is enough: 0 by 5 is empty.
    bool IsEmpty() const { return width == 0 || height == 0; }
    bool operator==(const CXmlSize& other) const { return width == other.width && height == other.height; }
    bool operator!=(const CXmlSize& other) const { return !(*this == other); }

    uint16_t width = 0;
    uint16_t height = 0;
};

// A position read from the attributes "x" and "y".
class CXmlPos : public CXmlSelfLoadedData {
public:
    CXmlPos() = default;
    CXmlPos(int16_t px, int16_t py) : x(px), y(py) {}
    CXmlPos(const CXmlPos&) = default;
    CXmlPos& operator=(const CXmlPos&) = default;

    bool OnAttribute(XmlElementStack stack, int depth, std::string_view name, std::string_view value,
                     bool utf8) override;

    bool operator==(const CXmlPos& other) const { return x == other.x && y == other.y; }
    bool operator!=(const CXmlPos& other) const { return !(*this == other); }

    // Signed, unlike a size, so a position can be negative.
    int16_t x = 0;
    int16_t y = 0;
};

} // namespace zj::res
