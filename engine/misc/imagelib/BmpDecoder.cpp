#include "engine/misc/imagelib/BmpDecoder.h"

#include "engine/misc/imagelib/BmpReader.h"

namespace zj::misc::imagelib {

bool CBmpDecoder::GetInfo(const zj::fs::CDataBlock& data, int* width, int* height)
{
    SetSource(data);
    CBmpReader reader;
    if (!reader.ReadHeader(GetSourceData(), GetSourceSize()))
        return false;
    *width = reader.GetWidth();
    *height = reader.GetHeight();
    return true;
}

bool CBmpDecoder::Decode(const zj::fs::CDataBlock& data, CDecodedImage* image)
{
    SetSource(data);
    image->FreePixels();
    CBmpReader reader;
    if (!reader.Read(GetSourceData(), GetSourceSize()))
        return false;
    image->width = reader.GetWidth();
    image->height = reader.GetHeight();
    if (!image->AllocatePixels(1))
        return false;
    uint8_t* out = image->pixels;
    for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x, out += 4) {
            const CBmpReader::SPixel& pixel = reader.GetPixel(x, y);
            out[0] = pixel.blue;
            out[1] = pixel.green;
            out[2] = pixel.red;
            out[3] = static_cast<uint8_t>(255 - pixel.alpha);
        }
    }
    image->frameCount = 1;
    return true;
}

} // namespace zj::misc::imagelib
