#pragma once

#include "engine/misc/imagelib/ImageDecoder.h"

namespace zj::misc::imagelib {

// JPEG through libjpeg, read from memory in 4096-byte steps. RGB and grey output are
// kept; any other output colour space (CMYK) gives black pixels. Data that ends early
// is closed with an end-of-image marker, so the rest of the picture is left grey.
class CJpegDecoder : public CImageDecoder {
public:
    bool GetInfo(const zj::fs::CDataBlock& data, int* width, int* height) override;
    bool Decode(const zj::fs::CDataBlock& data, CDecodedImage* image) override;
};

} // namespace zj::misc::imagelib
