// The platform library's gzip decompression, with an output limit as its callers set.
#include "gemkplatform/src/common/GZipUtils.h"
#include "fuzz/FuzzInput.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const gemk::common::gzip::Result result =
        gemk::common::gzip::Decompress(data, static_cast<uint32_t>(size), 16u << 20);
    if (result.data)
        zj::fuzz::Touch(result.data.get(), result.size);
    return 0;
}
