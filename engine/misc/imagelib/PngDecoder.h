#pragma once

#include "engine/misc/imagelib/ImageDecoder.h"

namespace zj::misc::imagelib {

// PNG through libpng: palettes, low-bit grey and transparency chunks are expanded,
// 16-bit channels reduced to 8 bits, grey made RGB, interlaced files put together.
class CPngDecoder : public CImageDecoder {
public:
    static constexpr unsigned kMaxErrorText = 255;

    bool GetInfo(const zj::fs::CDataBlock& data, int* width, int* height) override;
    bool Decode(const zj::fs::CDataBlock& data, CDecodedImage* image) override;

    // The library's text of the last error ("Read Error" for data that ends too early).
    const char* GetErrorText() const { return m_errorText; }
    void SetErrorText(const char* text);

private:
    char m_errorText[kMaxErrorText + 1] = {};
};

} // namespace zj::misc::imagelib
