#pragma once

#include "engine/misc/imagelib/ImageDecoder.h"

namespace zj::misc::imagelib {

// JPEG 2000 through OpenJPEG: raw codestreams, JP2 files and JPT streams. sYCC images
// are made RGB first; samples of any precision become 8 bits.
class CJpeg2kDecoder : public CImageDecoder {
public:
    enum EKind : int {
        kCodestream = 0,
        kJp2 = 1,
        kJpt = 2,
    };

    explicit CJpeg2kDecoder(int kind) : m_kind(kind) {}

    bool GetInfo(const zj::fs::CDataBlock& data, int* width, int* height) override;
    bool Decode(const zj::fs::CDataBlock& data, CDecodedImage* image) override;

    int GetKind() const { return m_kind; }

private:
    // One read; image null reads the header only.
    bool Run(const zj::fs::CDataBlock& data, int* width, int* height, CDecodedImage* image);

    int m_kind;
};

// A sample of precision bits (signed ones are offset by half the range first) as an
// 8-bit value; the maximum of every precision maps to 255.
uint8_t ScaleJpeg2kSample(int32_t value, uint32_t precision, bool isSigned);

} // namespace zj::misc::imagelib
