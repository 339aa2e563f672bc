// One image decoder (ZJ_FUZZ_DECODER names its class): the header read, then a whole
// decode, whose pixels are read back. JPEG 2000 runs as each of its stream kinds.
#include "engine/misc/imagelib/BmpDecoder.h"
#include "engine/misc/imagelib/GifDecoder.h"
#include "engine/misc/imagelib/JpegDecoder.h"
#include "engine/misc/imagelib/PngDecoder.h"
#include "engine/misc/imagelib/jpeg2k/Jpeg2kDecoder.h"
#include "fuzz/FuzzInput.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <type_traits>

namespace {

using namespace zj::misc::imagelib;

template <class Decoder, class... Args>
void DecodeWith(const zj::fs::CDataBlock& block, Args... args)
{
    int width = 0;
    int height = 0;
    {
        Decoder decoder(args...);
        if (!decoder.GetInfo(block, &width, &height))
            return;
    }
    Decoder decoder(args...);
    CDecodedImage image;
    if (decoder.Decode(block, &image) && image.pixels != nullptr)
        zj::fuzz::Touch(image.pixels, CDecodedImage::ByteSize(image.frameCount, image.width, image.height));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const zj::fs::CDataBlock block = zj::fuzz::BlockOf(data, size);
    if constexpr (std::is_same_v<ZJ_FUZZ_DECODER, CJpeg2kDecoder>) {
        for (int kind : {CJpeg2kDecoder::kCodestream, CJpeg2kDecoder::kJp2, CJpeg2kDecoder::kJpt})
            DecodeWith<CJpeg2kDecoder>(block, kind);
    } else {
        DecodeWith<ZJ_FUZZ_DECODER>(block);
    }
    return 0;
}
