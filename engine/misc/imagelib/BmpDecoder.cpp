/*
 * Adapts CBmpReader to the decoder interface. Both methods set the source and parse the header;
 * GetInfo stops at the size, while Decode also fills a single-frame image.
 */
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
    if (!reader.ReadHeader(GetSourceData(), GetSourceSize()))
        return false;
    image->width = reader.GetWidth();
    image->height = reader.GetHeight();
    // Read parses the same bytes again, so its size matches the allocation. A failure here frees
    // the pixels but leaves width and height set.
    if (!image->AllocatePixels(1) || !reader.Read(GetSourceData(), GetSourceSize(), image->pixels)) {
        image->FreePixels();
        return false;
    }
    image->frameCount = 1;
    return true;
}

} // namespace zj::misc::imagelib
