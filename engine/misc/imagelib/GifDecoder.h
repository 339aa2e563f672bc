#pragma once

#include "engine/misc/imagelib/ImageDecoder.h"

#include <array>
#include <vector>

namespace zj::misc::imagelib {

// GIF through giflib. Every image is drawn into one canvas of colour indices at its
// place (the canvas is never cleared, no disposal is applied) and the whole canvas
// becomes the next frame. The canvas, and so the picture and the size GetInfo gives,
// is the part of the logical screen that the images cover: the whole screen for usual
// files, never a huge screen that a few bytes declare around a tiny image. Graphic
// control records give the delays and the transparent index.
class CGifDecoder : public CImageDecoder {
public:
    // One graphic control record: block length, packed flags, delay low, delay high,
    // transparent colour index, one more byte.
    using ControlRecord = std::array<uint8_t, 6>;

    bool GetInfo(const zj::fs::CDataBlock& data, int* width, int* height) override;
    bool Decode(const zj::fs::CDataBlock& data, CDecodedImage* image) override;

    const std::vector<ControlRecord>& GetControlRecords() const { return m_records; }

private:
    std::vector<ControlRecord> m_records;
};

} // namespace zj::misc::imagelib
