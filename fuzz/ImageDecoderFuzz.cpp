// One image decoder (ZJ_FUZZ_DECODER names its class): the header read, then a whole
// decode, whose pixels are read back.
#include "engine/misc/imagelib/BmpDecoder.h"
#include "engine/misc/imagelib/GifDecoder.h"
#include "engine/misc/imagelib/JpegDecoder.h"
#include "engine/misc/imagelib/PngDecoder.h"
#include "engine/misc/imagelib/jpeg2k/Jpeg2kDecoder.h"
#include "fuzz/FuzzInput.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const zj::fs::CDataBlock block = zj::fuzz::BlockOf(data, size);
    int width = 0;
    int height = 0;
    {
        zj::misc::imagelib::ZJ_FUZZ_DECODER decoder;
        if (!decoder.GetInfo(block, &width, &height))
            return 0;
    }
    zj::misc::imagelib::ZJ_FUZZ_DECODER decoder;
    zj::misc::imagelib::CDecodedImage image;
    if (decoder.Decode(block, &image) && image.pixels != nullptr)
        zj::fuzz::Touch(image.pixels, zj::misc::imagelib::CDecodedImage::ByteSize(image.frameCount, image.width, image.height));
    return 0;
}
