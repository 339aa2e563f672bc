#pragma once

#include "engine/misc/imagelib/ImageDecoder.h"

namespace zj::misc::imagelib {

// Windows bitmaps through our own reader (CBmpReader).
class CBmpDecoder : public CImageDecoder {
public:
    bool GetInfo(const zj::fs::CDataBlock& data, int* width, int* height) override;
    bool Decode(const zj::fs::CDataBlock& data, CDecodedImage* image) override;
};

} // namespace zj::misc::imagelib
